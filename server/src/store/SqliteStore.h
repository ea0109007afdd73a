#pragma once

#include "store/BoardIndex.h"
#include "store/GameStore.h"
#include "store/SessionDigestCache.h"
#include "store/SqliteConnection.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace trailmark {

// The embedded store: one SQLite file in WAL mode, a small pool of
// connections so readers run in parallel, a busy time-out for writers, and
// schema migrations numbered by the file's user_version.
class SqliteStore final : public GameStore {
public:
    struct Options {
        std::string path;
        int connections = 32;
        int busyTimeoutMs = 5000;
        // NORMAL (the WAL default): a commit survives a crash of the service but
        // the last commits may be lost if the machine loses power. FULL also
        // survives that, at the price of one disk flush per commit.
        bool flushEveryCommit = false;
        // Past this size the writer restarts the write-ahead log after a
        // commit. Passive checkpoints alone cannot: while readers always hold
        // a snapshot the log is never rewound and grows without bound.
        std::int64_t walRestartBytes = 32 << 20;
    };

    explicit SqliteStore(const Options& options);
    ~SqliteStore() override;

    static int schemaVersion();
    const std::string& path() const { return path_; }

    std::optional<AccountId> createEmailAccount(const std::string& email, const std::string& emailKey,
                                                const std::string& passwordHash, std::int64_t nowMillis) override;
    std::optional<Credentials> findEmailAccount(const std::string& emailKey) override;
    void replacePasswordHash(AccountId id, const std::string& passwordHash) override;
    AccountId findOrCreateOauthAccount(const std::string& provider, const std::string& key,
                                       std::int64_t nowMillis) override;
    void addSession(AccountId id, const TokenDigest& digest, std::int64_t nowMillis, int keepPerAccount) override;
    std::vector<TokenDigest> sessionDigests(AccountId id) override;

    std::optional<Profile> profile(AccountId id) override;
    WriteResult updateCounters(AccountId id, const CounterUpdate& update) override;
    // The caller is answered from the writer's thread after the commit of the
    // group the update went into, so no thread waits for it meanwhile.
    void updateCountersThen(AccountId id, const CounterUpdate& update,
                            std::function<void(WriteResult stored, std::exception_ptr error)> done) override;
    std::optional<std::int64_t> setNickname(AccountId id, const std::string& nickname) override;
    WriteResult storeRecord(AccountId id, RecordKind kind, const std::string& text, std::int64_t nowMillis,
                            std::optional<std::int64_t> expectedRevision = std::nullopt) override;
    std::optional<std::string> record(AccountId id, RecordKind kind) override;

    std::vector<BoardRow> topRows(Board board, int limit) override;
    std::optional<Standing> standing(Board board, AccountId id) override;

    std::optional<GiftPack> giftPack(int kind) override;
    void setGiftPack(const GiftPack& pack) override;
    bool clearGiftPack(int kind) override;
    bool hasClaimed(AccountId id, const std::string& pid) override;
    std::optional<std::int64_t> markClaimed(AccountId id, const std::string& pid, std::int64_t nowMillis) override;
    std::vector<BulletinEntry> bulletin() override;
    std::int64_t addBulletinEntry(const std::string& text, std::int64_t nowMillis) override;
    bool removeBulletinEntry(std::int64_t entryId) override;
    std::array<int, 8> drawWeights() override;
    void setDrawWeights(const std::array<int, 8>& weights) override;
    std::vector<AccountSummary> accounts(int limit, int offset) override;
    void markForReview(AccountId id, std::int64_t nowMillis, const std::string& what) override;
    std::vector<Review> reviews(int limit) override;
    bool removeFromBoards(AccountId id) override;
    std::string secretKey(const std::string& name) override;
    std::uint64_t boardLoads() const override { return boards_[0].loads() + boards_[1].loads(); }
    std::size_t boardBytes() const override { return boards_[0].bytes() + boards_[1].bytes(); }
    Activity activity() override;

    // What the single writer has done since the store opened: jobs run,
    // transactions committed (a transaction carries every job that queued
    // during the one before), and the time spent from taking a batch to
    // raising its signal. For the operator's view and the benchmarks.
    struct WriterStats {
        std::uint64_t jobs = 0;
        std::uint64_t transactions = 0;
        double busySeconds = 0;
        std::size_t queued = 0; // jobs waiting for the next transaction now
    };
    WriterStats writerStats() const;

private:
    // A connection borrowed from the pool for the length of one call.
    class Lease {
    public:
        explicit Lease(SqliteStore& store);
        ~Lease();
        SqliteConnection& operator*() { return *connection_; }
        SqliteConnection* operator->() { return connection_.get(); }

    private:
        SqliteStore& store_;
        std::unique_ptr<SqliteConnection> connection_;
    };

