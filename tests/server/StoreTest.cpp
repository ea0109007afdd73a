// The SQLite store on its own: batched writes fail one by one, and a file from
// a newer schema is left untouched.
#include "store/SqliteStore.h"

#include <gtest/gtest.h>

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

} // namespace
