// Steps run one after another. Each step starts when the one before it ends,
// in the same frame, and receives the time that step did not use, so a chain
// of steps ends exactly when the sum of their durations is reached. Instant
// steps between timed ones run in the frame where the step before them ends.
// The last step may be endless (a repeat-forever); the sequence is then endless
// too and cannot be eased.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "actions/ActionInterval.h"

namespace glen {

class Sequence : public ActionInterval {
public:
    // None (and a log line) when a step is missing, such as a reverse that
    // does not exist.
    static Ptr<Sequence> create(std::vector<Ptr<Action>> steps);
    template <typename... Steps>
    static Ptr<Sequence> create(Steps&&... steps) {
        return create(std::vector<Ptr<Action>>{Ptr<Action>(std::forward<Steps>(steps))...});
    }

    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void applyProgress(double progress) override;
    void stop() override;
    Ptr<Action> clone() const override;
    // The reversed steps in reverse order.
    Ptr<Action> reverse() const override;

    size_t stepCount() const { return steps_.size(); }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit Sequence(std::vector<Ptr<Action>> steps);
    void startStep(size_t i);
    double stepEnd(size_t i) const { return starts_[i] + steps_[i]->duration(); }

    std::vector<Ptr<Action>> steps_;
    std::vector<double> starts_;
    std::vector<char> started_;
    size_t current_ = 0;
};

} // namespace glen
