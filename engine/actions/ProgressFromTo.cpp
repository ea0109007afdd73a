/*
 * Sets a progress timer's percentage by linear interpolation between two values fixed at
 * construction.
 */
#include "actions/ProgressFromTo.h"

#include "scene/ProgressTimer.h"

namespace glen {

Ptr<ProgressFromTo> ProgressFromTo::create(double duration, float fromPercent, float toPercent) {
    return makePtr<ProgressFromTo>(duration, fromPercent, toPercent);
}

void ProgressFromTo::applyProgress(double t) {
    // The cast gives null for a null target as well as for another node type, and the step then
    // does nothing.
    if (auto* timer = dynamic_cast<ProgressTimer*>(target_))
        timer->setPercentage(float(from_ + (double(to_) - from_) * t));
}

Ptr<Action> ProgressFromTo::clone() const { return create(duration_, from_, to_); }
Ptr<Action> ProgressFromTo::reverse() const { return create(duration_, to_, from_); }

} // namespace glen
