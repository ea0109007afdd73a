#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace trailmark {

// Wall-clock time as seen by the service. Injected so that time-based rules
// (login slow-down, daily gift packs) can be tested without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch.
    virtual std::int64_t nowMillis() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMillis() const override;
};

// A clock that only moves when told to; used by tests and tools.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMillis = 1'700'000'000'000) : now_(startMillis) {}
    std::int64_t nowMillis() const override { return now_.load(); }
    void advance(std::chrono::milliseconds by) { now_ += by.count(); }
    void set(std::int64_t millis) { now_ = millis; }

private:
    std::atomic<std::int64_t> now_;
};

} // namespace trailmark
