/*
 * Maps progress to a frame index and sets the sprite's frame only when that index changes.
 * Starting an action finds the sprite and forgets the last index, and stopping drops the sprite
 * pointer.
 */
#include "actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "scene/Sprite.h"

namespace glen {

Ptr<Animate> Animate::create(Ptr<Animation> animation) {
    if (!animation) return {};
    return makePtr<Animate>(std::move(animation));
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    // Matches no index, so the first progress after a start sets a frame.
    shown_ = -1;
}

void Animate::applyProgress(double t) {
    const auto& frames = animation_->frames();
    if (!sprite_ || !target_ || frames.empty()) return;
    const long count = long(frames.size());
    long index = count - 1;
    if (t < 1) {
        // In time rather than progress, so that a frame changes in the frame
        // where its start time is reached, like any other step.
        const double time = std::max(0.0, t) * duration_;
        const double delay = animation_->delayPerFrame();
        // With a delay of 0.1, time 0.15 gives index 1. The epsilon lets a time a hair under 0.1
        // count as frame 1 already.
        index = delay > 0 ? std::min(count - 1, long(std::floor((time + kActionTimeEpsilon) / delay))) : count - 1;
    }
    if (index == shown_) return;
    shown_ = index;
    sprite_->setSpriteFrame(frames[size_t(index)].get());
}

void Animate::stop() {
    sprite_ = nullptr;
    ActionInterval::stop();
}

Ptr<Action> Animate::reverse() const {
    const auto& frames = animation_->frames();
    return create(Animation::create({frames.rbegin(), frames.rend()}, animation_->delayPerFrame()));
}

} // namespace glen
