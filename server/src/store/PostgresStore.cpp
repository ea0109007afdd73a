#include "store/PostgresStore.h"

#include "security/SessionTokens.h"

#include "store/PrizeJson.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <unordered_map>

namespace trailmark {

namespace {

// Each entry moves the schema one version up, as in the embedded store; applied
// in order, each in its own transaction, and never edited once released.
const char* const migrations[] = {
    // 1: accounts, sessions, record files, leaderboards.
    R"sql(
CREATE TABLE accounts (
    id             BIGSERIAL PRIMARY KEY,
    email          TEXT,
    email_key      TEXT UNIQUE,
    password_hash  TEXT,
    oauth_provider TEXT,
    oauth_key      TEXT,
    nickname       TEXT NOT NULL DEFAULT '',
    created_at     BIGINT NOT NULL,
    diamond        BIGINT NOT NULL DEFAULT 0,
    zobean         BIGINT NOT NULL DEFAULT 0,
    pet_num        BIGINT NOT NULL DEFAULT 0,
    exp            BIGINT NOT NULL DEFAULT 0,
    hero_level     BIGINT NOT NULL DEFAULT 0,
    double_coin    BIGINT NOT NULL DEFAULT 0,
    double_exp     BIGINT NOT NULL DEFAULT 0,
    lottery_num    BIGINT NOT NULL DEFAULT 0,
    best_score     BIGINT NOT NULL DEFAULT 0,
    score_seq      BIGINT,
    best_kill      BIGINT NOT NULL DEFAULT 0,
    kill_seq       BIGINT,
    UNIQUE (oauth_provider, oauth_key)
);
CREATE SEQUENCE reach_order;
CREATE INDEX accounts_by_score ON accounts (best_score DESC, score_seq ASC);
CREATE INDEX accounts_by_kill ON accounts (best_kill DESC, kill_seq ASC);
CREATE TABLE sessions (
    id           BIGSERIAL UNIQUE,
    token_digest BYTEA PRIMARY KEY,
    account_id   BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    created_at   BIGINT NOT NULL
);
CREATE INDEX sessions_by_account ON sessions (account_id, created_at);
CREATE TABLE records (
    account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    kind       INTEGER NOT NULL,
    content    TEXT NOT NULL,
    updated_at BIGINT NOT NULL,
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
    account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    pid        TEXT NOT NULL,
    claimed_at BIGINT NOT NULL,
    PRIMARY KEY (account_id, pid)
);
CREATE TABLE bulletin (
    id         BIGSERIAL PRIMARY KEY,
    text       TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE draw_weights (
    cell   INTEGER PRIMARY KEY CHECK (cell BETWEEN 0 AND 7),
    weight INTEGER NOT NULL CHECK (weight >= 0)
);
INSERT INTO bulletin (text, created_at) VALUES
    ('Welcome to Marbleglen! A free gift pack waits for you in the gift window every day.',
     (EXTRACT(EPOCH FROM now()) * 1000)::BIGINT);
INSERT INTO gift_packs (kind, pid, prizes) VALUES (3, 'daily', '[["1","1"],["20","1"]]');
INSERT INTO draw_weights (cell, weight) VALUES (0, 15), (1, 10), (2, 25), (3, 10), (4, 15), (5, 10), (6, 5), (7, 10);
)sql",
    // 3: every instance hears of board and session changes, whoever made them;
    // the login throttle is shared.
    R"sql(
CREATE FUNCTION announce_account_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    channel TEXT := 'trailmark_' || TG_TABLE_SCHEMA;
BEGIN
    IF TG_OP = 'DELETE' THEN
        PERFORM pg_notify(channel, 'stale');
        RETURN NULL;
    END IF;
    IF NEW.best_score < OLD.best_score OR NEW.best_kill < OLD.best_kill THEN
        PERFORM pg_notify(channel, 'stale');
        RETURN NULL;
    END IF;
    IF NEW.best_score IS DISTINCT FROM OLD.best_score OR NEW.score_seq IS DISTINCT FROM OLD.score_seq THEN
        PERFORM pg_notify(channel, 'b 0 ' || NEW.id || ' ' || NEW.best_score || ' ' || COALESCE(NEW.score_seq, 0));
    END IF;
    IF NEW.best_kill IS DISTINCT FROM OLD.best_kill OR NEW.kill_seq IS DISTINCT FROM OLD.kill_seq THEN
        PERFORM pg_notify(channel, 'b 1 ' || NEW.id || ' ' || NEW.best_kill || ' ' || COALESCE(NEW.kill_seq, 0));
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER accounts_board_change AFTER UPDATE OF best_score, score_seq, best_kill, kill_seq ON accounts
    FOR EACH ROW WHEN (OLD.best_score IS DISTINCT FROM NEW.best_score OR OLD.score_seq IS DISTINCT FROM NEW.score_seq
                       OR OLD.best_kill IS DISTINCT FROM NEW.best_kill OR OLD.kill_seq IS DISTINCT FROM NEW.kill_seq)
    EXECUTE FUNCTION announce_account_change();
CREATE TRIGGER accounts_removed AFTER DELETE ON accounts
    FOR EACH ROW EXECUTE FUNCTION announce_account_change();
CREATE FUNCTION announce_session_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        PERFORM pg_notify('trailmark_' || TG_TABLE_SCHEMA, 's ' || OLD.account_id);
    ELSE
        PERFORM pg_notify('trailmark_' || TG_TABLE_SCHEMA, 's ' || NEW.account_id);
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER sessions_change AFTER INSERT OR UPDATE OR DELETE ON sessions
    FOR EACH ROW EXECUTE FUNCTION announce_session_change();
CREATE TABLE login_throttle (
    key              TEXT PRIMARY KEY,
    failures         INTEGER NOT NULL,
    last_failure_ms  BIGINT NOT NULL,
    next_allowed_ms  BIGINT NOT NULL,
    being_checked    INTEGER NOT NULL,
    check_started_ms BIGINT NOT NULL
);
)sql",
    // 4: rises are no longer announced: a NOTIFY takes one database-wide lock
    // from before its commit until the commit is on disk, so every rise on
    // every instance waited for the previous rise's flush. Instead each
    // instance reads the rows whose latest reach order is new (an index on
    // it) a few times a second. Lowered bests and removed accounts, which
    // only the admin tool makes, are still announced.
    R"sql(
CREATE INDEX accounts_by_reach ON accounts ((GREATEST(COALESCE(score_seq, 0), COALESCE(kill_seq, 0))));
DROP TRIGGER accounts_board_change ON accounts;
CREATE TRIGGER accounts_board_lowered AFTER UPDATE OF best_score, best_kill ON accounts
    FOR EACH ROW WHEN (NEW.best_score < OLD.best_score OR NEW.best_kill < OLD.best_kill)
    EXECUTE FUNCTION announce_account_change();
)sql",
    // 5: the sign-in keys are unique among the accounts that have them. As
    // plain unique constraints every account without the key had an entry
    // too, all equal, so all of them sat on the index's last page: every
    // write of an account (which appends its new version to the table) added
    // one there, and all writers queued for that one page.
    R"sql(
ALTER TABLE accounts DROP CONSTRAINT accounts_email_key_key;
CREATE UNIQUE INDEX accounts_by_email ON accounts (email_key) WHERE email_key IS NOT NULL;
ALTER TABLE accounts DROP CONSTRAINT accounts_oauth_provider_oauth_key_key;
CREATE UNIQUE INDEX accounts_by_oauth ON accounts (oauth_provider, oauth_key)
    WHERE oauth_provider IS NOT NULL AND oauth_key IS NOT NULL;
)sql",
    // 6: keys the service signs with (device tokens), made on first use by
    // whichever instance needs one first.
    R"sql(
