// The token rule, password storage, the failed-login slow-down, the switch for
// provider sign-in, and what the request log may hold.
#include "support/ServiceFixture.h"

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <iterator>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Runs the real service over HTTP and checks what a caller without the right credentials can learn
// or change, and what is left on disk and in the log. ServiceTest supplies the running service, a
// client and helpers such as signUp and logIn. A test class that needs other settings overrides
// setup(). The service's clock is advanced by hand, so login pauses and locks pass without real
// waiting.
class SecurityTest : public ServiceTest {};

// Every call that carries an id, with what a refusal looks like for it.
struct IdCall {
    const char* method;
    // Kept apart from the id and the token so that each forged form can place the three in its own
    // order.
    std::string fields; // between the id and the token
    bool answersStatus; // refusal is status 0; otherwise a fault
};

// Calls that change something carry values a new account does not have, such as a score of 77 or
// the nickname Thief, so a refused call that still took effect would show afterwards. The record
// fields hold an empty plist in URL encoding.
std::vector<IdCall> idCalls() {
    return {
        {"GetUserInfo", "", false},
        {"GetBackpack", "", false},
        {"GetAllPetData", "", false},
        {"UpdateUserInfo", el("MYSCORE", "77"), false},
        {"UpdatePetData", el("patdata", "%3Cplist%2F%3E"), false},
        {"UpdateBackpack", "<deviceid></deviceid>" + el("itemdata", "%3Cplist%2F%3E"), false},
        {"GetBulletin", el("type", "3"), false},
        {"GetBulletin", el("type", "4"), false},
        {"ReceivePrizes", el("pid", "spring"), true},
        {"SetNickname", el("nickname", "Thief"), true},
        {"GetTop", el("type", "myscore"), false},
    };
}

TEST_F(SecurityTest, AnIdWithoutItsOwnTokenIsRefused) {
    // The gift pack has to exist first, because ReceivePrizes names it and the bulletin check
    // further down looks for it.
    service().store().setGiftPack({1, "spring", {{"1", "1"}}});
    const auto victim = signUp("victim@example.com");
    const auto intruder = signUp("intruder@example.com");
    // Ways to present the victim's id wrongly. Two of them carry the victim's real token: one puts
    // it before the other fields, the other pads the id with a space. Position and exact id
    // therefore matter as much as the token's value.
    const std::vector<std::pair<std::string, std::function<std::string(const IdCall&)>>> forms{
        {"no token", [&](const IdCall& c) { return el("id", victim.id) + c.fields; }},
        {"empty token", [&](const IdCall& c) { return el("id", victim.id) + c.fields + "<token></token>"; }},
        {"another account's token",
         [&](const IdCall& c) { return el("id", victim.id) + c.fields + el("token", intruder.token); }},
        {"token not last", [&](const IdCall& c) { return el("id", victim.id) + el("token", victim.token) + c.fields; }},
        {"garbage token",
         [&](const IdCall& c) { return el("id", victim.id) + c.fields + el("token", std::string(64, 'z')); }},
        {"id with spaces",
         [&](const IdCall& c) { return el("id", " " + victim.id) + c.fields + el("token", victim.token); }},
    };
    for (const auto& call : idCalls()) {
        for (const auto& [form, fragment] : forms) {
            if (form == "token not last" && call.fields.empty())
                continue; // nothing follows the token there: it is last
            // Each form builds the body from the call's own fields, so the credentials are what
            // sets it apart from the accepted calls at the end.
            const auto answer = client().call(call.method, fragment(call));
            if (call.answersStatus) {
                EXPECT_EQ(answer.httpStatus, 200) << call.method << " / " << form;
                EXPECT_EQ(answer.json()["status"].asInt(), 0) << call.method << " / " << form << answer.body;
            } else {
                // A SOAP fault travels with HTTP status 500, while the calls above report a
                // refusal inside an ordinary 200 answer.
                EXPECT_EQ(answer.httpStatus, 500) << call.method << " / " << form << answer.body;
                EXPECT_FALSE(answer.faultString().empty()) << call.method << " / " << form;
            }
        }
    }
    // Nothing of the victim's changed.
    const auto info = client().call("GetUserInfo", withSession(victim, "")).json();
    EXPECT_EQ(info["MYSCORE"].asInt(), 0);
    EXPECT_NE(info["nickname"].asString(), "Thief");
    EXPECT_EQ(client().call("GetAllPetData", withSession(victim, "")).result(), "");
    // The pack is still on offer to the victim, so none of the refused ReceivePrizes calls used it
    // up.
    EXPECT_EQ(client().call("GetBulletin", withSession(victim, el("type", "1"))).json()["pid"].asString(), "spring");

    // And the same calls with the right token go through.
    for (const auto& call : idCalls()) {
        // The token comes last here, the position the refused form above did not respect.
        const auto answer = client().call(call.method, el("id", victim.id) + call.fields + el("token", victim.token));
        EXPECT_EQ(answer.httpStatus, 200) << call.method << answer.body;
    }
}

