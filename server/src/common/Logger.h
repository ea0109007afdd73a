#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace trailmark {

// One line per event on standard error, with a UTC time stamp. Callers never
// pass passwords or session tokens; request logging only names the method,
// the outcome and the time taken.
class Logger {
public:
    enum class Level { Quiet, Info };

    using Sink = std::function<void(const std::string&)>;

    explicit Logger(Level level = Level::Info) : level_(level) {}
    // Lines go to the sink instead of standard error (tests read them).
    Logger(Level level, Sink sink) : level_(level), sink_(std::move(sink)) {}
    void info(const std::string& line);
    void error(const std::string& line);
    // Start-up and shut-down lines: shown even when quiet.
    void notice(const std::string& line);
    void setLevel(Level level) { level_ = level; }
    // Whether info() writes anything: callers on busy paths skip building lines nobody reads.
    bool logsInfo() const { return level_ == Level::Info; }

private:
    void write(const char* tag, const std::string& line);
    Level level_;
    Sink sink_;
    std::mutex mutex_;
};

} // namespace trailmark
