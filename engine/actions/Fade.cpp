/*
 * Fades a node by interpolating from the opacity it has when the action starts to a fixed end
 * value. FadeIn and FadeOut only fix that end at 255 or 0.
 */
#include "actions/Fade.h"

#include <algorithm>
#include <cmath>

#include "scene/Node.h"

namespace glen {

Ptr<FadeTo> FadeTo::create(double duration, uint8_t opacity) { return makePtr<FadeTo>(duration, opacity); }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::applyProgress(double t) {
    if (!target_) return;
    // Eases may overshoot; opacity cannot.
    const double value = start_ + (double(end_) - start_) * t;
    // Clamping must come before the cast: fading from 0 to 255 at progress 1.2 gives 306, which
    // would wrap to 50.
    target_->setOpacity(uint8_t(std::clamp(std::lround(value), 0L, 255L)));
}

Ptr<Action> FadeTo::clone() const { return create(duration_, end_); }

Ptr<FadeIn> FadeIn::create(double duration) { return makePtr<FadeIn>(duration); }
Ptr<Action> FadeIn::clone() const { return create(duration_); }
// Ends at 0, whatever opacity the node had before fading in.
Ptr<Action> FadeIn::reverse() const { return FadeOut::create(duration_); }

Ptr<FadeOut> FadeOut::create(double duration) { return makePtr<FadeOut>(duration); }
Ptr<Action> FadeOut::clone() const { return create(duration_); }
Ptr<Action> FadeOut::reverse() const { return FadeIn::create(duration_); }

} // namespace glen
