// Runs a progress timer's percentage from one given value to another; its
// reverse runs back. Targets that are not progress timers are left alone.
#pragma once

#include "actions/ActionInterval.h"

namespace glen {

class ProgressFromTo : public ActionInterval {
public:
    static Ptr<ProgressFromTo> create(double duration, float fromPercent, float toPercent);

    void applyProgress(double progress) override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    ProgressFromTo(double duration, float from, float to) : ActionInterval(duration), from_(from), to_(to) {}
    float from_, to_;
};

} // namespace glen
