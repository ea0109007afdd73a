// Calls answered later, from whoever finishes them: an upload is answered
// only once its commit is on disk while the event thread reads other calls
// meanwhile, and a connection that goes away while its answer is deferred
// is cleaned up when the answer comes.
#include "common/Logger.h"
#include "http/HttpServer.h"
#include "store/SqliteConnection.h"
#include "support/RawConnection.h"
#include "support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace trailmark;
using namespace trailmark::test;

namespace {

using namespace std::chrono_literals;

// One event thread: an upload that held it until its commit would hold up
// every other call too.
class DeferredUploadTest : public ServiceTest {
protected:
    RunningService::Setup setup() const override {
        RunningService::Setup s;
        s.http.eventThreads = 1;
        return s;
    }
};

TEST_F(DeferredUploadTest, UploadsAreAnsweredOnlyOnceCommittedAndReadsGoOnMeanwhile) {
    constexpr int players = 4;
    std::vector<Session> sessions;
    for (int p = 0; p < players; ++p) sessions.push_back(signUp("held" + std::to_string(p) + "@example.com"));

    // Another process holds the database's write lock: the service's next
    // commit waits for it.
    SqliteConnection outside(databaseFile().string(), 5000);
    outside.exec("BEGIN IMMEDIATE");
    std::vector<std::future<SoapTestClient::Answer>> uploads;
    for (int p = 0; p < players; ++p)
        uploads.push_back(std::async(std::launch::async, [&, p] {
            return newClient()->call("UpdateUserInfo",
                                     withSession(sessions[p], el("MYDIAMOND", std::to_string(70 + p))));
        }));

    // The single event thread still answers: nothing there waits for the commit.
    const auto read = client().call("GetUserInfo", withSession(sessions[0], ""));
    EXPECT_EQ(read.httpStatus, 200);
    EXPECT_EQ(read.json()["MYDIAMOND"].asInt(), 0);
    // Every upload waits, suspended, for the commit.
    auto& http = service().server().http();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (http.answersAwaited() < static_cast<std::size_t>(players) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(http.answersAwaited(), static_cast<std::size_t>(players));
    std::this_thread::sleep_for(100ms);
    for (auto& upload : uploads)
        EXPECT_EQ(upload.wait_for(0ms), std::future_status::timeout) << "an upload was answered before its commit";

    outside.exec("ROLLBACK");
    for (int p = 0; p < players; ++p) {
        ASSERT_EQ(uploads[p].wait_for(10s), std::future_status::ready);
        const auto answer = uploads[p].get();
        EXPECT_EQ(answer.httpStatus, 200) << answer.body;
        EXPECT_EQ(answer.json()["status"].asInt(), 1) << answer.body;
        // On disk, as another process reads it, once answered.
        EXPECT_EQ(database().integer("SELECT diamond FROM accounts WHERE id = " + sessions[p].id), 70 + p);
    }
}

TEST(DeferredAnswerTest, AConnectionClosedWhileItsAnswerIsDeferredIsCleanedUpWhenAnswered) {
    HttpServer::Options options;
    options.port = 0;
    options.eventThreads = 1;
    Logger logger{Logger::Level::Quiet};
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<HttpServer::Answer> held;
    HttpServer server(
        options,
        [](const HttpServer::Request& request) {
            return HttpServer::Reply{200, "text/plain", request.path};
        },
        logger,
        [](const HttpServer::Request& request) {
            return request.path == "/later" ? HttpServer::Lane::Later : HttpServer::Lane::EventThread;
        },
        [&](const HttpServer::Request&, HttpServer::Answer answer) {
            std::lock_guard lock(mutex);
            held.push_back(std::move(answer));
            arrived.notify_all();
        });
    const int port = server.bind();
    std::thread serving([&] { server.serve(); });
    auto heldCount = [&](std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return held.size() >= count; });
    };
    auto openWithin = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (server.openConnections() != count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return server.openConnections() == count;
    };

    {
        // Gone before their answers come: one after its request, one with
        // half of a second request sent behind the first.
        RawConnection quiet(port, "127.0.0.1");
        ASSERT_TRUE(quiet.send("GET /later HTTP/1.1\r\nHost: test\r\n\r\n"));
        quiet.finishSending();
        ASSERT_TRUE(heldCount(1));
    }
    {
        RawConnection abrupt(port, "127.0.0.1");
        ASSERT_TRUE(abrupt.send("GET /later HTTP/1.1\r\nHost: test\r\n\r\nGET /lat"));
        ASSERT_TRUE(heldCount(2));
    }
    // The server cannot see the closes while the connections wait.
    EXPECT_EQ(server.openConnections(), 2u);
    EXPECT_EQ(server.answersAwaited(), 2u);
    std::thread([answer = held[0]] { answer({200, "text/plain", "late"}); }).join();
    held[1]({200, "text/plain", "late"});
    EXPECT_TRUE(openWithin(0)) << server.openConnections() << " connection(s) left after their answers";
    EXPECT_EQ(server.answersAwaited(), 0u);

    // And the server goes on answering.
    const auto answer = SoapTestClient(port).get("/now");
    EXPECT_EQ(answer.httpStatus, 200);
    EXPECT_EQ(answer.body, "/now");
    server.stop();
    serving.join();
}

} // namespace
