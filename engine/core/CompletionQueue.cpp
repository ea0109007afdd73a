#include "core/CompletionQueue.h"

#include <algorithm>
#include <vector>

#include "core/EngineContext.h"

namespace glen {

CompletionQueue& CompletionQueue::instance() { return *EngineContext::current().completions; }

uint64_t CompletionQueue::begin() {
    std::lock_guard lock(mutex_);
    ++inFlight_;
    return nextTicket_++;
}

void CompletionQueue::finish(uint64_t ticket, std::function<void()> deliver) {
    {
        std::lock_guard lock(mutex_);
        ready_[ticket] = {arrivals_++, std::move(deliver)};
    }
    finished_.notify_all();
}

size_t CompletionQueue::deliverReady() {
    std::vector<std::pair<uint64_t, std::function<void()>>> batch;
    {
        std::lock_guard lock(mutex_);
        for (auto& [ticket, entry] : ready_) batch.emplace_back(entry.first, std::move(entry.second));
        inFlight_ -= ready_.size();
        ready_.clear();
    }
    std::sort(batch.begin(), batch.end(), [](auto& l, auto& r) { return l.first < r.first; });
    for (auto& [arrival, fn] : batch) {
        if (fn) fn();
    }
    return batch.size();
}

size_t CompletionQueue::drainInOrder() {
    std::vector<std::function<void()>> batch;
    {
        // Tickets begin only on the main thread, which is the caller: while it
        // waits here no new request can start, so "all in flight are ready" is
        // exactly "all started before the call are ready".
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return ready_.size() == inFlight_; });
        for (auto& [ticket, entry] : ready_) batch.push_back(std::move(entry.second));
        inFlight_ = 0;
        ready_.clear();
    }
    for (auto& fn : batch) {
        if (fn) fn();
    }
    return batch.size();
}

size_t CompletionQueue::outstanding() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

} // namespace glen
