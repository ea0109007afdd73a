// Actions run side by side on one node, all starting together. The spawn ends
// in the frame its longest action ends and hands on the time that action did
// not use.
#pragma once

#include <utility>
#include <vector>

#include "actions/ActionInterval.h"

namespace glen {

class Spawn : public ActionInterval {
public:
    // None (and a log line) when an action is missing.
    static Ptr<Spawn> create(std::vector<Ptr<Action>> actions);
    template <typename... Actions>
    static Ptr<Spawn> create(Actions&&... actions) {
        return create(std::vector<Ptr<Action>>{Ptr<Action>(std::forward<Actions>(actions))...});
    }

    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void applyProgress(double progress) override;
    void stop() override;
    Ptr<Action> clone() const override;
    Ptr<Action> reverse() const override;

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    explicit Spawn(std::vector<Ptr<Action>> actions);
    std::vector<Ptr<Action>> actions_;
    std::vector<char> finished_;
};

} // namespace glen
