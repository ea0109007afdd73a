/*
 * Counts durable writes in atomics, optionally logging each one and killing the process at a
 * chosen number.
 */
#include "core/DurableWrites.h"

#include "core/Log.h"

#include <atomic>
#include <csignal>

namespace glen::durable {
namespace {
std::atomic<uint64_t> writes{0};
std::atomic<uint64_t> stopAt{0};
std::atomic<bool> trace{false};
} // namespace

void wrote(std::string_view what, std::string_view target) {
    const uint64_t n = ++writes;
    if (trace)
        glen::log("durable write %llu: %.*s %.*s", static_cast<unsigned long long>(n), static_cast<int>(what.size()),
                  what.data(), static_cast<int>(target.size()), target.data());
    // Comes after the log line, so the trace includes the final write; n starts at 1 and never
    // matches 0.
    if (n == stopAt) ::raise(SIGKILL);
}

uint64_t count() { return writes; }
void stopAfter(uint64_t n) { stopAt = n; }
void setTrace(bool on) { trace = on; }

} // namespace glen::durable
