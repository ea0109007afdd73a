// Repetition. Each run of the inner action starts in the frame the previous
// run ends and receives its unused time, so n runs of d seconds end exactly at
// n * d.
#pragma once

#include "actions/ActionInterval.h"

namespace glen {

class Repeat : public ActionInterval {
public:
    // Runs `action` `times` times (0: ends at once). None without an action,
    // a misuse ("Repeat-null-action").
    static Ptr<Repeat> create(Ptr<Action> action, unsigned times);

    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    // Under an ease: the progress picks the run and the point within it. The
    // progress may move back inside the current run but not into an earlier
    // one (relative steps of finished runs are not undone).
    void applyProgress(double progress) override;
    void stop() override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

    unsigned runsCompleted() const { return runs_; }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    Repeat(Ptr<Action> action, unsigned times);
    void startRun();
    void finishRun();

    Ptr<Action> inner_;
    unsigned times_;
    unsigned runs_ = 0;
    bool running_ = false;
};

// Runs the inner action again and again until it is stopped. An inner action
// that takes no time runs once a frame.
class RepeatForever : public Action {
public:
    // None without an action, a misuse ("RepeatForever-null-action").
    static Ptr<RepeatForever> create(Ptr<Action> action);

    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    double duration() const override { return -1; }
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit RepeatForever(Ptr<Action> action) : inner_(std::move(action)) {}
    Ptr<Action> inner_;
    bool running_ = false;
};

} // namespace glen
