/*
 * Runs its actions side by side: all start together and each unfinished one receives the same
 * frame time. The spawn lasts as long as its longest action and is endless if one of them is.
 * Driven by time, it marks and stops each action as it ends; driven by progress, it leaves those
 * marks alone and scales the progress to each action's own length.
 */
#include "actions/Spawn.h"

#include <algorithm>

#include "actions/Delay.h"
#include "actions/Sequence.h"
#include "core/Log.h"

namespace glen {

Spawn::Spawn(std::vector<Ptr<Action>> actions) : ActionInterval(0), actions_(std::move(actions)) {
    for (auto& a : actions_) {
        if (a->duration() < 0) {
            // Stop looking here: a later max with a timed action would replace the -1.
            duration_ = -1;
            break;
        }
        duration_ = std::max(duration_, a->duration());
    }
    finished_.assign(actions_.size(), 0);
}

Ptr<Spawn> Spawn::create(std::vector<Ptr<Action>> actions) {
    for (size_t i = 0; i < actions.size(); ++i) {
        if (!actions[i]) {
            log("Spawn: action %zu is missing; the spawn is not built", i);
            return {};
        }
    }
    return makePtr<Spawn>(std::move(actions));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(finished_.begin(), finished_.end(), 0);
    for (auto& a : actions_) a->startWithTarget(target);
}

double Spawn::advance(double dt) {
    if (done_) return dt;
    // Actions that finished in an earlier frame need none of this one.
    double leftover = dt;
    // Two actions still needing 0.5 and 2 seconds make the spawn report -2. If both end in this
    // frame with 0.7 and 0.2 unused, 0.2 is passed on, as the later end counts.
    double stillNeeded = 0;
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        Ptr<Action> action = actions_[i];
        const double left = action->advance(dt);
        // An action stopped the spawn from inside, so the remaining ones get no step.
        if (!target_) {
            done_ = true;
            return 0;
        }
        if (left >= 0) {
            finished_[i] = 1;
            action->stop();
            leftover = std::min(leftover, left);
        } else {
            stillNeeded = std::max(stillNeeded, -left);
        }
    }
    if (stillNeeded > 0) {
        elapsed_ += dt;
        return -stillNeeded;
    }
    done_ = true;
    return leftover;
}

void Spawn::applyProgress(double t) {
    if (duration_ < 0) return;
    const double time = t * duration_;
    for (auto& a : actions_) {
        const double d = a->duration();
        // The longest action follows the progress as given (overshoot
        // included); shorter ones hold their end once they reach it.
        const double p = d >= duration_ ? t : (d > 0 ? std::min(1.0, time / d) : 1.0);
        // In a spawn of 2 seconds, an action of 0.5 is at 0.4 when the progress is 0.1, and at its
        // end from 0.25 on.
        applyProgressTo(*a, p);
        if (!target_) return;
    }
}

void Spawn::stop() {
    // Actions that ended in advance were stopped there and are not stopped twice.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    ActionInterval::stop();
}

Ptr<Action> Spawn::clone() const {
    std::vector<Ptr<Action>> copies;
    for (auto& a : actions_) copies.push_back(a->clone());
    return create(std::move(copies));
}

Ptr<Action> Spawn::reverse() const {
    std::vector<Ptr<Action>> reversed;
    // One action without a reverse leaves the whole spawn without one. In a spawn of 2 seconds, an
    // action of 0.5 is reversed behind a delay of 1.5.
    for (auto& a : actions_) {
        Ptr<Action> r = a->reverse();
        if (!r) return {};
        // Played backwards, a shorter action ends with the longest, not with the start.
        if (duration_ > a->duration() && a->duration() >= 0)
            r = Sequence::create(Delay::create(duration_ - a->duration()), r);
        if (!r) return {};
        reversed.push_back(std::move(r));
    }
    return create(std::move(reversed));
}

} // namespace glen
