// Actions that run over a span of time. An interval action is driven either by
// time (advance, which the action manager and the composites call) or by a
// progress value from 0 to 1 (applyProgress, which eases call with a reshaped
// progress). Instant actions are interval actions of zero length, so that
// sequences, spawns, repeats and eases treat every step alike.
#pragma once

#include "actions/Action.h"

namespace glen {

// Frames of 1/60 s do not sum exactly to round durations (six frames fall a
// hair short of 0.1 s in floating point), so an action counts as finished once
// it is this close to its end.
inline constexpr double kActionTimeEpsilon = 1e-6;

class ActionInterval : public Action {
public:
    void startWithTarget(Node* target) override;
    // Adds dt to the elapsed time and applies the matching progress; on the
    // frame that reaches the end it applies progress 1 exactly.
    double advance(double dt) override;
    // Puts the target where the action is at `progress` (0 at the start, 1 at
    // the end; eases may pass values a little outside that range).
    virtual void applyProgress(double progress) = 0;

    double duration() const override { return duration_; }
    double elapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(double duration);
    double duration_;
    double elapsed_ = 0;
};

// Runs once, the first time it is advanced after being started.
class ActionInstant : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;

protected:
    ActionInstant() : ActionInterval(0) {}
    virtual void execute() = 0;

private:
    bool executed_ = false;
};

// Drives a step of a composite by progress; steps that are not interval
// actions cannot be driven that way and are left alone.
void applyProgressTo(Action& action, double progress);

} // namespace glen
