#pragma once

#include "common/Clock.h"
#include "store/GameStore.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace trailmark {

// Slows down and then locks out repeated failed logins. Three counts are kept:
// - per account and client address: pauses, then a long lock-out. A stranger
//   guessing from elsewhere locks only himself out, never the owner;
// - per account over all addresses: pauses that grow to a bound and never
//   lock, so guesses spread over many addresses stay slow. Addresses the
//   account signed in from before are spared it, so the owner keeps logging in
//   while strangers guess;
// - per client address over all accounts: pauses, then a lock-out.
// "Slowing down" means a growing pause that must pass before the next attempt
// is even checked; attempts inside the pause are refused without touching the
// password hash. An attempt whose password is still being checked counts
// against its account and address as if it had failed, so guesses sent in
// parallel cannot all slip in before the first of them has failed. (Addresses
// alone are not treated so: many players may sign in at once from one
// carrier's address.) State is in memory and per process, or, for service
// instances that share a database, in that database (shareThrough), so a
// guess sent to any instance counts the same.
//
// An attempt that presents a valid device token of the account (see
// DeviceTokens; `device` is its id) is counted only against that token, with
// the per-account-and-address policy: other devices' failures, the owner's
// new address or a shared address do not pause it, and its own failures
// pause and lock only that token.
class LoginThrottle {
public:
    struct Policy {
        int freeFailures;          // failures allowed before any pause
        std::int64_t firstPauseMs; // pause after the first counted failure, doubling after that
        std::int64_t maxPauseMs;
        int lockAfterFailures; // from here on, a long lock-out
        std::int64_t lockMs;
        std::int64_t forgetAfterMs; // a quiet period after which failures are forgotten
    };
    // Per account and address.
    static Policy accountPolicy();
    static Policy addressPolicy();
    static Policy accountWidePolicy();

    LoginThrottle(const Clock& clock, Policy perAccount, Policy perAddress, std::size_t maxEntries = 100000);

    // 0 when an attempt may proceed, otherwise milliseconds until it may. An
    // attempt that may proceed is being checked until recordFailure,
    // recordSuccess or abandonAttempt ends it.
    std::int64_t waitBeforeAttempt(const std::string& accountKey, const std::string& address,
                                   const std::string& device = {});
    void recordFailure(const std::string& accountKey, const std::string& address, const std::string& device = {});
    void recordSuccess(const std::string& accountKey, const std::string& address, const std::string& device = {});
    // Ends an attempt that got no answer either way (the check itself failed).
    void abandonAttempt(const std::string& accountKey, const std::string& address, const std::string& device = {});
    // Entries kept in memory (none when the state is shared).
    std::size_t entries();
    // Keeps the state in the store from now on (call before the first attempt).
    void shareThrough(GameStore& store) { shared_ = &store; }

    // An attempt whose instance died while checking it stops counting after this long.
    static constexpr std::int64_t checkExpiresAfterMs = 60'000;

private:
    // beingChecked: attempts let through and not yet ended (pair entries only).
    // An address the account signed in from is kept as an entry too ("k:" +
    // pair), with the time of that sign-in in lastFailureMs.
    using Entry = GameStore::ThrottleEntry;
    using Entries = GameStore::ThrottleEntries;
    // Runs `change` on the entries of `keys`: the in-memory map under the
    // lock, or the shared rows in one database transaction.
    void withEntries(const std::vector<std::string>& keys, const std::function<void(Entries&)>& change);
    static std::int64_t waitFor(Entries& entries, const std::string& key, const Policy& policy, std::int64_t now);
    static void fail(Entries& entries, const std::string& key, const Policy& policy, std::int64_t now);
    static void endCheck(Entries& entries, const std::string& key);
    // Counts an attempt let through as being checked, or answers how long it
    // must wait for those still being checked.
    static std::int64_t startCheck(Entries& entries, const std::string& key, const Policy& policy, std::int64_t now);
    static void restartCount(Entries& entries, const std::string& key);
    void pruneIfFull(std::int64_t now);

    const Clock& clock_;
    static std::string pairKey(const std::string& accountKey, const std::string& address) {
        return "p:" + accountKey + '\x1f' + address;
    }
    static std::string knownKey(const std::string& pair) { return "k:" + pair; }
    static std::string deviceKey(const std::string& device) { return "d:" + device; }
    static bool isKnownKey(const std::string& key) { return key.starts_with("k:"); }

    Policy account_;
    Policy address_;
    Policy accountWide_ = accountWidePolicy();
    std::size_t maxEntries_;
    std::mutex mutex_;
    Entries entries_;
    GameStore* shared_ = nullptr;
    std::int64_t lastSharedPruneMs_ = 0; // guarded by mutex_
    static constexpr std::int64_t rememberAddressMs = 30LL * 24 * 3600 * 1000;
};

} // namespace trailmark
