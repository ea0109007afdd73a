/*
 * Keeps the running actions in one list, in the order they were added, and advances them from
 * update(). Removal only flags an entry and stops its action; compact() erases flagged entries, at
 * once between frames but only after the loop while update() runs. Positions in the list therefore
 * hold still when an action's step adds or removes others. Pausing is kept per node, not per
 * action.
 */
#include "actions/ActionManager.h"

#include <algorithm>

#include "core/Log.h"
#include "scene/Node.h"

namespace glen {

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action) {
        misuse("runAction-null", "a null action for %s", target ? target->typeName().c_str() : "no node");
        return;
    }
    if (!target) {
        misuse("runAction-no-target", "an action added without a node to run on");
        return;
    }
    // Added between frames (from input), it advances in the coming frame; added
    // during a frame, from the next one.
    entries_.push_back({Ptr<Action>(action), target, false, updating_});
    // The action starts at once, even on a paused node or in the middle of a frame; only its
    // advancing waits. Passing paused as false does not resume a node that is already paused.
    action->startWithTarget(target);
    if (paused) paused_.insert(target);
}

void ActionManager::removeAction(Action* action) {
    for (auto& e : entries_) {
        if (!e.removed && e.action.get() == action) {
            e.removed = true;
            e.action->stop();
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    for (auto& e : entries_) {
        if (!e.removed && e.target == target) {
            e.removed = true;
            e.action->stop();
        }
    }
    // Forgetting the pause lets actions added to this node later run without a resumeTarget()
    // call.
    paused_.erase(target);
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    for (auto& e : entries_) {
        if (!e.removed && e.target == target && e.action->getTag() == tag) {
            e.removed = true;
            e.action->stop();
            // Only the earliest added match goes; others with the same tag keep running.
            break;
        }
    }
    if (!updating_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (auto& e : entries_)
        if (!e.removed && e.target == target && e.action->getTag() == tag) return e.action.get();
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return !e.removed && e.target == target; });
}

void ActionManager::compact() {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; }),
                   entries_.end());
}

void ActionManager::update(float dt) {
    updating_ = true;
    const size_t count = entries_.size();
    // Indexes are used because an addAction() from a step can reallocate the list, which would
    // break iterators and references.
    for (size_t i = 0; i < count && i < entries_.size(); ++i) {
        if (entries_[i].removed || entries_[i].fresh || paused_.count(entries_[i].target)) continue;
        // Keep the action and its node alive while it runs: its last step may
        // remove the node from the tree.
        Ptr<Action> action = entries_[i].action;
        Ptr<Node> target(entries_[i].target);
        // Only the sign of the leftover time matters here; the amount is dropped.
        if (action->advance(dt) >= 0 || action->isDone()) {
            // The step may have removed it already (stopAllActions from a callback).
            if (i < entries_.size() && !entries_[i].removed && entries_[i].action == action) {
                // Flagged before stop(), so a removal call made from there passes over this entry.
                entries_[i].removed = true;
                action->stop();
            }
        }
    }
    updating_ = false;
    compact();
    for (auto& e : entries_) e.fresh = false;
}

} // namespace glen
