#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace trailmark {

// Argon2id password hashes (libsodium's crypto_pwhash_str format). The cost is
// a setting so tests can use libsodium's minimum limits, and the number of
// hashes computed at once is bounded: each one holds memLimit bytes, so a burst
// of logins must queue rather than exhaust memory. Half the slots (at least
// one, when there are two or more) are kept for returning players, accounts
// that have signed in before, and they go first whenever a slot frees: a flood
// of registrations or of logins for unknown addresses cannot keep a real
// player waiting behind it. Calls are admitted before they wait (admit): the
// ordinary ones only while few of them wait, and only a few from each client
// address, so a flood is refused at once rather than holding the threads that
// would carry a returning player's login, and one address cannot fill the
// queue for everyone else's new players.
class PasswordHasher {
public:
    enum class Priority { Ordinary, Returning };

    struct Admission {
        int queued = 16;    // ordinary hashes waiting for a slot, past those running
        int perAddress = 4; // ordinary hashes admitted for one client address
        // For calls that hash on `workerThreads` threads, each holding its
        // thread while it waits: the ordinary ones may hold at most half of
        // them, so the rest keep carrying returning players' logins.
        static Admission forWorkers(int maxConcurrent, int workerThreads);
    };

    // An admitted call, until destroyed: it may then wait for a slot.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept
            : owner_(other.owner_), priority_(other.priority_), address_(std::move(other.address_)) {
            other.owner_ = nullptr;
        }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket();
        Priority priority() const { return priority_; }

    private:
        friend class PasswordHasher;
        Ticket(PasswordHasher* owner, Priority priority, std::string address)
            : owner_(owner), priority_(priority), address_(std::move(address)) {}
        PasswordHasher* owner_;
        Priority priority_;
        std::string address_;
    };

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

    PasswordHasher(Cost cost, int maxConcurrent, Admission admission);
    PasswordHasher(Cost cost, int maxConcurrent) : PasswordHasher(cost, maxConcurrent, Admission{}) {}

    // A returning player's call is always admitted; an ordinary one only
    // while its queue and its address's share have room (none: refuse it).
    std::optional<Ticket> admit(Priority priority, const std::string& clientAddress);
    // The hash of an admitted call, waiting for a slot of its priority.
    std::string hash(const Ticket& ticket, const std::string& password);
    bool verify(const Ticket& ticket, const std::string& storedHash, const std::string& password);
    void verifyAgainstDecoy(const Ticket& ticket, const std::string& password);

    // Empty on failure (out of memory).
    std::string hash(const std::string& password, Priority priority = Priority::Ordinary);
    bool verify(const std::string& storedHash, const std::string& password, Priority priority = Priority::Ordinary);
    // Spends the same effort as a real verification; used when the account is
    // unknown so that response time does not reveal which addresses exist.
    void verifyAgainstDecoy(const std::string& password);
    bool needsRehash(const std::string& storedHash) const;
    const Cost& cost() const { return cost_; }

    // Ordinary calls admitted and not yet done (for tests and the operator's view).
    int ordinaryAdmitted();

    // Waits for a slot of this priority.
    Slot slot(Priority priority);
    // A slot at once, or none when all those this priority may use are taken.
    std::optional<Slot> trySlot(Priority priority);

private:
    bool mayTake(Priority priority) const;
    void release();
    void dismiss(const Ticket& ticket);

    Cost cost_;
    int slots_;
    int reserved_; // kept for Priority::Returning
    std::mutex mutex_;
    std::condition_variable freed_;
    int inUse_ = 0;
    int returningWaiting_ = 0;
    std::string decoyHash_;
    Admission admission_;
    int ordinaryAdmitted_ = 0; // guarded by mutex_
    std::unordered_map<std::string, int> ordinaryPerAddress_;
};

} // namespace trailmark
