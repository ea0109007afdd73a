// The SQLite store on its own: batched writes fail one by one, and a file from
// a newer schema is left untouched.
#include "store/SqliteStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <atomic>
#include <thread>

using namespace trailmark;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("trailmark-store-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        options.path = (folder / "store.db").string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    SqliteStore::Options options;
};

TEST_F(StoreTest, AFailingWriteUndoesOnlyItselfAmongConcurrentWrites)
{
    SqliteStore store(options);
    std::vector<GameStore::AccountId> ids;
    for (int i = 0; i < 16; ++i)
        ids.push_back(*store.createEmailAccount("s" + std::to_string(i) + "@x.com", "s" + std::to_string(i) + "@x.com", "h", 0));
    const auto before = store.drawWeights();
    std::atomic<int> refused = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 1; round <= 20; ++round) {
                if (t == 0 && round % 5 == 0) {
                    // A negative weight breaks a table constraint half-way through the job.
                    try {
                        store.setDrawWeights({1, 1, 1, 1, 1, 1, 1, -1});
                    } catch (const StoreError&) {
                        ++refused;
                    }
                }
                GameStore::CounterUpdate update;
                update.diamond = round;
                update.bestScore = t * 100 + round;
                store.updateCounters(ids[t], update);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(store.drawWeights(), before);
    for (int t = 0; t < 16; ++t) {
        const auto profile = store.profile(ids[t]);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->counters.diamond, 20);
        EXPECT_EQ(profile->counters.bestScore, t * 100 + 20);
    }
}

TEST_F(StoreTest, ADatabaseFromANewerVersionIsRefusedUntouched)
{
    {
        SqliteStore store(options);
        store.addBulletinEntry("keep me", 0);
    }
    {
        SqliteConnection connection(options.path, 1000);
        connection.exec("PRAGMA user_version = " + std::to_string(SqliteStore::schemaVersion() + 1));
    }
    EXPECT_THROW(SqliteStore store(options), StoreError);
    {
        SqliteConnection connection(options.path, 1000);
        connection.exec("PRAGMA user_version = " + std::to_string(SqliteStore::schemaVersion()));
    }
    SqliteStore reopened(options);
    EXPECT_EQ(reopened.bulletin().back().text, "keep me");
}

// The rank as the database itself counts it: higher bests, then the same best reached earlier.
std::int64_t countedRank(const std::string& path, GameStore::AccountId id)
{
    SqliteConnection connection(path, 1000);
    auto q = connection.query("SELECT (SELECT COUNT(*) FROM accounts o WHERE o.best_score > a.best_score) + "
                              "(SELECT COUNT(*) FROM accounts o WHERE a.best_score > 0 AND o.best_score = a.best_score "
                              "AND o.score_seq < a.score_seq) + 1 FROM accounts a WHERE a.id = ?1");
    q.bind(1, id);
    return q.step() ? q.integer(0) : -1;
}

TEST_F(StoreTest, RankFollowsEveryRiseAtOnceAndTiesGoToWhoReachedFirst)
{
    SqliteStore store(options);
    std::vector<GameStore::AccountId> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(*store.createEmailAccount("r" + std::to_string(i) + "@x.com", "r" + std::to_string(i) + "@x.com", "h", 0));
    ASSERT_EQ(store.standing(GameStore::Board::Score, ids[0])->rank, 1);  // builds the in-memory board
    // player, new best: lower or equal values must change nothing.
    const std::pair<int, std::int64_t> rises[] = {{0, 300}, {1, 300}, {2, 500}, {1, 200}, {3, 300},
                                                  {0, 300}, {1, 600}, {4, 1},   {0, 700}, {3, 650}};
    for (const auto& [player, value] : rises) {
        GameStore::CounterUpdate update;
        update.bestScore = value;
        ASSERT_TRUE(store.updateCounters(ids[static_cast<std::size_t>(player)], update));
        for (const auto id : ids) {
            const auto standing = store.standing(GameStore::Board::Score, id);
            ASSERT_TRUE(standing);
            EXPECT_EQ(standing->rank, countedRank(options.path, id)) << "account " << id << " after " << value;
            EXPECT_EQ(standing->best, store.profile(id)->counters.bestScore);
        }
    }
    EXPECT_EQ(store.standing(GameStore::Board::Score, ids[0])->rank, 1);  // 700
    EXPECT_EQ(store.standing(GameStore::Board::Score, ids[3])->rank, 2);  // 650
    EXPECT_EQ(store.standing(GameStore::Board::Score, ids[2])->rank, 4);  // 500
    EXPECT_EQ(store.standing(GameStore::Board::Kill, ids[2])->rank, 1);   // nobody has a kill best
}

