// Outside changes that do not raise a reach order (an operator lowering a
// best, an account removed) applied to the rank index as changes, also
// while a rebuild runs, and the index refusing to answer while it may miss one.
#include "store/BoardIndex.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace trailmark;

namespace {

std::vector<BoardIndex::Entry> threePlayers() { return {{900, 1, 1}, {500, 2, 2}, {300, 3, 3}}; }

TEST(BoardIndexChangeTest, ALoweredBestOrARemovedPlayerMovesOnlyThatPlayerAndALaterRiseWins) {
    BoardIndex index;
    const auto load = [] { return threePlayers(); };
    ASSERT_EQ(index.playersAhead(300, 3, load), 2);
    index.replace({100, 1, 1}); // lowered in place: same reach order
    EXPECT_EQ(index.currentEntry(1)->best, 100);
    EXPECT_EQ(index.playersAhead(100, 1, load), 2);
    EXPECT_EQ(index.playersAhead(300, 3, load), 1);
    // A rise committed since the lowering was read is not undone by it.
    index.apply({950, 7, 2});
    index.replace({400, 2, 2});
    EXPECT_EQ(index.currentEntry(2)->best, 950);
    index.remove(2);
    EXPECT_FALSE(index.currentEntry(2));
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.playersAhead(300, 3, load), 0);
    EXPECT_EQ(index.loads(), 1u);
}

TEST(BoardIndexChangeTest, WhileARebuildRunsNoCountIsGivenAndChangesMeanwhileAreReplayed) {
    BoardIndex index;
    std::mutex mutex;
    std::condition_variable changed;
    bool reading = false, release = false;
    int loads = 0;
    const auto load = [&] {
        std::unique_lock lock(mutex);
        if (++loads == 1) return threePlayers();
        reading = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return threePlayers(); // read before the change below
    };
    ASSERT_EQ(index.currentPlayersAhead(300, 3, load), 2);
    index.markStale();
    EXPECT_FALSE(index.currentPlayersAhead(300, 3, load)) << "answered from a board known to be stale";
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reading; });
    }
    EXPECT_FALSE(index.currentPlayersAhead(300, 3, load));
    index.replace({100, 1, 1});
    index.remove(2);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    index.settle();
    EXPECT_EQ(index.currentPlayersAhead(300, 3, load), 0);
    EXPECT_EQ(index.currentPlayersAhead(100, 1, load), 1);
}

} // namespace