CREATE TABLE secret_keys (
    name  TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql",
    // 7: a lowered best or a removed account is announced with what changed,
    // so each instance moves that one player in its boards at once instead of
    // rebuilding them (which left ranks from the old boards meanwhile). The
    // Register budget is kept here, so every instance counts an address alike.
    R"sql(
CREATE OR REPLACE FUNCTION announce_account_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    channel TEXT := 'trailmark_' || TG_TABLE_SCHEMA;
BEGIN
    IF TG_OP = 'DELETE' THEN
        PERFORM pg_notify(channel, 'r ' || OLD.id);
        RETURN NULL;
    END IF;
    IF NEW.best_score < OLD.best_score THEN
        PERFORM pg_notify(channel, 'l 0 ' || NEW.id || ' ' || NEW.best_score || ' ' || COALESCE(NEW.score_seq, 0));
    END IF;
    IF NEW.best_kill < OLD.best_kill THEN
        PERFORM pg_notify(channel, 'l 1 ' || NEW.id || ' ' || NEW.best_kill || ' ' || COALESCE(NEW.kill_seq, 0));
    END IF;
    RETURN NULL;
END $$;
CREATE TABLE register_budget (
    address    TEXT PRIMARY KEY,
    tokens     DOUBLE PRECISION NOT NULL,
    updated_ms BIGINT NOT NULL
);
)sql",
    // 8: account revisions, when balances were last uploaded, accounts kept
    // off the boards, and refused uploads kept for review (as the embedded
    // store's schema 5).
    R"sql(
ALTER TABLE accounts ADD COLUMN revision BIGINT NOT NULL DEFAULT 0;
ALTER TABLE accounts ADD COLUMN balances_at BIGINT;
ALTER TABLE accounts ADD COLUMN off_boards INTEGER NOT NULL DEFAULT 0;
CREATE TABLE reviews (
    id         BIGSERIAL PRIMARY KEY,
    account_id BIGINT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    at         BIGINT NOT NULL,
    what       TEXT NOT NULL
);
CREATE INDEX reviews_by_account ON reviews (account_id);
)sql",
};

constexpr int migrationCount = static_cast<int>(sizeof migrations / sizeof migrations[0]);

std::string num(std::int64_t value) { return std::to_string(value); }

} // namespace

int PostgresStore::schemaVersion() { return migrationCount; }

PostgresStore::Lease::Lease(PostgresStore& store) : store_(store) {
    std::unique_lock lock(store_.mutex_);
    if (store_.idle_.empty()) ++store_.poolWaits_;
    store_.available_.wait(lock, [&] { return !store_.idle_.empty(); });
    connection_ = std::move(store_.idle_.back());
    store_.idle_.pop_back();
}

PostgresStore::Lease::~Lease() {
    // A link that broke mid-call is mended before the next caller gets it.
    if (!connection_->healthy()) connection_->reset();
    {
        std::lock_guard lock(store_.mutex_);
        store_.idle_.push_back(std::move(connection_));
    }
    store_.available_.notify_one();
}

PostgresStore::PostgresStore(const Options& options) : uri_(options.uri) {
    auto first = std::make_unique<PgConnection>(uri_);
    {
        auto result = first->query("SELECT current_schema()");
        if (result.rows() != 1 || result.isNull(0, 0))
            throw StoreError("the database has no schema to keep the tables in (check search_path)");
        schema_ = result.text(0, 0);
    }
    migrate(*first);
    {
        // Rises are read from the highest reach order committed now. One that
        // took a lower order and commits later is still in flight: the boards
        // are first read once every such transaction has ended.
        auto result = first->query(
            "SELECT COALESCE(MAX(GREATEST(COALESCE(score_seq, 0), COALESCE(kill_seq, 0))), 0) FROM accounts");
        reachRead_ = reachSeen_ = result.integer(0, 0);
    }
    first.reset();
    // Named, like the listener, so an operator (or a test) can tell them apart.
    for (int i = 0; i < std::max(1, options.connections); ++i)
        idle_.push_back(std::make_unique<PgConnection>(uri_, "trailmark pool " + schema_));
    // Listening before the first board is read, so no announced change can fall in between.
    auto listener = openListener();
    listenerSocket(PQsocket(listener->native()));
    lastRoundTripMs_ = steadyMillis();
    listening_ = true;
    wakeUp_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeUp_ < 0) throw StoreError("cannot create the listener's wake-up descriptor");
    listener_ = std::thread([this, connection = std::move(listener)]() mutable {
        pthread_setname_np(pthread_self(), "store-listen");
        listenLoop(std::move(connection));
    });
    heartbeat_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "store-heartbeat");
        heartbeatLoop();
    });
}

GameStore::Activity PostgresStore::activity() {
    Activity a;
    a.commits = uploads_.batches();
    a.writes = uploads_.uploads();
    a.writesWaiting = uploads_.waiting();
    a.poolWaits = poolWaits_;
    a.retriedCalls = retriedCalls_;
    a.listenerStalls = listenerStalls_;
    a.rankedPlayers[0] = boards_[0].size();
    a.rankedPlayers[1] = boards_[1].size();
    return a;
}

std::optional<std::string> PostgresStore::healthProblem() {
    // The listener's round trips (five a second) tell whether the database
    // answers; a check of its own would wait out a stalled server.
    if (!listening_) return "the database connection is lost (reconnecting)";
    const auto silent = steadyMillis() - lastRoundTripMs_;
    if (silent > heartbeatTimeout.count()) return "the database has not answered for " + std::to_string(silent) + " ms";
    return std::nullopt;
}

