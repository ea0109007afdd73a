#include "store/SqliteStore.h"

#include "security/SessionTokens.h"

#include "store/PrizeJson.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace trailmark {

namespace {

// Each entry moves the schema one version up; applied in order, each in its own
// transaction, and never edited once released (add a new entry instead).
const char* const migrations[] = {
    // 1: accounts, sessions, record files, leaderboards.
    R"sql(
CREATE TABLE accounts (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    email          TEXT,
    email_key      TEXT UNIQUE,
    password_hash  TEXT,
    oauth_provider TEXT,
    oauth_key      TEXT,
    nickname       TEXT NOT NULL DEFAULT '',
    created_at     INTEGER NOT NULL,
    diamond        INTEGER NOT NULL DEFAULT 0,
    zobean         INTEGER NOT NULL DEFAULT 0,
    pet_num        INTEGER NOT NULL DEFAULT 0,
    exp            INTEGER NOT NULL DEFAULT 0,
    hero_level     INTEGER NOT NULL DEFAULT 0,
    double_coin    INTEGER NOT NULL DEFAULT 0,
    double_exp     INTEGER NOT NULL DEFAULT 0,
    lottery_num    INTEGER NOT NULL DEFAULT 0,
    best_score     INTEGER NOT NULL DEFAULT 0,
    score_seq      INTEGER,
    best_kill      INTEGER NOT NULL DEFAULT 0,
    kill_seq       INTEGER,
    UNIQUE (oauth_provider, oauth_key)
);
CREATE INDEX accounts_by_score ON accounts (best_score DESC, score_seq ASC);
CREATE INDEX accounts_by_kill ON accounts (best_kill DESC, kill_seq ASC);
CREATE INDEX accounts_score_seq ON accounts (score_seq);
CREATE INDEX accounts_kill_seq ON accounts (kill_seq);
CREATE TABLE sessions (
    token_digest BLOB PRIMARY KEY,
    account_id   INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    created_at   INTEGER NOT NULL
);
CREATE INDEX sessions_by_account ON sessions (account_id, created_at);
CREATE TABLE records (
    account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    kind       INTEGER NOT NULL,
    content    TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, kind)
);
)sql",
    // 2: live content, seeded so a new installation works at once.
    R"sql(
CREATE TABLE gift_packs (
    kind   INTEGER PRIMARY KEY CHECK (kind BETWEEN 1 AND 3),
    pid    TEXT NOT NULL,
    prizes TEXT NOT NULL
);
CREATE TABLE pack_claims (
    account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    pid        TEXT NOT NULL,
    claimed_at INTEGER NOT NULL,
    PRIMARY KEY (account_id, pid)
);
CREATE TABLE bulletin (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    text       TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE draw_weights (
    cell   INTEGER PRIMARY KEY CHECK (cell BETWEEN 0 AND 7),
    weight INTEGER NOT NULL CHECK (weight >= 0)
);
INSERT INTO bulletin (text, created_at) VALUES
    ('Welcome to Marbleglen! A free gift pack waits for you in the gift window every day.',
     CAST(strftime('%s', 'now') AS INTEGER) * 1000);
INSERT INTO gift_packs (kind, pid, prizes) VALUES (3, 'daily', '[["1","1"],["20","1"]]');
INSERT INTO draw_weights (cell, weight) VALUES (0, 15), (1, 10), (2, 25), (3, 10), (4, 15), (5, 10), (6, 5), (7, 10);
)sql",
    // 3: a version per board that every change of a best or reach order moves,
    // whoever writes it, so other processes' writes that touch no board (the
    // admin tool's bulletin or packs, other players' counters) leave the
    // in-memory boards alone.
    R"sql(
CREATE TABLE board_versions (
    board   INTEGER PRIMARY KEY CHECK (board BETWEEN 0 AND 1),
    version INTEGER NOT NULL
);
INSERT INTO board_versions (board, version) VALUES (0, 0), (1, 0);
CREATE TRIGGER score_board_changed AFTER UPDATE OF best_score, score_seq ON accounts
    WHEN OLD.best_score IS NOT NEW.best_score OR OLD.score_seq IS NOT NEW.score_seq
    BEGIN UPDATE board_versions SET version = version + 1 WHERE board = 0; END;
CREATE TRIGGER kill_board_changed AFTER UPDATE OF best_kill, kill_seq ON accounts
    WHEN OLD.best_kill IS NOT NEW.best_kill OR OLD.kill_seq IS NOT NEW.kill_seq
    BEGIN UPDATE board_versions SET version = version + 1 WHERE board = 1; END;
CREATE TRIGGER boards_lose_account AFTER DELETE ON accounts
    WHEN OLD.best_score > 0 OR OLD.best_kill > 0
    BEGIN UPDATE board_versions SET version = version + 1; END;
CREATE TRIGGER boards_gain_account AFTER INSERT ON accounts
    WHEN NEW.best_score > 0 OR NEW.best_kill > 0
    BEGIN UPDATE board_versions SET version = version + 1; END;
)sql",
    // 4: keys the service signs with (device tokens), made on first use.
    R"sql(
CREATE TABLE secret_keys (
    name  TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql",
    // 5: a revision each accepted write of an account moves on (uploads made
    // from an older copy are refused), when its balances were last uploaded
    // (rises are judged against the time since), accounts kept off the
    // boards, and the uploads refused as beyond what play can give.
    R"sql(
ALTER TABLE accounts ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN balances_at INTEGER;
ALTER TABLE accounts ADD COLUMN off_boards INTEGER NOT NULL DEFAULT 0;
CREATE TABLE reviews (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    at         INTEGER NOT NULL,
    what       TEXT NOT NULL
);
CREATE INDEX reviews_by_account ON reviews (account_id);
)sql",
};

// Also the schema version this code expects: with three entries it is 3, and migrations[v] takes a
// database from version v to v + 1.
constexpr int migrationCount = static_cast<int>(sizeof migrations / sizeof migrations[0]);

} // namespace

