#pragma once

#include "store/BoardOrder.h"
#include "store/BoardPlaces.h"
#include "store/GameStore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace trailmark {

// Every ranked player of one board in board order (BoardOrder), with where
// each one stands (BoardPlaces), so a caller's rank costs a look-up in memory
// instead of counting the index rows above them (which grows with the board). The store moves a
// player here right after each committed rise, and rebuilds the whole index
// from the database when another writer may have changed the board.
//
// A rebuild never holds up answers: once the index has been built, look-ups
// keep using the current tree while a background thread reads the new one,
// and rises committed meanwhile are replayed onto it before it takes over.
// A player's reach order only grows, so a rise that arrives twice or late
// (committed here and also announced by the database) changes nothing.
class BoardIndex {
public:
    using AccountId = GameStore::AccountId;
    struct Entry {
        std::int64_t best = 0;
        std::int64_t seq = 0;
        AccountId id = 0;
    };
    using Loader = std::function<std::vector<Entry>()>;

    BoardIndex() = default;
    ~BoardIndex();
    BoardIndex(const BoardIndex&) = delete;
    BoardIndex& operator=(const BoardIndex&) = delete;

    // How many ranked players stand before a player with this best and reach
    // order; with no best (0) that is everyone ranked. The first look-up builds
    // the index with `load`; after markStale() a rebuild runs in the background.
    std::int64_t playersAhead(std::int64_t best, std::int64_t seq, const Loader& load);
    // As playersAhead, but absent while the index may miss an outside change
    // (a rebuild is due or running): the caller then counts in the database,
    // since the old index can rank a player against their own former best.
    std::optional<std::int64_t> currentPlayersAhead(std::int64_t best, std::int64_t seq, const Loader& load);
    // A committed change of one player's best; ignored when the index already
    // holds this reach order or a later one for the player.
    void move(const Entry& before, const Entry& after) {
        (void)before;
        apply(after);
    }
    void apply(const Entry& after);
    // An outside change that need not raise the reach order (an operator
    // lowering a best): the player's entry becomes `after`, a best of 0
    // taking them off the board; ignored when the index holds a later reach
    // order for the player (a rise committed since).
    void replace(const Entry& after) { change({after, Change::Kind::Replace}); }
    // Takes the account off this board (removed, or taken off by an operator).
    void remove(AccountId id) { change({{0, 0, id}, Change::Kind::Remove}); }
    // The player's best and reach order as held, while the index is built and
    // no rebuild is due or running; absent otherwise and for unranked players.
    std::optional<Entry> currentEntry(AccountId id) const;
    // The next look-up starts a rebuild (and answers from the current tree).
    void markStale() { stale_ = true; }
    // Waits for a running rebuild to finish (tests, shutdown).
    void settle();
    std::size_t size() const;
    // Completed reads of the whole board.
    std::uint64_t loads() const { return loads_; }

    // Bytes held by the current board, for the benchmarks.
    std::size_t bytes() const;

private:
    struct Board {
        BoardOrder order;
        BoardPlaces placed;
    };
    static void applyTo(Board& board, const Entry& after);
    struct Change {
        enum class Kind { Rise, Replace, Remove };
        Entry entry;
        Kind kind = Kind::Rise;
    };
    static void changeIn(Board& board, const Change& change);
    void change(const Change& change);
    static Board build(const std::vector<Entry>& entries);
    std::int64_t countAhead(std::int64_t best, std::int64_t seq) const;
    void rebuild(const Loader& load, bool rethrow);

    mutable std::shared_mutex mutex_;
    std::atomic<bool> stale_{true};
    std::atomic<std::uint64_t> loads_{0};
    bool built_ = false;         // guarded by mutex_
    bool rebuilding_ = false;    // guarded by mutex_
    std::vector<Change> replay_; // changes seen while rebuilding; guarded by mutex_
    Board board_;
    std::mutex firstBuild_;
    std::mutex workerMutex_;
    std::thread worker_;
};

} // namespace trailmark