void PostgresStore::reconnect(PgConnection& connection) {
    ++retriedCalls_;
    const auto until = std::chrono::steady_clock::now() + reconnectFor;
    for (;;) {
        connection.reset();
        if (connection.healthy() || std::chrono::steady_clock::now() >= until || stopping_) return;
        std::unique_lock lock(stopMutex_);
        stopSignal_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_.load(); });
    }
}

std::int64_t PostgresStore::steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool PostgresStore::heartbeatCurrent() const {
    return listening_ && steadyMillis() - lastRoundTripMs_ <= heartbeatTimeout.count();
}

void PostgresStore::listenerSocket(int socket) {
    std::lock_guard lock(socketMutex_);
    listenerSocket_ = socket;
}

void PostgresStore::heartbeatLoop() {
    // The listener reads rises five times a second, each a round trip. A
    // connection that stops answering (its backend stalled, or a firewall
    // dropping it silently: TCP keeps the link up either way) is noticed
    // here: what it would have announced is not trusted from then on, and
    // after a few seconds it is cut so the listener connects again.
    bool dropped = false;
    std::unique_lock lock(stopMutex_);
    while (!stopSignal_.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping_.load(); })) {
        const auto silent = steadyMillis() - lastRoundTripMs_;
        if (!listening_ || silent <= heartbeatTimeout.count()) {
            dropped = false;
            continue;
        }
        if (!dropped) {
            dropRemembered();
            ++listenerStalls_;
            dropped = true;
        }
        if (silent > listenerCutAfter.count()) {
            std::lock_guard socketLock(socketMutex_);
            if (listenerSocket_ >= 0) shutdown(listenerSocket_, SHUT_RDWR);
        }
    }
}

PostgresStore::~PostgresStore() {
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    const std::uint64_t one = 1;
    if (write(wakeUp_, &one, sizeof one) < 0) {
        // The poll's one-second time-out ends the loop anyway.
    }
    listener_.join();
    heartbeat_.join();
    close(wakeUp_);
    boards_[0].settle();
    boards_[1].settle();
}

void PostgresStore::migrate(PgConnection& connection) {
    PgConnection::Transaction transaction(connection);
    // Instances starting together take turns; the second finds the work done.
    connection.query("SELECT pg_advisory_xact_lock(hashtext(current_schema()))");
    connection.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto current = connection.query("SELECT version FROM schema_version");
    int version = current.rows() > 0 ? static_cast<int>(current.integer(0, 0)) : 0;
    if (current.rows() == 0) connection.exec("INSERT INTO schema_version (version) VALUES (0)");
    if (version > migrationCount)
        throw StoreError("the database in schema " + schema_ +
                         " was written by a newer version of the service (schema " + std::to_string(version) + ")");
    for (; version < migrationCount; ++version) {
        connection.exec(migrations[version]);
        connection.query("UPDATE schema_version SET version = $1", {num(version + 1)});
    }
    transaction.commit();
}

void PostgresStore::dropRemembered() {
    sessions_.forgetAll();
    boards_[0].markStale();
    boards_[1].markStale();
}

void PostgresStore::announced(const std::string& payload) {
    std::istringstream in(payload);
    std::string kind;
    in >> kind;
    if (kind == "s") {
        AccountId id = 0;
        if (in >> id) sessions_.forget(id);
        return;
    }
    if (kind == "r") {
        AccountId id = 0;
        if (in >> id) {
            boards_[0].remove(id);
            boards_[1].remove(id);
            return;
        }
    }
    if (kind == "l") {
        int board = -1;
        BoardIndex::Entry entry;
        if (in >> board >> entry.id >> entry.best >> entry.seq && (board == 0 || board == 1)) {
            boards_[board].replace(entry);
            return;
        }
    }
    // Anything else (an older instance's "stale"): read the boards again.
    boards_[0].markStale();
    boards_[1].markStale();
}

std::unique_ptr<PgConnection> PostgresStore::openListener() {
    // Named so that an operator (or a test) can tell it from the pool's connections.
    auto connection = std::make_unique<PgConnection>(uri_, "trailmark listener " + schema_);
    const std::string channel = "trailmark_" + schema_;
    char* quoted = PQescapeIdentifier(connection->native(), channel.c_str(), channel.size());
    if (!quoted) throw StoreError("cannot quote the channel name");
    const std::string listen = std::string("LISTEN ") + quoted;
    PQfreemem(quoted);
    connection->exec(listen);
    return connection;
}

void PostgresStore::readRises(PgConnection& db) {
    // Rows whose latest reach order is above reachRead_, in one snapshot.
    // Reach orders are taken before commit, so a row may become visible with
    // an order below one already read: reachRead_ only moves past an order
    // once every transaction that may still commit it has ended, which the
    // snapshots' transaction ids tell. Rows read twice change nothing.
    static const char* const snapshot = "SELECT pg_snapshot_xmin(s)::TEXT, pg_snapshot_xmax(s)::TEXT "
                                        "FROM pg_current_snapshot() AS s";
    static const char* const rows =
        "SELECT id, best_score, COALESCE(score_seq, 0), best_kill, COALESCE(kill_seq, 0), "
        "GREATEST(COALESCE(score_seq, 0), COALESCE(kill_seq, 0)) AS reach FROM accounts "
        "WHERE GREATEST(COALESCE(score_seq, 0), COALESCE(kill_seq, 0)) >= $1 ORDER BY reach LIMIT 5000";
    db.query("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    try {
        auto now = db.query(snapshot);
        const std::int64_t xmin = now.integer(0, 0), xmax = now.integer(0, 1);
        std::int64_t from = reachRead_ + 1;
        for (;;) {
            auto r = db.query(rows, {num(from)});
            for (int row = 0; row < r.rows(); ++row) {
                const AccountId id = r.integer(row, 0);
                boards_[0].apply({r.integer(row, 1), r.integer(row, 2), id});
                boards_[1].apply({r.integer(row, 3), r.integer(row, 4), id});
                reachSeen_ = std::max(reachSeen_, r.integer(row, 5));
            }
            // Two rows may share an order (bests copied from an embedded
            // database number each board on its own), so the next page
            // starts at the last order read, not after it.
            if (r.rows() < 5000 || r.integer(r.rows() - 1, 5) == from) break;
            from = r.integer(r.rows() - 1, 5);
        }
        db.query("COMMIT");
        // An order seen now is settled once the transactions that had started
        // by the next read have all ended: the one that took an order has its
        // transaction id within microseconds, but not always before this snapshot.
        if (!reachWaiting_.empty() && reachWaiting_.back().untilXid == 0) reachWaiting_.back().untilXid = xmax;
        reachWaiting_.push_back({reachSeen_, 0});
        // A transaction that holds its id for long (an open admin session)
        // would keep every later row in each read: after ten seconds its rise,
        // if it ever commits one, is left to the next rebuild.
        while (!reachWaiting_.empty() && reachWaiting_.front().untilXid != 0 &&
               (reachWaiting_.front().untilXid <= xmin || (startSettled_ && reachWaiting_.size() > maxWaitingReads))) {
            reachRead_ = std::max(reachRead_, reachWaiting_.front().reach);
            reachWaiting_.pop_front();
        }
        if (!startSettled_) {
            if (startXmax_ == 0) {
                startXmax_ = xmax;
            } else if (xmin >= startXmax_ || ++startWaits_ > maxStartReads) {
                {
                    std::lock_guard lock(stopMutex_);
                    startSettled_ = true;
                }
                stopSignal_.notify_all();
                if (loadedUnsettled_) {
                    boards_[0].markStale();
                    boards_[1].markStale();
                }
            }
        }
    } catch (...) {
        if (db.healthy()) db.query("ROLLBACK");
        throw;
    }
}

