/*
 * Remembers digests per account under one mutex, together with a counter that every forget raises,
 * so keep() can tell whether a forget ran since the caller took generation().
 */
#include "store/SessionDigestCache.h"

namespace trailmark {

std::optional<std::vector<SessionDigestCache::TokenDigest>> SessionDigestCache::find(AccountId id) const {
    std::lock_guard lock(mutex_);
    const auto it = digests_.find(id);
    if (it == digests_.end()) return std::nullopt;
    return it->second;
}

std::uint64_t SessionDigestCache::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

void SessionDigestCache::keep(AccountId id, std::vector<TokenDigest> digests, std::uint64_t readAtGeneration) {
    std::lock_guard lock(mutex_);
    if (readAtGeneration != generation_) return;
    // A crude bound on memory: start over rather than track recency.
    if (digests_.size() >= maxAccounts_) digests_.clear();
    digests_[id] = std::move(digests);
}

void SessionDigestCache::forget(AccountId id) {
    std::lock_guard lock(mutex_);
    // Raised even when the account has no entry, because a read may be under way: one begun at 4
    // is then dropped by keep() at 5, whichever account it was for.
    ++generation_;
    digests_.erase(id);
}

void SessionDigestCache::forgetAll() {
    std::lock_guard lock(mutex_);
    ++generation_;
    digests_.clear();
}

} // namespace trailmark
