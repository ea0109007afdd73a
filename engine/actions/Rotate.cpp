/*
 * Both turns capture a start and an end angle, and one shared step interpolates between them. The
 * angle is written outright, so a change made by something else during the turn is overwritten.
 */
#include "actions/Rotate.h"

#include <cmath>

#include "scene/Node.h"

namespace glen {

Ptr<RotateBy> RotateBy::create(double duration, float degrees) { return makePtr<RotateBy>(duration, degrees); }

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    end_ = start_ + degrees_;
}

void RotateBy::applyProgress(double t) {
    if (!target_) return;
    target_->setRotation(t == 1 ? end_ : float(start_ + (double(end_) - start_) * t));
}

Ptr<Action> RotateBy::clone() const { return create(duration_, degrees_); }
Ptr<Action> RotateBy::reverse() const { return create(duration_, -degrees_); }

Ptr<RotateTo> RotateTo::create(double duration, float degrees) { return makePtr<RotateTo>(duration, degrees); }

void RotateTo::startWithTarget(Node* target) {
    // Skips RotateBy's start, which would treat the target angle as an offset.
    ActionInterval::startWithTarget(target);
    // From 370 the start becomes 10, so a turn to 90 covers 80 degrees forwards.
    start_ = std::fmod(target->getRotation(), 360.0f);
    end_ = degrees_;
}

Ptr<Action> RotateTo::clone() const { return create(duration_, degrees_); }

} // namespace glen
