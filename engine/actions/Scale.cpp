/*
 * Interpolates the two scale axes independently. x_ and y_ stay as given while startWithTarget
 * works out the end scale for each run, which is where ScaleBy departs from ScaleTo.
 */
#include "actions/Scale.h"

#include "scene/Node.h"

namespace glen {

Ptr<ScaleTo> ScaleTo::create(double duration, float scaleX, float scaleY) {
    return makePtr<ScaleTo>(duration, scaleX, scaleY);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
    endX_ = x_;
    endY_ = y_;
}

void ScaleTo::applyProgress(double t) {
    if (!target_) return;
    if (t == 1) {
        target_->setScaleX(endX_);
        target_->setScaleY(endY_);
        return;
    }
    target_->setScaleX(float(startX_ + (double(endX_) - startX_) * t));
    target_->setScaleY(float(startY_ + (double(endY_) - startY_) * t));
}

Ptr<Action> ScaleTo::clone() const { return create(duration_, x_, y_); }

Ptr<ScaleBy> ScaleBy::create(double duration, float factorX, float factorY) {
    return makePtr<ScaleBy>(duration, factorX, factorY);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Needs the start captured by the base call and replaces the end it set: factor 2 on a node at
    // 1.5 ends at 3, and a second run from there at 6.
    endX_ = startX_ * x_;
    endY_ = startY_ * y_;
}

Ptr<Action> ScaleBy::clone() const { return create(duration_, x_, y_); }

Ptr<Action> ScaleBy::reverse() const {
    // A scale multiplied by 0 cannot be multiplied back, and 1 / 0 is no usable factor.
    if (x_ == 0 || y_ == 0) return {};
    return create(duration_, 1 / x_, 1 / y_);
}

} // namespace glen
