/*
 * Turns each message into one line with a UTC time stamp and a tag, then hands it to the sink or
 * standard error. Formatting runs outside the mutex; only the output is serialized.
 */
#include "common/Logger.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace trailmark {

void Logger::info(const std::string& line) {
    if (level_ == Level::Info) write("info", line);
}

void Logger::error(const std::string& line) { write("error", line); }

void Logger::notice(const std::string& line) { write("info", line); }

void Logger::write(const char* tag, const std::string& line) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    // Control characters would let a caller forge extra log lines.
    std::string clean;
    clean.reserve(line.size());
    // The unsigned type matters: bytes of 0x80 and above, as in UTF-8 text, pass unchanged, while
    // "a\nb" becomes "a?b".
    for (unsigned char c : line) clean.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s.%03dZ %s ", stamp, millis, tag);
    std::lock_guard lock(mutex_);
    if (sink_)
        sink_(prefix + clean);
    else
        std::fprintf(stderr, "%s%s\n", prefix, clean.c_str());
}

} // namespace trailmark
