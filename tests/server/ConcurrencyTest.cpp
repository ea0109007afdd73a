// Many clients at once, each on its own keep-alive connection: nothing is lost
// and nothing is applied twice.
#include "support/ServiceFixture.h"

#include <atomic>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Sends calls from many threads at once and then checks what the service kept. Each test hands its
// work to inParallel, where every thread makes its own client and only adds to an atomic counter.
// The results are read through the fixture's client or store after all threads have joined, so the
// checks see a settled state.
class ConcurrencyTest : public ServiceTest {};

// Calls work with 0 to threads - 1, each on its own thread, and returns only when all have
// finished. Work may therefore capture the caller's locals by reference, but must guard what its
// threads share.
template <typename Work>
void inParallel(int threads, Work work) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back([&, t] { work(t); });
    for (auto& thread : pool) thread.join();
}

TEST_F(ConcurrencyTest, ManyClientsUpdatingOneAccountKeepTheHighestBest) {
    const auto me = signUp("shared@example.com");
    constexpr int threads = 16, rounds = 25;
    std::atomic<int> failures = 0;
    inParallel(threads, [&](int t) {
        auto caller = newClient();
        for (int i = 0; i < rounds; ++i) {
            // Within what one battle can reach, so none is refused as a rise.
            const auto score = std::to_string(1 + t * 100 + i * 3);
            const auto answer =
                caller->call("UpdateUserInfo", withSession(me, el("MYSCORE", score) + el("MYKILL", score)));
            const auto record = "%3Cplist%3E" + std::to_string(t) + "-" + std::to_string(i) + "%3C%2Fplist%3E";
            const auto upload = caller->call("UpdatePetData", withSession(me, el("patdata", record)));
            failures += answer.httpStatus != 200 || upload.httpStatus != 200;
        }
    });
    EXPECT_EQ(failures, 0);
    const auto info = client().call("GetUserInfo", withSession(me, "")).json();
    // Thread 15 sends it in its last round: 1 + 15 * 100 + 24 * 3 = 1573. Lower scores may well
    // arrive after it and must not replace it.
    const int highest = 1 + (threads - 1) * 100 + (rounds - 1) * 3;
    EXPECT_EQ(info["MYSCORE"].asInt(), highest);
    EXPECT_EQ(info["MYKILL"].asInt(), highest);
    const auto pets = client().call("GetAllPetData", withSession(me, "")).result();
    // Which record lands last is left open, so the check asks only that the stored one begins and
    // ends as a whole record.
    EXPECT_TRUE(pets.starts_with("<plist>") && pets.ends_with("</plist>")) << pets;
}

TEST_F(ConcurrencyTest, ManyAccountsUpdatingAtOnceLoseNothing) {
    constexpr int threads = 24, rounds = 20;
    std::vector<Session> sessions;
    for (int t = 0; t < threads; ++t) sessions.push_back(signUp("player" + std::to_string(t) + "@example.com"));
    std::atomic<int> failures = 0;
    inParallel(threads, [&](int t) {
        auto caller = newClient();
        for (int i = 1; i <= rounds; ++i) {
            // Diamonds change every round and stay within the account's own hundred: account 3
            // sends 301 to 320, so the value left at the end must be 320. The score is t + 1 each
            // time.
            const auto answer =
                caller->call("UpdateUserInfo", withSession(sessions[t], el("MYDIAMOND", std::to_string(t * 100 + i)) +
                                                                            el("MYSCORE", std::to_string(t + 1))));
            failures += answer.httpStatus != 200;
        }
    });
    EXPECT_EQ(failures, 0);
    for (int t = 0; t < threads; ++t) {
        const auto info = client().call("GetUserInfo", withSession(sessions[t], "")).json();
        EXPECT_EQ(info["MYDIAMOND"].asInt(), t * 100 + rounds) << t;
        EXPECT_EQ(info["MYSCORE"].asInt(), t + 1) << t;
    }
    const auto board = client().call("GetTop", "<id></id>" + el("type", "myscore")).result();
    // The highest score sent is that of the last account, 23 + 1 = 24.
    EXPECT_NE(board.find("<value>24</value>"), std::string::npos);
}

TEST_F(ConcurrencyTest, RacingRegistrationsOfOneAddressCreateOneAccount) {
    std::atomic<int> accepted = 0;
    inParallel(12, [&](int) {
        auto caller = newClient();
        const auto answer = caller->call("Register", el("email", "race@example.com") + el("password", "pw"));
        // Adds 1 for an accepted registration and 0 for any other answer.
        accepted += answer.json()["status"].asInt() == 1;
    });
    EXPECT_EQ(accepted, 1);
    // Counted in the store as well, since a second account could exist although its caller was
    // refused.
    EXPECT_EQ(service().store().accounts(100, 0).size(), 1u);
}

} // namespace