void PostgresStore::listenLoop(std::unique_ptr<PgConnection> connection) {
    while (!stopping_) {
        try {
            if (!connection) {
                connection = openListener();
                listenerSocket(PQsocket(connection->native()));
                // Whatever changed while nobody listened is read again.
                dropRemembered();
                lastRoundTripMs_ = steadyMillis();
                listening_ = true;
            }
            auto nextRead = std::chrono::steady_clock::now();
            while (!stopping_) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= nextRead) {
                    readRises(*connection);
                    lastRoundTripMs_ = steadyMillis();
                    // Soon again while the boards wait for the start to settle.
                    nextRead = now + (startSettled_ ? riseReadInterval : std::chrono::milliseconds(10));
                }
                // Announcements that came in with the rows are handled before waiting.
                while (PGnotify* notice = PQnotifies(connection->native())) {
                    announced(notice->extra ? notice->extra : "");
                    PQfreemem(notice);
                }
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(nextRead - std::chrono::steady_clock::now());
                pollfd descriptors[2] = {{PQsocket(connection->native()), POLLIN, 0}, {wakeUp_, POLLIN, 0}};
                const int ready = poll(descriptors, 2, static_cast<int>(std::max<std::int64_t>(1, wait.count())));
                if (ready < 0 && errno != EINTR) throw StoreError("poll failed on the announcing connection");
                if (descriptors[0].revents != 0 && !PQconsumeInput(connection->native()))
                    throw StoreError("the announcing connection was lost");
                if (!connection->healthy()) throw StoreError("the announcing connection was lost");
            }
        } catch (...) {
            // Reconnect below; meanwhile nothing remembered can be trusted.
        }
        listening_ = false;
        listenerSocket(-1);
        connection.reset();
        dropRemembered();
        std::unique_lock lock(stopMutex_);
        stopSignal_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_.load(); });
    }
}

std::optional<GameStore::AccountId> PostgresStore::createEmailAccount(const std::string& email,
                                                                      const std::string& emailKey,
                                                                      const std::string& passwordHash,
                                                                      std::int64_t nowMillis) {
    Lease db(*this);
    auto result = db->query("WITH next AS (SELECT nextval(pg_get_serial_sequence('accounts', 'id')) AS id) "
                            "INSERT INTO accounts (id, email, email_key, password_hash, created_at, nickname) "
                            "SELECT id, $1, $2, $3, $4, 'Player' || id FROM next "
                            "ON CONFLICT (email_key) WHERE email_key IS NOT NULL DO NOTHING RETURNING id",
                            {email, emailKey, passwordHash, num(nowMillis)});
    if (result.rows() == 0) return std::nullopt;
    return result.integer(0, 0);
}

std::optional<GameStore::Credentials> PostgresStore::findEmailAccount(const std::string& emailKey) {
    return read([&](PgConnection& db) -> std::optional<Credentials> {
        auto result = db.query("SELECT id, password_hash FROM accounts WHERE email_key = $1", {emailKey});
        if (result.rows() == 0) return std::nullopt;
        return Credentials{result.integer(0, 0), result.text(0, 1)};
    });
}

void PostgresStore::replacePasswordHash(AccountId id, const std::string& passwordHash) {
    read([&](PgConnection& db) {
        db.query("UPDATE accounts SET password_hash = $1 WHERE id = $2", {passwordHash, num(id)});
    });
}

GameStore::AccountId PostgresStore::findOrCreateOauthAccount(const std::string& provider, const std::string& key,
                                                             std::int64_t nowMillis) {
    Lease db(*this);
    auto created = db->query("WITH next AS (SELECT nextval(pg_get_serial_sequence('accounts', 'id')) AS id) "
                             "INSERT INTO accounts (id, oauth_provider, oauth_key, created_at, nickname) "
                             "SELECT id, $1, $2, $3, 'Player' || id FROM next "
                             "ON CONFLICT (oauth_provider, oauth_key) "
                             "WHERE oauth_provider IS NOT NULL AND oauth_key IS NOT NULL DO NOTHING RETURNING id",
                             {provider, key, num(nowMillis)});
    if (created.rows() > 0) return created.integer(0, 0);
    auto found = db->query("SELECT id FROM accounts WHERE oauth_provider = $1 AND oauth_key = $2", {provider, key});
    if (found.rows() == 0) throw StoreError("an OAuth account vanished while it was being signed in");
    return found.integer(0, 0);
}

void PostgresStore::addSession(AccountId id, const TokenDigest& digest, std::int64_t nowMillis, int keepPerAccount) {
    {
        Lease db(*this);
        PgConnection::Transaction transaction(*db);
        // Logins of one account take turns, so each keeps the newest sessions.
        db->query("SELECT 1 FROM accounts WHERE id = $1 FOR UPDATE", {num(id)});
        db->query("INSERT INTO sessions (token_digest, account_id, created_at) VALUES ($1, $2, $3)",
                  {PgConnection::hex(digest.data(), digest.size()), num(id), num(nowMillis)});
        db->query("DELETE FROM sessions WHERE account_id = $1 AND id NOT IN "
                  "(SELECT id FROM sessions WHERE account_id = $1 ORDER BY created_at DESC, id DESC LIMIT $2)",
                  {num(id), num(std::max(1, keepPerAccount))});
        transaction.commit();
    }
    sessions_.forget(id);
}

