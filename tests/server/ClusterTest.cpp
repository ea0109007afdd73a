// Two service instances on one PostgreSQL database, as behind a load balancer:
// clients spread over both lose no answered upload, never read one back
// stale, see each other's rises on the board, and a password guessed on both
// instances is throttled as one.
#include "support/ChildProcess.h"
#include "support/ServiceFixture.h"

#include <tinyxml2.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Runs the service twice on one database and drives both through real client calls. The fixture
// starts the first service in the base SetUp and the second on the same database after it, and
// tests reach either one through port(). What one instance accepts must hold on the other at once,
// apart from the board, which gets a second to catch up. The last test starts two child processes
// of its own behind HAProxy, so that one can be killed while clients are playing.
class ClusterTest : public ServiceTest {
protected:
    StoreKind storeKind() const override { return StoreKind::Postgres; }
    void SetUp() override {
        ServiceTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it is checked again here
        // before the second service is started.
        if (IsSkipped()) return;
        second_ = std::make_unique<RunningService>(database(), setup());
    }
    void TearDown() override {
        // The second service runs on the base fixture's database, so it stops before the base is
        // torn down. After a skipped SetUp the pointer is null and reset does nothing.
        second_.reset();
        ServiceTest::TearDown();
    }
    // Instance 0 is the fixture's service, 1 the second one.
    int port(int instance) const { return instance == 0 ? service_->port() : second_->port(); }

    // Null when SetUp was skipped. GoogleTest then runs no test body, so port(1) is not reached
    // without a service.
    std::unique_ptr<RunningService> second_;
};