TEST_F(SecurityTest, EverySessionOfAnAccountWorksUntilPushedOut) {
    const auto first = signUp("devices@example.com");
    const auto second = logIn("devices@example.com", "secret1");
    EXPECT_EQ(client().call("GetUserInfo", withSession(first, "")).httpStatus, 200);
    EXPECT_EQ(client().call("GetUserInfo", withSession(second, "")).httpStatus, 200);
    // Sign-up and the first login opened two sessions, and these make ten. That is more than an
    // account keeps, and the oldest is the one that stops working.
    for (int i = 0; i < 8; ++i) logIn("devices@example.com", "secret1");
    EXPECT_EQ(client().call("GetUserInfo", withSession(first, "")).httpStatus, 500);
}

TEST_F(SecurityTest, PasswordsAndTokensAreStoredOnlyAsHashes) {
    const auto me = signUp("stored@example.com", "VerySecretWord9");
    std::ifstream file(databaseFile(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // SQLite may hold recent commits in the write-ahead log and not yet in the main file, so both
    // are searched. If there is no such file, the stream adds nothing.
    std::ifstream wal(databaseFile().string() + "-wal", std::ios::binary);
    bytes.append((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("VerySecretWord9"), std::string::npos);
    EXPECT_EQ(bytes.find(me.token), std::string::npos);
    // Shows that the search did reach the stored account. Without it the two checks above would
    // also pass on an empty file.
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);

    // Neither appears in the request log either.
    for (const auto& line : service().logLines()) {
        EXPECT_EQ(line.find("VerySecretWord9"), std::string::npos) << line;
        EXPECT_EQ(line.find(me.token), std::string::npos) << line;
    }
    // The last entry names the login call and its duration, so the log was being written while the
    // secrets were in use.
    const auto lines = service().logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("login"), std::string::npos);
    EXPECT_NE(lines.back().find(" ms"), std::string::npos);
}

TEST_F(SecurityTest, RepeatedFailuresSlowDownThenLockTheAccount) {
    signUp("target@example.com", "right-password");
    const auto policy = LoginThrottle::accountPolicy();
    auto attempt = [&](const std::string& password) {
        return client().call("login", el("email", "target@example.com") + el("password", password)).json();
    };
    // One more than the free failures, which is what starts the first pause.
    for (int i = 0; i <= policy.freeFailures; ++i) EXPECT_EQ(attempt("wrong")["status"].asInt(), 0);
    // Inside the pause even the right password is refused, and the answer says when to retry.
    const auto paused = attempt("right-password");
    EXPECT_EQ(paused["status"].asInt(), 0);
    // The wait is given in the answer as a whole number and is at least 1 while the pause runs.
    EXPECT_GE(paused["retryAfter"].asInt(), 1);
    service().clock.advance(std::chrono::milliseconds(policy.firstPauseMs));
    EXPECT_EQ(attempt("right-password")["status"].asInt(), 1);

    // Enough failures lock the account for a long while.
    for (int i = 0; i < policy.lockAfterFailures; ++i) {
        attempt("wrong");
        service().clock.advance(std::chrono::milliseconds(policy.maxPauseMs));
    }
    // One more longest pause shows that this is the lock and no ordinary pause. After a further
    // lockMs the right password works again.
    service().clock.advance(std::chrono::milliseconds(policy.maxPauseMs));
    EXPECT_EQ(attempt("right-password")["status"].asInt(), 0);
    service().clock.advance(std::chrono::milliseconds(policy.lockMs));
    EXPECT_EQ(attempt("right-password")["status"].asInt(), 1);
}

// Starts the service with provider sign-in turned off, through the setup() the base fixture
// offers.
class OauthSwitchedOffTest : public ServiceTest {
protected:
    RunningService::Setup setup() const override {
        RunningService::Setup s;
        s.allowOauth = false;
        return s;
    }
};

TEST_F(OauthSwitchedOffTest, ProviderSignInIsRefusedByDefault) {
    const auto answer = client().call("OauthLogin", el("getfrom", "wechat") + el("key", "uniid") +
                                                        "<username></username><avatar></avatar>");
    EXPECT_EQ(answer.httpStatus, 200);
    EXPECT_EQ(answer.json()["status"].asInt(), 0);
    // The refusal is an ordinary answer with status 0, and it must not hand out a session.
    EXPECT_FALSE(answer.json().isMember("token"));
}

// Uses the interactive hashing cost in place of the fixture's own setting. The tests below need
// it: one reads the cost from the stored hash, the other needs checks slow enough to overlap.
class RealHashCostTest : public ServiceTest {
protected:
    RunningService::Setup setup() const override {
        RunningService::Setup s;
        s.cost = PasswordHasher::Cost::interactive();
        return s;
    }
};

TEST_F(RealHashCostTest, DefaultCostHashesAndVerifies) {
    const auto me = signUp("real@example.com", "pw-interactive");
    EXPECT_FALSE(me.token.empty());
    sqlite3* db = nullptr;
    // Opens the service's database file on a second connection to read the hash as it was stored.
    ASSERT_EQ(sqlite3_open(databaseFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT password_hash FROM accounts", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Copied into a string at once, because SQLite's text pointer is no longer valid after the
    // statement is finalized.
    const std::string hash = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // The Argon2 prefix records the cost: m is the memory in KiB, so 65536 is 64 MiB, and t is the
    // number of passes. Searching backwards from position 0 makes this a test of the start of the
    // string.
    EXPECT_EQ(hash.rfind("$argon2id$v=19$m=65536,t=2,", 0), 0u) << hash;
}

TEST_F(RealHashCostTest, GuessesSentInParallelGetNoMoreChecksThanOneAfterAnother) {
    signUp("guarded@example.com", "right-password");
    const auto policy = LoginThrottle::accountPolicy();
    // Each check takes about 0.1 s, so all eight arrive while the first ones are still being checked.
    constexpr int guesses = 8;
    // Atomic because the threads add to it at the same time.
    std::atomic<int> checked = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < guesses; ++t) {
        threads.emplace_back([&] {
            // Each thread gets a client of its own, so the guesses do not queue behind one another
            // on a single connection.
            auto caller = newClient();
            const auto answer =
                caller->call("login", el("email", "guarded@example.com") + el("password", "wrong")).json();
            EXPECT_EQ(answer["status"].asInt(), 0);
            // An answer with retryAfter was turned away before the password was checked. Only one
            // without it adds 1.
            checked += !answer.isMember("retryAfter");
        });
    }
    for (auto& thread : threads) thread.join();
    // Attempts still being checked take up places, so the parallel guesses get just as many checks
    // as a row of failures would before the first pause.
    EXPECT_EQ(checked, policy.freeFailures + 1);
    // The pause that follows holds for the right password too.
    EXPECT_EQ(client()
                  .call("login", el("email", "guarded@example.com") + el("password", "right-password"))
                  .json()["status"]
                  .asInt(),
              0);
}

} // namespace
