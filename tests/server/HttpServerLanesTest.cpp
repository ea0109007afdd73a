// Calls that wait for a remote database run on workers of their own: a flood
// of slow calls of the other kind (password hashes) holding every worker
// cannot hold them up.
#include "common/Logger.h"
#include "http/HttpServer.h"
#include "support/SoapTestClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

using namespace trailmark;
using trailmark::test::SoapTestClient;

namespace {

TEST(HttpServerLanesTest, NetworkCallsAreAnsweredWhileEveryHashWorkerIsHeld) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> heldNow = 0;
    HttpServer::Options options;
    options.port = 0;
    options.threads = 1;
    options.networkThreads = 1;
    Logger logger{Logger::Level::Quiet};
    HttpServer server(
        options,
        [&](const HttpServer::Request& request) {
            if (request.path == "/hash") {
                ++heldNow;
                std::unique_lock lock(mutex);
                released.wait(lock, [&] { return release; });
            }
            return HttpServer::Reply{200, "text/plain", request.path};
        },
        logger,
        [](const HttpServer::Request& request) {
            return request.path == "/hash" ? HttpServer::Lane::Workers : HttpServer::Lane::NetworkWorkers;
        });
    const int port = server.bind();
    std::thread serving([&] { server.serve(); });
    auto releaseHeld = [&] {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    };
    // Declared before the guard, so they end after it has let the held calls go.
    std::future<long> first, second;
    std::future<SoapTestClient::Answer> network;
    // Lets the held calls go and stops the server however the test ends.
    struct Finally {
        std::function<void()> run;
        ~Finally() { run(); }
    } finally{[&] {
        releaseHeld();
        server.stop();
        serving.join();
    }};

    // The one hash worker is held, and a second hash call waits behind it.
    first = std::async(std::launch::async, [&] { return SoapTestClient(port).get("/hash").httpStatus; });
    second = std::async(std::launch::async, [&] { return SoapTestClient(port).get("/hash").httpStatus; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (heldNow < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(heldNow, 1);

    network = std::async(std::launch::async, [&] { return SoapTestClient(port).get("/db"); });
    ASSERT_EQ(network.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "a call for the database waited behind the held hash workers";
    const auto answer = network.get();
    EXPECT_EQ(answer.httpStatus, 200);
    EXPECT_EQ(answer.body, "/db");
    EXPECT_EQ(heldNow, 1) << "the second hash call is still queued for the one hash worker";

    releaseHeld();
    EXPECT_EQ(first.get(), 200);
    EXPECT_EQ(second.get(), 200);
}

} // namespace