int SqliteStore::schemaVersion() { return migrationCount; }

// Blocks, without a time limit, until a pooled connection is idle, then takes the one returned
// last. A thread must not take a second lease while it holds one: with a pool of one connection it
// would wait for itself.
SqliteStore::Lease::Lease(SqliteStore& store) : store_(store) {
    std::unique_lock lock(store_.mutex_);
    store_.available_.wait(lock, [&] { return !store_.idle_.empty(); });
    connection_ = std::move(store_.idle_.back());
    store_.idle_.pop_back();
}

// The lock is released before the notify, so the woken thread does not run straight into a mutex
// that is still held.
SqliteStore::Lease::~Lease() {
    {
        std::lock_guard lock(store_.mutex_);
        store_.idle_.push_back(std::move(connection_));
    }
    store_.available_.notify_one();
}

SqliteStore::SqliteStore(const Options& options)
    : path_(options.path), busyTimeoutMs_(options.busyTimeoutMs), flushEveryCommit_(options.flushEveryCommit),
      walRestartBytes_(std::max<std::int64_t>(64 * 1024, options.walRestartBytes)) {
    // The order matters: the schema is migrated and the board versions are read before any other
    // connection is opened or any thread runs, so everything started later finds the finished
    // schema.
    writer_ = openConnection();
    migrate(*writer_);
    knownBoardVersions_ = readBoardVersions(*writer_);
    writer_->exec("PRAGMA wal_autocheckpoint = 0");
    writer_->exec("PRAGMA journal_size_limit = " + std::to_string(walRestartBytes_));
    {
        // In its own block so the statement is reset at once. 512 is the smallest page size SQLite
        // has, which keeps the size estimate in restartLogIfLarge() above zero.
        auto pageSize = writer_->query("PRAGMA page_size");
        if (pageSize.step()) pageSize_ = std::max<std::int64_t>(512, pageSize.integer(0));
    }
    sqlite3_wal_hook(writer_->handle(), &SqliteStore::onWalCommit, this);
    checkpointer_ = openConnection();
    // At least one connection is opened even for a count of zero or less, since a Lease would
    // otherwise wait for ever.
    for (int i = 0; i < std::max(1, options.connections); ++i) idle_.push_back(openConnection());
    // Named, so that top -H and perf tell the store's threads apart.
    writerThread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "store-writer");
        writeLoop();
    });
    checkpointThread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "store-checkpoint");
        checkpointLoop();
    });
}

