/*
 * Writes log lines with a UTC time and a level, as plain text or as one JSON object a line. The
 * public methods decide whether a line passes the level and choose its tag; write then builds the
 * whole text and hands it to the sink, or to standard error when none is set. In both formats
 * caller text is escaped, so one entry stays on one line.
 */
#include "common/Logger.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace trailmark {

namespace {

// Control characters would let a caller forge extra log lines: line breaks
// and tabs become blanks, the rest a visible escape.
std::string printable(const std::string& line) {
    std::string clean;
    clean.reserve(line.size());
    // Unsigned, because the bytes of UTF-8 text from 0x80 up could be negative as plain char and
    // would then be escaped as control characters.
    for (unsigned char c : line) {
        if (c == '\n' || c == '\r' || c == '\t') {
            clean.push_back(' ');
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            clean += escaped;
        } else {
            clean.push_back(static_cast<char>(c));
        }
    }
    return clean;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

} // namespace

void Logger::info(const std::string& line) {
    if (level_ == Level::Info) write("info", line);
}

void Logger::warning(const std::string& line) { write("warning", line); }

void Logger::error(const std::string& line) { write("error", line); }

// Tagged info but written at any level, unlike info().
void Logger::notice(const std::string& line) { write("info", line); }

// A failed call is logged at any level, as a warning; others need Level::Info.
void Logger::call(const Call& call) {
    if (!call.failed && level_ != Level::Info) return;
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f ms", call.milliseconds);
    write(call.failed ? "warning" : "info", call.client + " " + call.method + " " + call.outcome + " " + elapsed,
          &call);
}

void Logger::write(const char* tag, const std::string& line, const Call* call) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The part below a second: a count ending in 123 gives .123Z.
    const int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char time[48];
    std::snprintf(time, sizeof time, "%s.%03dZ", stamp, millis);
    std::string text;
    if (format_ == Format::Json) {
        text = "{\"time\":\"" + std::string(time) + "\",\"level\":\"" + tag + "\"";
        if (call) {
            char latency[32];
            std::snprintf(latency, sizeof latency, "%.3f", call->milliseconds);
            text += ",\"client\":" + jsonString(call->client) + ",\"call\":" + jsonString(call->method) +
                    ",\"status\":" + jsonString(call->outcome) + ",\"latency_ms\":" + latency;
        } else {
            text += ",\"message\":" + jsonString(line);
        }
        text += "}";
    } else {
        text = std::string(time) + " " + tag + " " + printable(line);
    }
    // Taken once the text is finished, so threads wait for each other only during output and their
    // lines do not mix.
    std::lock_guard lock(mutex_);
    if (sink_)
        sink_(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace trailmark
