/*
 * Moves a node along a straight line with parabolic hops added to y. startWithTarget captures the
 * line, and applyProgress then computes each position from that start alone, so moves made by
 * others meanwhile are overwritten. JumpTo reuses the stepping and only swaps in its own end
 * point.
 */
#include "actions/Jump.h"

#include <cmath>

#include "scene/Node.h"

namespace glen {

Ptr<JumpBy> JumpBy::create(double duration, Vec2 offset, float height, int jumps) {
    return makePtr<JumpBy>(duration, offset, height, jumps);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    delta_ = offset_;
    end_ = start_ + offset_;
}

void JumpBy::applyProgress(double t) {
    if (!target_) return;
    if (t == 1) {
        target_->setPosition(end_);
        return;
    }
    // Within one hop, 4 f (1 - f) rises from 0 to 1 at its middle and back to 0.
    const double hop = t * jumps_;
    // With 2 jumps and t = 0.25, hop and f are 0.5 and lift is the full height.
    const double f = hop - std::floor(hop);
    const double lift = height_ * 4 * f * (1 - f);
    target_->setPosition(float(start_.x + delta_.x * t), float(start_.y + delta_.y * t + lift));
}

Ptr<Action> JumpBy::clone() const { return create(duration_, offset_, height_, jumps_); }
Ptr<Action> JumpBy::reverse() const { return create(duration_, -offset_, height_, jumps_); }

Ptr<JumpTo> JumpTo::create(double duration, Vec2 position, float height, int jumps) {
    return makePtr<JumpTo>(duration, position, height, jumps);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Must follow the base call, which captures start_ and fills end_ and delta_ from the offset.
    end_ = destination_;
    delta_ = end_ - start_;
}

Ptr<Action> JumpTo::clone() const { return create(duration_, destination_, height_, jumps_); }

} // namespace glen
