// Runs a progress timer's percentage from where it stands to a value. A run
// to 100 % that starts at 100 % starts again from 0, so a cooldown that is
// repeated sweeps again instead of standing still. Targets that are not
// progress timers are left alone.
#pragma once

#include "actions/ActionInterval.h"

namespace glen {

class ProgressTo : public ActionInterval {
public:
    static Ptr<ProgressTo> create(double duration, float percent);

    void startWithTarget(Node* target) override;
    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;

    float targetPercentage() const { return to_; }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    ProgressTo(double duration, float percent) : ActionInterval(duration), to_(percent) {}
    float to_;
    float from_ = 0;
};

} // namespace glen
