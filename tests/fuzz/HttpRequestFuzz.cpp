// The service from its socket: the input is the raw bytes a client sends on
// one connection (request heads, framing, bodies, pipelined calls), written
// to a real HTTP server on loopback over a real store; then the client stops
// sending. The service must answer or close and then close the connection
// within its deadlines (shortened here to a second each): a crash, a hang or
// a connection left open longer is a fault.
//
// The client's end of stream follows its bytes after a moment rather than in
// the same segment: libmicrohttpd, reading a request and the end together,
// can miss the end and keep the connection until it has been idle for the
// keep-alive time, which would make most inputs cost that second.
#include "FuzzService.h"
#include "common/Logger.h"
#include "http/ServiceHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

// The operations served over HTTP on loopback, with deadlines of a second.
struct Service {
    fuzz::FuzzService operations{"http-fuzz", trailmark::TrailmarkOperations::Settings{}};
    trailmark::Logger logger{trailmark::Logger::Level::Quiet, [](const std::string&) {}};
    std::unique_ptr<trailmark::ServiceHttpServer> server;
    std::thread serving;
    int port = 0;

    Service() {
        trailmark::ServiceHttpServer::Options http;
        http.port = 0;
        http.threads = 4;
        http.eventThreads = 2;
        http.keepAliveSeconds = 1;
        http.headerSeconds = 1;
        http.bodySeconds = 1;
        server = std::make_unique<trailmark::ServiceHttpServer>(*operations.operations, logger, http);
        port = server->bind();
        serving = std::thread([this] { server->serve(); });
    }
    ~Service() {
        server->stop();
        serving.join();
        server.reset();
    }
};

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "http_request_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Service service;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(service.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fault("cannot connect to the service");
    // Sending and reading together: an answer may come before all is sent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t sent = 0;
    bool sendingDone = size == 0;
    if (sendingDone) ::shutdown(fd, SHUT_WR);
    char sink[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) fault("the service kept the connection open 5 s after the client stopped sending");
        pollfd p{fd, static_cast<short>(POLLIN | (sendingDone ? 0 : POLLOUT)), 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0) continue;
        if (p.revents & POLLIN) {
            const auto got = ::recv(fd, sink, sizeof sink, 0);
            if (got <= 0) break; // closed (or reset after it answered): done
        }
        if (!sendingDone && (p.revents & POLLOUT)) {
            const auto wrote = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (wrote > 0) sent += static_cast<std::size_t>(wrote);
            if (wrote < 0 && errno != EAGAIN && errno != EINTR) sent = size; // the service closed: stop sending
            if (sent == size) {
                pollfd answer{fd, POLLIN, 0};
                (void)::poll(&answer, 1, 2);
                ::shutdown(fd, SHUT_WR);
                sendingDone = true;
            }
        }
        if (p.revents & (POLLERR | POLLHUP) && !(p.revents & POLLIN)) break;
    }
    ::close(fd);
    service.operations.clock.advance(std::chrono::seconds(7));
    return 0;
}
