/*
 * Reads the system's real time, cut to whole seconds or milliseconds, and gives engine code access
 * to the clock held by the current context.
 */
#include "core/Clock.h"

#include <chrono>

#include "core/EngineContext.h"

namespace glen {

int64_t SystemClock::seconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t SystemClock::millis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

WallClock& wallClock() { return EngineContext::current().clock(); }

} // namespace glen
