#include "core/Clock.h"

#include <atomic>
#include <chrono>

namespace glen {
namespace {
std::atomic<bool> pinned{false};
std::atomic<int64_t> pinnedSeconds{0};
} // namespace

int64_t WallClock::now() {
    if (pinned) return pinnedSeconds;
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t WallClock::nowMillis() {
    if (pinned) return pinnedSeconds * 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void WallClock::pin(int64_t seconds) {
    pinnedSeconds = seconds;
    pinned = true;
}

void WallClock::unpin() { pinned = false; }

} // namespace glen
