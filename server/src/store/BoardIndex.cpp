#include "store/BoardIndex.h"

#include <pthread.h>

namespace trailmark {

BoardIndex::~BoardIndex() { settle(); }

void BoardIndex::settle() {
    std::lock_guard lock(workerMutex_);
    if (worker_.joinable()) worker_.join();
}

std::size_t BoardIndex::size() const {
    std::shared_lock lock(mutex_);
    return board_.order.size();
}

std::size_t BoardIndex::bytes() const {
    std::shared_lock lock(mutex_);
    return board_.order.bytes() + board_.placed.bytes();
}

std::int64_t BoardIndex::countAhead(std::int64_t best, std::int64_t seq) const {
    if (best <= 0) return static_cast<std::int64_t>(board_.order.size());
    // Strictly before (best, seq): a higher best, or the same best reached earlier.
    return static_cast<std::int64_t>(board_.order.countBefore({best, seq}));
}

void BoardIndex::applyTo(Board& board, const Entry& after) {
    const BoardOrder::Key* found = board.placed.find(after.id);
    if (found) {
        if (found->seq >= after.seq) return;
        board.order.erase(*found);
    }
    if (after.best > 0) {
        board.order.insert({after.best, after.seq});
        board.placed.set(after.id, {after.best, after.seq});
    } else if (found) {
        board.placed.erase(after.id);
    }
}

void BoardIndex::changeIn(Board& board, const Change& change) {
    const Entry& after = change.entry;
    if (change.kind == Change::Kind::Rise) return applyTo(board, after);
    if (const BoardOrder::Key* found = board.placed.find(after.id)) {
        if (change.kind == Change::Kind::Replace && found->seq > after.seq) return;
        board.order.erase(*found);
        board.placed.erase(after.id);
    }
    if (after.best > 0) {
        board.order.insert({after.best, after.seq});
        board.placed.set(after.id, {after.best, after.seq});
    }
}

BoardIndex::Board BoardIndex::build(const std::vector<Entry>& entries) {
    Board fresh;
    std::vector<BoardOrder::Key> keys;
    keys.reserve(entries.size());
    fresh.placed.reserve(entries.size());
    for (const auto& entry : entries) {
        // Ids are the accounts' key, so each comes once.
        if (entry.best <= 0 || fresh.placed.find(entry.id)) continue;
        keys.push_back({entry.best, entry.seq});
        fresh.placed.set(entry.id, {entry.best, entry.seq});
    }
    fresh.order.assign(std::move(keys));
    return fresh;
}

std::optional<BoardIndex::Entry> BoardIndex::currentEntry(AccountId id) const {
    std::shared_lock lock(mutex_);
    if (!built_ || stale_ || rebuilding_) return std::nullopt;
    const auto* found = board_.placed.find(id);
    if (!found) return std::nullopt;
    return Entry{found->best, found->seq, id};
}

void BoardIndex::apply(const Entry& after) {
    {
        // Most calls bring what the index already holds (a best that did not
        // rise, a rise already announced): a shared look-up settles those.
        std::shared_lock lock(mutex_);
        const auto* found = board_.placed.find(after.id);
        if (!rebuilding_ && ((found && found->seq >= after.seq) || (!found && after.best <= 0))) return;
    }
    std::unique_lock lock(mutex_);
    applyTo(board_, after);
    if (rebuilding_) replay_.push_back({after, Change::Kind::Rise});
}

void BoardIndex::change(const Change& change) {
    std::unique_lock lock(mutex_);
    changeIn(board_, change);
    if (rebuilding_) replay_.push_back(change);
}

void BoardIndex::rebuild(const Loader& load, bool rethrow) {
    {
        std::unique_lock lock(mutex_);
        // Cleared before the read: a change committed meanwhile marks it stale again.
        stale_ = false;
        rebuilding_ = true;
        replay_.clear();
    }
    Board fresh;
    bool loaded = false;
    try {
        fresh = build(load());
        loaded = true;
    } catch (...) {
        stale_ = true; // the next look-up tries again
        if (rethrow) {
            std::unique_lock lock(mutex_);
            rebuilding_ = false;
            replay_.clear();
            throw;
        }
    }
    std::unique_lock lock(mutex_);
    if (loaded) {
        for (const auto& change : replay_) changeIn(fresh, change);
        std::swap(board_, fresh);
        built_ = true;
        ++loads_;
    }
    rebuilding_ = false;
    replay_.clear();
    lock.unlock();
    // The old tree is freed here, outside the lock.
}

std::optional<std::int64_t> BoardIndex::currentPlayersAhead(std::int64_t best, std::int64_t seq, const Loader& load) {
    // Checked and counted under one lock, so a rebuild that ends in between
    // cannot pass off a count from the board it replaced.
    {
        std::shared_lock lock(mutex_);
        if (built_ && !stale_ && !rebuilding_) return countAhead(best, seq);
    }
    playersAhead(best, seq, load); // the first build, or the start of a rebuild
    std::shared_lock lock(mutex_);
    if (built_ && !stale_ && !rebuilding_) return countAhead(best, seq);
    return std::nullopt;
}

std::int64_t BoardIndex::playersAhead(std::int64_t best, std::int64_t seq, const Loader& load) {
    bool startRebuild = false;
    {
        std::shared_lock lock(mutex_);
        if (built_) {
            startRebuild = stale_ && !rebuilding_;
            if (!startRebuild) return countAhead(best, seq);
        }
    }
    if (startRebuild) {
        std::unique_lock worker(workerMutex_, std::try_to_lock);
        if (worker.owns_lock()) {
            std::unique_lock lock(mutex_);
            if (stale_ && !rebuilding_) {
                rebuilding_ = true; // so no other caller starts one too
                lock.unlock();
                if (worker_.joinable()) worker_.join();
                worker_ = std::thread([this, load] {
                    pthread_setname_np(pthread_self(), "board-rebuild");
                    rebuild(load, false);
                });
            }
        }
        std::shared_lock lock(mutex_);
        return countAhead(best, seq);
    }
    // Never built: this caller builds it, the others wait for that one build.
    std::lock_guard first(firstBuild_);
    {
        std::shared_lock lock(mutex_);
        if (built_) return countAhead(best, seq);
    }
    rebuild(load, true);
    std::shared_lock lock(mutex_);
    return countAhead(best, seq);
}

} // namespace trailmark
