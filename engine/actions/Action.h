// Base of every action. An action runs on one target node and is advanced by
// the action manager once a frame. advance() returns the time the action did
// not need: negative while it still runs, >= 0 once it has finished. A
// sequence hands that leftover to its next step, so chained steps stay exact
// to the frame.
#pragma once

#include "core/Ref.h"

namespace glen {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // Binds the action to its target and resets its progress.
    virtual void startWithTarget(Node* target);
    // Moves time on by dt seconds; see the header comment for the result.
    virtual double advance(double dt) = 0;
    virtual bool isDone() const { return done_; }
    // Called when the action is removed before or after finishing.
    virtual void stop();

    // A fresh copy that can run on another node.
    virtual Ptr<Action> clone() const = 0;
    // The action that undoes this one, or none when there is no such action.
    virtual Ptr<Action> reverse() const { return {}; }

    // The duration in seconds (0 for instant actions, -1 for endless ones).
    virtual double duration() const { return 0; }

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    bool done_ = false;
    int tag_ = kInvalidTag;
};

} // namespace glen
