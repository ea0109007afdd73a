#include "store/BoardIndex.h"

#include <limits>
#include <mutex>

namespace trailmark {

std::int64_t BoardIndex::countAhead(std::int64_t best, std::int64_t seq) const
{
    if (best <= 0)
        return static_cast<std::int64_t>(tree_.size());
    // Strictly before (best, seq): a higher best, or the same best reached earlier.
    return static_cast<std::int64_t>(tree_.order_of_key({-best, seq, std::numeric_limits<AccountId>::min()}));
}

std::int64_t BoardIndex::playersAhead(std::int64_t best, std::int64_t seq, const Loader& load)
{
    {
        std::shared_lock lock(mutex_);
        if (!stale_)
            return countAhead(best, seq);
    }
    std::unique_lock lock(mutex_);
    if (stale_) {
        // Cleared before the read: a change committed meanwhile marks it stale again.
        stale_ = false;
        Tree fresh;
        for (const auto& entry : load()) {
            if (entry.best > 0)
                fresh.insert(keyOf(entry));
        }
        tree_.swap(fresh);
    }
    return countAhead(best, seq);
}

void BoardIndex::move(const Entry& before, const Entry& after)
{
    std::unique_lock lock(mutex_);
    if (before.best > 0)
        tree_.erase(keyOf(before));
    if (after.best > 0)
        tree_.insert(keyOf(after));
}

} // namespace trailmark
