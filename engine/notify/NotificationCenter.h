// Named notifications between parts of the game that do not know each other
// (host sign-in results, coming back to the foreground).
//
// Observers are registered under a target, the object they belong to, which
// removes them all at once when it goes away. Targets are not retained: a
// layer that observes must remove its observers before it is destroyed.
// Adding or removing observers from inside a notification is safe: a removed
// observer is not called again, even later in the same post, and one added
// during a post first hears the next post.
#pragma once

#include "core/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace glen {

class NotificationCenter {
public:
    using Handler = std::function<void(Ref* object)>;

    static NotificationCenter& shared();

    // With a non-null sender the observer hears only posts with that object.
    // A second registration of the same target and name is ignored.
    void addObserver(const void* target, std::string name, Handler handler, const Ref* sender = nullptr);
    void removeObserver(const void* target, std::string_view name);
    // Returns how many observers were removed.
    size_t removeAllObservers(const void* target);
    bool hasObserver(const void* target, std::string_view name) const;

    // Calls the observers of name in the order they were added; returns how many ran.
    size_t postNotification(std::string_view name, Ref* object = nullptr);

private:
    struct Observer {
        const void* target;
        std::string name;
        Handler handler;
        const Ref* sender;
        bool active = true;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
};

} // namespace glen
