#pragma once

#include "common/Clock.h"
#include "store/GameStore.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace trailmark {

// How many new accounts one client address may register: a burst, then one
// each interval (a token bucket per address). Registering costs a full
// password hash, so without a budget one address could keep every hashing slot
// busy with fresh addresses. State is in memory and per process, unless it is
// shared through a store that several instances use (shareThrough).
class RegisterBudget {
public:
    RegisterBudget(const Clock& clock, int burst, std::int64_t intervalMs, std::size_t maxEntries = 100000);

    // 0 when the address may register now (and the registration is counted),
    // otherwise milliseconds until it may.
    std::int64_t take(const std::string& address);
    // From now on the buckets live in `store`, so every instance on it counts
    // an address's registrations together.
    void shareThrough(GameStore& store) { shared_ = &store; }

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t updatedMs = 0;
    };
    void pruneIfFull(std::int64_t now);

    const Clock& clock_;
    int burst_;
    std::int64_t intervalMs_;
    std::size_t maxEntries_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    GameStore* shared_ = nullptr;
};

} // namespace trailmark
