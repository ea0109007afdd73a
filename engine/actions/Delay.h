// Waits; in a sequence it holds the next step back by its duration.
#pragma once

#include "actions/ActionInterval.h"

namespace glen {

class Delay : public ActionInterval {
public:
    static Ptr<Delay> create(double duration);

    void applyProgress(double) override {}
    Ptr<Action> clone() const override { return create(duration_); }
    Ptr<Action> reverse() const override { return create(duration_); }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit Delay(double duration) : ActionInterval(duration) {}
};

} // namespace glen
