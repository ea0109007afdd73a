// Targeted touch handlers. Handlers are served by priority (lower number
// first; among equals, the one added last first). A handler that claims a touch
// in began() receives its moves, end and cancel; if it swallows, no later
// handler sees that touch at all. Handlers belong to a node and only hear
// touches while that node is in the running scene.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "input/Touch.h"

namespace glen {

class Ref;

struct TouchHandler {
    std::function<bool(const Touch&)> began; // true claims the touch
    std::function<void(const Touch&)> moved;
    std::function<void(const Touch&)> ended;
    std::function<void(const Touch&)> cancelled;
    // The mouse wheel turned over `location` by `lines` (positive: away from
    // the user, towards the top of a list); true takes it, so no later handler
    // sees it. Handlers without one never hear the wheel.
    std::function<bool(Vec2 location, float lines)> wheel;
};

class TouchDispatcher {
public:
    static constexpr int kMenuPriority = -128;

    // Adds a handler; a node may own several (each with its own id).
    // The owner is a node; its handlers start active when it is running.
    template <typename Owner>
    int addHandler(Owner* owner, int priority, bool swallows, TouchHandler handler) {
        return addHandler(owner, owner && owner->isRunning(), priority, swallows, std::move(handler));
    }
    int addHandler(Ref* owner, bool active, int priority, bool swallows, TouchHandler handler);
    void removeHandler(int id);
    void removeHandlersOf(const Ref* owner);
    void setPriority(int id, int priority);
    void setHandlersActive(const Ref* owner, bool active);
    bool hasHandlers(const Ref* owner) const;

    // Input from the host, in design units.
    void touchBegan(int touchId, Vec2 location);
    void touchMoved(int touchId, Vec2 location);
    void touchEnded(int touchId, Vec2 location);
    void touchCancelled(int touchId, Vec2 location);
    // The mouse wheel, served in the same order as a touch that begins there;
    // dropped while input is held.
    void wheelScrolled(Vec2 location, float lines);
    // Cancels every touch in progress (a scene change, the app going to the background).
    void cancelAll();
    // While held (a scene change is fading), touches in progress are cancelled
    // and new ones are dropped, so a second tap cannot start a second change.
    // Holds nest: input comes back when every hold is released.
    void hold();
    void release();
    bool isHeld() const { return holds_ > 0; }

private:
    struct Entry {
        int id;
        Ref* owner;
        int priority;
        bool swallows;
        uint64_t order;
        bool active;
        bool removed = false;
        TouchHandler handler;
    };
    struct Active {
        Touch touch;
        std::vector<int> claimedBy; // handler ids in service order
    };
    Entry* find(int id);
    std::vector<int> serviceOrder() const;
    void finish(int touchId, Vec2 location, bool cancelled);

    std::vector<Entry> entries_;
    std::map<int, Active> touches_;
    int nextId_ = 1;
    uint64_t nextOrder_ = 1;
    int holds_ = 0;
};

} // namespace glen
