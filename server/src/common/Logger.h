#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace trailmark {

// One line per event on standard error, with a UTC time stamp, as text or as
// JSON lines. Callers never pass passwords or session tokens; request logging
// only names the client, the method, the outcome and the time taken.
class Logger {
public:
    // Quiet: warnings and errors (and the start and stop lines) only.
    enum class Level { Quiet, Info };
    enum class Format { Text, Json };

    using Sink = std::function<void(const std::string&)>;

    explicit Logger(Level level = Level::Info, Format format = Format::Text) : level_(level), format_(format) {}
    // Lines go to the sink instead of standard error (tests read them).
    Logger(Level level, Sink sink, Format format = Format::Text)
        : level_(level), format_(format), sink_(std::move(sink)) {}
    void info(const std::string& line);
    void warning(const std::string& line);
    void error(const std::string& line);
    // Start-up and shut-down lines: shown even when quiet.
    void notice(const std::string& line);

    // One answered call: an info line, or a warning when `failed`.
    struct Call {
        std::string client;
        std::string method;
        std::string outcome; // "status 1", "fault: ...", "failed: ..."
        double milliseconds = 0;
        bool failed = false;
    };
    void call(const Call& call);

    void setLevel(Level level) { level_ = level; }
    // Whether info() writes anything: callers on busy paths skip building lines nobody reads.
    bool logsInfo() const { return level_ == Level::Info; }

private:
    void write(const char* tag, const std::string& line, const Call* call = nullptr);
    Level level_;
    Format format_;
    Sink sink_;
    std::mutex mutex_;
};

} // namespace trailmark
