/*
 * Reads the wall clock, which can jump backwards when the host's time is corrected.
 */
#include "common/Clock.h"

namespace trailmark {

std::int64_t SystemClock::nowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace trailmark
