// What an operator of several instances on one PostgreSQL database relies on:
// ranks right at the next call after an edit in SQL, a stalled listening
// connection noticed within a second, health that follows the database,
// calls that outlive a broken pooled connection, and one Register budget.
#include "support/ServiceFixture.h"

#include <tinyxml2.h>

#include <signal.h>

#include <chrono>
#include <thread>

using namespace trailmark;
using namespace trailmark::test;

namespace {

std::string rankOf(const std::string& topAnswer) {
    tinyxml2::XMLDocument document;
    if (document.Parse(topAnswer.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement()) return "";
    const char* rank = document.RootElement()->Attribute("rank");
    return rank ? rank : "";
}

class OperatorTest : public ServiceTest {
protected:
    StoreKind storeKind() const override { return StoreKind::Postgres; }
    RunningService::Setup setup() const override {
        auto s = ServiceTest::setup();
        s.registrationsBurst = 4;
        return s;
    }
    void SetUp() override {
        ServiceTest::SetUp();
        if (IsSkipped()) return;
        second_ = std::make_unique<RunningService>(database(), setup());
    }
    void TearDown() override {
        if (stoppedBackend_ > 0) ::kill(static_cast<pid_t>(stoppedBackend_), SIGCONT);
        second_.reset();
        ServiceTest::TearDown();
    }
    int port(int instance) const { return instance == 0 ? service_->port() : second_->port(); }
    std::string rank(int instance, const Session& who, const char* board = "myscore") {
        SoapTestClient client(port(instance));
        return rankOf(client.call("GetTop", withSession(who, el("type", board))).result());
    }
    Session ranked(const std::string& email, int score) {
        auto who = signUp(email);
        client().call("UpdateUserInfo", withSession(who, el("MYSCORE", std::to_string(score))));
        return who;
    }
    // The backend serving the second instance's listening connection, stopped
    // as a firewall that drops an idle link would leave it: TCP stays up, no
    // answer comes. Resumed at the end of the test.
    void stallSecondListener() {
        const auto pid = database().integer("SELECT pid FROM pg_stat_activity WHERE application_name = "
                                            "'trailmark listener ' || current_schema() ORDER BY backend_start DESC "
                                            "LIMIT 1");
        ASSERT_GT(pid, 0);
        // Both instances listen on the same schema: stop the newest, the second's.
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
        stoppedBackend_ = pid;
    }

    std::unique_ptr<RunningService> second_;
    std::int64_t stoppedBackend_ = -1;
};

TEST_F(OperatorTest, ABestLoweredOrAnAccountRemovedInSqlRanksRightAtTheNextCallOnEveryInstance) {
    const auto first = ranked("first@example.com", 900);
    const auto second = ranked("second@example.com", 500);
    const auto third = ranked("third@example.com", 300);
    for (int instance : {0, 1}) ASSERT_EQ(rank(instance, first), "1");
    // The instances have read their boards; the operator lowers a best.
    database().exec("UPDATE accounts SET best_score = 100 WHERE id = " + first.id);
    EXPECT_EQ(rank(0, first), "3");
    EXPECT_EQ(rank(1, first), "3");
    // The others move up by it once the change is announced (at once here).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (rank(1, second) != "1" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(rank(1, second), "1");
    // A removed account leaves every board without a rebuild.
    const auto rebuilds = service().store().boardLoads() + second_->store().boardLoads();
    database().exec("DELETE FROM accounts WHERE id = " + second.id);
    for (int instance : {0, 1}) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (rank(instance, third) != "1" && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(rank(instance, third), "1") << instance;
        EXPECT_EQ(rank(instance, first), "2") << instance;
    }
    EXPECT_EQ(service().store().boardLoads() + second_->store().boardLoads(), rebuilds);
}

TEST_F(OperatorTest, AStalledListenerIsDistrustedWithinASecondAndTheInstanceLeavesRotationUntilItReconnects) {
    const auto me = signUp("stalled@example.com");
    SoapTestClient viaSecond(port(1));
    // The second instance remembers this token's digest.
    ASSERT_EQ(viaSecond.call("GetUserInfo", withSession(me, "")).httpStatus, 200);
    EXPECT_EQ(viaSecond.get("/healthz").httpStatus, 200);
    stallSecondListener();
    const auto stalled = std::chrono::steady_clock::now();
    // Eight more logins on the first instance retire the token.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(logIn(me.email, "secret1").token.size(), 64u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200) - (std::chrono::steady_clock::now() - stalled));
    SoapTestClient again(port(1));
    EXPECT_EQ(again.call("GetUserInfo", withSession(me, "")).httpStatus, 500)
        << "the retired token still works on the instance that did not hear of it";
    EXPECT_LT(std::chrono::steady_clock::now() - stalled, std::chrono::seconds(2));
    const auto health = again.get("/healthz");
    EXPECT_EQ(health.httpStatus, 503);
    EXPECT_NE(health.body.find("has not answered"), std::string::npos) << health.body;
    // The link is cut after three seconds of silence and opened anew.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (again.get("/healthz").httpStatus != 200 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(again.get("/healthz").httpStatus, 200);
    EXPECT_EQ(second_->store().activity().listenerStalls, 1u);
}

TEST_F(OperatorTest, CallsOnBrokenPooledConnectionsRunAgainOnFreshOnes) {
    const auto me = signUp("broken@example.com");
    // Every pooled connection of both instances is ended, as a restart of
    // the server or a proxy dropping idle links would.
    database().exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                    "WHERE application_name = 'trailmark pool ' || current_schema()");
    const auto upload = client().call("UpdateUserInfo", withSession(me, el("MYDIAMOND", "42")));
    EXPECT_EQ(upload.httpStatus, 200) << upload.body;
    EXPECT_EQ(upload.json()["status"].asInt(), 1);
    const auto info = client().call("GetUserInfo", withSession(me, ""));
    EXPECT_EQ(info.httpStatus, 200) << info.body;
    EXPECT_EQ(info.json()["MYDIAMOND"].asInt(), 42);
    EXPECT_GE(service().store().activity().retriedCalls, 1u);
}

TEST_F(OperatorTest, OneAddressRegistersWithinOneBudgetWhicheverInstanceItCalls) {
    SoapTestClient viaFirst(port(0)), viaSecond(port(1));
    viaFirst.sendFrom("127.0.0.5");
    viaSecond.sendFrom("127.0.0.5");
    const auto registerOn = [](SoapTestClient& via, int n) {
        return via
            .call("Register", el("email", "budget" + std::to_string(n) + "@example.com") + el("password", "secret1"))
            .json();
    };
    // The burst is 4 an address: two here, two there, and the fifth is refused on both.
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(registerOn(n % 2 ? viaFirst : viaSecond, n)["status"].asInt(), 1) << n;
    for (auto* via : {&viaSecond, &viaFirst}) {
        const auto refused = registerOn(*via, 5);
        EXPECT_EQ(refused["status"].asInt(), 0);
        EXPECT_GT(refused["retryAfter"].asInt(), 0);
    }
    // Another address has its own budget.
    viaSecond.sendFrom("127.0.0.9");
    EXPECT_EQ(registerOn(viaSecond, 6)["status"].asInt(), 1);
}

} // namespace
