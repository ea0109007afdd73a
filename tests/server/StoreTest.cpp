// The stores on their own, each case on both SQLite and PostgreSQL: batched or
// concurrent writes fail one by one, a database from a newer schema is left
// untouched, ranks follow every rise, and changes made by another process or
// instance show within a second without any other write disturbing the boards.
#include "security/LoginThrottle.h"
#include "store/BoardIndex.h"
#include "store/PostgresStore.h"
#include "store/SqliteStore.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <random>
#include <thread>

using namespace trailmark;
using namespace trailmark::test;

namespace {

class StoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_STORE(GetParam());
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("trailmark-store-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        database = std::make_unique<TestDatabase>(GetParam(), folder);
    }
    void TearDown() override {
        database.reset();
        if (folder.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::unique_ptr<GameStore> open() const { return database->open(); }
    bool postgres() const { return GetParam() == StoreKind::Postgres; }
    int schemaVersion() const { return postgres() ? PostgresStore::schemaVersion() : SqliteStore::schemaVersion(); }
    void setSchemaVersion(int version) const {
        database->exec(postgres() ? "UPDATE schema_version SET version = " + std::to_string(version)
                                  : "PRAGMA user_version = " + std::to_string(version));
    }
    // The rank as the database itself counts it: higher bests, then the same best reached earlier.
    std::int64_t countedRank(GameStore::AccountId id) const {
        return database->integer(
            "SELECT (SELECT COUNT(*) FROM accounts o WHERE o.best_score > a.best_score) + "
            "(SELECT COUNT(*) FROM accounts o WHERE a.best_score > 0 AND o.best_score = a.best_score "
            "AND o.score_seq < a.score_seq) + 1 FROM accounts a WHERE a.id = " +
            std::to_string(id));
    }
    std::string zeroDigest() const { return postgres() ? "'\\x" + std::string(64, '0') + "'::bytea" : "zeroblob(32)"; }
    template <typename Condition>
    static bool within(std::chrono::milliseconds limit, Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::filesystem::path folder;
    std::unique_ptr<TestDatabase> database;
};

GameStore::AccountId newAccount(GameStore& store, const std::string& name) {
    return *store.createEmailAccount(name + "@x.com", name + "@x.com", "h", 0);
}

void raiseScore(GameStore& store, GameStore::AccountId id, std::int64_t value) {
    GameStore::CounterUpdate update;
    update.bestScore = value;
    ASSERT_TRUE(store.updateCounters(id, update));
}

TEST_P(StoreTest, AFailingWriteUndoesOnlyItselfAmongConcurrentWrites) {
    auto store = open();
    std::vector<GameStore::AccountId> ids;
    for (int i = 0; i < 16; ++i) ids.push_back(newAccount(*store, "s" + std::to_string(i)));
    const auto before = store->drawWeights();
    std::atomic<int> refused = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 1; round <= 20; ++round) {
                if (t == 0 && round % 5 == 0) {
                    // A negative weight breaks a table constraint half-way through the job.
                    try {
                        store->setDrawWeights({1, 1, 1, 1, 1, 1, 1, -1});
                    } catch (const StoreError&) {
                        ++refused;
                    }
                }
                GameStore::CounterUpdate update;
                update.diamond = round;
                update.bestScore = t * 100 + round;
                store->updateCounters(ids[t], update);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(store->drawWeights(), before);
    for (int t = 0; t < 16; ++t) {
        const auto profile = store->profile(ids[t]);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->counters.diamond, 20);
        EXPECT_EQ(profile->counters.bestScore, t * 100 + 20);
    }
}

TEST_P(StoreTest, ADatabaseFromANewerVersionIsRefusedUntouched) {
    open()->addBulletinEntry("keep me", 0);
    setSchemaVersion(schemaVersion() + 1);
    EXPECT_THROW(open(), StoreError);
    setSchemaVersion(schemaVersion());
    EXPECT_EQ(open()->bulletin().back().text, "keep me");
}

TEST_P(StoreTest, EmailAndProviderAccountsAreUniqueAndNamedAfterTheirId) {
    auto store = open();
    const auto id = store->createEmailAccount("A@x.com", "a@x.com", "h", 5);
    ASSERT_TRUE(id);
    EXPECT_FALSE(store->createEmailAccount("a@X.com", "a@x.com", "h2", 6));
    EXPECT_EQ(store->findEmailAccount("a@x.com")->passwordHash, "h");
    const auto oauth = store->findOrCreateOauthAccount("wechat", "k1", 7);
    EXPECT_EQ(store->findOrCreateOauthAccount("wechat", "k1", 8), oauth);
    EXPECT_NE(store->findOrCreateOauthAccount("SinaWeibo", "k1", 8), oauth);
    EXPECT_EQ(store->profile(*id)->nickname, "Player" + std::to_string(*id));
    const auto listed = store->accounts(10, 0);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].login, "A@x.com");
    EXPECT_EQ(listed[1].login, "wechat:k1...");
    EXPECT_FALSE(store->storeRecord(oauth + 100, GameStore::RecordKind::Pets, "<a/>", 0));
    EXPECT_TRUE(store->storeRecord(oauth, GameStore::RecordKind::Pets, "<a/>", 0));
    EXPECT_TRUE(store->storeRecord(oauth, GameStore::RecordKind::Pets, "<b/>", 1));
    EXPECT_EQ(store->record(oauth, GameStore::RecordKind::Pets), "<b/>");
    EXPECT_FALSE(store->record(oauth, GameStore::RecordKind::Items));
}

