// Stopping the server while clients keep opening connections: every call it
// took is answered, the others are refused, and the process lives on.
#include "common/Logger.h"
#include "http/HttpServer.h"
#include "support/SoapTestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace trailmark;
using trailmark::test::SoapTestClient;

namespace {

TEST(HttpServerStopTest, StoppingUnderNewConnectionsAnswersOrRefusesEveryCall)
{
    Logger logger{Logger::Level::Quiet};
    // Many rounds, each stopping with every event thread busy accepting.
    for (int round = 0; round < 30; ++round) {
        HttpServer::Options options;
        options.port = 0;
        options.threads = 2;
        options.eventThreads = 4;
        HttpServer server(
            options, [](const HttpServer::Request&) { return HttpServer::Reply{200, "text/plain", "ok"}; }, logger);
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
        done = true;
        for (auto& client : clients)
            client.join();
        ASSERT_GE(answered, 20) << "round " << round;
        EXPECT_EQ(wrong, 0) << "round " << round << ": answers other than 200 or 503 \"stopping\"";
        EXPECT_THROW(SoapTestClient(port).get("/x"), std::runtime_error)
            << "round " << round << ": a connection after the stop was answered";
    }
}

} // namespace
