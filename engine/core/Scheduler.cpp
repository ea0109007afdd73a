/*
 * Drives callbacks from two vectors of entries, one for per-frame updates and one for timers.
 * While update() walks them, removal only marks an entry and additions are flagged fresh; both are
 * settled after the two walks, so indexes stay stable while callbacks add and remove. Pausing is
 * kept in a separate set of targets, so it covers a target's update and timers together.
 */
#include "core/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace glen {
namespace {
// Frame times are sums of 1/60; without a tolerance six frames would fall just
// short of 0.1 s.
constexpr double kEpsilon = 1e-6;
} // namespace

// The result points into the vector, so it is good only until the next push_back or compact().
Scheduler::Entry* Scheduler::find(const void* target, const std::string& key) {
    for (auto& e : timers_)
        if (!e.removed && e.target == target && e.key == key) return &e;
    return nullptr;
}

const Scheduler::Entry* Scheduler::find(const void* target, const std::string& key) const {
    return const_cast<Scheduler*>(this)->find(target, key);
}

void Scheduler::schedule(const void* target, const std::string& key, Callback fn, float interval, unsigned repeat,
                         float delay, bool paused) {
    // A timer that could never run as asked is refused rather than bent into
    // one that runs every frame.
    if (!fn) {
        misuse("schedule-empty-callback", "'%s' has no callback", key.c_str());
        return;
    }
    // Written as a negated >= so that NaN is refused too.
    if (!(interval >= 0) || !(delay >= 0)) {
        misuse("schedule-negative-time", "'%s' asks for interval %g and delay %g", key.c_str(), double(interval),
               double(delay));
        return;
    }
    // The new callback, repeat count, delay and pause flag are dropped here.
    if (Entry* e = find(target, key)) {
        e->interval = std::max(0.0f, interval);
        return;
    }
    Entry e{target, key, std::move(fn), std::max(0.0f, interval), repeat, std::max(0.0f, delay)};
    e.delayDone = delay <= 0;
    e.fresh = updating_;
    timers_.push_back(std::move(e));
    if (paused) paused_.insert(target);
}

void Scheduler::unschedule(const void* target, const std::string& key) {
    if (Entry* e = find(target, key)) e->removed = true;
    if (!updating_) compact(timers_);
}

void Scheduler::unscheduleAll(const void* target) {
    for (auto& e : timers_)
        if (e.target == target) e.removed = true;
    for (auto& e : updates_)
        if (e.target == target) e.removed = true;
    // Forgets the pause as well; unschedule() leaves it in place.
    paused_.erase(target);
    if (!updating_) {
        compact(timers_);
        compact(updates_);
    }
}

bool Scheduler::isScheduled(const void* target, const std::string& key) const { return find(target, key) != nullptr; }

void Scheduler::scheduleUpdate(const void* target, Callback fn, bool paused) {
    for (auto& e : updates_)
        if (!e.removed && e.target == target) return;
    // The key and the zero times are not read: find() searches only timers_, and perFrame entries
    // skip the timing code.
    Entry e{target, "update", std::move(fn), 0, kRepeatForever, 0};
    e.perFrame = true;
    e.fresh = updating_;
    e.delayDone = true;
    updates_.push_back(std::move(e));
    if (paused) paused_.insert(target);
}

void Scheduler::unscheduleUpdate(const void* target) {
    for (auto& e : updates_)
        if (e.target == target) e.removed = true;
    if (!updating_) compact(updates_);
}

void Scheduler::pauseTarget(const void* target) { paused_.insert(target); }
void Scheduler::resumeTarget(const void* target) { paused_.erase(target); }
bool Scheduler::isTargetPaused(const void* target) const { return paused_.count(target) != 0; }

void Scheduler::compact(std::vector<Entry>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.removed; }), list.end());
}

void Scheduler::runEntries(std::vector<Entry>& list, double dt) {
    // Index-based: callbacks may append to the list (reallocating it).
    const size_t count = list.size();
    for (size_t i = 0; i < count && i < list.size(); ++i) {
        // A paused timer gains no elapsed time, so it resumes with the wait it had left.
        if (list[i].removed || list[i].fresh || paused_.count(list[i].target)) continue;
        if (list[i].perFrame) {
            Callback fn = list[i].fn; // the entry may be removed (and the list moved) while it runs
            fn(static_cast<float>(dt));
            continue;
        }
        Entry& e = list[i];
        e.elapsed += dt;
        const double due = e.delayDone ? e.interval : e.delay;
        if (e.elapsed + kEpsilon < due) continue;
        // Carry the overshoot so long intervals stay exact, but never more than
        // one interval: a callback runs at most once a frame.
        double carried = std::min(e.elapsed - due, e.interval);
        float sinceLast = static_cast<float>(e.elapsed);
        // With a 0.5 s interval, 0.6 s elapsed leaves 0.1 s; 1.7 s leaves 0.5 s, not 1.2 s, and
        // the timer is due again in the next frame.
        e.elapsed = std::max(0.0, carried);
        e.delayDone = true;
        ++e.runs;
        // The repeat count excludes the first run: with repeat 2 the third run is the last.
        const bool last = e.repeat != kRepeatForever && e.runs > e.repeat;
        // Marked before the call, so the callback can schedule the same key again as a new timer.
        if (last) e.removed = true;
        Callback fn = e.fn;
        fn(sinceLast);
    }
}

void Scheduler::update(float rawDt) {
    const double dt = static_cast<double>(rawDt) * timeScale_;
    updating_ = true;
    if (system_) system_(static_cast<float>(dt));
    runEntries(updates_, dt);
    runEntries(timers_, dt);
    updating_ = false;
    compact(updates_);
    compact(timers_);
    // Cleared only once both lists have run, so a timer added by a per-frame callback does not
    // receive this frame's dt.
    for (auto& e : updates_) e.fresh = false;
    for (auto& e : timers_) e.fresh = false;
}

} // namespace glen