TEST_P(StoreTest, RankFollowsEveryRiseAtOnceAndTiesGoToWhoReachedFirst) {
    auto store = open();
    std::vector<GameStore::AccountId> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(newAccount(*store, "r" + std::to_string(i)));
    ASSERT_EQ(store->standing(GameStore::Board::Score, ids[0])->rank, 1); // builds the in-memory board
    // player, new best: lower or equal values must change nothing.
    const std::pair<int, std::int64_t> rises[] = {{0, 300}, {1, 300}, {2, 500}, {1, 200}, {3, 300},
                                                  {0, 300}, {1, 600}, {4, 1},   {0, 700}, {3, 650}};
    for (const auto& [player, value] : rises) {
        raiseScore(*store, ids[static_cast<std::size_t>(player)], value);
        for (const auto id : ids) {
            const auto standing = store->standing(GameStore::Board::Score, id);
            ASSERT_TRUE(standing);
            EXPECT_EQ(standing->rank, countedRank(id)) << "account " << id << " after " << value;
            EXPECT_EQ(standing->best, store->profile(id)->counters.bestScore);
        }
    }
    EXPECT_EQ(store->standing(GameStore::Board::Score, ids[0])->rank, 1); // 700
    EXPECT_EQ(store->standing(GameStore::Board::Score, ids[3])->rank, 2); // 650
    EXPECT_EQ(store->standing(GameStore::Board::Score, ids[2])->rank, 4); // 500
    EXPECT_EQ(store->standing(GameStore::Board::Kill, ids[2])->rank, 1);  // nobody has a kill best
    const auto top = store->topRows(GameStore::Board::Score, 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].value, 700);
    EXPECT_EQ(top[1].value, 650);
    EXPECT_EQ(top[2].value, 600);
}

