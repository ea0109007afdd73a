#pragma once

#include "common/Clock.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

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
// carrier's address.) State is in memory and per process.
class LoginThrottle {
public:
    struct Policy {
        int freeFailures;            // failures allowed before any pause
        std::int64_t firstPauseMs;   // pause after the first counted failure, doubling after that
        std::int64_t maxPauseMs;
        int lockAfterFailures;       // from here on, a long lock-out
        std::int64_t lockMs;
        std::int64_t forgetAfterMs;  // a quiet period after which failures are forgotten
    };
    // Per account and address.
    static Policy accountPolicy();
    static Policy addressPolicy();
    static Policy accountWidePolicy();

    LoginThrottle(const Clock& clock, Policy perAccount, Policy perAddress, std::size_t maxEntries = 100000);

    // 0 when an attempt may proceed, otherwise milliseconds until it may. An
    // attempt that may proceed is being checked until recordFailure,
    // recordSuccess or abandonAttempt ends it.
    std::int64_t waitBeforeAttempt(const std::string& accountKey, const std::string& address);
    void recordFailure(const std::string& accountKey, const std::string& address);
    void recordSuccess(const std::string& accountKey, const std::string& address);
    // Ends an attempt that got no answer either way (the check itself failed).
    void abandonAttempt(const std::string& accountKey, const std::string& address);
    std::size_t entries();

private:
    struct Entry {
        int failures = 0;
        std::int64_t lastFailureMs = 0;
        std::int64_t nextAllowedMs = 0;
        int beingChecked = 0;  // attempts let through and not yet ended (account entries only)
    };
    std::int64_t waitFor(const std::string& key, const Policy& policy, std::int64_t now);
    void fail(const std::string& key, const Policy& policy, std::int64_t now);
    void endCheck(const std::string& key);
    void pruneIfFull(std::int64_t now);

    const Clock& clock_;
    static std::string pairKey(const std::string& accountKey, const std::string& address)
    {
        return "p:" + accountKey + '\x1f' + address;
    }
    void pruneKnownIfFull(std::int64_t now);

    Policy account_;
    Policy address_;
    Policy accountWide_ = accountWidePolicy();
    std::size_t maxEntries_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    // Account and address pairs that signed in, with the time they last did.
    std::unordered_map<std::string, std::int64_t> knownAddresses_;
    static constexpr std::int64_t rememberAddressMs = 30LL * 24 * 3600 * 1000;
};

} // namespace trailmark
