#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace trailmark {

// Everything the operations keep, behind one interface. Each call is one
// atomic unit of work, so an implementation on a shared server database
// (several stateless service instances) needs no extra coordination.
// Implementations are safe to call from many threads at once.
class GameStore {
public:
    using AccountId = std::int64_t;
    using TokenDigest = std::array<unsigned char, 32>;

    struct Credentials {
        AccountId id;
        std::string passwordHash;
    };

    // The counters the game uploads. Best score and best kills only ever rise.
    struct Counters {
        std::int64_t diamond = 0, zobean = 0, petNum = 0, exp = 0, heroLevel = 0;
        std::int64_t doubleCoin = 0, doubleExp = 0, lotteryNum = 0;
        std::int64_t bestScore = 0, bestKill = 0;
    };
    struct CounterUpdate {
        std::optional<std::int64_t> diamond = {}, zobean = {}, petNum = {}, exp = {}, heroLevel = {};
        std::optional<std::int64_t> doubleCoin = {}, doubleExp = {}, lotteryNum = {};
        std::optional<std::int64_t> bestScore = {}, bestKill = {};
        // Stored only while the account is still at this revision (the
        // uploader's copy is not out of date); none: stored whatever it is.
        std::optional<std::int64_t> expectedRevision = {};
        // When the upload was taken: kept as the time of the balances when
        // it carries diamonds, ZoBeans or tickets, the start of the next
        // rise's window.
        std::int64_t atMillis = 0;
    };
    struct Profile {
        AccountId id = 0;
        std::string nickname;
        Counters counters;
        // Moved on by exactly one by every accepted write of the account.
        std::int64_t revision = 0;
        // When diamonds, ZoBeans or tickets were last uploaded; none: never.
        std::optional<std::int64_t> balancesAtMillis;
    };
    // What a write that carries a revision did.
    struct WriteResult {
        bool found = false;        // the account exists
        bool stale = false;        // refused: the account is no longer at the expected revision
        std::int64_t revision = 0; // the account's revision after the write (or now, when refused)
        explicit operator bool() const { return found && !stale; }
    };

    enum class Board { Score, Kill };
    struct BoardRow {
        std::int64_t rank;
        std::string nickname;
        std::int64_t value;
    };
    struct Standing {
        std::int64_t rank;
        std::int64_t best;
    };

    enum class RecordKind { Pets, Items };

    struct Prize {
        std::string item;
        std::string amount;
    };
    struct GiftPack {
        int kind; // 1 holiday, 2 event, 3 daily
        std::string pid;
        std::vector<Prize> prizes;
    };

    struct BulletinEntry {
        std::int64_t id;
        std::string text;
    };

    // A refused upload kept for the operator (admin review).
    struct Review {
        AccountId id;
        std::string login, nickname;
        std::int64_t atMillis;
        std::string what;
    };

    struct AccountSummary {
        AccountId id;
        std::string login; // e-mail as registered, or "provider:key-prefix"
        std::string nickname;
        std::int64_t bestScore, bestKill, createdAtMillis;
    };

    // One login throttle key's state (see LoginThrottle).
    struct ThrottleEntry {
        int failures = 0;
        std::int64_t lastFailureMs = 0;
        std::int64_t nextAllowedMs = 0;
        int beingChecked = 0;
        std::int64_t checkStartedMs = 0; // the latest attempt let through
    };
    using ThrottleEntries = std::unordered_map<std::string, ThrottleEntry>;

    virtual ~GameStore() = default;

    // Accounts and sessions.
    virtual std::optional<AccountId> createEmailAccount(const std::string& email, const std::string& emailKey,
                                                        const std::string& passwordHash, std::int64_t nowMillis) = 0;
    virtual std::optional<Credentials> findEmailAccount(const std::string& emailKey) = 0;
    virtual void replacePasswordHash(AccountId id, const std::string& passwordHash) = 0;
    virtual AccountId findOrCreateOauthAccount(const std::string& provider, const std::string& key,
                                               std::int64_t nowMillis) = 0;
    // Keeps at most keepPerAccount sessions per account, dropping the oldest.
    virtual void addSession(AccountId id, const TokenDigest& digest, std::int64_t nowMillis, int keepPerAccount) = 0;
    virtual std::vector<TokenDigest> sessionDigests(AccountId id) = 0;

    // Profile data.
    virtual std::optional<Profile> profile(AccountId id) = 0;
    virtual WriteResult updateCounters(AccountId id, const CounterUpdate& update) = 0;
    // updateCounters without waiting for its commit: `done` is called once the
    // update is committed (stored: whether the account exists) or has failed
    // (error), possibly on another thread and possibly before this returns.
    // This default runs it here and now.
    virtual void updateCountersThen(AccountId id, const CounterUpdate& update,
                                    std::function<void(WriteResult stored, std::exception_ptr error)> done) {
        WriteResult stored;
        std::exception_ptr error;
        try {
            stored = updateCounters(id, update);
        } catch (...) {
            error = std::current_exception();
        }
        done(stored, error);
    }
    // The account's new revision; none when there is no such account.
    virtual std::optional<std::int64_t> setNickname(AccountId id, const std::string& nickname) = 0;
    virtual WriteResult storeRecord(AccountId id, RecordKind kind, const std::string& text, std::int64_t nowMillis,
                                    std::optional<std::int64_t> expectedRevision = std::nullopt) = 0;
    virtual std::optional<std::string> record(AccountId id, RecordKind kind) = 0;

