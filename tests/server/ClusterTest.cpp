// Two service instances on one PostgreSQL database, as behind a load balancer:
// clients spread over both lose no answered upload, never read one back
// stale, see each other's rises on the board, and a password guessed on both
// instances is throttled as one.
#include "support/ServiceFixture.h"

#include <tinyxml2.h>

#include <atomic>
#include <chrono>

using namespace trailmark;
using namespace trailmark::test;

namespace {

class ClusterTest : public ServiceTest {
protected:
    StoreKind storeKind() const override { return StoreKind::Postgres; }
    void SetUp() override
    {
        ServiceTest::SetUp();
        if (IsSkipped())
            return;
        second_ = std::make_unique<RunningService>(database(), setup());
    }
    void TearDown() override
    {
        second_.reset();
        ServiceTest::TearDown();
    }
    // Instance 0 is the fixture's service, 1 the second one.
    int port(int instance) const { return instance == 0 ? service_->port() : second_->port(); }

    std::unique_ptr<RunningService> second_;
};

std::string rankOf(const std::string& topAnswer)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(topAnswer.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return "";
    const char* rank = document.RootElement()->Attribute("rank");
    return rank ? rank : "";
}

TEST_F(ClusterTest, ClientsSpreadOverTwoInstancesLoseNoUploadAndReadNothingStale)
{
    constexpr int clients = 64, rounds = 6;
    std::vector<Session> players;
    for (int i = 0; i < clients; ++i)
        players.push_back(signUp("player" + std::to_string(i) + "@example.com"));
    std::atomic<int> refused = 0, stale = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            SoapTestClient viaFirst(port(0)), viaSecond(port(1));
            const auto& me = players[static_cast<std::size_t>(t)];
            for (int round = 1; round <= rounds; ++round) {
                // Upload through one instance, read back through the other.
                auto& writer = (t + round) % 2 ? viaFirst : viaSecond;
                auto& reader = (t + round) % 2 ? viaSecond : viaFirst;
                const auto value = std::to_string(t * 100 + round);
                const auto upload = writer.call(
                    "UpdateUserInfo", withSession(me, el("MYDIAMOND", value) + el("MYSCORE", value)));
                if (upload.json()["status"].asInt() != 1) {
                    ++refused;
                    continue;
                }
                const auto info = reader.call("GetUserInfo", withSession(me, "")).json();
                stale += info["MYDIAMOND"].asString() != value || info["MYSCORE"].asString() != value;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(stale, 0);
    // Both instances rank everyone by the last rises, whichever instance took them.
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    for (const int t : {0, clients / 2, clients - 1}) {
        const auto expected = std::to_string(clients - t);
        const auto& me = players[static_cast<std::size_t>(t)];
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

TEST_F(ClusterTest, ALoginAnsweredByOneInstanceWorksOnTheOtherAtOnce)
{
    signUp("roaming@example.com");
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    for (int i = 0; i < 5; ++i) {
        auto& signIn = i % 2 ? viaSecond : viaFirst;
        auto& use = i % 2 ? viaFirst : viaSecond;
        const auto login = signIn.call("login", el("email", "roaming@example.com") + el("password", "secret1")).json();
        ASSERT_EQ(login["status"].asInt(), 1);
        const Session session{std::to_string(login["userID"].asInt64()), login["token"].asString(), ""};
        EXPECT_EQ(use.call("GetUserInfo", withSession(session, "")).httpStatus, 200) << i;
    }
}

TEST_F(ClusterTest, GuessesOnBothInstancesAreThrottledAsOne)
{
    signUp("target@example.com", "right-password");
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    const auto policy = LoginThrottle::accountPolicy();
    for (int i = 0; i < policy.freeFailures; ++i) {
        auto& instance = i % 2 ? viaSecond : viaFirst;
        const auto answer = instance.call("login", el("email", "target@example.com") + el("password", "guess")).json();
        ASSERT_EQ(answer["status"].asInt(), 0);
        ASSERT_FALSE(answer.isMember("retryAfter")) << i;
    }
    // The next failure, on either instance, starts a pause that both keep.
    viaSecond.call("login", el("email", "target@example.com") + el("password", "guess"));
    for (auto* instance : {&viaFirst, &viaSecond}) {
        const auto answer =
            instance->call("login", el("email", "target@example.com") + el("password", "right-password")).json();
        EXPECT_EQ(answer["status"].asInt(), 0);
        EXPECT_TRUE(answer.isMember("retryAfter"));
    }
}

} // namespace