TEST_F(StoreTest, CountersAndBestsInOneUpdateEachFollowTheirOwnRule)
{
    SqliteStore store(options);
    const auto id = *store.createEmailAccount("c@x.com", "c@x.com", "h", 0);
    const auto rival = *store.createEmailAccount("d@x.com", "d@x.com", "h", 0);
    GameStore::CounterUpdate first;
    first.bestScore = 50;
    first.bestKill = 5;
    ASSERT_TRUE(store.updateCounters(id, first));
    ASSERT_TRUE(store.updateCounters(rival, first));  // same bests, reached later
    // Counters change while both bests stay below what is stored: the reach
    // order must not move, so the tie still goes to the first player.
    GameStore::CounterUpdate full;
    full.diamond = 7;
    full.lotteryNum = 2;
    full.bestScore = 40;
    full.bestKill = 5;
    ASSERT_TRUE(store.updateCounters(id, full));
    auto counters = store.profile(id)->counters;
    EXPECT_EQ(counters.diamond, 7);
    EXPECT_EQ(counters.lotteryNum, 2);
    EXPECT_EQ(counters.bestScore, 50);
    EXPECT_EQ(counters.bestKill, 5);
    EXPECT_EQ(store.standing(GameStore::Board::Score, id)->rank, 1);
    EXPECT_EQ(store.standing(GameStore::Board::Kill, id)->rank, 1);
    // One best rises, the other does not.
    full.bestScore = 40;
    full.bestKill = 6;
    full.diamond = 8;
    ASSERT_TRUE(store.updateCounters(rival, full));
    counters = store.profile(rival)->counters;
    EXPECT_EQ(counters.diamond, 8);
    EXPECT_EQ(counters.bestScore, 50);
    EXPECT_EQ(counters.bestKill, 6);
    EXPECT_EQ(store.standing(GameStore::Board::Score, rival)->rank, 2);
    EXPECT_EQ(store.standing(GameStore::Board::Kill, rival)->rank, 1);
    EXPECT_EQ(countedRank(options.path, rival), 2);

    // An account that does not exist is reported whatever the update holds.
    GameStore::CounterUpdate countersOnly, bestOnly, nothing;
    countersOnly.exp = 1;
    bestOnly.bestKill = 1;
    for (const auto* update : {&countersOnly, &bestOnly, &full, &nothing})
        EXPECT_FALSE(store.updateCounters(rival + 100, *update));
}

TEST_F(StoreTest, ARetiredSessionIsGoneAtOnce)
{
    SqliteStore store(options);
    const auto id = *store.createEmailAccount("t@x.com", "t@x.com", "h", 0);
    const auto digestOf = [](unsigned char seed) {
        GameStore::TokenDigest digest{};
        digest.fill(seed);
        return digest;
    };
    store.addSession(id, digestOf(1), 1, 2);
    store.addSession(id, digestOf(2), 2, 2);
    auto digests = store.sessionDigests(id);  // now remembered
    EXPECT_EQ(digests.size(), 2u);
    store.addSession(id, digestOf(3), 3, 2);  // pushes out the oldest
    digests = store.sessionDigests(id);
    EXPECT_EQ(digests.size(), 2u);
    EXPECT_EQ(std::count(digests.begin(), digests.end(), digestOf(1)), 0);
    EXPECT_EQ(std::count(digests.begin(), digests.end(), digestOf(3)), 1);
}

TEST_F(StoreTest, ChangesByAnotherProcessShowWithinASecondOrSo)
{
    SqliteStore store(options);
    const auto id = *store.createEmailAccount("o@x.com", "o@x.com", "h", 0);
    const auto other = *store.createEmailAccount("p@x.com", "p@x.com", "h", 0);
    GameStore::CounterUpdate update;
    update.bestScore = 10;
    store.updateCounters(id, update);
    ASSERT_EQ(store.standing(GameStore::Board::Score, id)->rank, 1);
    ASSERT_TRUE(store.sessionDigests(id).empty());
    {
        // Another instance on the same file: it moves a player ahead and adds a session.
        SqliteConnection outside(options.path, 5000);
        outside.exec("UPDATE accounts SET best_score = 20, score_seq = 99 WHERE id = " + std::to_string(other));
        outside.exec("INSERT INTO sessions (token_digest, account_id, created_at) VALUES (zeroblob(32), " +
                     std::to_string(id) + ", 0)");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline &&
           (store.standing(GameStore::Board::Score, id)->rank != 2 || store.sessionDigests(id).empty()))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(store.standing(GameStore::Board::Score, id)->rank, 2);
    EXPECT_EQ(store.sessionDigests(id).size(), 1u);
}

} // namespace

// Readers that always hold a snapshot keep a passive checkpoint from ever
// rewinding the log; the writer's restart past the limit keeps it bounded.
TEST_F(StoreTest, TheWriteAheadLogStaysBoundedUnderConstantReadersAndWriters)
{
    options.walRestartBytes = 1 << 20;
    SqliteStore store(options);
    std::vector<GameStore::AccountId> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(*store.createEmailAccount("w" + std::to_string(i) + "@x.com", "w" + std::to_string(i) + "@x.com", "h", 0));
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
        if (!error)
            peak = std::max(peak, size);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    for (auto& t : threads)
        t.join();
    std::printf("WAL peak %.1f MiB after %.1f MiB of records written (restart at 1 MiB)\n",
                static_cast<double>(peak) / (1 << 20), static_cast<double>(written) / (1 << 20));
    // Enough was written that an unbounded log would be far past the bound.
    ASSERT_GT(written.load(), 6 << 20);
    EXPECT_LT(peak, 3u << 20);
}
