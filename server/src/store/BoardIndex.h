#pragma once

#include "store/GameStore.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <tuple>
#include <vector>

namespace trailmark {

// Every ranked player of one board in board order, in an order-statistics
// tree, so a caller's rank costs a logarithmic look-up instead of counting
// the index rows above them (which grows with the board). The store moves a
// player here right after each committed rise, and rebuilds the whole index
// from the database when another process may have changed it.
class BoardIndex {
public:
    using AccountId = GameStore::AccountId;
    struct Entry {
        std::int64_t best = 0;
        std::int64_t seq = 0;
        AccountId id = 0;
    };
    using Loader = std::function<std::vector<Entry>()>;

    // How many ranked players stand before a player with this best and reach
    // order; with no best (0) that is everyone ranked. Rebuilds first, with
    // `load`, when the index is stale.
    std::int64_t playersAhead(std::int64_t best, std::int64_t seq, const Loader& load);
    // A committed change of one player's best (from nothing when before.best is 0).
    void move(const Entry& before, const Entry& after);
    // The next look-up reloads everything.
    void markStale() { stale_ = true; }

private:
    // Higher bests first, then earlier reach; the id keeps keys unique.
    using Key = std::tuple<std::int64_t, std::int64_t, AccountId>;
    using Tree = __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    static Key keyOf(const Entry& e) { return {-e.best, e.seq, e.id}; }
    std::int64_t countAhead(std::int64_t best, std::int64_t seq) const;

    mutable std::shared_mutex mutex_;
    std::atomic<bool> stale_{true};
    Tree tree_;
};

} // namespace trailmark
