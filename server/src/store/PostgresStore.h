#pragma once

#include "store/BoardIndex.h"
#include "store/CounterBatcher.h"
#include "store/GameStore.h"
#include "store/PgConnection.h"
#include "store/SessionDigestCache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trailmark {

// The shared store: a PostgreSQL database (libpq) that several stateless
// service instances use at once. Each call is one statement or one
// transaction on a connection from a pool. Sessions and the login throttle
// live in the database; each instance keeps in memory only what it hears of
// every change of: the board indexes, fed by reading the rows with new reach
// orders five times a second, and the remembered session digests, whose
// changes triggers announce (LISTEN/NOTIFY). When the listening connection is
// lost, both are dropped and rebuilt once it is back.
class PostgresStore final : public GameStore {
public:
    struct Options {
        std::string uri; // a libpq connection URI or key=value string
        int connections = 16;
    };

    explicit PostgresStore(const Options& options);
    ~PostgresStore() override;

    static int schemaVersion();
    // The schema the tables live in (the connection's current_schema()).
    const std::string& schema() const { return schema_; }
    // True once the announcing connection listens (tests wait for it).
    bool listening() const { return listening_; }

    std::optional<AccountId> createEmailAccount(const std::string& email, const std::string& emailKey,
                                                const std::string& passwordHash, std::int64_t nowMillis) override;
    std::optional<Credentials> findEmailAccount(const std::string& emailKey) override;
    void replacePasswordHash(AccountId id, const std::string& passwordHash) override;
    AccountId findOrCreateOauthAccount(const std::string& provider, const std::string& key,
                                       std::int64_t nowMillis) override;
    void addSession(AccountId id, const TokenDigest& digest, std::int64_t nowMillis, int keepPerAccount) override;
    std::vector<TokenDigest> sessionDigests(AccountId id) override;
    std::vector<TokenDigest> freshSessionDigests(AccountId id) override;

    std::optional<Profile> profile(AccountId id) override;
    WriteResult updateCounters(AccountId id, const CounterUpdate& update) override;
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
    std::optional<std::string> healthProblem() override;

    bool sharesThrottleState() const override { return true; }
    void changeThrottleEntries(const std::vector<std::string>& keys,
                               const std::function<void(ThrottleEntries&)>& change) override;
    void forgetThrottleEntries(std::int64_t nowMillis, std::int64_t forgetBeforeMillis,
                               std::int64_t forgetKnownBeforeMillis) override;
    std::int64_t takeRegisterToken(const std::string& address, std::int64_t nowMillis, int burst,
                                   std::int64_t intervalMs) override;

    // Uploads run so far in batches, and batches (the benchmarks print the ratio).
    std::uint64_t uploadBatches() const { return uploads_.batches(); }
    std::uint64_t batchedUploads() const { return uploads_.uploads(); }

    // Runs `work` on a pooled connection (admin migrate copies rows this way).
    void withConnection(const std::function<void(PgConnection&)>& work);

private:
    class Lease {
    public:
        explicit Lease(PostgresStore& store);
        ~Lease();
        PgConnection& operator*() { return *connection_; }
        PgConnection* operator->() { return connection_.get(); }

    private:
        PostgresStore& store_;
        std::unique_ptr<PgConnection> connection_;
    };
    // A call on a pooled connection, tried once more on a fresh link when the
    // first one had broken (the server restarted, a proxy dropped it), so a
    // brief outage is a slower answer rather than a Fault. Every call run
    // this way may run twice: reads, and writes that set values or keep at
    // most one row (a write that broke may have committed).
    template <typename Work>
    auto read(Work&& work) {
        Lease db(*this);
        try {
            return work(*db);
        } catch (const StoreError&) {
            if (db->healthy()) throw;
            reconnect(*db);
            return work(*db);
        }
    }
    // Connects again, for up to reconnectFor while the server refuses.
    void reconnect(PgConnection& connection);
    static constexpr std::chrono::milliseconds reconnectFor{2500};
    std::vector<CounterBatcher::Applied> applyUploads(const std::vector<CounterBatcher::Upload>& uploads);
    std::vector<CounterBatcher::Applied> applyBatch(PgConnection& db, const char* sql,
                                                    const std::vector<PgConnection::Param>& params,
                                                    const std::vector<CounterBatcher::Upload>& uploads);
    void migrate(PgConnection& connection);
    std::unique_ptr<PgConnection> openListener();
    void listenLoop(std::unique_ptr<PgConnection> connection);
    void announced(const std::string& payload);
    void readRises(PgConnection& db);
    static constexpr std::chrono::milliseconds riseReadInterval{200};
    void dropRemembered();
    // The listening connection answered a round trip within the last
    // heartbeatTimeout: only then is what it announces (and so what this
    // instance remembers) known to be complete.
    bool heartbeatCurrent() const;
    void heartbeatLoop();
    void listenerSocket(int socket);
    static std::int64_t steadyMillis();
    static constexpr std::chrono::milliseconds heartbeatTimeout{1000};
    // A listening connection silent this long is cut, so the loop reconnects.
    static constexpr std::chrono::milliseconds listenerCutAfter{3000};
    std::int64_t countAhead(Board board, std::int64_t best, std::int64_t seq);
    BoardIndex& boardIndex(Board board) { return boards_[board == Board::Score ? 0 : 1]; }
    std::vector<BoardIndex::Entry> loadBoard(Board board);

    std::string uri_;
    std::string schema_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> listening_{false};
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    int wakeUp_ = -1;
    SessionDigestCache sessions_;
    BoardIndex boards_[2];
    CounterBatcher uploads_{[this](const auto& batch) { return applyUploads(batch); }};
    // The rise reader's state, used by the listening thread only (and the
    // constructor before it starts). Every committed reach order up to
    // reachRead_ has been read; reachSeen_ is the highest one read.
    struct WaitingReach {
        std::int64_t reach;
        std::int64_t untilXid; // settled once no transaction below it runs; 0: not known yet
    };
    std::int64_t reachRead_ = 0, reachSeen_ = 0;
    std::deque<WaitingReach> reachWaiting_;
    // Reads (five a second) an order waits for the transactions that may still commit below it.
    static constexpr std::size_t maxWaitingReads = 50;
    // The same ten seconds at the start, when the reader runs a hundred times a second.
    static constexpr std::size_t maxStartReads = 1000;
    // The transactions running at the first read have ended (guarded by
    // stopMutex_; signalled through stopSignal_).
    bool startSettled_ = false;
    std::int64_t startXmax_ = 0; // the first read's snapshot's next transaction id
    std::size_t startWaits_ = 0;
    std::atomic<bool> loadedUnsettled_{false};
    std::atomic<std::int64_t> lastRoundTripMs_{0};
    std::atomic<std::uint64_t> listenerStalls_{0};
    std::atomic<std::uint64_t> registerTakes_{0};
    std::atomic<std::uint64_t> retriedCalls_{0};
    std::atomic<std::uint64_t> poolWaits_{0};
    std::mutex socketMutex_;
    int listenerSocket_ = -1; // guarded by socketMutex_
    std::thread listener_;
    std::thread heartbeat_;
};

} // namespace trailmark