SqliteStore::~SqliteStore() {
    {
        // The flag is set under the mutex both threads wait with, so neither can check it, miss
        // the change and then sleep through the notify. The writer leaves only once its queue is
        // empty, so jobs already submitted are still committed.
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueReady_.notify_one();
    checkpointWanted_.notify_one();
    writerThread_.join();
    checkpointThread_.join();
    // The board loader passed in standing() captures this store and may run on a rebuild thread,
    // so the boards are settled here, while the pool and the other members still exist.
    boards_[0].settle();
    boards_[1].settle();
}

void SqliteStore::checkpointLoop() {
    // A passive checkpoint never blocks the writer or readers; it is asked for
    // after a run of commits, and at least every quiet second after any commit.
    constexpr std::uint64_t commitsPerCheckpoint = 64;
    std::unique_lock lock(queueMutex_);
    for (;;) {
        // Returns after a second even without a notify. One lone commit is therefore checkpointed
        // within about a second, while a run of 64 is taken as soon as the count is reached.
        checkpointWanted_.wait_for(lock, std::chrono::seconds(1),
                                   [&] { return stopping_ || commitsSinceCheckpoint_ >= commitsPerCheckpoint; });
        if (stopping_) return;
        if (commitsSinceCheckpoint_ == 0) continue;
        // Reset before the checkpoint runs, so commits made during it count towards the next one.
        commitsSinceCheckpoint_ = 0;
        // The queue mutex is free during the disk work, otherwise submit() and the writer would
        // stall behind the checkpoint. checkpointRunning_ is held instead, which lets
        // restartLogIfLarge() wait for exactly this step.
        lock.unlock();
        try {
            std::lock_guard running(checkpointRunning_);
            checkpointer_->exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (...) {
            // Busy or failing now: the log keeps the data; the next round tries again.
        }
        lock.lock();
    }
}

// SQLite calls this on the writer's thread after each commit to the log, with the number of frames
// the log now holds. The return value would become the result of the commit statement, so it has
// to be SQLITE_OK.
int SqliteStore::onWalCommit(void* store, sqlite3*, const char*, int frames) {
    static_cast<SqliteStore*>(store)->walFrames_ = frames;
    return SQLITE_OK;
}

// Keeps the log from growing without end: a restart copies all of it into the database and waits
// until no reader needs it, so the next commit writes from its beginning again. With 4096-byte
// pages and a bound of 65536 bytes, 16 frames are still within the bound and the 17th (69632
// bytes) asks for a restart.
void SqliteStore::restartLogIfLarge() {
    if (static_cast<std::int64_t>(walFrames_) * pageSize_ <= walRestartBytes_) return;
    auto restart = [&] {
        int logFrames = 0;
        int copied = 0;
        return sqlite3_wal_checkpoint_v2(writer_->handle(), nullptr, SQLITE_CHECKPOINT_RESTART, &logFrames, &copied);
    };
    int result = restart();
    // Busy: a reader slower than the busy time-out, or the passive checkpoint
    // at work. The log stays as it is and the next commit tries again, unless
    // it has grown to twice its bound: then the passive checkpoint is waited
    // for, or a slow disk flush there would let the log grow with the write
    // rate for as long as the flush takes.
    if (result == SQLITE_BUSY && static_cast<std::int64_t>(walFrames_) * pageSize_ > 2 * walRestartBytes_) {
        // SQLite does not call the busy handler when another connection holds the checkpoint lock,
        // so the second try would fail at once as well. Taking this mutex waits for the passive
        // checkpoint to end and keeps a new one from starting until the restart is done.
        std::lock_guard lock(checkpointRunning_);
        result = restart();
    }
    // Cleared only on success. The next commit's hook reports the true count again, and after a
    // failure the old count makes the next batch try once more.
    if (result == SQLITE_OK) walFrames_ = 0;
}

SqliteStore::WriterStats SqliteStore::writerStats() const {
    WriterStats stats;
    stats.jobs = jobsWritten_.load(std::memory_order_relaxed);
    stats.transactions = transactionsWritten_.load(std::memory_order_relaxed);
    stats.busySeconds = static_cast<double>(writerBusyNanos_.load(std::memory_order_relaxed)) * 1e-9;
    stats.queued = jobsQueued_.load(std::memory_order_relaxed);
    return stats;
}

GameStore::Activity SqliteStore::activity() {
    Activity a;
    const auto stats = writerStats();
    a.commits = stats.transactions;
    a.writes = stats.jobs;
    {
        std::lock_guard lock(queueMutex_);
        a.writesWaiting = pending_.size();
    }
    a.rankedPlayers[0] = boards_[0].size();
    a.rankedPlayers[1] = boards_[1].size();
    return a;
}

void SqliteStore::submit(WriteJob& job) {
    {
        std::lock_guard lock(queueMutex_);
        if (!nextSignal_) nextSignal_ = std::make_shared<BatchSignal>();
        job.signal = nextSignal_;
        pending_.push_back(&job);
        jobsQueued_.store(pending_.size(), std::memory_order_relaxed);
    }
    queueReady_.notify_one();
}

void SqliteStore::submitThen(std::function<void(SqliteConnection&)> work, std::function<void()> afterCommit,
                             std::function<void(std::exception_ptr)> then) {
    auto job = std::make_unique<WriteJob>();
    job->work = std::move(work);
    job->afterCommit = std::move(afterCommit);
    job->then = std::move(then);
    submit(*job);
    job.release(); // the writer deletes it once it has run `then`
}

void SqliteStore::awaitCommit(BatchSignal& signal) {
    // A batch commits in a few tens of microseconds. Waiting that long by
    // yielding the processor, rather than sleeping at once, spares the writer
    // a wake-up per waiting thread, which under load cost it more than the
    // commit itself; a caller still waiting after half a millisecond sleeps.
    constexpr auto yieldFor = std::chrono::microseconds(500);
    const auto yieldUntil = std::chrono::steady_clock::now() + yieldFor;
    while (signal.finished.load(std::memory_order_acquire) == 0) {
        if (std::chrono::steady_clock::now() >= yieldUntil) {
            // Returns at once if the value is no longer 0, so a batch that finishes just before
            // this call is not missed. The acquire pairs with the writer's release store, which
            // makes the job's error and results visible to the caller.
            signal.finished.wait(0, std::memory_order_acquire);
            continue;
        }
        std::this_thread::yield();
    }
}

void SqliteStore::noticeOutsideChanges() {
    // The writing connection's data_version moves only when some other
    // connection commits; this process's readers never write, so that means
    // another process. Checked before each batch and at least once a second.
    auto q = writer_->query("PRAGMA data_version");
    const auto version = q.step() ? q.integer(0) : 0;
    if (version != writerDataVersion_) {
        // While the stored value is still -1 there is nothing to compare with, so the first look
        // only records a starting point.
        if (writerDataVersion_ != -1) {
            sessions_.forgetAll();
            // Only a board whose version moved since this process last wrote is read again.
            const auto versions = readBoardVersions(*writer_);
            for (int board = 0; board < 2; ++board) {
                // With known versions {5, 3} and {5, 4} read now, only board 1 is marked stale.
                // The triggers count changes of the score board under 0 and of the kill board
                // under 1.
                if (versions[board] != knownBoardVersions_[board]) boards_[board].markStale();
            }
            knownBoardVersions_ = versions;
        }
        // Stored last: if reading the board versions throws, the difference remains and the next
        // check handles it again.
        writerDataVersion_ = version;
    }
}

std::array<std::int64_t, 2> SqliteStore::readBoardVersions(SqliteConnection& connection) {
    // A board without a row keeps -1, which differs from any version the triggers count up from 0.
    std::array<std::int64_t, 2> versions{-1, -1};
    auto q = connection.query("SELECT board, version FROM board_versions");
    while (q.step()) {
        const auto board = q.integer(0);
        if (board == 0 || board == 1) versions[static_cast<std::size_t>(board)] = q.integer(1);
    }
    return versions;
}

void SqliteStore::writeLoop() {
    constexpr auto outsideCheckInterval = std::chrono::seconds(1);
    for (;;) {
        std::vector<WriteJob*> batch;
        std::shared_ptr<BatchSignal> signal;
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait_for(lock, outsideCheckInterval, [&] { return stopping_ || !pending_.empty(); });
            if (pending_.empty() && stopping_) return;
            batch.swap(pending_);
            jobsQueued_.store(0, std::memory_order_relaxed);
            signal = std::move(nextSignal_);
        }
        try {
            noticeOutsideChanges();
        } catch (...) {
            // A failing check must not stop the writes; the next batch tries again.
        }
        if (batch.empty()) continue;
        const auto batchStart = std::chrono::steady_clock::now();
        // One transaction for everything that queued up meanwhile (group commit);
        // each job in its own savepoint, so one failing job undoes only itself.
        // The fixed statements are prepared once (cached by the connection).
        std::vector<std::exception_ptr> errors(batch.size());
        try {
            writer_->query("BEGIN IMMEDIATE").run();
            for (std::size_t i = 0; i < batch.size(); ++i) {
                writer_->query("SAVEPOINT job").run();
                try {
                    batch[i]->work(*writer_);
                    writer_->query("RELEASE job").run();
                } catch (...) {
                    errors[i] = std::current_exception();
                    writer_->query("ROLLBACK TO job").run();
                    writer_->query("RELEASE job").run();
                }
            }
            // Read inside the write transaction, so no other process's
            // change can slip in between: what this process wrote itself
            // never marks its boards stale.
            const auto versions = readBoardVersions(*writer_);
            writer_->query("COMMIT").run();
            knownBoardVersions_ = versions;
            bool wantCheckpoint = false;
            {
                std::lock_guard lock(queueMutex_);
                wantCheckpoint = ++commitsSinceCheckpoint_ == 64;
            }
            if (wantCheckpoint) checkpointWanted_.notify_one();
        } catch (...) {
            const auto failure = std::current_exception();
            try {
                writer_->exec("ROLLBACK");
            } catch (...) {}
            for (auto& error : errors) error = failure;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!errors[i] && batch[i]->afterCommit) {
                try {
                    batch[i]->afterCommit();
                } catch (...) {
                    // Only in-memory views follow here; drop them rather than fail a committed write.
                    sessions_.forgetAll();
                    boards_[0].markStale();
                    boards_[1].markStale();
                }
            }
            batch[i]->error = errors[i];
        }
        jobsWritten_.fetch_add(batch.size(), std::memory_order_relaxed);
        transactionsWritten_.fetch_add(1, std::memory_order_relaxed);
        writerBusyNanos_.fetch_add(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - batchStart).count(),
            std::memory_order_relaxed);
        // The jobs nobody waits for are answered, and go; the waiting callers'
        // jobs live on their stacks: untouched once the signal is raised.
        std::vector<WriteJob*> owned;
        for (auto* job : batch)
            if (job->then) owned.push_back(job);
        signal->finished.store(1, std::memory_order_release);
        signal->finished.notify_all();
        for (auto* job : owned) {
            try {
                job->then(job->error);
            } catch (...) {
                // The answer's own failure: the commit stands, nothing to undo.
            }
            delete job;
        }
        // After the answers, so callers never wait for the log's restart.
        restartLogIfLarge();
    }
}