TEST_P(StoreTest, CountersAndBestsInOneUpdateEachFollowTheirOwnRule) {
    auto store = open();
    const auto id = newAccount(*store, "c");
    const auto rival = newAccount(*store, "d");
    GameStore::CounterUpdate first;
    first.bestScore = 50;
    first.bestKill = 5;
    ASSERT_TRUE(store->updateCounters(id, first));
    ASSERT_TRUE(store->updateCounters(rival, first)); // same bests, reached later
    // Counters change while both bests stay below what is stored: the reach
    // order must not move, so the tie still goes to the first player.
    GameStore::CounterUpdate full;
    full.diamond = 7;
    full.lotteryNum = 2;
    full.bestScore = 40;
    full.bestKill = 5;
    ASSERT_TRUE(store->updateCounters(id, full));
    auto counters = store->profile(id)->counters;
    EXPECT_EQ(counters.diamond, 7);
    EXPECT_EQ(counters.lotteryNum, 2);
    EXPECT_EQ(counters.bestScore, 50);
    EXPECT_EQ(counters.bestKill, 5);
    EXPECT_EQ(store->standing(GameStore::Board::Score, id)->rank, 1);
    EXPECT_EQ(store->standing(GameStore::Board::Kill, id)->rank, 1);
    // One best rises, the other does not.
    full.bestScore = 40;
    full.bestKill = 6;
    full.diamond = 8;
    ASSERT_TRUE(store->updateCounters(rival, full));
    counters = store->profile(rival)->counters;
    EXPECT_EQ(counters.diamond, 8);
    EXPECT_EQ(counters.bestScore, 50);
    EXPECT_EQ(counters.bestKill, 6);
    EXPECT_EQ(store->standing(GameStore::Board::Score, rival)->rank, 2);
    EXPECT_EQ(store->standing(GameStore::Board::Kill, rival)->rank, 1);
    EXPECT_EQ(countedRank(rival), 2);

    // An account that does not exist is reported whatever the update holds.
    GameStore::CounterUpdate countersOnly, bestOnly, nothing;
    countersOnly.exp = 1;
    bestOnly.bestKill = 1;
    for (const auto* update : {&countersOnly, &bestOnly, &full, &nothing})
        EXPECT_FALSE(store->updateCounters(rival + 100, *update));
}

TEST_P(StoreTest, ARetiredSessionIsGoneAtOnce) {
    auto store = open();
    const auto id = newAccount(*store, "t");
    const auto digestOf = [](unsigned char seed) {
        GameStore::TokenDigest digest{};
        digest.fill(seed);
        return digest;
    };
    store->addSession(id, digestOf(1), 1, 2);
    store->addSession(id, digestOf(2), 2, 2);
    auto digests = store->sessionDigests(id); // now remembered
    EXPECT_EQ(digests.size(), 2u);
    store->addSession(id, digestOf(3), 3, 2); // pushes out the oldest
    digests = store->sessionDigests(id);
    EXPECT_EQ(digests.size(), 2u);
    EXPECT_EQ(std::count(digests.begin(), digests.end(), digestOf(1)), 0);
    EXPECT_EQ(std::count(digests.begin(), digests.end(), digestOf(3)), 1);
}

TEST_P(StoreTest, ChangesByAnotherProcessShowWithinASecondOrSo) {
    auto store = open();
    const auto id = newAccount(*store, "o");
    const auto other = newAccount(*store, "p");
    raiseScore(*store, id, 10);
    ASSERT_EQ(store->standing(GameStore::Board::Score, id)->rank, 1);
    ASSERT_TRUE(store->sessionDigests(id).empty());
    // Another instance on the same database moves a player ahead and adds a session.
    database->exec("UPDATE accounts SET best_score = 20, score_seq = 99 WHERE id = " + std::to_string(other));
    database->exec("INSERT INTO sessions (token_digest, account_id, created_at) VALUES (" + zeroDigest() + ", " +
                   std::to_string(id) + ", 0)");
    // A PostgreSQL instance reads new reach orders five times a second and
    // hears of sessions at once; the SQLite store looks for outside commits
    // at least once a second, then reads the board in the background.
    EXPECT_TRUE(within(postgres() ? std::chrono::seconds(1) : std::chrono::seconds(5), [&] {
        return store->standing(GameStore::Board::Score, id)->rank == 2 && store->sessionDigests(id).size() == 1;
    }));
}

