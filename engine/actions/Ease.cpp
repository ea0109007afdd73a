/*
 * Builds the easing curves and the action that applies them to another interval action. Ease has
 * its own clock and passes only reshaped progress to the inner action, whose advance() is not
 * called here. Starting and stopping are forwarded too, since the inner action needs its target
 * before any progress reaches it.
 */
#include "actions/Ease.h"

#include <cmath>
#include <numbers>

#include "core/Log.h"

namespace glen {
namespace easing {

// With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875; both halves meet at 0.5.
EaseCurve inOut(double rate) {
    return [rate](double t) {
        if (t < 0.5) return 0.5 * std::pow(2 * t, rate);
        return 1 - 0.5 * std::pow(2 * (1 - t), rate);
    };
}

namespace {
double bounceOutAt(double t) {
    // Four parabolic arcs, each lower than the last, meeting the top at 1.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        // Moves t to the centre of this arc, its lowest point at 0.75. Since 7.5625 is 2.75
        // squared, the arc is back at 1 when t reaches 2 / 2.75.
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}
} // namespace

EaseCurve bounceOut() { return bounceOutAt; }

EaseCurve bounceIn() {
    return [](double t) { return 1 - bounceOutAt(1 - t); };
}

EaseCurve bounceInOut() {
    return [](double t) {
        if (t < 0.5) return (1 - bounceOutAt(1 - 2 * t)) * 0.5;
        return bounceOutAt(2 * t - 1) * 0.5 + 0.5;
    };
}

EaseCurve elasticOut(double period) {
    if (period <= 0) period = 0.3;
    return [period](double t) {
        // A quarter period of shift makes the sine -1 at t = 0, so the curve starts at 0. At t = 1
        // the default period gives about 1.0005, which Ease::applyProgress() avoids by pinning the
        // end.
        const double shift = period / 4;
        return std::pow(2, -10 * t) * std::sin((t - shift) * 2 * std::numbers::pi / period) + 1;
    };
}

EaseCurve mirrored(EaseCurve curve) {
    return [curve = std::move(curve)](double t) { return 1 - curve(1 - t); };
}

} // namespace easing

Ease::Ease(Ptr<ActionInterval> action, EaseCurve curve)
    : ActionInterval(action->duration()), inner_(std::move(action)), curve_(std::move(curve)) {}

Ptr<Ease> Ease::create(Ptr<ActionInterval> action, EaseCurve curve) {
    if (!action || !curve) {
        misuse("Ease-null", action ? "an ease without a curve" : "an ease of a null action");
        return {};
    }
    // A negative duration marks an endless action, which has no end to measure progress against.
    if (action->duration() < 0) return {};
    return makePtr<Ease>(std::move(action), std::move(curve));
}

void Ease::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Ease::applyProgress(double t) {
    // The ends are pinned so that the end value is exact whatever the curve's
    // rounding does there.
    if (t <= 0) {
        inner_->applyProgress(0);
    } else if (t >= 1) {
        inner_->applyProgress(1);
    } else {
        inner_->applyProgress(curve_(t));
    }
}

void Ease::stop() {
    inner_->stop();
    ActionInterval::stop();
}

Ptr<Action> Ease::clone() const {
    Ptr<Action> copy = inner_->clone();
    // copy keeps its reference until create() has taken its own.
    return create(Ptr<ActionInterval>(dynamic_cast<ActionInterval*>(copy.get())), curve_);
}

Ptr<Action> Ease::reverse() const {
    Ptr<Action> r = inner_->reverse();
    auto* interval = dynamic_cast<ActionInterval*>(r.get());
    // Covers both an inner action without a reverse and a reverse that is not an interval action.
    if (!interval) return {};
    return create(Ptr<ActionInterval>(interval), easing::mirrored(curve_));
}

} // namespace glen