// WAL lets the pool read while the writer commits. The synchronous and foreign_keys settings
// belong to a connection, not to the file, so each one needs them; without foreign_keys the ON
// DELETE CASCADE clauses have no effect. Under NORMAL the last commits may be lost in a power
// failure, though the database stays consistent; FULL flushes the log at each commit.
std::unique_ptr<SqliteConnection> SqliteStore::openConnection() {
    auto connection = std::make_unique<SqliteConnection>(path_, busyTimeoutMs_);
    connection->exec("PRAGMA journal_mode = WAL");
    connection->exec(flushEveryCommit_ ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    connection->exec("PRAGMA foreign_keys = ON");
    return connection;
}

// The write lock is taken before the version is read, so when two processes start together the
// second waits and then finds the work done. Version check and steps share one transaction, so a
// failing step leaves the old schema and version. From version 1, migrations[1] and migrations[2]
// run and the database ends at 3; at 3 the loop does nothing.
void SqliteStore::migrate(SqliteConnection& connection) {
    SqliteConnection::Transaction lock(connection);
    const auto version = connection.userVersion();
    if (version > migrationCount)
        throw StoreError("the database " + path_ + " was written by a newer version of the service (schema " +
                         std::to_string(version) + ")");
    for (auto next = version; next < migrationCount; ++next) {
        connection.exec(migrations[next]);
        connection.exec("PRAGMA user_version = " + std::to_string(next + 1));
    }
    lock.commit();
}

// Returns nothing if the key is taken. Check and insert are one job, so of two sign-ups with the
// same key in one batch the second already sees the first one's row.
std::optional<GameStore::AccountId> SqliteStore::createEmailAccount(const std::string& email,
                                                                    const std::string& emailKey,
                                                                    const std::string& passwordHash,
                                                                    std::int64_t nowMillis) {
    return write<std::optional<AccountId>>([&](SqliteConnection& connection) -> std::optional<AccountId> {
        auto* db = &connection;
        {
            auto exists = db->query("SELECT 1 FROM accounts WHERE email_key = ?1");
            exists.bind(1, emailKey);
            if (exists.step()) return std::nullopt;
        }
        db->query("INSERT INTO accounts (email, email_key, password_hash, created_at) VALUES (?1, ?2, ?3, ?4)")
            .bind(1, email)
            .bind(2, emailKey)
            .bind(3, passwordHash)
            .bind(4, nowMillis)
            .run();
        const auto id = db->lastInsertId();
        // The default nickname contains the id, which exists only after the insert, hence the
        // second statement: account 42 becomes "Player42".
        db->query("UPDATE accounts SET nickname = 'Player' || id WHERE id = ?1").bind(1, id).run();
        return id;
    });
}

std::optional<GameStore::Credentials> SqliteStore::findEmailAccount(const std::string& emailKey) {
    // The lease is declared before the query, here and in the other reads. Locals are destroyed in
    // reverse order, so the statement is reset before its connection goes back to the pool.
    Lease db(*this);
    // OAuth accounts have no email_key, and a comparison with NULL matches nothing, so they cannot
    // be found this way.
    auto q = db->query("SELECT id, password_hash FROM accounts WHERE email_key = ?1");
    q.bind(1, emailKey);
    if (!q.step()) return std::nullopt;
    return Credentials{q.integer(0), q.text(1)};
}

// An unknown id changes no row and is not reported. Existing sessions are left as they are.
void SqliteStore::replacePasswordHash(AccountId id, const std::string& passwordHash) {
    return write<void>([&](SqliteConnection& connection) -> void {
        auto* db = &connection;
        db->query("UPDATE accounts SET password_hash = ?1 WHERE id = ?2").bind(1, passwordHash).bind(2, id).run();
    });
}

// Look-up and insert are one job, so two first logins with the same provider and key end with the
// same account id.
GameStore::AccountId SqliteStore::findOrCreateOauthAccount(const std::string& provider, const std::string& key,
                                                           std::int64_t nowMillis) {
    return write<AccountId>([&](SqliteConnection& connection) -> AccountId {
        auto* db = &connection;
        {
            auto q = db->query("SELECT id FROM accounts WHERE oauth_provider = ?1 AND oauth_key = ?2");
            q.bind(1, provider).bind(2, key);
            if (q.step()) return q.integer(0);
        }
        db->query("INSERT INTO accounts (oauth_provider, oauth_key, created_at) VALUES (?1, ?2, ?3)")
            .bind(1, provider)
            .bind(2, key)
            .bind(3, nowMillis)
            .run();
        const auto id = db->lastInsertId();
        db->query("UPDATE accounts SET nickname = 'Player' || id WHERE id = ?1").bind(1, id).run();
        return id;
    });
}

void SqliteStore::addSession(AccountId id, const TokenDigest& digest, std::int64_t nowMillis, int keepPerAccount) {
    return write<void>(
        [&](SqliteConnection& connection) -> void {
            auto* db = &connection;
            db->query("INSERT INTO sessions (token_digest, account_id, created_at) VALUES (?1, ?2, ?3)")
                .bindBlob(1, digest.data(), digest.size())
                .bind(2, id)
                .bind(3, nowMillis)
                .run();
            // Keeps the newest sessions of the account: with a limit of 3 and three sessions
            // stored, adding a fourth drops the oldest. rowid decides between equal creation
            // times, and a limit below 1 counts as 1.
            db->query(
                  "DELETE FROM sessions WHERE account_id = ?1 AND rowid NOT IN "
                  "(SELECT rowid FROM sessions WHERE account_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT ?2)")
                .bind(1, id)
                .bind(2, std::max(1, keepPerAccount))
                .run();
        },
        [&] { sessions_.forget(id); });
}

std::vector<GameStore::TokenDigest> SqliteStore::sessionDigests(AccountId id) {
    if (auto known = sessions_.find(id)) return std::move(*known);
    // Must be read before the rows. Taken afterwards, a list read before another thread's change
    // would be handed to keep() with the newer generation.
    const auto generation = sessions_.generation();
    std::vector<TokenDigest> digests;
    {
        Lease db(*this);
        auto q = db->query("SELECT token_digest FROM sessions WHERE account_id = ?1");
        q.bind(1, id);
        while (q.step()) {
            const auto bytes = q.blob(0);
            // A blob of another length is skipped rather than copied into the fixed-size digest.
            if (bytes.size() != 32) continue;
            TokenDigest digest;
            std::memcpy(digest.data(), bytes.data(), digest.size());
            digests.push_back(digest);
        }
    }
    sessions_.keep(id, digests, generation);
    return digests;
}

std::optional<GameStore::Profile> SqliteStore::profile(AccountId id) {
    Lease db(*this);
    auto q = db->query("SELECT nickname, diamond, zobean, pet_num, exp, hero_level, double_coin, double_exp, "
                       "lottery_num, best_score, best_kill, revision, balances_at FROM accounts "
                       "WHERE id = ?1");
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    Profile p;
    p.id = id;
    p.nickname = q.text(0);
    auto& c = p.counters;
    c.diamond = q.integer(1);
    c.zobean = q.integer(2);
    c.petNum = q.integer(3);
    c.exp = q.integer(4);
    c.heroLevel = q.integer(5);
    c.doubleCoin = q.integer(6);
    c.doubleExp = q.integer(7);
    c.lotteryNum = q.integer(8);
    c.bestScore = q.integer(9);
    c.bestKill = q.integer(10);
    p.revision = q.integer(11);
    if (!q.isNull(12)) p.balancesAtMillis = q.integer(12);
    return p;
}

struct SqliteStore::CounterWrite {
    AccountId id = 0;
    CounterUpdate update;
    BoardIndex::Entry scoreBefore, scoreAfter, killBefore, killAfter;
    WriteResult result;
};

std::shared_ptr<SqliteStore::CounterWrite> SqliteStore::counterWrite(AccountId id, const CounterUpdate& update) {
    auto state = std::make_shared<CounterWrite>();
    state->id = id;
    state->update = update;
    state->scoreBefore = state->scoreAfter = state->killBefore = state->killAfter = {0, 0, id};
    return state;
}

std::function<void(SqliteConnection&)> SqliteStore::counterWork(const std::shared_ptr<CounterWrite>& state) {
    // A best and its reach order are written only when the best really rises:
    // assigning an indexed column rewrites its index entries even when the
    // value stays the same, which costs a dirty page per index and account in
    // every commit. The writer is the only writer, so the best read here is
    // the one the rise is decided against.
    static const char* const counters =
        "UPDATE accounts SET "
        "diamond = COALESCE(?1, diamond), zobean = COALESCE(?2, zobean), pet_num = COALESCE(?3, pet_num), "
        "exp = COALESCE(?4, exp), hero_level = COALESCE(?5, hero_level), "
        "double_coin = COALESCE(?6, double_coin), double_exp = COALESCE(?7, double_exp), "
        "lottery_num = COALESCE(?8, lottery_num), balances_at = COALESCE(?10, balances_at), "
        "revision = revision + 1 WHERE id = ?9 RETURNING revision";
    static const char* const bests = "SELECT best_score, COALESCE(score_seq, 0), best_kill, COALESCE(kill_seq, 0), "
                                     "revision FROM accounts WHERE id = ?1";
    // An account taken off the boards keeps its bests at 0.
    static const char* const raiseScore =
        "UPDATE accounts SET best_score = ?1, score_seq = (SELECT COALESCE(MAX(score_seq), 0) + 1 FROM accounts) "
        "WHERE id = ?2 AND off_boards = 0 RETURNING score_seq";
    static const char* const raiseKill =
        "UPDATE accounts SET best_kill = ?1, kill_seq = (SELECT COALESCE(MAX(kill_seq), 0) + 1 FROM accounts) "
        "WHERE id = ?2 AND off_boards = 0 RETURNING kill_seq";
    return [state](SqliteConnection& db) {
        CounterWrite& w = *state;
        const CounterUpdate& u = w.update;
        const AccountId id = w.id;
        const std::optional<std::int64_t>* values[] = {&u.diamond,   &u.zobean,     &u.petNum,    &u.exp,
                                                       &u.heroLevel, &u.doubleCoin, &u.doubleExp, &u.lotteryNum};
        const bool bestsMayRise = u.bestScore || u.bestKill;
        // Raises one best when the new value is above the stored one; the new
        // reach order comes back from the statement.
        auto raise = [&](const char* sql, const std::optional<std::int64_t>& value, const BoardIndex::Entry& before,
                         BoardIndex::Entry& after) {
            after = before;
            if (!value || *value <= before.best) return;
            auto q = db.query(sql);
            q.bind(1, *value).bind(2, id);
            if (q.step()) {
                after.best = *value;
                after.seq = q.integer(0);
            }
            q.run();
        };
        // Without a best to compare or a revision to check, the update itself
        // tells whether the account exists.
        const bool readFirst = bestsMayRise || u.expectedRevision;
        w.result = {};
        if (readFirst) {
            auto q = db.query(bests);
            q.bind(1, id);
            if (!q.step()) return;
            w.scoreBefore.best = q.integer(0);
            w.scoreBefore.seq = q.integer(1);
            w.killBefore.best = q.integer(2);
            w.killBefore.seq = q.integer(3);
            w.result.found = true;
            w.result.revision = q.integer(4);
            if (u.expectedRevision && *u.expectedRevision != w.result.revision) {
                w.result.stale = true;
                return;
            }
        }
        {
            auto q = db.query(counters);
            for (int i = 0; i < 8; ++i) {
                if (*values[i])
                    q.bind(i + 1, **values[i]);
                else
                    q.bindNull(i + 1);
            }
            q.bind(9, id);
            if (u.diamond || u.zobean || u.lotteryNum)
                q.bind(10, u.atMillis);
            else
                q.bindNull(10);
            if (!q.step()) return;
            w.result.found = true;
            w.result.revision = q.integer(0);
            q.run();
        }
        raise(raiseScore, u.bestScore, w.scoreBefore, w.scoreAfter);
        raise(raiseKill, u.bestKill, w.killBefore, w.killAfter);
    };
}

std::function<void()> SqliteStore::counterBoardMoves(const std::shared_ptr<CounterWrite>& state) {
    if (!state->update.bestScore && !state->update.bestKill) return {};
    return [this, state] {
        const CounterWrite& w = *state;
        if (w.scoreBefore.best != w.scoreAfter.best || w.scoreBefore.seq != w.scoreAfter.seq)
            boardIndex(Board::Score).move(w.scoreBefore, w.scoreAfter);
        if (w.killBefore.best != w.killAfter.best || w.killBefore.seq != w.killAfter.seq)
            boardIndex(Board::Kill).move(w.killBefore, w.killAfter);
    };
}

GameStore::WriteResult SqliteStore::updateCounters(AccountId id, const CounterUpdate& u) {
    const auto state = counterWrite(id, u);
    write<void>(counterWork(state), counterBoardMoves(state));
    return state->result;
}

void SqliteStore::updateCountersThen(AccountId id, const CounterUpdate& u,
                                     std::function<void(WriteResult stored, std::exception_ptr error)> done) {
    const auto state = counterWrite(id, u);
    submitThen(counterWork(state), counterBoardMoves(state), [state, done = std::move(done)](std::exception_ptr error) {
        done(error ? WriteResult{} : state->result, error);
    });
}

namespace {

// Moves an account's revision on; its new value, or none when there is no such account.
std::optional<std::int64_t> nextRevision(SqliteConnection& db, GameStore::AccountId id) {
    auto q = db.query("UPDATE accounts SET revision = revision + 1 WHERE id = ?1 RETURNING revision");
    q.bind(1, id);
    if (!q.step()) return std::nullopt;
    const auto revision = q.integer(0);
    q.run();
    return revision;
}

} // namespace

std::optional<std::int64_t> SqliteStore::setNickname(AccountId id, const std::string& nickname) {
    return write<std::optional<std::int64_t>>([&](SqliteConnection& db) -> std::optional<std::int64_t> {
        db.query("UPDATE accounts SET nickname = ?1 WHERE id = ?2").bind(1, nickname).bind(2, id).run();
        if (db.changes() == 0) return std::nullopt;
        return nextRevision(db, id);
    });
}

GameStore::WriteResult SqliteStore::storeRecord(AccountId id, RecordKind kind, const std::string& text,
                                                std::int64_t nowMillis, std::optional<std::int64_t> expectedRevision) {
    return write<WriteResult>([&](SqliteConnection& connection) -> WriteResult {
        auto* db = &connection;
        WriteResult result;
        {
            auto exists = db->query("SELECT revision FROM accounts WHERE id = ?1");
            exists.bind(1, id);
            if (!exists.step()) return result;
            result.found = true;
            result.revision = exists.integer(0);
        }
        if (expectedRevision && *expectedRevision != result.revision) {
            result.stale = true;
            return result;
        }
        db->query("INSERT INTO records (account_id, kind, content, updated_at) VALUES (?1, ?2, ?3, ?4) "
                  "ON CONFLICT (account_id, kind) DO UPDATE SET content = excluded.content, "
                  "updated_at = excluded.updated_at")
            .bind(1, id)
            .bind(2, static_cast<std::int64_t>(kind))
            .bind(3, text)
            .bind(4, nowMillis)
            .run();
        result.revision = nextRevision(*db, id).value_or(result.revision);
        return result;
    });
}

std::optional<std::string> SqliteStore::record(AccountId id, RecordKind kind) {
    Lease db(*this);
    auto q = db->query("SELECT content FROM records WHERE account_id = ?1 AND kind = ?2");
    q.bind(1, id).bind(2, static_cast<std::int64_t>(kind));
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

// Places are numbered 1, 2, 3 in reading order and are not shared: equal bests are ordered by who
// reached them first. Accounts without a best are left out.
std::vector<GameStore::BoardRow> SqliteStore::topRows(Board board, int limit) {
    static const char* const byScore = "SELECT nickname, best_score FROM accounts WHERE best_score > 0 "
                                       "ORDER BY best_score DESC, score_seq ASC LIMIT ?1";
    static const char* const byKill = "SELECT nickname, best_kill FROM accounts WHERE best_kill > 0 "
                                      "ORDER BY best_kill DESC, kill_seq ASC LIMIT ?1";
    Lease db(*this);
    auto q = db->query(board == Board::Score ? byScore : byKill);
    q.bind(1, limit);
    std::vector<BoardRow> rows;
    while (q.step()) rows.push_back({static_cast<std::int64_t>(rows.size() + 1), q.text(0), q.integer(1)});
    return rows;
}

// Returns the entries in no particular order. A missing reach order is read as 0, as in standing()
// and updateCounters(), so that all three describe the same entry alike.
std::vector<BoardIndex::Entry> SqliteStore::loadBoard(Board board) {
    static const char* const byScore =
        "SELECT best_score, COALESCE(score_seq, 0), id FROM accounts WHERE best_score > 0";
    static const char* const byKill = "SELECT best_kill, COALESCE(kill_seq, 0), id FROM accounts WHERE best_kill > 0";
    Lease db(*this);
    auto q = db->query(board == Board::Score ? byScore : byKill);
    std::vector<BoardIndex::Entry> entries;
    while (q.step()) entries.push_back({q.integer(0), q.integer(1), q.integer(2)});
    return entries;
}

std::optional<GameStore::Standing> SqliteStore::standing(Board board, AccountId id) {
    // A ranked caller's own best is in the board index, which follows every
    // write of this process at its commit and another process's within the
    // writer's next look (at least once a second), as the board's rows do:
    // then no read transaction is needed, which cost more than the rest of
    // the call. Otherwise (unranked, or a rebuild due) it is read fresh. The
    // players ahead come from the index (a logarithmic look-up, whatever the
    // board's size).
    auto& index = boardIndex(board);
    if (const auto mine = index.currentEntry(id)) {
        const auto ahead = index.playersAhead(mine->best, mine->seq, [this, board] { return loadBoard(board); });
        return Standing{ahead + 1, mine->best};
    }
    static const char* const mineScore = "SELECT best_score, score_seq FROM accounts WHERE id = ?1";
    static const char* const mineKill = "SELECT best_kill, kill_seq FROM accounts WHERE id = ?1";
    std::int64_t best = 0, seq = 0;
    {
        Lease db(*this);
        auto q = db->query(board == Board::Score ? mineScore : mineKill);
        q.bind(1, id);
        if (!q.step()) return std::nullopt;
        best = q.integer(0);
        seq = q.isNull(1) ? 0 : q.integer(1);
    }
    // With no best yet the player stands behind everyone who has one.
    // The loader may run on the index's rebuild thread: it holds nothing of this call.
    if (const auto ahead = boardIndex(board).currentPlayersAhead(best, seq, [this, board] { return loadBoard(board); }))
        return Standing{*ahead + 1, best};
    // Another process changed the board and the index is being read again:
    // the old one may still hold this player's former best, so count here.
    static const char* const aheadScore = "SELECT count(*) FROM accounts WHERE best_score > max(?1, 0) OR "
                                          "(?1 > 0 AND best_score = ?1 AND COALESCE(score_seq, 0) < ?2)";
    static const char* const aheadKill = "SELECT count(*) FROM accounts WHERE best_kill > max(?1, 0) OR "
                                         "(?1 > 0 AND best_kill = ?1 AND COALESCE(kill_seq, 0) < ?2)";
    Lease db(*this);
    auto q = db->query(board == Board::Score ? aheadScore : aheadKill);
    q.bind(1, best);
    q.bind(2, seq);
    q.step();
    return Standing{q.integer(0) + 1, best};
}

std::optional<GameStore::GiftPack> SqliteStore::giftPack(int kind) {
    Lease db(*this);
    auto q = db->query("SELECT pid, prizes FROM gift_packs WHERE kind = ?1");
    q.bind(1, kind);
    if (!q.step()) return std::nullopt;
    return GiftPack{kind, q.text(0), prizesFromJson(q.text(1))};
}

// Claims are stored by pid, not by kind. A new pid under the same kind can be claimed by everyone
// again, while changed prizes under the old pid stay closed to those who claimed it. The table
// accepts kinds 1 to 3 only.
void SqliteStore::setGiftPack(const GiftPack& pack) {
    return write<void>([&](SqliteConnection& connection) -> void {
        auto* db = &connection;
        db->query("INSERT INTO gift_packs (kind, pid, prizes) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT (kind) DO UPDATE SET pid = excluded.pid, prizes = excluded.prizes")
            .bind(1, pack.kind)
            .bind(2, pack.pid)
            .bind(3, prizesToJson(pack.prizes))
            .run();
    });
}

// Removes the pack but not its claims, so a pack set later with the same pid still counts as
// claimed. False means there was no pack of that kind.
bool SqliteStore::clearGiftPack(int kind) {
    return write<bool>([&](SqliteConnection& connection) -> bool {
        auto* db = &connection;
        db->query("DELETE FROM gift_packs WHERE kind = ?1").bind(1, kind).run();
        return db->changes() > 0;
    });
}

bool SqliteStore::hasClaimed(AccountId id, const std::string& pid) {
    Lease db(*this);
    auto q = db->query("SELECT 1 FROM pack_claims WHERE account_id = ?1 AND pid = ?2");
    q.bind(1, id).bind(2, pid);
    return q.step();
}

std::optional<std::int64_t> SqliteStore::markClaimed(AccountId id, const std::string& pid, std::int64_t nowMillis) {
    return write<std::optional<std::int64_t>>([&](SqliteConnection& db) -> std::optional<std::int64_t> {
        const auto revision = nextRevision(db, id);
        if (!revision) return std::nullopt;
        db.query("INSERT OR IGNORE INTO pack_claims (account_id, pid, claimed_at) VALUES (?1, ?2, ?3)")
            .bind(1, id)
            .bind(2, pid)
            .bind(3, nowMillis)
            .run();
        return revision;
    });
}

std::vector<GameStore::BulletinEntry> SqliteStore::bulletin() {
    Lease db(*this);
    auto q = db->query("SELECT id, text FROM bulletin ORDER BY id");
    std::vector<BulletinEntry> entries;
    while (q.step()) entries.push_back({q.integer(0), q.text(1)});
    return entries;
}

std::int64_t SqliteStore::addBulletinEntry(const std::string& text, std::int64_t nowMillis) {
    return write<std::int64_t>([&](SqliteConnection& connection) -> std::int64_t {
        auto* db = &connection;
        db->query("INSERT INTO bulletin (text, created_at) VALUES (?1, ?2)").bind(1, text).bind(2, nowMillis).run();
        return db->lastInsertId();
    });
}

bool SqliteStore::removeBulletinEntry(std::int64_t entryId) {
    return write<bool>([&](SqliteConnection& connection) -> bool {
        auto* db = &connection;
        db->query("DELETE FROM bulletin WHERE id = ?1").bind(1, entryId).run();
        return db->changes() > 0;
    });
}

std::array<int, 8> SqliteStore::drawWeights() {
    Lease db(*this);
    auto q = db->query("SELECT cell, weight FROM draw_weights");
    // Starts with zeros, so a cell without a row has weight 0.
    std::array<int, 8> weights{};
    while (q.step()) {
        const auto cell = q.integer(0);
        if (cell >= 0 && cell < 8) weights[static_cast<std::size_t>(cell)] = static_cast<int>(q.integer(1));
    }
    return weights;
}

void SqliteStore::setDrawWeights(const std::array<int, 8>& weights) {
    return write<void>([&](SqliteConnection& connection) -> void {
        auto* db = &connection;
        // All eight cells are written in one job. If the sixth weight is negative, the table's
        // CHECK refuses it and the job's savepoint also undoes the five before it; readers see
        // either the old set or the new one.
        for (int cell = 0; cell < 8; ++cell) {
            db->query("INSERT INTO draw_weights (cell, weight) VALUES (?1, ?2) "
                      "ON CONFLICT (cell) DO UPDATE SET weight = excluded.weight")
                .bind(1, cell)
                .bind(2, weights[static_cast<std::size_t>(cell)])
                .run();
        }
    });
}

std::string SqliteStore::secretKey(const std::string& name) {
    return write<std::string>([&](SqliteConnection& db) {
        db.query("INSERT INTO secret_keys (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO NOTHING")
            .bind(1, name)
            .bind(2, SessionTokens::newToken())
            .run();
        auto q = db.query("SELECT value FROM secret_keys WHERE name = ?1");
        q.bind(1, name);
        if (!q.step()) throw StoreError("the key " + name + " could not be kept");
        return q.text(0);
    });
}

std::vector<GameStore::AccountSummary> SqliteStore::accounts(int limit, int offset) {
    Lease db(*this);
    // Accounts without an email are shown by provider and the first six characters of their key,
    // so provider "p" with key "abcdefghij" gives "p:abcdef...". Ordering by id keeps the pages
    // steady: limit 50 with offset 100 gives the 101st to 150th account.
    auto q = db->query("SELECT id, COALESCE(email, oauth_provider || ':' || substr(oauth_key, 1, 6) || '...'), "
                       "nickname, best_score, best_kill, created_at FROM accounts ORDER BY id LIMIT ?1 OFFSET ?2");
    q.bind(1, limit).bind(2, offset);
    std::vector<AccountSummary> list;
    while (q.step()) list.push_back({q.integer(0), q.text(1), q.text(2), q.integer(3), q.integer(4), q.integer(5)});
    return list;
}

void SqliteStore::markForReview(AccountId id, std::int64_t nowMillis, const std::string& what) {
    write<void>([&](SqliteConnection& db) {
        db.query("INSERT INTO reviews (account_id, at, what) SELECT id, ?2, ?3 FROM accounts WHERE id = ?1")
            .bind(1, id)
            .bind(2, nowMillis)
            .bind(3, what)
            .run();
    });
}

std::vector<GameStore::Review> SqliteStore::reviews(int limit) {
    Lease db(*this);
    auto q = db->query("SELECT a.id, COALESCE(a.email, a.oauth_provider || ':' || substr(a.oauth_key, 1, 6) || '...'), "
                       "a.nickname, r.at, r.what FROM reviews r JOIN accounts a ON a.id = r.account_id "
                       "ORDER BY r.id DESC LIMIT ?1");
    q.bind(1, limit);
    std::vector<Review> list;
    while (q.step()) list.push_back({q.integer(0), q.text(1), q.text(2), q.integer(3), q.text(4)});
    return list;
}

bool SqliteStore::removeFromBoards(AccountId id) {
    // The boards follow through their rebuild: the triggers move the board
    // versions for other processes, and this process's own indexes are
    // marked stale once the change is committed.
    return write<bool>(
        [&](SqliteConnection& db) {
            db.query("UPDATE accounts SET best_score = 0, score_seq = NULL, best_kill = 0, kill_seq = NULL, "
                     "off_boards = 1 WHERE id = ?1")
                .bind(1, id)
                .run();
            return db.changes() > 0;
        },
        [this] {
            boards_[0].markStale();
            boards_[1].markStale();
        });
}

} // namespace trailmark
