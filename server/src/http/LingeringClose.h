#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace trailmark {

// Closes connections that were answered before their request was read to
// the end (a 413 for a declared body, a refused framing). Closing a socket
// with unread input makes the system answer the client with a reset, which
// many clients report in place of the answer already sent. Here the answer
// is followed by an end of stream, and what the client still sends is read
// and dropped for a bounded time and size before the socket is closed, so
// the client reads the answer once it has finished sending.
class LingeringClose {
public:
    struct Limits {
        std::chrono::milliseconds total{10'000};  // at most this long in all
        std::chrono::milliseconds silence{2'000}; // closed after this long without a byte
        std::size_t bytes = 4u << 20;             // at most this much read and dropped
        std::size_t sockets = 256;                // lingering at once; past that, closed at once
    };

    explicit LingeringClose(Limits limits);
    ~LingeringClose(); // closes every socket still lingering
    LingeringClose(const LingeringClose&) = delete;
    LingeringClose& operator=(const LingeringClose&) = delete;

    // Takes over the socket (its last descriptor): it is closed here, at once
    // when too many are lingering already.
    void take(int fd);
    std::size_t lingering();
    const Limits& limits() const { return limits_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Socket {
        Clock::time_point started, lastByte;
        std::size_t dropped = 0;
    };
    void loop();
    void finish(int fd); // under mutex_

    Limits limits_;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::unordered_map<int, Socket> sockets_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace trailmark
