#pragma once

#include "store/GameStore.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace trailmark {

// Uploads arriving together share one statement and one commit: a durable
// commit waits for its disk flush, so one commit an upload would make the
// flush, not the service, what limits how many players can upload at once.
//
// No thread of its own: a caller who finds fewer than `maxRunning` batches
// running becomes a runner and takes every upload queued so far, one an
// account and none of an account in a running batch, so each upload is
// applied as if alone and the batches never wait for each other's rows; the
// account's next upload waits for a later batch. Callers who queue meanwhile
// wait; when a batch ends, the first of them becomes the next runner and
// takes them all. A few batches
// run at once so that a batch's disk flush is not all the others wait for.
// Each caller returns only after the batch that holds its upload has
// committed, or rethrows that batch's error.
class CounterBatcher {
public:
    using AccountId = GameStore::AccountId;
    struct Upload {
        AccountId id = 0;
        GameStore::CounterUpdate update;
    };
    // One account's bests and reach orders after its upload; absent when no such account.
    // stale: not applied, the account is no longer at the upload's expected
    // revision (revision is then the account's current one).
    struct Applied {
        bool found = false;
        std::int64_t bestScore = 0, scoreSeq = 0, bestKill = 0, killSeq = 0;
        bool stale = false;
        std::int64_t revision = 0;
    };
    // Applies uploads of distinct accounts in one commit; returns what each
    // became, in the order given. Throws (StoreError) when nothing was committed.
    using RunBatch = std::function<std::vector<Applied>(const std::vector<Upload>&)>;

    explicit CounterBatcher(RunBatch run, int maxRunning = 4, std::size_t maxBatch = 256);
    CounterBatcher(const CounterBatcher&) = delete;
    CounterBatcher& operator=(const CounterBatcher&) = delete;

    Applied apply(AccountId id, const GameStore::CounterUpdate& update);

    // Batches run so far, and uploads in them (the benchmarks print the ratio).
    std::uint64_t batches() const;
    std::uint64_t uploads() const;
    // Uploads queued and not yet in a running batch.
    std::size_t waiting() const;

private:
    // One caller's upload. Each caller sleeps on its own condition, so a
    // batch's end wakes only its callers and the next runner, not everyone.
    struct Slot {
        Upload upload;
        Applied applied;
        std::exception_ptr error;
        bool taken = false; // in a running batch
        bool done = false;
        std::condition_variable wake;
    };
    std::vector<std::shared_ptr<Slot>> takeBatch(); // with mutex_ held
    void wakeNextRunner();                          // with mutex_ held

    RunBatch run_;
    int maxRunning_;
    std::size_t maxBatch_;
    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<Slot>> queued_;
    int running_ = 0;
    std::unordered_set<AccountId> inFlight_; // accounts in running batches
    std::uint64_t batches_ = 0, uploads_ = 0;
};

} // namespace trailmark
