/*
 * Captures the timer's percentage at start and moves it linearly to the target value, checking the
 * node's type at each step.
 */
#include "actions/ProgressTo.h"

#include "scene/ProgressTimer.h"

namespace glen {

Ptr<ProgressTo> ProgressTo::create(double duration, float percent) { return makePtr<ProgressTo>(duration, percent); }

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    from_ = timer ? timer->getPercentage() : 0;
    // Both ends must be full: a run from 100 to 40 still starts at 100.
    if (from_ >= 100 && to_ >= 100) from_ = 0;
}

void ProgressTo::applyProgress(double t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_))
        timer->setPercentage(float(from_ + (double(to_) - from_) * t));
}

Ptr<Action> ProgressTo::clone() const { return create(duration_, to_); }

} // namespace glen