// Reads the rank attribute of the answer's root element. An answer that does not parse or has no
// rank gives an empty string, which equals no expected rank, so the polling below simply asks
// again.
std::string rankOf(const std::string& topAnswer) {
    tinyxml2::XMLDocument document;
    if (document.Parse(topAnswer.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement()) return "";
    const char* rank = document.RootElement()->Attribute("rank");
    return rank ? rank : "";
}

TEST_F(ClusterTest, ClientsSpreadOverTwoInstancesLoseNoUploadAndReadNothingStale) {
    // Values are t * 100 + round, so with fewer than 100 rounds no two uploads share one: client 3
    // sends 301 to 306. A value read back therefore names exactly one upload.
    constexpr int clients = 64, rounds = 6;
    std::vector<Session> players;
    for (int i = 0; i < clients; ++i) players.push_back(signUp("player" + std::to_string(i) + "@example.com"));
    std::atomic<int> refused = 0, stale = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        // The index is copied, because the loop changes t while the thread runs; the rest is
        // shared by reference until the join.
        threads.emplace_back([&, t] {
            SoapTestClient viaFirst(port(0)), viaSecond(port(1));
            const auto& me = players[static_cast<std::size_t>(t)];
            for (int round = 1; round <= rounds; ++round) {
                // Upload through one instance, read back through the other.
                auto& writer = (t + round) % 2 ? viaFirst : viaSecond;
                // Always the instance that did not take the upload. Client 0 writes through the
                // first and reads through the second in round 1, and the other way round in round
                // 2.
                auto& reader = (t + round) % 2 ? viaSecond : viaFirst;
                const auto value = std::to_string(t * 100 + round);
                const auto upload =
                    writer.call("UpdateUserInfo", withSession(me, el("MYDIAMOND", value) + el("MYSCORE", value)));
                // A refused upload is not read back, since its missing value would be counted a
                // second time as stale.
                if (upload.json()["status"].asInt() != 1) {
                    ++refused;
                    continue;
                }
                const auto info = reader.call("GetUserInfo", withSession(me, "")).json();
                stale += info["MYDIAMOND"].asString() != value || info["MYSCORE"].asString() != value;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(stale, 0);
    // Both instances rank everyone by the last rises, whichever instance took them.
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    for (const int t : {0, clients / 2, clients - 1}) {
        // The last score, t * 100 + 6, grows with t, so client 63 ranks 1, client 32 ranks 32 and
        // client 0 ranks 64.
        const auto expected = std::to_string(clients - t);
        const auto& me = players[static_cast<std::size_t>(t)];
        // The board may trail the uploads a little. Each checked client gets a second of its own,
        // after which the last ranks seen are compared as they are.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        std::string first, second;
        do {
            first = rankOf(viaFirst.call("GetTop", withSession(me, el("type", "myscore"))).result());
            second = rankOf(viaSecond.call("GetTop", withSession(me, el("type", "myscore"))).result());
        } while ((first != expected || second != expected) && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(first, expected) << "player " << t;
        EXPECT_EQ(second, expected) << "player " << t;
    }
}

TEST_F(ClusterTest, ALoginAnsweredByOneInstanceWorksOnTheOtherAtOnce) {
    signUp("roaming@example.com");
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    for (int i = 0; i < 5; ++i) {
        // Even turns sign in on the first instance and use the token on the second, odd turns the
        // reverse, so both directions are covered.
        auto& signIn = i % 2 ? viaSecond : viaFirst;
        auto& use = i % 2 ? viaFirst : viaSecond;
        const auto login = signIn.call("login", el("email", "roaming@example.com") + el("password", "secret1")).json();
        ASSERT_EQ(login["status"].asInt(), 1);
        // Built from this login's answer and not from what signUp returned, so the call below
        // proves that the new token works.
        const Session session{std::to_string(login["userID"].asInt64()), login["token"].asString(), "", ""};
        EXPECT_EQ(use.call("GetUserInfo", withSession(session, "")).httpStatus, 200) << i;
    }
}

TEST_F(ClusterTest, GuessesOnBothInstancesAreThrottledAsOne) {
    signUp("target@example.com", "right-password");
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    // The limit comes from the service's own policy, so the test follows it when it changes.
    const auto policy = LoginThrottle::accountPolicy();
    // The guesses alternate, so each instance sees only about half of them. Were they counted
    // apart, neither instance would be at the limit after this loop.
    for (int i = 0; i < policy.freeFailures; ++i) {
        auto& instance = i % 2 ? viaSecond : viaFirst;
        const auto answer = instance.call("login", el("email", "target@example.com") + el("password", "guess")).json();
        ASSERT_EQ(answer["status"].asInt(), 0);
        ASSERT_FALSE(answer.isMember("retryAfter")) << i;
    }
    // The next failure, on either instance, starts a pause that both keep.
    viaSecond.call("login", el("email", "target@example.com") + el("password", "guess"));
    // The password is right this time, so only the pause can refuse it. The first instance did not
    // take the last failure and must still know of it.
    for (auto* instance : {&viaFirst, &viaSecond}) {
        const auto answer =
            instance->call("login", el("email", "target@example.com") + el("password", "right-password")).json();
        EXPECT_EQ(answer["status"].asInt(), 0);
        EXPECT_TRUE(answer.isMember("retryAfter"));
    }
}

TEST_F(ClusterTest, ADeviceTokenFromOneInstanceCountsItsFailuresOnBoth) {
    const auto owner = signUp("device@example.com", "right-password"); // through instance 0
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    // The second client uses another loopback address, so the count shared below does not rest on
    // both clients having the same one.
    viaSecond.sendFrom("127.0.0.77");
    const auto login = [&](SoapTestClient& via, const std::string& password) {
        return via
            .call("login", el("email", owner.email) + el("password", password) + el("devicetoken", owner.deviceToken))
            .json();
    };
    // The other instance knows the token: same key, same answer.
    const auto signedIn = login(viaSecond, "right-password");
    EXPECT_EQ(signedIn["status"].asInt(), 1);
    EXPECT_EQ(signedIn["devicetoken"].asString(), owner.deviceToken);
    const auto policy = LoginThrottle::accountPolicy();
    for (int i = 0; i < policy.freeFailures; ++i) {
        const auto answer = login(i % 2 ? viaSecond : viaFirst, "guess");
        ASSERT_EQ(answer["status"].asInt(), 0);
        ASSERT_FALSE(answer.isMember("retryAfter")) << i;
    }
    login(viaSecond, "guess");
    // Even the right password together with the known device token has to wait, on both instances.
    for (auto* via : {&viaFirst, &viaSecond}) EXPECT_TRUE(login(*via, "right-password").isMember("retryAfter"));
}

// Tells whether a GET for the WSDL gets a 200 on this port. A refused connection throws and counts
// as no, so callers can poll while a process starts. Asked of the proxy, a 200 also means that an
// instance stands behind it, since HAProxy answers 503 when it has no server to use.
bool answersWsdl(int port) {
    try {
        SoapTestClient probe(port);
        return probe.get("/Service/TrailmarkService?wsdl").httpStatus == 200;
    } catch (const std::exception&) {
        return false; // not listening yet
    }
}

TEST_F(ClusterTest, AKilledInstanceLosesNoAnsweredWriteAndItsClientsMoveToTheOther) {
    if (std::system("command -v haproxy > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "haproxy is not installed (scripts/install-deps.sh installs it)";
    // Two service processes on the test's database, HAProxy in front.
    int ports[2] = {};
    std::vector<std::unique_ptr<Child>> instances;
    for (int& p : ports) {
        // The count is taken before the push, so the files are instance-0.port and
        // instance-1.port. Each process listens on port 0, lets the system choose, and reports the
        // choice through its file.
        const auto portFile = (folder_ / ("instance-" + std::to_string(instances.size()) + ".port")).string();
        instances.push_back(std::make_unique<Child>(std::vector<std::string>{
            TRAILMARK_SERVICE_BINARY, "serve", "--listen", "127.0.0.1:0", "--port-file", portFile, "--db",
            database().location(), "--hash-cost", "min", "--quiet", "--db-connections", "4"}));
        ASSERT_TRUE(instances.back()->started());
        p = portWrittenTo(portFile);
        ASSERT_GT(p, 0) << "instance " << instances.size() << " did not start";
    }
    // A written port does not yet mean that calls are answered, so each instance is polled for up
    // to 10 seconds before the proxy is set up.
    for (const int p : ports) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answersWsdl(p) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(answersWsdl(p)) << "instance on port " << p << " did not start";
    }
    // The proxy's port has to stand in its configuration, so it is picked beforehand.
    const int front = freePort();
    const auto config = folder_ / "haproxy.cfg";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // HAProxy reads it. With redispatch and retries, a connection that a dead instance refuses can
    // go to the other one; with fall 1 and checks every 200 ms, one failed check takes an instance
    // out of the rotation.
    std::ofstream(config) << "defaults\n    mode http\n    option http-buffer-request\n    option redispatch\n"
                             "    retries 3\n    timeout connect 1s\n    timeout client 10s\n    timeout server 10s\n"
                             "frontend game\n    bind 127.0.0.1:"
                          << front
                          << "\n    default_backend instances\n"
                             "backend instances\n    balance roundrobin\n"
                             "    option httpchk GET /Service/TrailmarkService?wsdl\n"
                             "    server a 127.0.0.1:"
                          << ports[0]
                          << " check inter 200ms fall 1 rise 1\n"
                             "    server b 127.0.0.1:"
                          << ports[1] << " check inter 200ms fall 1 rise 1\n";
    // The -db flag keeps HAProxy in the foreground, so the child started here is the proxy itself.
    Child proxy({"haproxy", "-f", config.string(), "-db"});
    ASSERT_TRUE(proxy.started());
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!answersWsdl(front) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Failures from round 20 to 30 are tolerated while the proxy notices the kill; from round 31
    // on each one counts.
    constexpr int clients = 16, rounds = 60, killAt = 20;
    std::vector<Session> players;
    // Accounts are made through the fixture's service, and the two processes find them in the
    // shared database.
    for (int i = 0; i < clients; ++i) players.push_back(signUp("survivor" + std::to_string(i) + "@example.com"));
    // Each thread writes only its own element, so these vectors need no lock; they are read after
    // the join.
    std::vector<int> lastAnswered(clients, 0);
    std::vector<int> failedAfterMove(clients, 0);
    std::atomic<int> reachedKill = 0;
    std::atomic<bool> killed = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 1; round <= rounds; ++round) {
                if (round == killAt) {
                    // All clients gather here before round 20. The main thread kills only when the
                    // last has arrived, so each has finished 19 rounds and they then all call at
                    // once, perhaps before the proxy has noticed.
                    ++reachedKill;
                    while (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // A new connection for each call, as a game that reconnects does.
                SoapTestClient viaProxy(front);
                SoapTestClient::Answer answer;
                try {
                    answer = viaProxy.call("UpdateUserInfo", withSession(players[static_cast<std::size_t>(t)],
                                                                         el("MYSCORE", std::to_string(round))));
                } catch (const std::exception&) {
                    // An exception leaving the thread would end the whole test program. Status 0
                    // sends the round down the same path as any other failure.
                    answer.httpStatus = 0; // no answer at all
                }
                if (answer.httpStatus == 200 && answer.json()["status"].asInt() == 1)
                    lastAnswered[static_cast<std::size_t>(t)] = round;
                else if (round > killAt + 10) {
                    ++failedAfterMove[static_cast<std::size_t>(t)];
                    ADD_FAILURE() << "client " << t << " round " << round << ": HTTP " << answer.httpStatus << " "
                                  << answer.body.substr(0, 200);
                }
            }
        });
    }
    while (reachedKill < clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // SIGKILL cannot be caught, so the process gets no chance to write anything late: what it
    // answered must already be in the database. The flag is set only afterwards, so no client
    // starts round 20 before the signal is sent.
    instances[1]->kill(SIGKILL);
    killed = true;
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < clients; ++t) {
        const auto id = std::stoll(players[static_cast<std::size_t>(t)].id);
        EXPECT_EQ(lastAnswered[static_cast<std::size_t>(t)], rounds) << "client " << t;
        // At least, not exactly: an upload can be committed although its answer never reached the
        // client. Scores rise with the round, so the stored best is the latest round applied.
        EXPECT_GE(service().store().profile(id)->counters.bestScore, lastAnswered[static_cast<std::size_t>(t)]);
        EXPECT_EQ(failedAfterMove[static_cast<std::size_t>(t)], 0) << "client " << t;
    }
}

} // namespace
