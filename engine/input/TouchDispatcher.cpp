/*
 * Routes touches and wheel turns to registered handlers. A beginning touch walks the active
 * handlers in service order and records the ids of those that claim it; its moves and its end or
 * cancel then go to those ids alone. Callbacks may change the entries or the open touches while
 * they run, so the delivery loops walk copied ids and look each one up again with find(). While
 * the hold count is above zero, new touches and wheel turns are dropped.
 */
#include "input/TouchDispatcher.h"

#include <algorithm>

#include "core/Ref.h"

namespace glen {

int TouchDispatcher::addHandler(Ref* owner, bool active, int priority, bool swallows, TouchHandler handler) {
    // Ids count up and are not reused after a removal, so a stale id finds nothing instead of
    // somebody else's handler.
    const int id = nextId_++;
    entries_.push_back({id, owner, priority, swallows, nextOrder_++, active, false, std::move(handler)});
    return id;
}

TouchDispatcher::Entry* TouchDispatcher::find(int id) {
    for (auto& e : entries_)
        if (e.id == id && !e.removed) return &e;
    return nullptr;
}

void TouchDispatcher::removeHandler(int id) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; }),
                   entries_.end());
}

void TouchDispatcher::removeHandlersOf(const Ref* owner) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner == owner; }),
                   entries_.end());
}

void TouchDispatcher::setPriority(int id, int priority) {
    if (Entry* e = find(id)) e->priority = priority;
}

void TouchDispatcher::setHandlersActive(const Ref* owner, bool active) {
    for (auto& e : entries_)
        if (e.owner == owner) e.active = active;
}

bool TouchDispatcher::hasHandlers(const Ref* owner) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.owner == owner; });
}

std::vector<int> TouchDispatcher::serviceOrder() const {
    std::vector<const Entry*> sorted;
    for (auto& e : entries_)
        if (e.active) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry* l, const Entry* r) {
        // Entries added as A (priority 0), B (priority 0) and C (priority -128) are served C, B,
        // A. setPriority leaves order alone, so a moved entry still ranks among its new equals by
        // when it was added.
        return l->priority != r->priority ? l->priority < r->priority : l->order > r->order;
    });
    std::vector<int> ids;
    for (auto* e : sorted) ids.push_back(e->id);
    return ids;
}

void TouchDispatcher::hold() {
    // The count rises before cancelAll runs, so a touch begun from a cancel callback is already
    // dropped.
    if (holds_++ == 0) cancelAll();
}

void TouchDispatcher::release() {
    // An unmatched release must not take the count below zero, or the next hold() would not see 0
    // and would skip cancelAll.
    if (holds_ > 0) --holds_;
}

void TouchDispatcher::touchBegan(int touchId, Vec2 location) {
    // A second begin for an id still open cancels the old touch first. The hold check comes
    // afterwards because that cancel callback may itself call hold().
    if (touches_.count(touchId)) finish(touchId, location, true);
    if (holds_ > 0) return;
    Active& a = touches_[touchId];
    a.touch = {touchId, location, location, location};
    const Touch touch = a.touch;
    std::vector<int> claimed;
    // Handlers may add or remove handlers while they run: walk a snapshot of ids.
    for (int id : serviceOrder()) {
        Entry* e = find(id);
        // An earlier handler in this same walk may have removed or deactivated this one.
        if (!e || !e->active || !e->handler.began) continue;
        Ptr<Ref> keep(e->owner);
        const bool swallows = e->swallows;
        // The callback may add or remove handlers, which can move or destroy the entry, so nothing
        // is read through e once it runs.
        auto began = e->handler.began;
        if (began(touch)) {
            claimed.push_back(id);
            if (swallows) break;
        }
    }
    // Looked up afresh, since a handler may have ended or cancelled this touch and so erased its
    // record.
    auto it = touches_.find(touchId);
    if (it != touches_.end()) it->second.claimedBy = std::move(claimed);
}

void TouchDispatcher::wheelScrolled(Vec2 location, float lines) {
    if (holds_ > 0 || lines == 0) return;
    for (int id : serviceOrder()) {
        Entry* e = find(id);
        if (!e || !e->active || !e->handler.wheel) continue;
        Ptr<Ref> keep(e->owner);
        auto wheel = e->handler.wheel;
        // Nothing is claimed for later turns, and the swallows flag plays no part: the return
        // value alone stops the walk.
        if (wheel(location, lines)) break;
    }
}

void TouchDispatcher::touchMoved(int touchId, Vec2 location) {
    auto it = touches_.find(touchId);
    if (it == touches_.end()) return;
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    const Touch touch = it->second.touch;
    const auto claimed = it->second.claimedBy;
    for (int id : claimed) {
        Entry* e = find(id);
        if (!e || !e->handler.moved) continue;
        Ptr<Ref> keep(e->owner);
        auto moved = e->handler.moved;
        moved(touch);
    }
}

void TouchDispatcher::finish(int touchId, Vec2 location, bool cancelled) {
    auto it = touches_.find(touchId);
    if (it == touches_.end()) return;
    Touch touch = it->second.touch;
    touch.previousLocation = touch.location;
    touch.location = location;
    const auto claimed = it->second.claimedBy;
    // Erased before the callbacks run, so a nested finish or cancelAll finds no such touch and
    // cannot report its end twice.
    touches_.erase(it);
    for (int id : claimed) {
        Entry* e = find(id);
        if (!e) continue;
        auto fn = cancelled ? e->handler.cancelled : e->handler.ended;
        if (!fn) continue;
        Ptr<Ref> keep(e->owner);
        fn(touch);
    }
}

void TouchDispatcher::touchEnded(int touchId, Vec2 location) { finish(touchId, location, false); }
void TouchDispatcher::touchCancelled(int touchId, Vec2 location) { finish(touchId, location, true); }

void TouchDispatcher::cancelAll() {
    // finish() erases from touches_, so the ids and last locations are copied out before the first
    // call.
    std::vector<std::pair<int, Vec2>> open;
    for (auto& [id, a] : touches_) open.emplace_back(id, a.touch.location);
    for (auto& [id, loc] : open) finish(id, loc, true);
}

} // namespace glen
