// Eases reshape the progress of an interval action over its duration without
// changing the duration. An ease curve maps progress 0..1 to eased progress;
// it passes 0 and 1 exactly at the ends (the curves here may overshoot in
// between), so an eased action still ends exactly on its end value.
#pragma once

#include <functional>

#include "actions/ActionInterval.h"

namespace glen {

using EaseCurve = std::function<double(double)>;

namespace easing {
// Accelerates then decelerates: (2t)^rate / 2 in the first half, mirrored after.
EaseCurve inOut(double rate);
// Falls like a dropped ball and bounces to rest at the end.
EaseCurve bounceOut();
// The bounce-out played backwards: the bounces come first.
EaseCurve bounceIn();
// Bounce-in over the first half, bounce-out over the second.
EaseCurve bounceInOut();
// Overshoots the end and settles on it in a damped oscillation with the
// given period (in units of the whole progress).
EaseCurve elasticOut(double period = 0.3);
// The same curve played backwards: 1 - curve(1 - t).
EaseCurve mirrored(EaseCurve curve);
} // namespace easing

class Ease : public ActionInterval {
public:
    // None when the action never ends, or (a misuse, "Ease-null") when the
    // action or the curve is missing.
    static Ptr<Ease> create(Ptr<ActionInterval> action, EaseCurve curve);
    static Ptr<Ease> inOut(Ptr<ActionInterval> action, double rate) { return create(action, easing::inOut(rate)); }
    static Ptr<Ease> bounceOut(Ptr<ActionInterval> action) { return create(action, easing::bounceOut()); }
    static Ptr<Ease> bounceInOut(Ptr<ActionInterval> action) { return create(action, easing::bounceInOut()); }
    static Ptr<Ease> elasticOut(Ptr<ActionInterval> action, double period = 0.3) {
        return create(action, easing::elasticOut(period));
    }

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    void stop() override;
    Ptr<Action> clone() const override;
    // The reversed action under the mirrored curve (a bounce-out turns into a
    // bounce-in), so the reverse retraces the same path backwards.
    Ptr<Action> reverse() const override;

    ActionInterval* inner() const { return inner_.get(); }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    Ease(Ptr<ActionInterval> action, EaseCurve curve);
    Ptr<ActionInterval> inner_;
    EaseCurve curve_;
};

} // namespace glen