std::vector<GameStore::TokenDigest> PostgresStore::freshSessionDigests(AccountId id) {
    const auto generation = sessions_.generation();
    auto digests = read([&](PgConnection& db) {
        auto result = db.query("SELECT token_digest FROM sessions WHERE account_id = $1", {num(id)});
        std::vector<TokenDigest> found;
        for (int row = 0; row < result.rows(); ++row) {
            const auto bytes = result.bytes(row, 0);
            if (bytes.size() != 32) continue;
            TokenDigest digest;
            std::memcpy(digest.data(), bytes.data(), digest.size());
            found.push_back(digest);
        }
        return found;
    });
    // Remembered only while every change is being announced to this instance.
    if (heartbeatCurrent()) sessions_.keep(id, digests, generation);
    return digests;
}

std::vector<GameStore::TokenDigest> PostgresStore::sessionDigests(AccountId id) {
    if (heartbeatCurrent()) {
        if (auto known = sessions_.find(id)) return std::move(*known);
    }
    return freshSessionDigests(id);
}

std::optional<GameStore::Profile> PostgresStore::profile(AccountId id) {
    return read([&](PgConnection& db) -> std::optional<Profile> {
        auto r = db.query("SELECT nickname, diamond, zobean, pet_num, exp, hero_level, double_coin, double_exp, "
                          "lottery_num, best_score, best_kill, revision, balances_at FROM accounts "
                          "WHERE id = $1",
                          {num(id)});
        if (r.rows() == 0) return std::nullopt;
        Profile p;
        p.id = id;
        p.nickname = r.text(0, 0);
        auto& c = p.counters;
        c.diamond = r.integer(0, 1);
        c.zobean = r.integer(0, 2);
        c.petNum = r.integer(0, 3);
        c.exp = r.integer(0, 4);
        c.heroLevel = r.integer(0, 5);
        c.doubleCoin = r.integer(0, 6);
        c.doubleExp = r.integer(0, 7);
        c.lotteryNum = r.integer(0, 8);
        c.bestScore = r.integer(0, 9);
        c.bestKill = r.integer(0, 10);
        p.revision = r.integer(0, 11);
        if (!r.isNull(0, 12)) p.balancesAtMillis = r.integer(0, 12);
        return p;
    });
}

namespace {

// A PostgreSQL array literal of one column of the batch ("{5,NULL,7}").
template <typename Field>
std::string column(const std::vector<CounterBatcher::Upload>& uploads, Field field) {
    std::string text = "{";
    for (const auto& upload : uploads) {
        if (text.size() > 1) text += ',';
        const std::optional<std::int64_t> value = field(upload);
        text += value ? std::to_string(*value) : "NULL";
    }
    return text + "}";
}

} // namespace

std::vector<CounterBatcher::Applied> PostgresStore::applyUploads(const std::vector<CounterBatcher::Upload>& uploads) {
    // One statement for the whole batch: counters take the values sent, a best
    // only rises, and a rise takes the next reach order. A best assigned its
    // own value leaves the indexes alone (a heap-only update); the other
    // instances read a rise by its new reach order. Every expression reads the
    // row as it was, as a single upload's statement would.
    static const char* const sql =
        "UPDATE accounts AS a SET "
        "diamond = COALESCE(v.diamond, a.diamond), zobean = COALESCE(v.zobean, a.zobean), "
        "pet_num = COALESCE(v.pet_num, a.pet_num), exp = COALESCE(v.exp, a.exp), "
        "hero_level = COALESCE(v.hero_level, a.hero_level), double_coin = COALESCE(v.double_coin, a.double_coin), "
        "double_exp = COALESCE(v.double_exp, a.double_exp), lottery_num = COALESCE(v.lottery_num, a.lottery_num), "
        "score_seq = CASE WHEN v.best_score > a.best_score AND a.off_boards = 0 THEN nextval('reach_order') "
        "ELSE a.score_seq END, "
        "best_score = CASE WHEN a.off_boards = 0 THEN GREATEST(a.best_score, v.best_score) ELSE a.best_score END, "
        "kill_seq = CASE WHEN v.best_kill > a.best_kill AND a.off_boards = 0 THEN nextval('reach_order') "
        "ELSE a.kill_seq END, "
        "best_kill = CASE WHEN a.off_boards = 0 THEN GREATEST(a.best_kill, v.best_kill) ELSE a.best_kill END, "
        "balances_at = COALESCE(v.balances_at, a.balances_at), revision = a.revision + 1 "
        "FROM unnest($1::BIGINT[], $2::BIGINT[], $3::BIGINT[], $4::BIGINT[], $5::BIGINT[], $6::BIGINT[], "
        "$7::BIGINT[], $8::BIGINT[], $9::BIGINT[], $10::BIGINT[], $11::BIGINT[], $12::BIGINT[], $13::BIGINT[]) "
        "AS v(id, diamond, zobean, pet_num, exp, hero_level, double_coin, double_exp, lottery_num, best_score, "
        "best_kill, expected, balances_at) "
        "WHERE a.id = v.id AND (v.expected IS NULL OR a.revision = v.expected) "
        "RETURNING a.id, a.best_score, COALESCE(a.score_seq, 0), a.best_kill, COALESCE(a.kill_seq, 0), a.revision";
    using U = CounterBatcher::Upload;
    const std::vector<PgConnection::Param> params = {
        column(uploads, [](const U& u) { return std::optional<std::int64_t>(u.id); }),
        column(uploads, [](const U& u) { return u.update.diamond; }),
        column(uploads, [](const U& u) { return u.update.zobean; }),
        column(uploads, [](const U& u) { return u.update.petNum; }),
        column(uploads, [](const U& u) { return u.update.exp; }),
        column(uploads, [](const U& u) { return u.update.heroLevel; }),
        column(uploads, [](const U& u) { return u.update.doubleCoin; }),
        column(uploads, [](const U& u) { return u.update.doubleExp; }),
        column(uploads, [](const U& u) { return u.update.lotteryNum; }),
        column(uploads, [](const U& u) { return u.update.bestScore; }),
        column(uploads, [](const U& u) { return u.update.bestKill; }),
        column(uploads, [](const U& u) { return u.update.expectedRevision; }),
        column(uploads,
               [](const U& u) {
                   return u.update.diamond || u.update.zobean || u.update.lotteryNum ? std::optional(u.update.atMillis)
                                                                                     : std::nullopt;
               }),
    };
    return read([&](PgConnection& db) { return applyBatch(db, sql, params, uploads); });
}

