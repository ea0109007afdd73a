// Actions that do one thing at once: in a sequence they run in the frame the
// step before them ends.
#pragma once

#include <functional>

#include "actions/ActionInterval.h"

namespace glen {

// Calls a function, optionally given the node. The function may remove the
// node or stop its actions, including the sequence that runs it.
class CallFunc : public ActionInstant {
public:
    static Ptr<CallFunc> create(std::function<void()> fn);
    static Ptr<CallFunc> create(std::function<void(Node*)> fn);

    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override { return clone(); }

protected:
    void execute() override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    CallFunc() = default;
    std::function<void()> plain_;
    std::function<void(Node*)> withNode_;
};

class Show : public ActionInstant {
public:
    static Ptr<Show> create();
    Ptr<Action> clone() const override { return create(); }
    Ptr<Action> reverse() const override;

protected:
    void execute() override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    Show() = default;
};

class Hide : public ActionInstant {
public:
    static Ptr<Hide> create();
    Ptr<Action> clone() const override { return create(); }
    Ptr<Action> reverse() const override { return Show::create(); }

protected:
    void execute() override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    Hide() = default;
};

// Removes the node from its parent; with clean-up (the default) its actions
// and timers stop for good, this one included.
class RemoveSelf : public ActionInstant {
public:
    static Ptr<RemoveSelf> create(bool cleanup = true);
    Ptr<Action> clone() const override { return create(cleanup_); }

protected:
    void execute() override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
    bool cleanup_;
};

// Stops every action of the node, the one that runs this step included.
class StopAllActions : public ActionInstant {
public:
    static Ptr<StopAllActions> create();
    Ptr<Action> clone() const override { return create(); }

protected:
    void execute() override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    StopAllActions() = default;
};

} // namespace glen
