// Stopping the server while clients keep opening connections: every call it
// took is answered, the others are refused, and the process lives on.
#include "common/Logger.h"
#include "http/HttpServer.h"
#include "support/SoapTestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace trailmark;
using trailmark::test::SoapTestClient;

namespace {

bool connects(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

TEST(HttpServerStopTest, StoppingUnderNewConnectionsAnswersOrRefusesEveryCall) {
    Logger logger{Logger::Level::Quiet};
    // Many rounds, each stopping with every event thread busy accepting.
    for (int round = 0; round < 30; ++round) {
        HttpServer::Options options;
        options.port = 0;
        options.threads = 2;
        options.eventThreads = 4;
        HttpServer server(
            options,
            [](const HttpServer::Request&) {
                return HttpServer::Reply{200, "text/plain", "ok"};
            },
            logger);
        const int port = server.bind();
        std::thread serving([&] { server.serve(); });
        std::atomic<bool> done = false;
        std::atomic<int> answered = 0, wrong = 0;
        std::vector<std::thread> clients;
        for (int c = 0; c < 8; ++c) {
            clients.emplace_back([&] {
                while (!done) {
                    // A client of its own each call: a new connection every time.
                    long status = 0;
                    try {
                        status = SoapTestClient(port).get("/x").httpStatus;
                    } catch (const std::runtime_error&) {
                        continue; // refused or closed: the server had stopped taking calls
                    }
                    if (status == 200)
                        ++answered;
                    else if (status != 503)
                        ++wrong;
                }
            });
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (answered < 20 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.stop();
        serving.join();
        // Nothing listens once serving has ended: a connection is refused at
        // once, not left waiting in the backlog for its time-out.
        EXPECT_FALSE(connects(port)) << "round " << round;
        done = true;
        for (auto& client : clients) client.join();
        EXPECT_GE(answered, 20) << "round " << round;
        EXPECT_EQ(wrong, 0) << "round " << round << ": answers other than 200 or 503 \"stopping\"";
        if (HasFailure()) break;
    }
}

} // namespace