std::vector<CounterBatcher::Applied> PostgresStore::applyBatch(PgConnection& db, const char* sql,
                                                               const std::vector<PgConnection::Param>& params,
                                                               const std::vector<CounterBatcher::Upload>& uploads) {
    // Counters take the values sent and bests only rise: a batch whose link
    // broke may run again whether or not it committed.
    for (int attempt = 1;; ++attempt) {
        try {
            auto r = db.query(sql, params);
            std::unordered_map<AccountId, CounterBatcher::Applied> byAccount;
            for (int row = 0; row < r.rows(); ++row)
                byAccount[r.integer(row, 0)] = {
                    true,  r.integer(row, 1), r.integer(row, 2), r.integer(row, 3), r.integer(row, 4),
                    false, r.integer(row, 5)};
            // An upload left out was for no account or from an older
            // revision: those that named one are told the current one.
            std::string unmatched;
            for (const auto& upload : uploads) {
                if (upload.update.expectedRevision && !byAccount.count(upload.id))
                    unmatched += (unmatched.empty() ? "{" : ",") + num(upload.id);
            }
            if (!unmatched.empty()) {
                auto current =
                    db.query("SELECT id, revision FROM accounts WHERE id = ANY($1::BIGINT[])", {unmatched + "}"});
                for (int row = 0; row < current.rows(); ++row) {
                    CounterBatcher::Applied stale;
                    stale.found = stale.stale = true;
                    stale.revision = current.integer(row, 1);
                    byAccount[current.integer(row, 0)] = stale;
                }
            }
            std::vector<CounterBatcher::Applied> applied;
            applied.reserve(uploads.size());
            for (const auto& upload : uploads) {
                const auto found = byAccount.find(upload.id);
                applied.push_back(found == byAccount.end() ? CounterBatcher::Applied{} : found->second);
            }
            return applied;
        } catch (const StoreError& error) {
            // Two instances' batches can still meet in the other order (the
            // planner picks how rows are visited); the one the server chose
            // to abort committed nothing, so it runs again.
            if (attempt >= 3 || !PgConnection::isConflict(error)) throw;
        }
    }
}

GameStore::WriteResult PostgresStore::updateCounters(AccountId id, const CounterUpdate& u) {
    const auto applied = uploads_.apply(id, u);
    if (!applied.found || applied.stale) return {applied.found, applied.stale, applied.revision};
    // Moved here before the call is answered; reading it again later changes nothing.
    if (u.bestScore && applied.bestScore > 0) boardIndex(Board::Score).apply({applied.bestScore, applied.scoreSeq, id});
    if (u.bestKill && applied.bestKill > 0) boardIndex(Board::Kill).apply({applied.bestKill, applied.killSeq, id});
    return {true, false, applied.revision};
}

std::optional<std::int64_t> PostgresStore::setNickname(AccountId id, const std::string& nickname) {
    return read([&](PgConnection& db) -> std::optional<std::int64_t> {
        auto r = db.query("UPDATE accounts SET nickname = $1, revision = revision + 1 WHERE id = $2 RETURNING revision",
                          {nickname, num(id)});
        if (r.rows() == 0) return std::nullopt;
        return r.integer(0, 0);
    });
}

GameStore::WriteResult PostgresStore::storeRecord(AccountId id, RecordKind kind, const std::string& text,
                                                  std::int64_t nowMillis,
                                                  std::optional<std::int64_t> expectedRevision) {
    // Run again whole on a fresh connection when the first one broke: the
    // revision check then decides afresh.
    return read([&](PgConnection& db) {
        PgConnection::Transaction transaction(db);
        WriteResult result;
        // The row lock orders this write against the account's other writes, so
        // the revision checked is the one replaced.
        auto current = db.query("SELECT revision FROM accounts WHERE id = $1 FOR UPDATE", {num(id)});
        if (current.rows() == 0) return result;
        result.found = true;
        result.revision = current.integer(0, 0);
        if (expectedRevision && *expectedRevision != result.revision) {
            result.stale = true;
            return result;
        }
        db.query("INSERT INTO records (account_id, kind, content, updated_at) VALUES ($1, $2, $3, $4) "
                 "ON CONFLICT (account_id, kind) DO UPDATE SET content = excluded.content, "
                 "updated_at = excluded.updated_at",
                 {num(id), num(static_cast<std::int64_t>(kind)), text, num(nowMillis)});
        result.revision =
            db.query("UPDATE accounts SET revision = revision + 1 WHERE id = $1 RETURNING revision", {num(id)})
                .integer(0, 0);
        transaction.commit();
        return result;
    });
}

std::optional<std::string> PostgresStore::record(AccountId id, RecordKind kind) {
    return read([&](PgConnection& db) -> std::optional<std::string> {
        auto r = db.query("SELECT content FROM records WHERE account_id = $1 AND kind = $2",
                          {num(id), num(static_cast<std::int64_t>(kind))});
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    });
}

std::vector<GameStore::BoardRow> PostgresStore::topRows(Board board, int limit) {
    static const char* const byScore = "SELECT nickname, best_score FROM accounts WHERE best_score > 0 "
                                       "ORDER BY best_score DESC, score_seq ASC LIMIT $1";
    static const char* const byKill = "SELECT nickname, best_kill FROM accounts WHERE best_kill > 0 "
                                      "ORDER BY best_kill DESC, kill_seq ASC LIMIT $1";
    return read([&](PgConnection& db) {
        auto r = db.query(board == Board::Score ? byScore : byKill, {num(limit)});
        std::vector<BoardRow> rows;
        for (int row = 0; row < r.rows(); ++row) rows.push_back({row + 1, r.text(row, 0), r.integer(row, 1)});
        return rows;
    });
}

std::vector<BoardIndex::Entry> PostgresStore::loadBoard(Board board) {
    // Not before the rises that were in flight when this instance started
    // have committed or failed: those are below the orders the reader reads.
    {
        std::unique_lock lock(stopMutex_);
        if (!stopSignal_.wait_for(lock, std::chrono::seconds(5), [&] { return startSettled_ || stopping_; }))
            loadedUnsettled_ = true; // read again once they have
    }
    static const char* const byScore =
        "SELECT best_score, COALESCE(score_seq, 0), id FROM accounts WHERE best_score > 0";
    static const char* const byKill = "SELECT best_kill, COALESCE(kill_seq, 0), id FROM accounts WHERE best_kill > 0";
    return read([&](PgConnection& db) {
        auto r = db.query(board == Board::Score ? byScore : byKill);
        std::vector<BoardIndex::Entry> entries;
        entries.reserve(static_cast<std::size_t>(r.rows()));
        for (int row = 0; row < r.rows(); ++row)
            entries.push_back({r.integer(row, 0), r.integer(row, 1), r.integer(row, 2)});
        return entries;
    });
}

