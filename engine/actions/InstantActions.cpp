/*
 * Gives each instant action its one effect in execute(), applied to the node in target_. An effect
 * may detach the node or end the action that runs it, so the riskier steps first take references
 * in locals and work through those.
 */
#include "actions/InstantActions.h"

#include "scene/Node.h"

namespace glen {

Ptr<CallFunc> CallFunc::create(std::function<void()> fn) {
    auto a = makePtr<CallFunc>();
    a->plain_ = std::move(fn);
    return a;
}

Ptr<CallFunc> CallFunc::create(std::function<void(Node*)> fn) {
    auto a = makePtr<CallFunc>();
    a->withNode_ = std::move(fn);
    return a;
}

void CallFunc::execute() {
    // The call may stop the action that owns this one; stay alive through it.
    Ptr<Action> self(this);
    Ptr<Node> node(target_);
    if (plain_) {
        // Calls a local copy, so the running function does not depend on the member while it
        // executes.
        auto fn = plain_;
        fn();
    } else if (withNode_) {
        auto fn = withNode_;
        fn(node.get());
    }
}

Ptr<Action> CallFunc::clone() const {
    auto a = makePtr<CallFunc>();
    a->plain_ = plain_;
    a->withNode_ = withNode_;
    return a;
}

Ptr<Show> Show::create() { return makePtr<Show>(); }
Ptr<Action> Show::reverse() const { return Hide::create(); }
void Show::execute() { target_->setVisible(true); }

Ptr<Hide> Hide::create() { return makePtr<Hide>(); }
void Hide::execute() { target_->setVisible(false); }

Ptr<RemoveSelf> RemoveSelf::create(bool cleanup) { return makePtr<RemoveSelf>(cleanup); }

void RemoveSelf::execute() {
    // Detaching may drop the parent's reference; this one keeps the node alive until the call
    // returns.
    Ptr<Node> node(target_);
    node->removeFromParent(cleanup_);
}

Ptr<StopAllActions> StopAllActions::create() { return makePtr<StopAllActions>(); }
void StopAllActions::execute() { Ptr<Node>(target_)->stopAllActions(); }

} // namespace glen
