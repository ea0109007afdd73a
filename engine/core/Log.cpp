/*
 * Formats printf-style messages into one string and passes it to the installed sink or to stderr.
 * Misuse reports take the same path after a once-per-name check against the engine. One mutex
 * guards the sink, both when it is replaced and while it runs.
 */
#include "core/Log.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/EngineContext.h"

namespace glen {
namespace {
std::mutex sinkMutex;
std::function<void(const std::string&)> sinkFn;
} // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so the real formatting needs a second one.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);

    // The lock is held while the sink runs, so a sink must not call log() or setLogSink() itself.
    std::lock_guard lock(sinkMutex);
    if (sinkFn) {
        sinkFn(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void misuse(const char* name, const char* format, ...) {
    EngineContext* engine = EngineContext::peek();
    // With no engine there is nowhere to remember names, so each call is logged.
    if (!engine || engine->firstMisuse(name)) {
        va_list args;
        va_start(args, format);
        char detail[256];
        // Details longer than 255 characters are cut off.
        std::vsnprintf(detail, sizeof detail, format, args);
        va_end(args);
        log("misuse: %s: %s", name, detail);
    }
    assert(!"engine API misuse (see the log line above)");
}

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(sinkMutex);
    sinkFn = std::move(sink);
}

} // namespace glen
