// The count-up rule of every animated number (currency counters, score
// screens, experience labels): each frame the shown value moves toward its
// target by a tenth of the gap while the gap exceeds 10, else by one.
#pragma once

namespace countup {

int step(int shown, int target);

// A stored currency balance as the counters show it: anything below 1 reads
// as 0, and a negative balance is stored back as 0. A stored 0 is left alone,
// so a counter showing 0 does not write to the durable profile every frame.
int shownBalance(const char* profileKey);

} // namespace countup
