/*
 * Limits how many memory-hungry password hashes run at once and decides which callers may wait for
 * one. A call passes two gates: admit() counts it and hands out a Ticket, then hash() or verify()
 * blocks in slot() until mayTake() agrees, and computes while holding a Slot. Both objects undo
 * their count in their destructors, so early returns and exceptions give the place back. The
 * counters share mutex_, which is not held during the hashing itself.
 */
#include "security/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace trailmark {

PasswordHasher::Cost PasswordHasher::Cost::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::Cost::minimum() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::Slot::~Slot() {
    if (owner_) owner_->release();
}

// With 4 slots and 16 workers, 2 slots are ordinary and ordinary calls may hold 8 threads, so 6
// may queue and one address gets 8 / 4 = 2.
PasswordHasher::Admission PasswordHasher::Admission::forWorkers(int maxConcurrent, int workerThreads) {
    const int slots = std::clamp(maxConcurrent, 1, 1024);
    // Rounds in favour of ordinary calls, as the constructor's reserve does: 5 slots give 3
    // ordinary and 2 reserved, and a single slot stays ordinary.
    const int ordinarySlots = slots - slots / 2;
    const int ordinaryAtMost = std::max(ordinarySlots, workerThreads / 2);
    Admission admission;
    admission.queued = std::min(4 * slots, ordinaryAtMost - ordinarySlots);
    // One address may take a quarter of what ordinary calls may hold.
    admission.perAddress = std::clamp((ordinarySlots + admission.queued) / 4, 1, 4);
    return admission;
}

// A moved-from ticket has a null owner, so each admission is given back once.
PasswordHasher::Ticket::~Ticket() {
    if (owner_) owner_->dismiss(*this);
}

PasswordHasher::PasswordHasher(Cost cost, int maxConcurrent, Admission admission)
    : cost_(cost), slots_(std::clamp(maxConcurrent, 1, 1024)), reserved_(slots_ / 2), admission_(admission) {
    admission_.queued = std::max(0, admission_.queued);
    admission_.perAddress = std::max(1, admission_.perAddress);
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    char randomPassword[32];
    randombytes_buf(randomPassword, sizeof randomPassword);
    // Hashed at the configured cost, so checking against it takes the work of a hash made with the
    // current settings.
    decoyHash_ = hash(std::string(randomPassword, sizeof randomPassword));
    if (decoyHash_.empty()) throw std::runtime_error("not enough memory for the password hash cost");
}

// Callers hold mutex_. inUse_ counts both priorities: with 4 slots and 2 reserved, two returning
// calls already make an ordinary one wait.
bool PasswordHasher::mayTake(Priority priority) const {
    if (priority == Priority::Returning) return inUse_ < slots_;
    return inUse_ < slots_ - reserved_ && returningWaiting_ == 0;
}

PasswordHasher::Slot PasswordHasher::slot(Priority priority) {
    std::unique_lock lock(mutex_);
    // Raised before the wait, because mayTake() turns ordinary callers away while this is above
    // zero.
    if (priority == Priority::Returning) ++returningWaiting_;
    freed_.wait(lock, [&] { return mayTake(priority); });
    if (priority == Priority::Returning) --returningWaiting_;
    ++inUse_;
    return Slot(this);
}

std::optional<PasswordHasher::Slot> PasswordHasher::trySlot(Priority priority) {
    std::lock_guard lock(mutex_);
    if (!mayTake(priority)) return std::nullopt;
    ++inUse_;
    return Slot(this);
}

void PasswordHasher::release() {
    {
        std::lock_guard lock(mutex_);
        --inUse_;
    }
    // Wakes every waiter, since a single wake-up could go to an ordinary call that still may not
    // run while a returning one sleeps on.
    freed_.notify_all();
}

std::string PasswordHasher::hash(const std::string& password, Priority priority) {
    char out[crypto_pwhash_STRBYTES];
    const Slot held = slot(priority);
    if (crypto_pwhash_str(out, password.data(), password.size(), cost_.opsLimit, cost_.memLimit) != 0) return {};
    return std::string(out);
}

// The cost is read from the stored hash, so hashes made under other settings still verify.
bool PasswordHasher::verify(const std::string& storedHash, const std::string& password, Priority priority) {
    if (storedHash.empty()) return false;
    const Slot held = slot(priority);
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyAgainstDecoy(const std::string& password) { (void)verify(decoyHash_, password); }

std::optional<PasswordHasher::Ticket> PasswordHasher::admit(Priority priority, const std::string& clientAddress) {
    if (priority == Priority::Returning) return Ticket(this, priority, {});
    std::lock_guard lock(mutex_);
    // The ordinary hashes may run in slots_ - reserved_ slots; past those,
    // admission.queued of them wait.
    if (ordinaryAdmitted_ >= slots_ - reserved_ + admission_.queued) return std::nullopt;
    auto& fromAddress = ordinaryPerAddress_[clientAddress];
    if (fromAddress >= admission_.perAddress) return std::nullopt;
    ++fromAddress;
    ++ordinaryAdmitted_;
    return Ticket(this, priority, clientAddress);
}

int PasswordHasher::ordinaryAdmitted() {
    std::lock_guard lock(mutex_);
    return ordinaryAdmitted_;
}

void PasswordHasher::dismiss(const Ticket& ticket) {
    if (ticket.priority_ == Priority::Returning) return;
    std::lock_guard lock(mutex_);
    --ordinaryAdmitted_;
    const auto it = ordinaryPerAddress_.find(ticket.address_);
    // Erasing at zero keeps the map to addresses that have a live ticket.
    if (it != ordinaryPerAddress_.end() && --it->second <= 0) ordinaryPerAddress_.erase(it);
}

std::string PasswordHasher::hash(const Ticket& ticket, const std::string& password) {
    return hash(password, ticket.priority());
}

bool PasswordHasher::verify(const Ticket& ticket, const std::string& storedHash, const std::string& password) {
    return verify(storedHash, password, ticket.priority());
}

void PasswordHasher::verifyAgainstDecoy(const Ticket& ticket, const std::string& password) {
    (void)verify(ticket, decoyHash_, password);
}

// Also true for a string libsodium cannot parse, for which it returns -1.
bool PasswordHasher::needsRehash(const std::string& storedHash) const {
    return crypto_pwhash_str_needs_rehash(storedHash.c_str(), cost_.opsLimit, cost_.memLimit) != 0;
}

} // namespace trailmark
