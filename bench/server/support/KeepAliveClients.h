// The service benches' load: a number of clients, each posting SOAP bodies to
// the service on its own keep-alive connection for a given time, timing every
// call. The clients share a few event-loop threads speaking plain HTTP/1.1, so
// the load costs the machine little next to what it measures: a thread and a
// full HTTP library a client made the clients, not the service, the limit once
// two instances answered.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct ClientCalls {
    std::vector<double> latenciesMs; // every call's, in no particular order
    long failures = 0;               // calls that broke off, timed out or did not answer 200
};

namespace detail {

using Steady = std::chrono::steady_clock;

struct Connection {
    int client = 0;
    int fd = -1;
    long calls = 0;
    std::string out;
    std::size_t sent = 0;
    std::string in;
    Steady::time_point started;
    bool busy = false;
};

// From 127.0.0.1, or with `fromAddresses` > 0 from one of that many loopback
// addresses (127.0.2.1 on) chosen by `client`.
inline int connectTo(int port, int client = 0, int fromAddresses = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (fromAddresses > 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7F000201u + static_cast<unsigned>(client % fromAddresses));
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// How far a buffered answer has come: 0 while more is due, the status once
// whole, -1 if it cannot be read (no Content-Length, or not HTTP). `keep` says
// whether the server keeps the connection open.
inline int answerStatus(const std::string& in, bool& keep) {
    const auto headerEnd = in.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return 0;
    if (in.compare(0, 9, "HTTP/1.1 ") != 0 && in.compare(0, 9, "HTTP/1.0 ") != 0) return -1;
    const int status = std::atoi(in.c_str() + 9);
    std::string header = in.substr(0, headerEnd + 2);
    std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto length = header.find("\r\ncontent-length:");
    if (length == std::string::npos) return -1;
    const auto total = headerEnd + 4 + std::strtoull(header.c_str() + length + 17, nullptr, 10);
    if (in.size() < total) return 0;
    keep = header.find("\r\nconnection: close") == std::string::npos && in.compare(0, 9, "HTTP/1.0 ") != 0;
    return status > 0 ? status : -1;
}

} // namespace detail

// `clients` connections, each posting bodyFor(client, i) (i counting its
// calls) with the SOAPAction given to the service's endpoint on
// 127.0.0.1:port, one call at a time, until `seconds` have passed; calls in
// flight then finish. bodyFor is called for one client from one thread at a
// time. With `fromAddresses` the clients are spread over that many loopback
// addresses (see connectTo).
inline ClientCalls postFromClients(int port, const std::string& soapAction, int clients, double seconds,
                                   const std::function<std::string(int, long)>& bodyFor, int fromAddresses = 0) {
    using detail::Steady;
    const int loops = std::clamp(clients / 16, 1, 4);
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(loops));
    std::atomic<long> failures = 0;
    const auto end = Steady::now() + std::chrono::duration<double>(seconds);
    const std::string head = "POST /Service/TrailmarkService?wsdl HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: " + soapAction +
                             "\r\nContent-Length: ";
    std::vector<std::thread> threads;
    for (int t = 0; t < loops; ++t) {
        threads.emplace_back([&, t] {
            auto& mine = latencies[static_cast<std::size_t>(t)];
            const int poller = epoll_create1(EPOLL_CLOEXEC);
            std::vector<detail::Connection> connections;
            for (int c = t; c < clients; c += loops) {
                connections.emplace_back();
                connections.back().client = c;
            }
            int open = 0;
            char buffer[16384];
            // Starts the connection's next call (reconnecting first if it has
            // none); false once the time is up.
            auto start = [&](detail::Connection& k) {
                if (Steady::now() >= end) return false;
                if (k.fd < 0) {
                    k.fd = detail::connectTo(port, k.client, fromAddresses);
                    if (k.fd < 0) {
                        ++failures;
                        return false;
                    }
                    epoll_event event{.events = EPOLLIN | EPOLLOUT | EPOLLET, .data = {.ptr = &k}};
                    epoll_ctl(poller, EPOLL_CTL_ADD, k.fd, &event);
                }
                const std::string body = bodyFor(k.client, k.calls++);
                k.out = head + std::to_string(body.size()) + "\r\n\r\n" + body;
                k.sent = 0;
                k.in.clear();
                k.busy = true;
                k.started = Steady::now();
                return true;
            };
            auto drop = [&](detail::Connection& k) {
                epoll_ctl(poller, EPOLL_CTL_DEL, k.fd, nullptr);
                close(k.fd);
                k.fd = -1;
            };
            // Sends what is left of the call, reads what has come, and goes on
            // to the connection's next call while answers are whole. Edge
            // triggered: each step runs until the socket would block.
            auto progress = [&](detail::Connection& k, bool broken) {
                while (k.busy) {
                    while (!broken && k.sent < k.out.size()) {
                        const auto n = send(k.fd, k.out.data() + k.sent, k.out.size() - k.sent, MSG_NOSIGNAL);
                        if (n > 0) {
                            k.sent += static_cast<std::size_t>(n);
                        } else {
                            broken = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
                            break;
                        }
                    }
                    int status = 0;
                    bool keep = false;
                    while (!broken && status == 0) {
                        const auto n = recv(k.fd, buffer, sizeof buffer, 0);
                        if (n > 0) {
                            k.in.append(buffer, static_cast<std::size_t>(n));
                            status = detail::answerStatus(k.in, keep);
                        } else {
                            broken = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                            break;
                        }
                    }
                    if (!broken && status == 0) return; // more is due
                    mine.push_back(std::chrono::duration<double, std::milli>(Steady::now() - k.started).count());
                    failures += broken || status != 200;
                    k.busy = false;
                    if (broken || !keep) drop(k);
                    broken = false;
                    if (!start(k)) {
                        --open;
                        if (k.fd >= 0) drop(k);
                    }
                }
            };
            for (auto& k : connections) {
                if (start(k)) {
                    ++open;
                    progress(k, false);
                }
            }
            std::vector<epoll_event> events(connections.size());
            while (open > 0) {
                const int ready = epoll_wait(poller, events.data(), static_cast<int>(events.size()), 1000);
                if (ready < 0 && errno != EINTR) break;
                for (int e = 0; e < std::max(ready, 0); ++e) {
                    const auto& event = events[static_cast<std::size_t>(e)];
                    auto& k = *static_cast<detail::Connection*>(event.data.ptr);
                    progress(k, (event.events & (EPOLLERR | EPOLLHUP)) != 0);
                }
                const auto now = Steady::now();
                // A call with no answer for 30 s has failed; its connection is dropped.
                for (auto& k : connections) {
                    if (k.busy && now - k.started > std::chrono::seconds(30)) {
                        ++failures;
                        k.busy = false;
                        drop(k);
                        if (start(k))
                            progress(k, false);
                        else
                            --open;
                    }
                }
            }
            for (auto& k : connections) {
                if (k.fd >= 0) close(k.fd);
            }
            close(poller);
        });
    }
    for (auto& t : threads) t.join();
    ClientCalls calls;
    for (auto& l : latencies) calls.latenciesMs.insert(calls.latenciesMs.end(), l.begin(), l.end());
    calls.failures = failures;
    return calls;
}

} // namespace bench
