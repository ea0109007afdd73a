#include "notify/NotificationCenter.h"

#include <algorithm>

#include "core/EngineContext.h"

namespace glen {

NotificationCenter& NotificationCenter::shared() { return *EngineContext::current().notifications; }

void NotificationCenter::addObserver(const void* target, std::string name, Handler handler, const Ref* sender) {
    if (!handler || hasObserver(target, name)) return;
    observers_.push_back(std::make_shared<Observer>(Observer{target, std::move(name), std::move(handler), sender}));
}

void NotificationCenter::removeObserver(const void* target, std::string_view name) {
    std::erase_if(observers_, [&](const auto& o) {
        if (o->target != target || o->name != name) return false;
        o->active = false; // a post in progress holds its own copy of the list
        return true;
    });
}

size_t NotificationCenter::removeAllObservers(const void* target) {
    return std::erase_if(observers_, [&](const auto& o) {
        if (o->target != target) return false;
        o->active = false;
        return true;
    });
}

bool NotificationCenter::hasObserver(const void* target, std::string_view name) const {
    return std::any_of(observers_.begin(), observers_.end(),
                       [&](const auto& o) { return o->target == target && o->name == name; });
}

size_t NotificationCenter::postNotification(std::string_view name, Ref* object) {
    // A snapshot, so that handlers may change the list; the shared pointers keep
    // a removed observer's handler alive until its call (if any) has returned.
    std::vector<std::shared_ptr<Observer>> snapshot;
    for (const auto& o : observers_) {
        if (o->name == name && (!o->sender || o->sender == object)) snapshot.push_back(o);
    }
    size_t called = 0;
    for (const auto& o : snapshot) {
        if (!o->active) continue;
        o->handler(object);
        ++called;
    }
    return called;
}

} // namespace glen
