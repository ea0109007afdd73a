/*
 * Ends the sockets handed to take() in an orderly way: the sending side is shut down at once, then
 * one background thread reads and drops what the peer still sends until it closes, fails or passes
 * a limit. sockets_ and the sockets' epoll registrations change under mutex_, which loop() holds
 * while it handles a batch, so an event is matched against a settled table. The destructor joins
 * the thread before it closes whatever is left.
 */
#include "http/LingeringClose.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace trailmark {

LingeringClose::LingeringClose(Limits limits) : limits_(limits) {
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epollFd_ < 0 || wakeFd_ < 0) {
        if (epollFd_ >= 0) ::close(epollFd_);
        if (wakeFd_ >= 0) ::close(wakeFd_);
        throw std::runtime_error(std::string("cannot start the lingering close: ") + std::strerror(errno));
    }
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = wakeFd_;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake);
    thread_ = std::thread([this] { loop(); });
}

LingeringClose::~LingeringClose() {
    // The flag is set before the wake-up is written, so the loop, once roused, sees it and ends
    // without waiting out its 100 ms.
    stopping_ = true;
    const std::uint64_t one = 1;
    (void)::write(wakeFd_, &one, sizeof one);
    thread_.join();
    for (const auto& [fd, socket] : sockets_) ::close(fd);
    ::close(wakeFd_);
    ::close(epollFd_);
}

void LingeringClose::take(int fd) {
    // The answer is already written: an end of stream follows it.
    ::shutdown(fd, SHUT_WR);
    std::lock_guard lock(mutex_);
    if (stopping_ || sockets_.size() >= limits_.sockets) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) {
        ::close(fd);
        return;
    }
    const auto now = Clock::now();
    // Both clocks start at the takeover, so a peer that never sends a byte still runs into the
    // silence limit.
    sockets_[fd] = Socket{now, now, 0};
}

std::size_t LingeringClose::lingering() {
    std::lock_guard lock(mutex_);
    return sockets_.size();
}

void LingeringClose::finish(int fd) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    sockets_.erase(fd);
}

void LingeringClose::loop() {
    std::vector<epoll_event> events(64);
    std::vector<char> sink(64 * 1024);
    while (!stopping_) {
        // The timeout gets the limits checked when no socket has input, so a time limit may be
        // overrun by about 100 ms.
        const int ready = ::epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), 100);
        std::lock_guard lock(mutex_);
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            const auto found = sockets_.find(fd);
            if (fd == wakeFd_ || found == sockets_.end()) continue;
            Socket& socket = found->second;
            bool ended = false;
            for (;;) {
                const auto got = ::recv(fd, sink.data(), sink.size(), 0);
                if (got > 0) {
                    socket.dropped += static_cast<std::size_t>(got);
                    socket.lastByte = Clock::now();
                    if (socket.dropped >= limits_.bytes) {
                        ended = true;
                        break;
                    }
                    continue;
                }
                // An interrupted or drained read leaves the socket in place; epoll is
                // level-triggered here and reports remaining input again.
                ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
                break;
            }
            if (ended) finish(fd);
        }
        const auto now = Clock::now();
        // Collected first, because finish() erases from the map this loop walks.
        std::vector<int> expired;
        for (const auto& [fd, socket] : sockets_) {
            if (now - socket.started >= limits_.total || now - socket.lastByte >= limits_.silence)
                expired.push_back(fd);
        }
        for (const int fd : expired) finish(fd);
    }
}

} // namespace trailmark
