#include "store/CounterBatcher.h"

#include "store/SqliteConnection.h" // StoreError

#include <algorithm>

namespace trailmark {

CounterBatcher::CounterBatcher(RunBatch run, int maxRunning, std::size_t maxBatch)
    : run_(std::move(run)), maxRunning_(maxRunning), maxBatch_(maxBatch) {}

std::vector<std::shared_ptr<CounterBatcher::Slot>> CounterBatcher::takeBatch() {
    std::vector<std::shared_ptr<Slot>> batch;
    for (auto it = queued_.begin(); it != queued_.end() && batch.size() < maxBatch_;) {
        if (inFlight_.insert((*it)->upload.id).second) {
            batch.push_back(*it);
            it = queued_.erase(it);
        } else {
            ++it; // the account's earlier upload goes first
        }
    }
    // Rows are locked in account order, as every other instance's batches lock
    // them, so two batches cannot wait for each other.
    std::sort(batch.begin(), batch.end(), [](const auto& a, const auto& b) { return a->upload.id < b->upload.id; });
    return batch;
}

void CounterBatcher::wakeNextRunner() {
    if (running_ < maxRunning_ && !queued_.empty()) queued_.front()->wake.notify_one();
}

CounterBatcher::Applied CounterBatcher::apply(AccountId id, const GameStore::CounterUpdate& update) {
    auto mine = std::make_shared<Slot>();
    mine->upload = {id, update};
    std::unique_lock lock(mutex_);
    queued_.push_back(mine);
    while (!mine->done) {
        // Only a caller still queued runs a batch: one whose upload is in a
        // running batch is answered as soon as that batch ends.
        std::vector<std::shared_ptr<Slot>> batch;
        if (!mine->taken && running_ < maxRunning_) batch = takeBatch();
        if (batch.empty()) { // wait for a batch to end, or to be the next runner
            mine->wake.wait(lock);
            continue;
        }
        ++running_;
        for (const auto& slot : batch) slot->taken = true;
        wakeNextRunner(); // another batch may start beside this one
        lock.unlock();
        std::vector<Upload> uploads;
        uploads.reserve(batch.size());
        for (const auto& slot : batch) uploads.push_back(slot->upload);
        std::vector<Applied> applied;
        std::exception_ptr error;
        try {
            applied = run_(uploads);
            if (applied.size() != batch.size()) throw StoreError("a batch of uploads answered for a different count");
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        --running_;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i]->error = error;
            if (!error) batch[i]->applied = applied[i];
            batch[i]->done = true;
            inFlight_.erase(batch[i]->upload.id);
            if (batch[i] != mine) batch[i]->wake.notify_one();
        }
        ++batches_;
        uploads_ += batch.size();
        wakeNextRunner();
    }
    if (mine->error) std::rethrow_exception(mine->error);
    return mine->applied;
}

std::uint64_t CounterBatcher::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

std::size_t CounterBatcher::waiting() const {
    std::lock_guard lock(mutex_);
    return queued_.size();
}

std::uint64_t CounterBatcher::uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
}

} // namespace trailmark
