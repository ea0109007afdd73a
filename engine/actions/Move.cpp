/*
 * Starting a move captures the node's position, the end point and the distance between them; each
 * progress step then writes a new position from these. A relative move first takes in whatever
 * else shifted the node since its last write, while an absolute one writes over it. MoveTo shares
 * the stepping and differs only in its captured end.
 */
#include "actions/Move.h"

#include "scene/Node.h"

namespace glen {

Ptr<MoveBy> MoveBy::create(double duration, Vec2 offset) { return makePtr<MoveBy>(duration, offset); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    delta_ = offset_;
    end_ = start_ + offset_;
    baseX_ = start_.x;
    baseY_ = start_.y;
    lastSet_ = start_;
}

void MoveBy::applyProgress(double t) {
    if (!target_) return;
    if (!relative_) {
        if (t == 1) {
            target_->setPosition(end_);
            return;
        }
        target_->setPosition(float(start_.x + delta_.x * t), float(start_.y + delta_.y * t));
        return;
    }
    // Whatever moved the node since our last step (another move, a jump, a
    // direct placement) shifts the base this move adds its own progress to.
    const Vec2 now = target_->getPosition();
    // If the last step left x at 30 and the node now stands at 35, the base grows by 5 and the
    // other mover's 5 is kept.
    baseX_ += double(now.x) - double(lastSet_.x);
    baseY_ += double(now.y) - double(lastSet_.y);
    const double fx = t == 1 ? delta_.x : delta_.x * t;
    const double fy = t == 1 ? delta_.y : delta_.y * t;
    target_->setPosition(float(baseX_ + fx), float(baseY_ + fy));
    // Read back what the node holds, so that rounding to float is not taken for outside movement
    // in the next step.
    lastSet_ = target_->getPosition();
}

Ptr<Action> MoveBy::clone() const { return create(duration_, offset_); }
Ptr<Action> MoveBy::reverse() const { return create(duration_, -offset_); }

Ptr<MoveTo> MoveTo::create(double duration, Vec2 position) { return makePtr<MoveTo>(duration, position); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Must follow the base start, which fills end_ and delta_ from the offset.
    end_ = destination_;
    delta_ = end_ - start_;
}

Ptr<Action> MoveTo::clone() const { return create(duration_, destination_); }

} // namespace glen