    // All writes of this process go through one connection on one thread,
    // which commits whatever has queued up in a single transaction. Writers
    // never meet SQLite's busy handler (which polls with sleeps of up to
    // 100 ms) among themselves, and one commit serves many requests.
    //
    // A whole batch is answered with one wake-up: every job of a batch waits on
    // the batch's signal, which the writer raises once after the commit. Waking
    // the callers one by one cost the writer a system call each, and often its
    // processor too (the woken thread preempts it), while the next batch waited.
    struct BatchSignal {
        std::atomic<std::uint32_t> finished{0};
    };
    struct WriteJob {
        std::function<void(SqliteConnection&)> work;
        // Runs on the writer thread once the job's changes are committed, before
        // the caller is answered: in-memory views of the data follow it there.
        std::function<void()> afterCommit;
        // What the job or its commit threw; set before the signal is raised.
        std::exception_ptr error;
        std::shared_ptr<BatchSignal> signal;
        // A job nobody waits for: the writer runs this after the commit (with
        // the job's error, if any) and then deletes the job.
        std::function<void(std::exception_ptr)> then;
    };
    template <typename Result, typename Work>
    Result write(Work&& work, std::function<void()> afterCommit = {}) {
        WriteJob job;
        job.afterCommit = std::move(afterCommit);
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        job.work = [&](SqliteConnection& connection) {
            if constexpr (std::is_void_v<Result>) {
                work(connection);
                result = true;
            } else {
                result = work(connection);
            }
        };
        submit(job);
        awaitCommit(*job.signal);
        if (job.error) std::rethrow_exception(job.error);
        if constexpr (!std::is_void_v<Result>) return std::move(*result);
    }
    void submit(WriteJob& job);
    // Queues a job nobody waits for (see WriteJob::then).
    void submitThen(std::function<void(SqliteConnection&)> work, std::function<void()> afterCommit,
                    std::function<void(std::exception_ptr)> then);
    // The work and board moves of one counter update, over its own state.
    struct CounterWrite;
    static std::shared_ptr<CounterWrite> counterWrite(AccountId id, const CounterUpdate& update);
    std::function<void(SqliteConnection&)> counterWork(const std::shared_ptr<CounterWrite>& state);
    std::function<void()> counterBoardMoves(const std::shared_ptr<CounterWrite>& state);
    // Returns once the writer has raised the signal.
    static void awaitCommit(BatchSignal& signal);
    void writeLoop();
    // Another process (the admin tool, another instance) committed: what is
    // kept in memory may be out of date.
    void noticeOutsideChanges();
    // Copies the write-ahead log back into the database file on its own
    // connection, so the writer (and every request waiting on its commit)
    // never stalls on the checkpoint's disk flushes.
    void checkpointLoop();
    // On the writer's thread, when the log has passed walRestartBytes: copies
    // it all back and makes the next commit write from its start again (and
    // cut the file to the limit). Readers that start meanwhile read the
    // database file, so constant reading cannot starve it.
    void restartLogIfLarge();
    static int onWalCommit(void* store, sqlite3* db, const char* name, int frames);
    BoardIndex& boardIndex(Board board) { return boards_[board == Board::Score ? 0 : 1]; }
    std::vector<BoardIndex::Entry> loadBoard(Board board);
    static std::array<std::int64_t, 2> readBoardVersions(SqliteConnection& connection);

    std::unique_ptr<SqliteConnection> openConnection();
    void migrate(SqliteConnection& connection);

    std::string path_;
    int busyTimeoutMs_;
    bool flushEveryCommit_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::unique_ptr<SqliteConnection> writer_;
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::vector<WriteJob*> pending_;
    std::shared_ptr<BatchSignal> nextSignal_; // shared by the jobs in pending_
    bool stopping_ = false;
    std::thread writerThread_;
    // Written by the writer thread only, read from any.
    std::atomic<std::uint64_t> jobsWritten_{0};
    std::atomic<std::uint64_t> transactionsWritten_{0};
    std::atomic<std::int64_t> writerBusyNanos_{0};
    std::atomic<std::size_t> jobsQueued_{0}; // pending_.size(), readable without the queue's lock
    std::vector<std::unique_ptr<SqliteConnection>> idle_;
    std::int64_t writerDataVersion_ = -1;
    std::array<std::int64_t, 2> knownBoardVersions_{-1, -1}; // writer thread only
    std::unique_ptr<SqliteConnection> checkpointer_;
    std::uint64_t commitsSinceCheckpoint_ = 0; // guarded by queueMutex_
    std::int64_t walRestartBytes_;
    std::int64_t pageSize_ = 4096;
    int walFrames_ = 0; // the log's length after the last commit (writer thread only)
    std::condition_variable checkpointWanted_;
    std::mutex checkpointRunning_; // held by the passive checkpoint while it runs
    std::thread checkpointThread_;
    SessionDigestCache sessions_;
    BoardIndex boards_[2];
};

} // namespace trailmark
