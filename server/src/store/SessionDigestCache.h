#pragma once

#include "store/GameStore.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace trailmark {

// The token digests of recently seen accounts, so checking a session costs a
// map look-up instead of a database query on every call. The store forgets an
// account's entry as soon as its sessions change, before the change is
// acknowledged, so a retired token stops working at once. A read that raced
// with such a change is not kept (the generation tells).
class SessionDigestCache {
public:
    using AccountId = GameStore::AccountId;
    using TokenDigest = GameStore::TokenDigest;

    explicit SessionDigestCache(std::size_t maxAccounts = 100000) : maxAccounts_(maxAccounts) {}

    std::optional<std::vector<TokenDigest>> find(AccountId id) const;
    // Taken before reading the database; keep() ignores reads older than a change.
    std::uint64_t generation() const;
    void keep(AccountId id, std::vector<TokenDigest> digests, std::uint64_t readAtGeneration);
    void forget(AccountId id);
    void forgetAll();

private:
    std::size_t maxAccounts_;
    mutable std::mutex mutex_;
    std::uint64_t generation_ = 0;
    std::unordered_map<AccountId, std::vector<TokenDigest>> digests_;
};

} // namespace trailmark
