// Frame callbacks. Each frame the director calls update(dt), which runs, in
// this order: the action manager, the per-frame update() of scheduled nodes,
// then the timers. Entries run in the order they were scheduled; an entry
// scheduled during an update first counts time in the next frame, one
// scheduled between frames (from input) in the coming frame. Removing an entry
// (even the one running) from inside a callback is safe.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace glen {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = 0xffffffffu;

    // Runs `fn` after `delay` (or after `interval` when delay is 0), then every
    // `interval` seconds, `repeat` more times. A key already scheduled for the
    // target keeps its timing state and only takes the new interval.
    void schedule(const void* target, const std::string& key, Callback fn, float interval, unsigned repeat, float delay,
                  bool paused);
    void unschedule(const void* target, const std::string& key);
    void unscheduleAll(const void* target);
    bool isScheduled(const void* target, const std::string& key) const;

    // A per-frame callback for the target (a node's update()).
    void scheduleUpdate(const void* target, Callback fn, bool paused);
    void unscheduleUpdate(const void* target);

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;

    // Hook run first each frame (the action manager).
    void setSystemUpdate(Callback fn) { system_ = std::move(fn); }

    void update(float dt);

    // Scales every dt passed on (1: real time).
    void setTimeScale(float s) { timeScale_ = s; }

private:
    struct Entry {
        const void* target;
        std::string key;
        Callback fn;
        double interval;
        unsigned repeat;
        double delay;
        double elapsed = 0;
        unsigned runs = 0;
        bool delayDone = false;
        bool removed = false;
        bool fresh = true;
        bool perFrame = false;
    };
    Entry* find(const void* target, const std::string& key);
    const Entry* find(const void* target, const std::string& key) const;
    void runEntries(std::vector<Entry>& list, double dt);
    static void compact(std::vector<Entry>& list);

    std::vector<Entry> updates_;
    std::vector<Entry> timers_;
    std::unordered_set<const void*> paused_;
    Callback system_;
    float timeScale_ = 1;
    bool updating_ = false;
};

} // namespace glen
