/*
 * Turns elapsed time into progress for applyProgress, and makes an instant action execute at most
 * once per start.
 */
#include "actions/ActionInterval.h"

#include <algorithm>

namespace glen {

ActionInterval::ActionInterval(double duration) : duration_(std::max(0.0, duration)) {}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

double ActionInterval::advance(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    if (elapsed_ + kActionTimeEpsilon >= duration_) {
        applyProgress(1);
        done_ = true;
        // A 0.1 s action at 0.12 s returns 0.02; ending within the epsilon early returns 0, not a
        // negative value.
        return std::max(0.0, elapsed_ - duration_);
    }
    // With dt >= 0 a zero duration takes the branch above, so it never divides here.
    applyProgress(elapsed_ / duration_);
    // Capped below zero, because a result of 0 would count as finished.
    return std::min(elapsed_ - duration_, -kActionTimeEpsilon);
}

void ActionInstant::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    executed_ = false;
}

void ActionInstant::applyProgress(double) {
    if (executed_ || !target_) return;
    executed_ = true;
    execute();
}

void applyProgressTo(Action& action, double progress) {
    if (auto* interval = dynamic_cast<ActionInterval*>(&action)) interval->applyProgress(progress);
}

} // namespace glen
