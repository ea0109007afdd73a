// What a node asks of the action manager. The manager lives in the actions
// layer, above the node tree: nodes reach it through this interface and the
// engine context, never by name.
#pragma once

#include <cstddef>

namespace glen {

class Action;
class Node;

class ActionRunner {
public:
    virtual ~ActionRunner() = default;
    virtual void addAction(Action* action, Node* target, bool paused) = 0;
    virtual void removeAction(Action* action) = 0;
    virtual void removeAllActionsFromTarget(const Node* target) = 0;
    virtual void removeActionByTag(int tag, const Node* target) = 0;
    virtual Action* getActionByTag(int tag, const Node* target) const = 0;
    virtual size_t numberOfRunningActionsInTarget(const Node* target) const = 0;
    virtual void pauseTarget(const Node* target) = 0;
    virtual void resumeTarget(const Node* target) = 0;
};

} // namespace glen
