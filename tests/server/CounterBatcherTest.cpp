// Uploads that arrive while a batch runs are applied together, one an account
// and in account order; each caller hears its own upload's outcome, or its
// batch's error, only once that batch is done.
#include "store/CounterBatcher.h"
#include "store/SqliteConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace trailmark;

namespace {

using Upload = CounterBatcher::Upload;
using Applied = CounterBatcher::Applied;

// A batch runner that holds every batch until released, records what each
// batch held, and answers each upload with its own best as the new best.
class HeldRunner {
public:
    // Records the batch, then blocks until enough releases have come. Releases are counted against
    // all batches begun so far: with two held, a single releaseOne frees neither, so tests that
    // hold two use releaseAll.
    std::vector<Applied> run(const std::vector<Upload>& uploads) {
        std::unique_lock lock(mutex_);
        batches_.push_back(uploads);
        ++running_;
        mostRunning_ = std::max(mostRunning_, running_);
        // Wakes waitForBatches, which counts a batch as soon as it begins. The wait below gives up
        // the mutex, so other batches can enter and the test can act meanwhile.
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_ >= static_cast<int>(batches_.size()) || releaseAll_; });
        --running_;
        // Looked at only after the release, so failNextBatch can still mark a batch that is
        // already held. Clearing the flag makes one batch fail and lets the next through.
        if (failNext_) {
            failNext_ = false;
            throw StoreError("disk full");
        }
        // Account 404 plays the unknown one. The other fields derive from the upload, so a
        // mixed-up answer shows: account 9 with best 900 gets sequence 90.
        std::vector<Applied> applied;
        for (const auto& upload : uploads)
            applied.push_back({upload.id != 404, upload.update.bestScore.value_or(0), upload.id * 10, 0, 0});
        return applied;
    }
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        releaseAll_ = true;
        changed_.notify_all();
    }
    void failNextBatch() {
        std::lock_guard lock(mutex_);
        failNext_ = true;
    }
    // Returns once that many batches have begun, whether or not they have finished.
    void waitForBatches(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return batches_.size() >= count; });
    }
    // A copy taken under the lock, so a test can look through it while further batches are being
    // recorded.
    std::vector<std::vector<Upload>> batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }
    int mostRunning() {
        std::lock_guard lock(mutex_);
        return mostRunning_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<Upload>> batches_;
    int released_ = 0, running_ = 0, mostRunning_ = 0;
    bool releaseAll_ = false, failNext_ = false;
};

GameStore::CounterUpdate best(std::int64_t value) {
    GameStore::CounterUpdate update;
    update.bestScore = value;
    return update;
}

// Polls each millisecond for up to 10 seconds, so a condition that never comes true fails the test
// instead of hanging it.
void waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(condition());
}

TEST(CounterBatcherTest, UploadsQueuedDuringABatchRunTogetherInAccountOrderAndEachHearsItsOwn) {
    HeldRunner runner;
    CounterBatcher batcher([&](const auto& uploads) { return runner.run(uploads); }, 1);
    // Sized beforehand, so each caller writes its own element and nothing moves while the threads
    // run.
    std::vector<Applied> answers(6);
    std::vector<std::thread> callers;
    callers.emplace_back([&] { answers[0] = batcher.apply(50, best(500)); });
    // The first batch must hold the only place before the others are sent, or some of them could
    // join it.
    runner.waitForBatches(1);
    // Queued behind the running batch, in an order that is not the accounts'.
    for (const int id : {9, 3, 404, 7, 1}) {
        // The slot is the number of callers so far, copied into the thread: account 9 gets 1, 3
        // gets 2, 404 gets 3, 7 gets 4 and 1 gets 5.
        const auto slot = callers.size();
        callers.emplace_back([&, id, slot] { answers[slot] = batcher.apply(id, best(id * 100)); });
    }
    // Released any earlier, the five could be spread over more than one batch.
    waitUntil([&] { return batcher.waiting() == 5; });
    runner.releaseAll();
    for (auto& caller : callers) caller.join();

    const auto batches = runner.batches();
    ASSERT_EQ(batches.size(), 2u);
    std::vector<GameStore::AccountId> second;
    for (const auto& upload : batches[1]) second.push_back(upload.id);
    EXPECT_EQ(second, (std::vector<GameStore::AccountId>{1, 3, 7, 9, 404}));
    EXPECT_EQ(answers[0].bestScore, 500);
    // Slot 1 belongs to account 9 and slot 5 to account 1, so the answers follow the callers and
    // not the sorted order of the batch.
    EXPECT_EQ(answers[1].bestScore, 900);
    EXPECT_EQ(answers[1].scoreSeq, 90);
    EXPECT_EQ(answers[5].bestScore, 100);
    EXPECT_FALSE(answers[3].found) << "an unknown account is answered as not found, not as another's row";
    EXPECT_TRUE(answers[4].found);
    EXPECT_EQ(batcher.batches(), 2u);
    EXPECT_EQ(batcher.uploads(), 6u);
}

