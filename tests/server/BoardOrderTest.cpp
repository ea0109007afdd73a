// The board index's compact parts against plain reference containers, over
// enough random rises and removals to split, empty and drop blocks and to wrap
// and shift the probe runs of the id table.
#include "store/BoardOrder.h"
#include "store/BoardIndex.h"
#include "store/BoardPlaces.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>
#include <vector>

using namespace trailmark;

namespace {

TEST(BoardOrderTest, RanksMatchACountOverEveryPlayerThroughRisesAndRemovals) {
    std::mt19937 random(5);
    BoardIndex index;
    std::map<GameStore::AccountId, std::pair<std::int64_t, std::int64_t>> reference; // id -> best, seq
    auto ahead = [&](std::int64_t best, std::int64_t seq) {
        std::int64_t count = 0;
        for (const auto& [id, place] : reference)
            count += best <= 0 || place.first > best || (place.first == best && place.second < seq);
        return count;
    };
    const auto load = [&] {
        std::vector<BoardIndex::Entry> entries;
        for (const auto& [id, place] : reference) entries.push_back({place.first, place.second, id});
        return entries;
    };
    // Few distinct bests, so ties are decided by reach.
    for (int i = 1; i <= 1500; ++i) reference[i] = {std::uniform_int_distribution<std::int64_t>(1, 40)(random), i};
    ASSERT_EQ(index.playersAhead(0, 0, load), 1500);
    std::int64_t seq = 10'000;
    for (int step = 0; step < 20'000; ++step) {
        const GameStore::AccountId id = std::uniform_int_distribution<GameStore::AccountId>(1, 4000)(random);
        // Mostly rises; a fifth leave the board (best 0); some arrive late with an old reach.
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        BoardIndex::Entry entry{kind < 2 ? 0 : std::uniform_int_distribution<std::int64_t>(1, 40)(random),
                                kind == 9 ? 5 : ++seq, id};
        index.apply(entry);
        const auto it = reference.find(id);
        if (it != reference.end() && it->second.second >= entry.seq) continue;
        if (entry.best > 0)
            reference[id] = {entry.best, entry.seq};
        else if (it != reference.end())
            reference.erase(it);
        if (step % 97 == 0) {
            const auto best = std::uniform_int_distribution<std::int64_t>(0, 41)(random);
            const auto at = std::uniform_int_distribution<std::int64_t>(0, seq)(random);
            ASSERT_EQ(index.playersAhead(best, at, load), ahead(best, at)) << "step " << step;
            ASSERT_EQ(index.size(), reference.size());
        }
    }
    // Everyone leaves: blocks empty and go, and the board still answers.
    for (GameStore::AccountId id = 1; id <= 4000; ++id) index.apply({0, ++seq, id});
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.playersAhead(10, 1, load), 0);
    index.apply({7, ++seq, 3});
    EXPECT_EQ(index.playersAhead(7, seq + 1, load), 1);
    EXPECT_EQ(index.playersAhead(8, 0, load), 0);
}

TEST(BoardOrderTest, EqualKeysAreCountedAndErasedOneAtATime) {
    BoardOrder order;
    std::vector<BoardOrder::Key> keys(3000, {50, 7});
    keys.push_back({60, 1});
    order.assign(keys); // equal keys across several blocks
    EXPECT_EQ(order.countBefore({50, 7}), 1u);
    EXPECT_EQ(order.countBefore({50, 8}), 3001u);
    EXPECT_TRUE(order.erase({50, 7}));
    EXPECT_FALSE(order.erase({50, 6}));
    EXPECT_EQ(order.size(), 3000u);
    EXPECT_EQ(order.countBefore({40, 0}), 3000u);
}

TEST(BoardOrderTest, ThePlaceTableFindsEveryIdAfterAnyRemovals) {
    std::mt19937 random(9);
    BoardPlaces places;
    std::unordered_map<std::int64_t, BoardOrder::Key> reference;
    // A small id range in a small table: long probe runs that wrap around the end.
    for (int step = 0; step < 50'000; ++step) {
        const std::int64_t id = std::uniform_int_distribution<std::int64_t>(1, 300)(random);
        if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
            places.erase(id);
            reference.erase(id);
        } else {
            const BoardOrder::Key key{step, id};
            places.set(id, key);
            reference[id] = key;
        }
        if (step % 101 == 0) {
            ASSERT_EQ(places.size(), reference.size());
            for (std::int64_t probe = 1; probe <= 300; ++probe) {
                const auto* found = places.find(probe);
                const auto it = reference.find(probe);
                ASSERT_EQ(found != nullptr, it != reference.end()) << "id " << probe << " at step " << step;
                if (found) {
                    ASSERT_EQ(found->best, it->second.best);
                }
            }
        }
    }
}

} // namespace
