// The wall clock as a seam. The game seeds its random numbers from it; tests
// pin it so that a run is repeatable. Only the host reads the real clock.
#pragma once

#include <cstdint>
#include <optional>

namespace glen {

class WallClock {
public:
    // Seconds since the epoch: the pinned value when set, else the real clock.
    static int64_t now();
    static int64_t nowMillis();
    static void pin(int64_t seconds);
    static void unpin();
};

} // namespace glen
