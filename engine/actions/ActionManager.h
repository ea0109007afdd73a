// Runs the actions of every node. Actions are advanced in the order they were
// added; an action added during a frame's update first advances in the next
// frame. The manager owns each running action until it finishes or is removed.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "actions/Action.h"
#include "scene/ActionRunner.h"

namespace glen {

class Node;

class ActionManager final : public ActionRunner {
public:
    void addAction(Action* action, Node* target, bool paused) override;
    void removeAction(Action* action) override;
    void removeAllActionsFromTarget(const Node* target) override;
    void removeActionByTag(int tag, const Node* target) override;
    Action* getActionByTag(int tag, const Node* target) const override;
    size_t numberOfRunningActionsInTarget(const Node* target) const override;

    void pauseTarget(const Node* target) override { paused_.insert(target); }
    void resumeTarget(const Node* target) override { paused_.erase(target); }

    void update(float dt);

private:
    struct Entry {
        Ptr<Action> action;
        Node* target;
        bool removed = false;
        bool fresh = true;
    };
    std::vector<Entry> entries_;
    std::unordered_set<const Node*> paused_;
    bool updating_ = false;
    void compact();
};

} // namespace glen