TEST_P(StoreTest, WritesThatTouchNoBoardLeaveTheBoardsInMemory) {
    auto store = open();
    const auto id = newAccount(*store, "q");
    raiseScore(*store, id, 10);
    ASSERT_EQ(store->standing(GameStore::Board::Score, id)->rank, 1);
    ASSERT_EQ(store->standing(GameStore::Board::Kill, id)->rank, 1);
    const auto loads = store->boardLoads();
    // The admin tool and other players' counters, from outside.
    database->exec("INSERT INTO bulletin (text, created_at) VALUES ('outside', 0)");
    database->exec("UPDATE accounts SET diamond = 5, nickname = 'Q' WHERE id = " + std::to_string(id));
    const auto rival = newAccount(*store, "r");
    database->exec("UPDATE accounts SET best_kill = 3, kill_seq = 1000 WHERE id = " + std::to_string(rival));
    // The kill board follows the outside rise; the score board is never read again.
    EXPECT_TRUE(
        within(std::chrono::seconds(5), [&] { return store->standing(GameStore::Board::Kill, id)->rank == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // past the once-a-second check
    store->standing(GameStore::Board::Score, id);
    store->standing(GameStore::Board::Kill, id);
    if (postgres())
        EXPECT_EQ(store->boardLoads(), loads); // the rise was read by its reach order, not by a reload
    else
        EXPECT_EQ(store->boardLoads(), loads + 1); // only the kill board was read again
    EXPECT_EQ(store->standing(GameStore::Board::Score, id)->rank, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeKindName);

// Two service instances on one PostgreSQL database.
class SharedStoreTest : public StoreTest {};

TEST_P(SharedStoreTest, ARiseOnOneInstanceMovesTheRankOnTheOtherWithinASecond) {
    auto first = open();
    auto second = open();
    const auto a = newAccount(*first, "a");
    const auto b = newAccount(*first, "b");
    raiseScore(*first, a, 100);
    raiseScore(*first, b, 50);
    ASSERT_EQ(second->standing(GameStore::Board::Score, b)->rank, 2);
    ASSERT_TRUE(within(std::chrono::seconds(2), [&] { return static_cast<PostgresStore&>(*second).listening(); }));
    raiseScore(*first, b, 150);
    EXPECT_TRUE(
        within(std::chrono::seconds(1), [&] { return second->standing(GameStore::Board::Score, a)->rank == 2; }));
    // The listening connection is cut: the second instance reconnects and reads its boards again.
    // Only this test's: other tests on the same server listen on channels of their own.
    const auto& schema = static_cast<PostgresStore&>(*second).schema();
    ASSERT_EQ(database->integer("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                "application_name = 'trailmark listener " +
                                schema + "'"),
              2); // one for each instance
    EXPECT_TRUE(within(std::chrono::seconds(3), [&] { return static_cast<PostgresStore&>(*second).listening(); }));
    raiseScore(*first, a, 200);
    EXPECT_TRUE(
        within(std::chrono::seconds(3), [&] { return second->standing(GameStore::Board::Score, b)->rank == 2; }));
}

TEST_P(SharedStoreTest, ARiseThatCommitsAfterALaterOneStillReachesTheOtherInstance) {
    auto first = open();
    auto second = open();
    const auto a = newAccount(*first, "late-a");
    const auto b = newAccount(*first, "late-b");
    raiseScore(*first, a, 100);
    ASSERT_EQ(second->standing(GameStore::Board::Score, a)->rank, 1);
    // b takes its reach order first but commits last, after a's later rise
    // has been read by the second instance.
    PgConnection slow(database->location());
    slow.exec("BEGIN");
    slow.query("UPDATE accounts SET best_score = 500, score_seq = nextval('reach_order') WHERE id = $1",
               {std::to_string(b)});
    raiseScore(*first, a, 300);
    ASSERT_TRUE(
        within(std::chrono::seconds(1), [&] { return second->standing(GameStore::Board::Score, a)->best == 300; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // several reads past a's order
    slow.exec("COMMIT");
    EXPECT_TRUE(
        within(std::chrono::seconds(1), [&] { return second->standing(GameStore::Board::Score, a)->rank == 2; }));
    EXPECT_EQ(second->boardLoads(), 1u); // read as a rise, not by a reload
}

TEST_P(SharedStoreTest, ALoginOnOneInstanceIsKnownToTheOtherAtOnce) {
    auto first = open();
    auto second = open();
    const auto id = newAccount(*first, "s");
    GameStore::TokenDigest one{}, two{};
    one.fill(1);
    two.fill(2);
    first->addSession(id, one, 1, 1);
    ASSERT_EQ(second->sessionDigests(id).size(), 1u); // now remembered there
    first->addSession(id, two, 2, 1);                 // retires the first
    EXPECT_EQ(second->freshSessionDigests(id), std::vector<GameStore::TokenDigest>{two});
    EXPECT_TRUE(within(std::chrono::seconds(1), [&] { return second->sessionDigests(id) == std::vector{two}; }));
}

TEST_P(SharedStoreTest, FailedLoginsOnEitherInstanceAreThrottledAsOne) {
    auto first = open();
    auto second = open();
    ManualClock clock;
    LoginThrottle onFirst(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    LoginThrottle onSecond(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    onFirst.shareThrough(*first);
    onSecond.shareThrough(*second);
    const auto policy = LoginThrottle::accountPolicy();
    // Guesses from one address, alternating between the instances.
    for (int i = 0; i < policy.freeFailures + 1; ++i) {
        auto& throttle = i % 2 ? onSecond : onFirst;
        ASSERT_EQ(throttle.waitBeforeAttempt("victim@x.com", "10.0.0.1"), 0) << i;
        throttle.recordFailure("victim@x.com", "10.0.0.1");
    }
    EXPECT_EQ(onFirst.waitBeforeAttempt("victim@x.com", "10.0.0.1"), policy.firstPauseMs);
    EXPECT_EQ(onSecond.waitBeforeAttempt("victim@x.com", "10.0.0.1"), policy.firstPauseMs);
    // A guess still being checked on one instance counts on the other.
    clock.advance(std::chrono::milliseconds(policy.firstPauseMs));
    ASSERT_EQ(onFirst.waitBeforeAttempt("victim@x.com", "10.0.0.1"), 0);
    EXPECT_GT(onSecond.waitBeforeAttempt("victim@x.com", "10.0.0.1"), 0);
    onFirst.recordSuccess("victim@x.com", "10.0.0.1");
    EXPECT_EQ(onSecond.waitBeforeAttempt("victim@x.com", "10.0.0.1"), 0);
    onSecond.abandonAttempt("victim@x.com", "10.0.0.1");
    // Guesses spread over many addresses meet the account-wide pause on both
    // instances, but not at an address the owner signed in from.
    const auto wide = LoginThrottle::accountWidePolicy();
    // The account has failed policy.freeFailures + 1 times above already.
    for (int i = 0; i < wide.freeFailures - policy.freeFailures; ++i) {
        auto& throttle = i % 2 ? onSecond : onFirst;
        const auto address = "10.1.0." + std::to_string(i);
        ASSERT_EQ(throttle.waitBeforeAttempt("victim@x.com", address), 0) << i;
        throttle.recordFailure("victim@x.com", address);
    }
    EXPECT_GT(onSecond.waitBeforeAttempt("victim@x.com", "10.2.0.1"), 0);
    EXPECT_EQ(onSecond.waitBeforeAttempt("victim@x.com", "10.0.0.1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedStoreTest, ::testing::Values(StoreKind::Postgres), storeKindName);

// The board index on its own: a rebuild never holds up a look-up.
TEST(BoardIndexTest, LookUpsAnswerFromTheOldTreeWhileARebuildRuns) {
    BoardIndex index;
    const auto initial = [] { return std::vector<BoardIndex::Entry>{{100, 1, 1}, {90, 2, 2}}; };
    ASSERT_EQ(index.playersAhead(95, 5, initial), 1);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> loading = false;
    index.markStale();
    const BoardIndex::Loader slow = [&] {
        loading = true;
        released.wait();
        return std::vector<BoardIndex::Entry>{{100, 1, 1}, {90, 2, 2}, {200, 3, 3}};
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(index.playersAhead(95, 5, slow), 1); // the old tree, at once
    while (!loading) std::this_thread::yield();
    EXPECT_EQ(index.playersAhead(95, 5, slow), 1);
    // A rise committed during the rebuild survives it, and an old one arriving late changes nothing.
    index.apply({300, 10, 2});
    index.apply({90, 2, 2});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    release.set_value();
    index.settle();
    EXPECT_EQ(index.playersAhead(95, 5, slow), 3); // 300 (replayed), 200 (loaded), 100
    EXPECT_EQ(index.playersAhead(250, 11, slow), 1);
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.loads(), 2u);
}

// The SQLite file on its own.
class SqliteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("trailmark-sqlite-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        options.path = (folder / "store.db").string();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    SqliteStore::Options options;
};

// Readers that always hold a snapshot keep a passive checkpoint from ever
// rewinding the log; the writer's restart past the limit keeps it bounded.
TEST_F(SqliteFileTest, TheWriteAheadLogStaysBoundedUnderConstantReadersAndWriters) {
    options.walRestartBytes = 1 << 20;
    SqliteStore store(options);
    std::vector<GameStore::AccountId> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(
            *store.createEmailAccount("w" + std::to_string(i) + "@x.com", "w" + std::to_string(i) + "@x.com", "h", 0));
    const std::string wal = options.path + "-wal";
    std::atomic<bool> done = false;
    std::atomic<std::int64_t> written = 0;
    std::vector<std::thread> threads;
    for (int r = 0; r < 4; ++r) {
        threads.emplace_back([&, r] {
            for (int i = 0; !done && i < 1'000'000; ++i) {
                (void)store.record(ids[static_cast<std::size_t>((r + i) % 8)], GameStore::RecordKind::Pets);
                (void)store.topRows(GameStore::Board::Score, 50);
            }
        });
    }
    for (int w = 0; w < 8; ++w) {
        threads.emplace_back([&, w] {
            // Distinct text each time: every write adds its pages to the log.
            for (int i = 0; !done && i < 100'000; ++i) {
                const std::string text = "<plist>" + std::string(16 * 1024, static_cast<char>('a' + (i % 26))) +
                                         std::to_string(i) + "</plist>";
                store.storeRecord(ids[static_cast<std::size_t>(w)], GameStore::RecordKind::Pets, text, i);
                written += static_cast<std::int64_t>(text.size());
            }
        });
    }
    std::uintmax_t peak = 0;
    // Bounded by the amount written, not by time, so a slow or loaded machine
    // (the sanitizer build on two cores) still writes enough; the minute is
    // only a backstop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end && written < (8 << 20)) {
        std::error_code error;
        const auto size = std::filesystem::file_size(wal, error);
        if (!error) peak = std::max(peak, size);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    for (auto& t : threads) t.join();
    std::printf("WAL peak %.1f MiB after %.1f MiB of records written (restart at 1 MiB)\n",
                static_cast<double>(peak) / (1 << 20), static_cast<double>(written) / (1 << 20));
    // Enough was written that an unbounded log would be far past the bound.
    ASSERT_GT(written.load(), 6 << 20);
    EXPECT_LT(peak, 3u << 20);
}

// The writer's figures: every job is counted once, and writers that queue
// while a transaction commits share the next one.
TEST_F(SqliteFileTest, WriterStatsCountJobsAndTheTransactionsTheyShared) {
    SqliteStore store(options);
    const auto id = *store.createEmailAccount("s@x.com", "s@x.com", "h", 0);
    const auto before = store.writerStats();
    EXPECT_EQ(before.jobs, before.transactions); // one write at a time: a transaction each
    GameStore::CounterUpdate update;
    update.diamond = 5;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.updateCounters(id, update));
    auto after = store.writerStats();
    EXPECT_EQ(after.jobs - before.jobs, 3u);
    EXPECT_EQ(after.transactions - before.transactions, 3u);
    EXPECT_GT(after.busySeconds, before.busySeconds);

    constexpr int threads = 8, each = 50;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < each; ++i) store.updateCounters(id, update);
        });
    for (auto& w : writers) w.join();
    const auto burst = store.writerStats();
    EXPECT_EQ(burst.jobs - after.jobs, static_cast<std::uint64_t>(threads * each));
    EXPECT_LE(burst.transactions - after.transactions, burst.jobs - after.jobs);
    EXPECT_GE(burst.transactions - after.transactions, 1u);
}

} // namespace
