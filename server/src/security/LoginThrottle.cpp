#include "security/LoginThrottle.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace trailmark {

LoginThrottle::Policy LoginThrottle::accountPolicy()
{
    return {3, 1000, 30'000, 10, 15 * 60'000, 15 * 60'000};
}

LoginThrottle::Policy LoginThrottle::addressPolicy()
{
    // Many players can share one address (mobile carriers' NAT): be more lenient.
    return {10, 500, 10'000, 50, 15 * 60'000, 15 * 60'000};
}

LoginThrottle::Policy LoginThrottle::accountWidePolicy()
{
    // Never a lock-out: strangers must not be able to keep the owner out.
    return {20, 1000, 10'000, std::numeric_limits<int>::max(), 0, 15 * 60'000};
}

LoginThrottle::LoginThrottle(const Clock& clock, Policy perAccount, Policy perAddress, std::size_t maxEntries)
    : clock_(clock), account_(perAccount), address_(perAddress), maxEntries_(maxEntries)
{
}

std::int64_t LoginThrottle::waitFor(const std::string& key, const Policy& policy, std::int64_t now)
{
    auto it = entries_.find(key);
    if (it == entries_.end())
        return 0;
    Entry& entry = it->second;
    if (entry.beingChecked == 0 && now >= entry.nextAllowedMs && now - entry.lastFailureMs > policy.forgetAfterMs) {
        entries_.erase(it);
        return 0;
    }
    return std::max<std::int64_t>(0, entry.nextAllowedMs - now);
}

std::int64_t LoginThrottle::waitBeforeAttempt(const std::string& accountKey, const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto now = clock_.nowMillis();
    const std::string key = pairKey(accountKey, address);
    auto wait = std::max(waitFor(key, account_, now), waitFor("n:" + address, address_, now));
    const auto known = knownAddresses_.find(key);
    const bool ownersAddress = known != knownAddresses_.end() && now - known->second <= rememberAddressMs;
    if (!ownersAddress)
        wait = std::max(wait, waitFor("a:" + accountKey, accountWide_, now));
    if (wait > 0)
        return wait;
    Entry& entry = entries_[key];
    // Were the attempts still being checked all to fail, this one would come
    // after a pause: let it try again once they have ended.
    if (entry.beingChecked > 0 && entry.failures + entry.beingChecked > account_.freeFailures)
        return account_.firstPauseMs;
    ++entry.beingChecked;
    return 0;
}

void LoginThrottle::endCheck(const std::string& key)
{
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    if (it->second.beingChecked > 0)
        --it->second.beingChecked;
    if (it->second.failures == 0 && it->second.beingChecked == 0)
        entries_.erase(it);
}

void LoginThrottle::abandonAttempt(const std::string& accountKey, const std::string& address)
{
    std::lock_guard lock(mutex_);
    endCheck(pairKey(accountKey, address));
}

std::size_t LoginThrottle::entries()
{
    std::lock_guard lock(mutex_);
    return entries_.size() + knownAddresses_.size();
}

void LoginThrottle::fail(const std::string& key, const Policy& policy, std::int64_t now)
{
    Entry& entry = entries_[key];
    if (entry.failures > 0 && now >= entry.nextAllowedMs && now - entry.lastFailureMs > policy.forgetAfterMs)
        entry = Entry{0, 0, 0, entry.beingChecked};
    if (entry.beingChecked > 0)
        --entry.beingChecked;
    entry.failures += 1;
    entry.lastFailureMs = now;
    if (entry.failures >= policy.lockAfterFailures) {
        entry.nextAllowedMs = now + policy.lockMs;
    } else if (entry.failures > policy.freeFailures) {
        const int doublings = std::min(entry.failures - policy.freeFailures - 1, 30);
        entry.nextAllowedMs = now + std::min(policy.maxPauseMs, policy.firstPauseMs << doublings);
    } else {
        entry.nextAllowedMs = now;
    }
}

void LoginThrottle::recordFailure(const std::string& accountKey, const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto now = clock_.nowMillis();
    pruneIfFull(now);
    fail(pairKey(accountKey, address), account_, now);
    fail("a:" + accountKey, accountWide_, now);
    fail("n:" + address, address_, now);
}

void LoginThrottle::recordSuccess(const std::string& accountKey, const std::string& address)
{
    std::lock_guard lock(mutex_);
    const auto now = clock_.nowMillis();
    const std::string key = pairKey(accountKey, address);
    pruneKnownIfFull(now);
    knownAddresses_[key] = now;
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return;
    // The count starts again; other attempts still being checked stay counted.
    const int others = std::max(0, it->second.beingChecked - 1);
    if (others == 0)
        entries_.erase(it);
    else
        it->second = Entry{0, 0, 0, others};
}

void LoginThrottle::pruneKnownIfFull(std::int64_t now)
{
    if (knownAddresses_.size() < maxEntries_)
        return;
    std::erase_if(knownAddresses_, [&](const auto& item) { return now - item.second > rememberAddressMs; });
    if (knownAddresses_.size() < maxEntries_)
        return;
    std::vector<std::int64_t> times;
    times.reserve(knownAddresses_.size());
    for (const auto& item : knownAddresses_)
        times.push_back(item.second);
    auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const auto cutoff = *middle;
    std::erase_if(knownAddresses_, [&](const auto& item) { return item.second < cutoff; });
}

void LoginThrottle::pruneIfFull(std::int64_t now)
{
    if (entries_.size() < maxEntries_)
        return;
    const auto forget = std::max({account_.forgetAfterMs, address_.forgetAfterMs, accountWide_.forgetAfterMs});
    std::erase_if(entries_, [&](const auto& item) {
        return item.second.beingChecked == 0 && now >= item.second.nextAllowedMs &&
               now - item.second.lastFailureMs > forget;
    });
    if (entries_.size() < maxEntries_)
        return;
    // Still full under an attack from many keys: drop the half that failed longest ago.
    std::vector<std::int64_t> times;
    times.reserve(entries_.size());
    for (const auto& item : entries_)
        times.push_back(item.second.lastFailureMs);
    auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    const auto cutoff = *middle;
    std::erase_if(entries_,
                  [&](const auto& item) { return item.second.beingChecked == 0 && item.second.lastFailureMs < cutoff; });
}

} // namespace trailmark