TEST(CounterBatcherTest, AnAccountsSecondUploadWaitsForALaterBatchAndKeepsItsOrder) {
    HeldRunner runner;
    // Two may run at once: the account's second upload must still not join
    // the batch running its first.
    CounterBatcher batcher([&](const auto& uploads) { return runner.run(uploads); }, 2);
    std::thread first([&] { batcher.apply(7, best(1)); });
    runner.waitForBatches(1);
    std::thread second([&] { batcher.apply(7, best(2)); });
    // The second upload must be in the queue before the third is sent; otherwise the order of 2
    // and 3 would be left to chance.
    waitUntil([&] { return batcher.waiting() == 1; });
    std::thread third([&] { batcher.apply(7, best(3)); });
    std::thread other([&] { batcher.apply(8, best(4)); });
    // Account 8 runs beside the first batch; both uploads of 7 still wait.
    runner.waitForBatches(2);
    EXPECT_EQ(runner.batches()[1].size(), 1u);
    EXPECT_EQ(runner.batches()[1][0].id, 8);
    waitUntil([&] { return batcher.waiting() == 2; });
    runner.releaseAll();
    for (auto* t : {&first, &second, &third, &other}) t->join();

    std::vector<std::int64_t> bestsOfSeven;
    // Batches are recorded in the order they begin, so the scores collected here show the order in
    // which the account's uploads were applied.
    for (const auto& batch : runner.batches()) {
        int sevens = 0;
        for (const auto& upload : batch) {
            if (upload.id == 7) {
                ++sevens;
                bestsOfSeven.push_back(*upload.update.bestScore);
            }
        }
        EXPECT_LE(sevens, 1) << "one upload an account a batch";
    }
    EXPECT_EQ(bestsOfSeven, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_LE(runner.mostRunning(), 2);
}

TEST(CounterBatcherTest, EveryCallerOfAFailedBatchHearsTheErrorAndTheNextBatchStillRuns) {
    HeldRunner runner;
    CounterBatcher batcher([&](const auto& uploads) { return runner.run(uploads); }, 1);
    std::atomic<int> failed = 0, applied = 0;
    auto upload = [&](int id) {
        try {
            // Adds 1 only when the batch succeeds and the account is found; for a failed batch
            // apply throws and the catch counts instead.
            applied += batcher.apply(id, best(id)).found;
        } catch (const StoreError&) {
            ++failed;
        }
    };
    std::thread lone([&] { upload(1); });
    runner.waitForBatches(1);
    std::vector<std::thread> queued;
    for (const int id : {2, 3}) queued.emplace_back([&, id] { upload(id); });
    // Both must be queued before the first batch ends, so that they share the next one and its
    // error.
    waitUntil([&] { return batcher.waiting() == 2; });
    runner.failNextBatch();
    runner.releaseOne(); // the lone upload's batch fails
    lone.join();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(applied, 0) << "the queued uploads are still waiting for their own batch";
    runner.waitForBatches(2);
    // The first failure has cleared the flag, so it is set again now that the second batch is
    // held.
    runner.failNextBatch();
    runner.releaseOne(); // the batch of 2 and 3 fails for both
    for (auto& t : queued) t.join();
    // One from the lone upload and one each from accounts 2 and 3.
    EXPECT_EQ(failed, 3);
    std::thread after([&] { upload(4); });
    // The release stays in force, so it does not matter whether the last batch begins before or
    // after it.
    runner.releaseAll();
    after.join();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(failed, 3);
}

} // namespace