std::optional<GameStore::Standing> PostgresStore::standing(Board board, AccountId id) {
    // The caller's own best is read fresh: an operator may have lowered it a
    // moment ago, and the announcement may still be on its way here. The
    // players ahead come from the board index while it is current, else they
    // are counted in the database.
    static const char* const mineScore = "SELECT best_score, COALESCE(score_seq, 0) FROM accounts WHERE id = $1";
    static const char* const mineKill = "SELECT best_kill, COALESCE(kill_seq, 0) FROM accounts WHERE id = $1";
    const auto mine = read([&](PgConnection& db) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        auto r = db.query(board == Board::Score ? mineScore : mineKill, {num(id)});
        if (r.rows() == 0) return std::nullopt;
        return std::make_pair(r.integer(0, 0), r.integer(0, 1));
    });
    if (!mine) return std::nullopt;
    auto& index = boardIndex(board);
    const BoardIndex::Entry fresh{mine->first, mine->second, id};
    const auto held = index.currentEntry(id);
    if (held && held->seq == fresh.seq && held->best != fresh.best)
        index.replace(fresh); // lowered outside at the same reach order: the announcement is late
    else if (fresh.best > 0)
        index.apply(fresh); // a rise the reader has not brought yet
    else if (held && fresh.seq >= held->seq)
        index.remove(id);
    if (heartbeatCurrent()) {
        if (const auto ahead =
                index.currentPlayersAhead(fresh.best, fresh.seq, [this, board] { return loadBoard(board); }))
            return Standing{*ahead + 1, fresh.best};
    } else {
        // Not hearing every change: the index is rebuilt once the listener is back.
        index.markStale();
    }
    return Standing{countAhead(board, fresh.best, fresh.seq) + 1, fresh.best};
}

std::int64_t PostgresStore::countAhead(Board board, std::int64_t best, std::int64_t seq) {
    static const char* const byScore = "SELECT count(*) FROM accounts WHERE best_score > GREATEST($1::BIGINT, 0) OR "
                                       "($1::BIGINT > 0 AND best_score = $1::BIGINT AND COALESCE(score_seq, 0) < $2)";
    static const char* const byKill = "SELECT count(*) FROM accounts WHERE best_kill > GREATEST($1::BIGINT, 0) OR "
                                      "($1::BIGINT > 0 AND best_kill = $1::BIGINT AND COALESCE(kill_seq, 0) < $2)";
    return read([&](PgConnection& db) {
        return db.query(board == Board::Score ? byScore : byKill, {num(best), num(seq)}).integer(0, 0);
    });
}

std::optional<GameStore::GiftPack> PostgresStore::giftPack(int kind) {
    return read([&](PgConnection& db) -> std::optional<GiftPack> {
        auto r = db.query("SELECT pid, prizes FROM gift_packs WHERE kind = $1", {num(kind)});
        if (r.rows() == 0) return std::nullopt;
        return GiftPack{kind, r.text(0, 0), prizesFromJson(r.text(0, 1))};
    });
}

void PostgresStore::setGiftPack(const GiftPack& pack) {
    Lease db(*this);
    db->query("INSERT INTO gift_packs (kind, pid, prizes) VALUES ($1, $2, $3) "
              "ON CONFLICT (kind) DO UPDATE SET pid = excluded.pid, prizes = excluded.prizes",
              {num(pack.kind), pack.pid, prizesToJson(pack.prizes)});
}

bool PostgresStore::clearGiftPack(int kind) {
    Lease db(*this);
    return db->query("DELETE FROM gift_packs WHERE kind = $1", {num(kind)}).affected() > 0;
}

bool PostgresStore::hasClaimed(AccountId id, const std::string& pid) {
    return read([&](PgConnection& db) {
        return db.query("SELECT 1 FROM pack_claims WHERE account_id = $1 AND pid = $2", {num(id), pid}).rows() > 0;
    });
}

