#include "security/RegisterBudget.h"

#include <algorithm>
#include <cmath>

namespace trailmark {

RegisterBudget::RegisterBudget(const Clock& clock, int burst, std::int64_t intervalMs, std::size_t maxEntries)
    : clock_(clock), burst_(std::max(1, burst)), intervalMs_(std::max<std::int64_t>(1, intervalMs)),
      maxEntries_(maxEntries) {}

std::int64_t RegisterBudget::take(const std::string& address) {
    if (shared_) return shared_->takeRegisterToken(address, clock_.nowMillis(), burst_, intervalMs_);
    std::lock_guard lock(mutex_);
    const auto now = clock_.nowMillis();
    auto it = buckets_.find(address);
    if (it == buckets_.end()) {
        pruneIfFull(now);
        it = buckets_.emplace(address, Bucket{static_cast<double>(burst_), now}).first;
    }
    Bucket& bucket = it->second;
    const auto elapsed = std::max<std::int64_t>(0, now - bucket.updatedMs);
    bucket.tokens = std::min<double>(burst_, bucket.tokens + static_cast<double>(elapsed) / intervalMs_);
    bucket.updatedMs = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    return static_cast<std::int64_t>(std::ceil((1 - bucket.tokens) * static_cast<double>(intervalMs_)));
}

void RegisterBudget::pruneIfFull(std::int64_t now) {
    if (buckets_.size() < maxEntries_) return;
    // A bucket that has filled up again is the same as no bucket.
    const auto refilled = intervalMs_ * burst_;
    std::erase_if(buckets_, [&](const auto& item) { return now - item.second.updatedMs >= refilled; });
    // Spread over more addresses than that, an attack is met by the hashing
    // slots' reserve for returning players; memory stays bounded.
    if (buckets_.size() >= maxEntries_) buckets_.clear();
}

} // namespace trailmark
