#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace trailmark {

// Argon2id password hashes (libsodium's crypto_pwhash_str format). The cost is
// a setting so tests can use libsodium's minimum limits, and the number of
// hashes computed at once is bounded: each one holds memLimit bytes, so a burst
// of logins must queue rather than exhaust memory. Half the slots (at least
// one, when there are two or more) are kept for returning players, accounts
// that have signed in before, and they go first whenever a slot frees: a flood
// of registrations or of logins for unknown addresses cannot keep a real
// player waiting behind it.
class PasswordHasher {
public:
    enum class Priority { Ordinary, Returning };

    // Holds one hashing slot until destroyed.
    class Slot {
    public:
        Slot(Slot&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot& operator=(Slot&&) = delete;
        ~Slot();

    private:
        friend class PasswordHasher;
        explicit Slot(PasswordHasher* owner) : owner_(owner) {}
        PasswordHasher* owner_;
    };

    struct Cost {
        unsigned long long opsLimit;
        std::size_t memLimit;
        static Cost interactive();
        static Cost minimum();
    };

    PasswordHasher(Cost cost, int maxConcurrent);

    // Empty on failure (out of memory).
    std::string hash(const std::string& password, Priority priority = Priority::Ordinary);
    bool verify(const std::string& storedHash, const std::string& password, Priority priority = Priority::Ordinary);
    // Spends the same effort as a real verification; used when the account is
    // unknown so that response time does not reveal which addresses exist.
    void verifyAgainstDecoy(const std::string& password);
    bool needsRehash(const std::string& storedHash) const;
    const Cost& cost() const { return cost_; }

    // Waits for a slot of this priority.
    Slot slot(Priority priority);
    // A slot at once, or none when all those this priority may use are taken.
    std::optional<Slot> trySlot(Priority priority);

private:
    bool mayTake(Priority priority) const;
    void release();

    Cost cost_;
    int slots_;
    int reserved_; // kept for Priority::Returning
    std::mutex mutex_;
    std::condition_variable freed_;
    int inUse_ = 0;
    int returningWaiting_ = 0;
    std::string decoyHash_;
};

} // namespace trailmark