std::optional<std::int64_t> PostgresStore::markClaimed(AccountId id, const std::string& pid, std::int64_t nowMillis) {
    return read([&](PgConnection& db) -> std::optional<std::int64_t> {
        PgConnection::Transaction transaction(db);
        auto r = db.query("UPDATE accounts SET revision = revision + 1 WHERE id = $1 RETURNING revision", {num(id)});
        if (r.rows() == 0) return std::nullopt;
        db.query("INSERT INTO pack_claims (account_id, pid, claimed_at) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                 {num(id), pid, num(nowMillis)});
        transaction.commit();
        return r.integer(0, 0);
    });
}

std::vector<GameStore::BulletinEntry> PostgresStore::bulletin() {
    return read([&](PgConnection& db) {
        auto r = db.query("SELECT id, text FROM bulletin ORDER BY id");
        std::vector<BulletinEntry> entries;
        for (int row = 0; row < r.rows(); ++row) entries.push_back({r.integer(row, 0), r.text(row, 1)});
        return entries;
    });
}

std::int64_t PostgresStore::addBulletinEntry(const std::string& text, std::int64_t nowMillis) {
    Lease db(*this);
    return db->query("INSERT INTO bulletin (text, created_at) VALUES ($1, $2) RETURNING id", {text, num(nowMillis)})
        .integer(0, 0);
}

bool PostgresStore::removeBulletinEntry(std::int64_t entryId) {
    Lease db(*this);
    return db->query("DELETE FROM bulletin WHERE id = $1", {num(entryId)}).affected() > 0;
}

std::array<int, 8> PostgresStore::drawWeights() {
    return read([&](PgConnection& db) {
        auto r = db.query("SELECT cell, weight FROM draw_weights");
        std::array<int, 8> weights{};
        for (int row = 0; row < r.rows(); ++row) {
            const auto cell = r.integer(row, 0);
            if (cell >= 0 && cell < 8) weights[static_cast<std::size_t>(cell)] = static_cast<int>(r.integer(row, 1));
        }
        return weights;
    });
}

void PostgresStore::setDrawWeights(const std::array<int, 8>& weights) {
    Lease db(*this);
    PgConnection::Transaction transaction(*db);
    for (int cell = 0; cell < 8; ++cell) {
        db->query("INSERT INTO draw_weights (cell, weight) VALUES ($1, $2) "
                  "ON CONFLICT (cell) DO UPDATE SET weight = excluded.weight",
                  {num(cell), num(weights[static_cast<std::size_t>(cell)])});
    }
    transaction.commit();
}

std::string PostgresStore::secretKey(const std::string& name) {
    Lease db(*this);
    db->query("INSERT INTO secret_keys (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING",
              {name, SessionTokens::newToken()});
    auto r = db->query("SELECT value FROM secret_keys WHERE name = $1", {name});
    if (r.rows() != 1) throw StoreError("the key " + name + " could not be kept");
    return r.text(0, 0);
}

std::vector<GameStore::AccountSummary> PostgresStore::accounts(int limit, int offset) {
    return read([&](PgConnection& db) {
        auto r = db.query("SELECT id, COALESCE(email, oauth_provider || ':' || substr(oauth_key, 1, 6) || '...'), "
                          "nickname, best_score, best_kill, created_at FROM accounts ORDER BY id LIMIT $1 OFFSET $2",
                          {num(limit), num(offset)});
        std::vector<AccountSummary> list;
        for (int row = 0; row < r.rows(); ++row)
            list.push_back({r.integer(row, 0), r.text(row, 1), r.text(row, 2), r.integer(row, 3), r.integer(row, 4),
                            r.integer(row, 5)});
        return list;
    });
}

void PostgresStore::markForReview(AccountId id, std::int64_t nowMillis, const std::string& what) {
    Lease db(*this);
    db->query("INSERT INTO reviews (account_id, at, what) SELECT id, $2, $3 FROM accounts WHERE id = $1",
              {num(id), num(nowMillis), what});
}

std::vector<GameStore::Review> PostgresStore::reviews(int limit) {
    return read([&](PgConnection& db) {
        auto r = db.query("SELECT a.id, COALESCE(a.email, a.oauth_provider || ':' || substr(a.oauth_key, 1, 6) || "
                          "'...'), a.nickname, r.at, r.what FROM reviews r JOIN accounts a ON a.id = r.account_id "
                          "ORDER BY r.id DESC LIMIT $1",
                          {num(limit)});
        std::vector<Review> list;
        for (int row = 0; row < r.rows(); ++row)
            list.push_back({r.integer(row, 0), r.text(row, 1), r.text(row, 2), r.integer(row, 3), r.text(row, 4)});
        return list;
    });
}

bool PostgresStore::removeFromBoards(AccountId id) {
    // Lowered bests are announced to every instance (this one included),
    // whose board indexes then rebuild; this one's are marked at once.
    bool removed = false;
    {
        Lease db(*this);
        removed = db->query("UPDATE accounts SET best_score = 0, score_seq = NULL, best_kill = 0, kill_seq = NULL, "
                            "off_boards = 1 WHERE id = $1",
                            {num(id)})
                      .affected() > 0;
    }
    if (removed) {
        boards_[0].markStale();
        boards_[1].markStale();
    }
    return removed;
}

void PostgresStore::changeThrottleEntries(const std::vector<std::string>& keys,
                                          const std::function<void(ThrottleEntries&)>& change) {
    // Not retried: `change` counts a failure or a check once.
    Lease db(*this);
    PgConnection::Transaction transaction(*db);
    ThrottleEntries entries;
    // Rows are created first so that FOR UPDATE has something to lock: two
    // instances checking the same account then take turns. Sorted, so two
    // calls never lock the same rows in opposite orders.
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const auto& key : sorted) {
        // failures -1 marks a row that stands for no entry yet.
        db->query("INSERT INTO login_throttle VALUES ($1, -1, 0, 0, 0, 0) ON CONFLICT DO NOTHING", {key});
        auto r = db->query("SELECT failures, last_failure_ms, next_allowed_ms, being_checked, check_started_ms "
                           "FROM login_throttle WHERE key = $1 FOR UPDATE",
                           {key});
        if (r.rows() == 0) continue;
        ThrottleEntry entry{static_cast<int>(r.integer(0, 0)), r.integer(0, 1), r.integer(0, 2),
                            static_cast<int>(r.integer(0, 3)), r.integer(0, 4)};
        if (entry.failures >= 0) entries.emplace(key, entry);
    }
    change(entries);
    for (const auto& key : sorted) {
        const auto it = entries.find(key);
        if (it == entries.end()) {
            db->query("DELETE FROM login_throttle WHERE key = $1", {key});
            continue;
        }
        const auto& e = it->second;
        db->query("UPDATE login_throttle SET failures = $2, last_failure_ms = $3, next_allowed_ms = $4, "
                  "being_checked = $5, check_started_ms = $6 WHERE key = $1",
                  {key, num(e.failures), num(e.lastFailureMs), num(e.nextAllowedMs), num(e.beingChecked),
                   num(e.checkStartedMs)});
    }
    transaction.commit();
}

void PostgresStore::forgetThrottleEntries(std::int64_t nowMillis, std::int64_t forgetBeforeMillis,
                                          std::int64_t forgetKnownBeforeMillis) {
    Lease db(*this);
    db->query("DELETE FROM login_throttle WHERE CASE WHEN key LIKE 'k:%' THEN last_failure_ms < $3 "
              "ELSE being_checked = 0 AND next_allowed_ms <= $1 AND last_failure_ms < $2 END",
              {num(nowMillis), num(forgetBeforeMillis), num(forgetKnownBeforeMillis)});
}

std::int64_t PostgresStore::takeRegisterToken(const std::string& address, std::int64_t nowMillis, int burst,
                                              std::int64_t intervalMs) {
    Lease db(*this);
    // Now and then, buckets that have filled up again (the same as none) go.
    if (++registerTakes_ % 256 == 0)
        db->query("DELETE FROM register_budget WHERE updated_ms < $1",
                  {num(nowMillis - intervalMs * static_cast<std::int64_t>(burst))});
    PgConnection::Transaction transaction(*db);
    // The upsert locks the address's row until the commit: instances take turns.
    auto r = db->query("INSERT INTO register_budget AS b (address, tokens, updated_ms) VALUES ($1, $3::FLOAT8, $2) "
                       "ON CONFLICT (address) DO UPDATE SET tokens = LEAST($3::FLOAT8, b.tokens + "
                       "GREATEST(0, $2::BIGINT - b.updated_ms)::FLOAT8 / $4::BIGINT), "
                       "updated_ms = GREATEST(b.updated_ms, $2::BIGINT) RETURNING tokens",
                       {address, num(nowMillis), num(burst), num(intervalMs)});
    const double tokens = std::stod(r.text(0, 0));
    if (tokens < 1) {
        transaction.commit();
        return static_cast<std::int64_t>(std::ceil((1 - tokens) * static_cast<double>(intervalMs)));
    }
    db->query("UPDATE register_budget SET tokens = tokens - 1 WHERE address = $1", {address});
    transaction.commit();
    return 0;
}

void PostgresStore::withConnection(const std::function<void(PgConnection&)>& work) {
    Lease db(*this);
    work(*db);
}

} // namespace trailmark
