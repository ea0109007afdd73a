/*
 * Both repeats drive one inner action, starting it afresh for each run and stopping it after. Time
 * flows through advance, where the unused part of one run feeds the next; a negative result means
 * the action is still under way. Repeat can also be driven by progress, and running_ and runs_ are
 * shared by both ways.
 */
#include "actions/Repeat.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace glen {

Repeat::Repeat(Ptr<Action> action, unsigned times) : ActionInterval(0), inner_(std::move(action)), times_(times) {
    // A negative duration means endless and must not be multiplied; otherwise 3 runs of 2 seconds
    // give 6.
    duration_ = inner_->duration() < 0 ? -1 : inner_->duration() * times_;
}

Ptr<Repeat> Repeat::create(Ptr<Action> action, unsigned times) {
    if (!action) {
        misuse("Repeat-null-action", "nothing to repeat %u times", times);
        return {};
    }
    return makePtr<Repeat>(std::move(action), times);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    runs_ = 0;
    running_ = false;
}

void Repeat::startRun() {
    // Callers ask for a start on every step, so a run under way must not be started again.
    if (running_) return;
    running_ = true;
    inner_->startWithTarget(target_);
}

void Repeat::finishRun() {
    inner_->stop();
    running_ = false;
    ++runs_;
}

double Repeat::advance(double dt) {
    if (done_) return dt;
    double remaining = dt;
    while (runs_ < times_) {
        startRun();
        const double left = inner_->advance(remaining);
        // The target is gone when the inner action stopped this repeat; no further run may start.
        if (!target_) {
            done_ = true;
            return 0;
        }
        if (left < 0) {
            elapsed_ += remaining;
            if (duration_ < 0) return left;
            // With 3 runs of 2 seconds and 1.5 missing from the first, the result is -1.5 - 4 =
            // -5.5. The cap keeps it below zero, so rounding cannot make an unfinished repeat look
            // finished.
            return std::min(left - inner_->duration() * (times_ - runs_ - 1), -kActionTimeEpsilon);
        }
        elapsed_ += remaining - left;
        remaining = left;
        finishRun();
    }
    done_ = true;
    return remaining;
}

void Repeat::applyProgress(double t) {
    if (times_ == 0 || duration_ < 0) return;
    const double position = t * times_;
    // With 3 runs, progress 0.5 gives position 1.5: run 1, halfway. Progress 1 gives position 3,
    // which is held to run 2 so that it ends at local progress 1 instead of starting a fourth run.
    const unsigned run = position <= 0 ? 0 : std::min(times_ - 1, static_cast<unsigned>(std::floor(position)));
    // Runs the progress jumped over are still played to their end, so their relative steps are not
    // lost.
    while (runs_ < run) {
        startRun();
        applyProgressTo(*inner_, 1);
        if (!target_) return;
        finishRun();
    }
    startRun();
    // Earlier runs cannot be revisited: hold the current one at its start.
    const double local = run < runs_ ? 0 : position - run;
    applyProgressTo(*inner_, local);
}

void Repeat::stop() {
    // A finished run has already been stopped by finishRun.
    if (running_) inner_->stop();
    running_ = false;
    ActionInterval::stop();
}

Ptr<Action> Repeat::clone() const { return create(inner_->clone(), times_); }

Ptr<Action> Repeat::reverse() const {
    Ptr<Action> r = inner_->reverse();
    return r ? create(std::move(r), times_) : Ptr<Repeat>();
}

Ptr<RepeatForever> RepeatForever::create(Ptr<Action> action) {
    if (!action) {
        misuse("RepeatForever-null-action", "nothing to repeat");
        return {};
    }
    return makePtr<RepeatForever>(std::move(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    running_ = false;
}

double RepeatForever::advance(double dt) {
    double remaining = dt;
    for (;;) {
        if (!running_) {
            running_ = true;
            inner_->startWithTarget(target_);
        }
        const double left = inner_->advance(remaining);
        if (!target_) return 0; // stopped from inside the run
        if (left < 0) return -1;
        inner_->stop();
        running_ = false;
        // A run that takes no time would otherwise spin here for ever.
        if (inner_->duration() <= kActionTimeEpsilon) return -1;
        // With runs of 0.5 seconds, a step of 1.2 plays two whole runs and 0.2 of a third.
        remaining = left;
    }
}

void RepeatForever::stop() {
    if (running_) inner_->stop();
    running_ = false;
    Action::stop();
}

Ptr<Action> RepeatForever::clone() const { return create(inner_->clone()); }

Ptr<Action> RepeatForever::reverse() const {
    Ptr<Action> r = inner_->reverse();
    return r ? create(std::move(r)) : Ptr<RepeatForever>();
}

} // namespace glen
