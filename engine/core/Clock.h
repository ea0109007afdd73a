// Wall time as an input. The host hands the engine a clock (engine context);
// the game seeds its random numbers from it and tests pin it so that a run is
// repeatable. SystemClock is the one place that reads the real clock, and only
// hosts create it.
#pragma once

#include <cstdint>

namespace glen {

class WallClock {
public:
    virtual ~WallClock() = default;
    // Seconds and milliseconds since the epoch.
    virtual int64_t seconds() const = 0;
    virtual int64_t millis() const = 0;
};

class SystemClock : public WallClock {
public:
    int64_t seconds() const override;
    int64_t millis() const override;
};

// A clock that stands still at one second (repeatable runs, tests).
class PinnedClock : public WallClock {
public:
    explicit PinnedClock(int64_t seconds) : seconds_(seconds) {}
    int64_t seconds() const override { return seconds_; }
    int64_t millis() const override { return seconds_ * 1000; }

private:
    int64_t seconds_;
};

// The current engine's wall clock.
WallClock& wallClock();

} // namespace glen
