#include "actions/Move.h"

#include "scene/Node.h"

namespace glen {

Ptr<MoveBy> MoveBy::create(double duration, Vec2 offset) {
    return makePtr<MoveBy>(duration, offset);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    delta_ = offset_;
    end_ = start_ + offset_;
}

void MoveBy::applyProgress(double t) {
    if (!target_) return;
    if (t == 1) {
        target_->setPosition(end_);
        return;
    }
    target_->setPosition(float(start_.x + delta_.x * t), float(start_.y + delta_.y * t));
}

Ptr<Action> MoveBy::clone() const { return create(duration_, offset_); }
Ptr<Action> MoveBy::reverse() const { return create(duration_, -offset_); }

Ptr<MoveTo> MoveTo::create(double duration, Vec2 position) {
    return makePtr<MoveTo>(duration, position);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    end_ = destination_;
    delta_ = end_ - start_;
}

Ptr<Action> MoveTo::clone() const { return create(duration_, destination_); }

} // namespace glen