    // Leaderboards: ties go to whoever reached the value first.
    virtual std::vector<BoardRow> topRows(Board board, int limit) = 0;
    virtual std::optional<Standing> standing(Board board, AccountId id) = 0;

    // Live content.
    virtual std::optional<GiftPack> giftPack(int kind) = 0;
    virtual void setGiftPack(const GiftPack& pack) = 0;
    virtual bool clearGiftPack(int kind) = 0;
    virtual bool hasClaimed(AccountId id, const std::string& pid) = 0;
    // The account's new revision; none when there is no such account.
    virtual std::optional<std::int64_t> markClaimed(AccountId id, const std::string& pid, std::int64_t nowMillis) = 0;
    virtual std::vector<BulletinEntry> bulletin() = 0;
    virtual std::int64_t addBulletinEntry(const std::string& text, std::int64_t nowMillis) = 0;
    virtual bool removeBulletinEntry(std::int64_t entryId) = 0;
    virtual std::array<int, 8> drawWeights() = 0;
    virtual void setDrawWeights(const std::array<int, 8>& weights) = 0;
    virtual std::vector<AccountSummary> accounts(int limit, int offset) = 0;

    // Refused uploads kept for the operator, newest first.
    virtual void markForReview(AccountId id, std::int64_t nowMillis, const std::string& what) = 0;
    virtual std::vector<Review> reviews(int limit) = 0;
    // Takes the account off both boards (its bests go to 0) and keeps it off:
    // later uploads store no best for it. False when there is no such account.
    virtual bool removeFromBoards(AccountId id) = 0;

    // A random 32-byte key, as 64 hexadecimal characters, kept under `name`:
    // made on first use and the same from then on for every process sharing
    // the store, so what one instance signs with it another can check.
    virtual std::string secretKey(const std::string& name) = 0;

    // How often the rank indexes have been read whole from the database (for monitoring).
    virtual std::uint64_t boardLoads() const { return 0; }
    // What the store has done since it opened, for the operator's metrics.
    struct Activity {
        std::uint64_t commits = 0;      // transactions of the writer or upload batches
        std::uint64_t writes = 0;       // writes (uploads) those carried
        std::size_t writesWaiting = 0;  // queued for the writer or the next batch
        std::uint64_t poolWaits = 0;    // calls that found no idle connection
        std::uint64_t retriedCalls = 0; // calls run again on a fresh connection
        std::uint64_t listenerStalls = 0;
        std::size_t rankedPlayers[2] = {0, 0}; // in the board indexes, score and kills
    };
    virtual Activity activity() { return {}; }
    // Why this instance cannot serve from its database right now, or nothing.
    virtual std::optional<std::string> healthProblem() { return std::nullopt; }
    // Bytes the in-memory board indexes hold (benchmarks).
    virtual std::size_t boardBytes() const { return 0; }

    // Session digests read from the database itself, for a token the
    // remembered digests did not hold: another instance may have just added it.
    virtual std::vector<TokenDigest> freshSessionDigests(AccountId id) { return sessionDigests(id); }

    // A store that several service instances share also keeps the login
    // throttle's state, so a guess sent to any instance counts the same.
    virtual bool sharesThrottleState() const { return false; }
    // Reads the entries of `keys` (absent ones are left out), lets `change`
    // edit, add or erase them, and writes them back, as one unit against
    // every other instance.
    virtual void changeThrottleEntries(const std::vector<std::string>& keys,
                                       const std::function<void(ThrottleEntries&)>& change) {
        (void)keys;
        (void)change;
        throw std::logic_error("this store keeps no login throttle state");
    }
    // Drops entries nobody needs any longer: failures quiet since
    // forgetBeforeMillis with no pause running, and known sign-in addresses
    // ("k:" keys) last used before forgetKnownBeforeMillis.
    virtual void forgetThrottleEntries(std::int64_t nowMillis, std::int64_t forgetBeforeMillis,
                                       std::int64_t forgetKnownBeforeMillis) {
        (void)nowMillis;
        (void)forgetBeforeMillis;
        (void)forgetKnownBeforeMillis;
    }
    // The Register budget's token bucket for `address`, kept where every
    // instance sees it (stores that share throttle state): refills one token
    // each intervalMs up to burst, takes one when there is one. 0 when taken,
    // otherwise the milliseconds until one is due.
    virtual std::int64_t takeRegisterToken(const std::string& address, std::int64_t nowMillis, int burst,
                                           std::int64_t intervalMs) {
        (void)address;
        (void)nowMillis;
        (void)burst;
        (void)intervalMs;
        throw std::logic_error("this store keeps no Register budget");
    }
};

} // namespace trailmark
