/*
 * Turns a login's account, address and optional device id into string keys and keeps a failure
 * count and a next-allowed time under them. waitBeforeAttempt reads these and, when it answers 0,
 * marks the attempt as being checked; recordFailure, recordSuccess or abandonAttempt must then end
 * that mark, called with the same arguments because they rebuild the key from them. Each of the
 * four makes its changes inside a single withEntries call, so another login cannot come between a
 * decision and its mark.
 */
#include "security/LoginThrottle.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace trailmark {

// Failures 1 to 3 cost nothing, the 4th to 8th pause 1, 2, 4, 8 and 16 s, the 9th is capped at 30
// s instead of 32, and from the 10th on each locks for 15 minutes.
LoginThrottle::Policy LoginThrottle::accountPolicy() { return {3, 1000, 30'000, 10, 15 * 60'000, 15 * 60'000}; }

LoginThrottle::Policy LoginThrottle::addressPolicy() {
    // Many players can share one address (mobile carriers' NAT): be more lenient.
    return {10, 500, 10'000, 50, 15 * 60'000, 15 * 60'000};
}

LoginThrottle::Policy LoginThrottle::accountWidePolicy() {
    // Never a lock-out: strangers must not be able to keep the owner out.
    return {20, 1000, 10'000, std::numeric_limits<int>::max(), 0, 15 * 60'000};
}

LoginThrottle::LoginThrottle(const Clock& clock, Policy perAccount, Policy perAddress, std::size_t maxEntries)
    : clock_(clock), account_(perAccount), address_(perAddress), maxEntries_(maxEntries) {}

// mutex_ is not recursive and is held while change runs, so change must not call entries,
// pruneIfFull or withEntries. With a shared store, change works on the rows of the listed keys, so
// list every key it touches.
void LoginThrottle::withEntries(const std::vector<std::string>& keys, const std::function<void(Entries&)>& change) {
    if (shared_) {
        shared_->changeThrottleEntries(keys, change);
        return;
    }
    std::lock_guard lock(mutex_);
    change(entries_);
}

std::int64_t LoginThrottle::waitFor(Entries& entries, const std::string& key, const Policy& policy, std::int64_t now) {
    auto it = entries.find(key);
    if (it == entries.end()) return 0;
    Entry& entry = it->second;
    // checkStartedMs is the latest start, so all outstanding marks lapse together once 60 s have
    // passed since it.
    if (entry.beingChecked > 0 && now - entry.checkStartedMs > checkExpiresAfterMs) entry.beingChecked = 0;
    // Erasing a quiet entry restarts its count from zero; one with a check under way must stay, or
    // its mark would be lost.
    if (entry.beingChecked == 0 && now >= entry.nextAllowedMs && now - entry.lastFailureMs > policy.forgetAfterMs) {
        entries.erase(it);
        return 0;
    }
    return std::max<std::int64_t>(0, entry.nextAllowedMs - now);
}

std::int64_t LoginThrottle::startCheck(Entries& entries, const std::string& key, const Policy& policy,
                                       std::int64_t now) {
    // With no failures and 3 free, four checks may run at once: the 4th finds 0 + 3 > 3 false, the
    // 5th finds 0 + 4 > 3 and waits 1000 ms. With nothing being checked the attempt passes
    // whatever the count, or an account past its free failures could not try again even after its
    // pause ended.
    Entry& entry = entries[key];
    // Were the attempts still being checked all to fail, this one would come
    // after a pause: let it try again once they have ended.
    if (entry.beingChecked > 0 && entry.failures + entry.beingChecked > policy.freeFailures) return policy.firstPauseMs;
    ++entry.beingChecked;
    entry.checkStartedMs = now;
    return 0;
}

std::int64_t LoginThrottle::waitBeforeAttempt(const std::string& accountKey, const std::string& address,
                                              const std::string& device) {
    const auto now = clock_.nowMillis();
    std::int64_t wait = 0;
    if (!device.empty()) {
        const std::string key = deviceKey(device);
        withEntries({key}, [&](Entries& entries) {
            wait = waitFor(entries, key, account_, now);
            if (wait == 0) wait = startCheck(entries, key, account_, now);
        });
        return wait;
    }
    const std::string key = pairKey(accountKey, address);
    const std::string addressKey = "n:" + address;
    const std::string wideKey = "a:" + accountKey;
    const std::string known = knownKey(key);
    withEntries({key, addressKey, wideKey, known}, [&](Entries& entries) {
        wait = std::max(waitFor(entries, key, account_, now), waitFor(entries, addressKey, address_, now));
        // Looked up directly, not through waitFor, which would erase the sign-in record after the
        // policy's 15 quiet minutes instead of keeping it for 30 days.
        const auto signedIn = entries.find(known);
        const bool ownersAddress =
            signedIn != entries.end() && now - signedIn->second.lastFailureMs <= rememberAddressMs;
        if (!ownersAddress) wait = std::max(wait, waitFor(entries, wideKey, accountWide_, now));
        // Only the pair is marked, and only when every pause that applies has passed, so a refused
        // attempt leaves nothing to end.
        if (wait == 0) wait = startCheck(entries, key, account_, now);
    });
    return wait;
}

void LoginThrottle::endCheck(Entries& entries, const std::string& key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return;
    if (it->second.beingChecked > 0) --it->second.beingChecked;
    if (it->second.failures == 0 && it->second.beingChecked == 0) entries.erase(it);
}

void LoginThrottle::abandonAttempt(const std::string& accountKey, const std::string& address,
                                   const std::string& device) {
    const std::string key = device.empty() ? pairKey(accountKey, address) : deviceKey(device);
    withEntries({key}, [&](Entries& entries) { endCheck(entries, key); });
}

std::size_t LoginThrottle::entries() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void LoginThrottle::fail(Entries& entries, const std::string& key, const Policy& policy, std::int64_t now) {
    Entry& entry = entries[key];
    // After the quiet period the count starts over, so this failure becomes number 1, but checks
    // under way keep their marks.
    if (entry.failures > 0 && now >= entry.nextAllowedMs && now - entry.lastFailureMs > policy.forgetAfterMs)
        entry = Entry{0, 0, 0, entry.beingChecked, entry.checkStartedMs};
    if (entry.beingChecked > 0) --entry.beingChecked;
    entry.failures += 1;
    entry.lastFailureMs = now;
    if (entry.failures >= policy.lockAfterFailures) {
        entry.nextAllowedMs = now + policy.lockMs;
    } else if (entry.failures > policy.freeFailures) {
        // The shift is held to 30 because the account-wide count has no lock-out and can grow far:
        // 1000 << 30 still fits 64 bits, while an unbounded shift would overflow.
        const int doublings = std::min(entry.failures - policy.freeFailures - 1, 30);
        entry.nextAllowedMs = now + std::min(policy.maxPauseMs, policy.firstPauseMs << doublings);
    } else {
        entry.nextAllowedMs = now;
    }
}

void LoginThrottle::recordFailure(const std::string& accountKey, const std::string& address,
                                  const std::string& device) {
    const auto now = clock_.nowMillis();
    // Must come before withEntries, not inside it, as both take mutex_.
    pruneIfFull(now);
    if (!device.empty()) {
        const std::string key = deviceKey(device);
        withEntries({key}, [&](Entries& entries) { fail(entries, key, account_, now); });
        return;
    }
    const std::string key = pairKey(accountKey, address);
    const std::string wideKey = "a:" + accountKey;
    const std::string addressKey = "n:" + address;
    withEntries({key, wideKey, addressKey}, [&](Entries& entries) {
        fail(entries, key, account_, now);
        fail(entries, wideKey, accountWide_, now);
        fail(entries, addressKey, address_, now);
    });
}

void LoginThrottle::restartCount(Entries& entries, const std::string& key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return;
    // The count starts again; other attempts still being checked stay counted.
    const int others = std::max(0, it->second.beingChecked - 1);
    if (others == 0)
        entries.erase(it);
    else
        it->second = Entry{0, 0, 0, others, it->second.checkStartedMs};
}

void LoginThrottle::recordSuccess(const std::string& accountKey, const std::string& address,
                                  const std::string& device) {
    const auto now = clock_.nowMillis();
    pruneIfFull(now);
    const std::string key = pairKey(accountKey, address);
    const std::string known = knownKey(key);
    const std::string checked = device.empty() ? key : deviceKey(device);
    withEntries({checked, known}, [&](Entries& entries) {
        // A sign-in by device token also remembers its address, so a later login from there
        // without the token is spared the account-wide pause.
        entries[known] = Entry{0, now, 0, 0, 0};
        // With a device id only the device's count restarts; the pair's failures stay as they
        // were.
        restartCount(entries, checked);
    });
}

void LoginThrottle::pruneIfFull(std::int64_t now) {
    const auto forget = std::max({account_.forgetAfterMs, address_.forgetAfterMs, accountWide_.forgetAfterMs});
    if (shared_) {
        // The shared table is swept once a minute by whichever instance sees a login.
        {
            // Covers only the timestamp, so other logins in this process do not queue on mutex_
            // while the store sweeps.
            std::lock_guard lock(mutex_);
            if (now - lastSharedPruneMs_ < 60'000) return;
            lastSharedPruneMs_ = now;
        }
        shared_->forgetThrottleEntries(now, now - forget, now - rememberAddressMs);
        return;
    }
    std::lock_guard lock(mutex_);
    if (entries_.size() < maxEntries_) return;
    const auto forgotten = [&](const auto& item) {
        if (isKnownKey(item.first)) return now - item.second.lastFailureMs > rememberAddressMs;
        return item.second.beingChecked == 0 && now >= item.second.nextAllowedMs &&
               now - item.second.lastFailureMs > forget;
    };
    std::erase_if(entries_, forgotten);
    // Still full under an attack from many keys: drop the half that failed
    // (or signed in) longest ago, failures and known addresses each on their own.
    for (const bool knownAddresses : {false, true}) {
        // Sign-in records are halved only when dropping failures did not make enough room.
        if (entries_.size() < maxEntries_) return;
        std::vector<std::int64_t> times;
        for (const auto& item : entries_) {
            if (isKnownKey(item.first) == knownAddresses) times.push_back(item.second.lastFailureMs);
        }
        if (times.empty()) continue;
        auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        // With times 10, 20, 30 and 40 the cutoff is 30, so 10 and 20 go. The strict comparison
        // below keeps ties with the cutoff, so entries that all share one time are all kept.
        const auto cutoff = *middle;
        std::erase_if(entries_, [&](const auto& item) {
            return isKnownKey(item.first) == knownAddresses && item.second.beingChecked == 0 &&
                   item.second.lastFailureMs < cutoff;
        });
    }
}

} // namespace trailmark
