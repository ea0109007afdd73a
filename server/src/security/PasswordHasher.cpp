/*
 * Runs libsodium's password hashing behind a counter, guarded by one mutex, that bounds how many
 * computations run at once. hash and verify take a Slot before the costly call and hold it until
 * they return; the Slot's destructor calls release, which lowers the count and wakes the waiters.
 * The constructor computes the decoy hash through hash too, so it needs the slot counts set and
 * libsodium initialised first.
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

PasswordHasher::PasswordHasher(Cost cost, int maxConcurrent)
    : cost_(cost), slots_(std::clamp(maxConcurrent, 1, 1024)), reserved_(slots_ / 2) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    char randomPassword[32];
    randombytes_buf(randomPassword, sizeof randomPassword);
    decoyHash_ = hash(std::string(randomPassword, sizeof randomPassword));
    if (decoyHash_.empty()) throw std::runtime_error("not enough memory for the password hash cost");
}

// Call with mutex_ held. With 5 slots, reserved_ is 5 / 2 = 2: ordinary work stops at 3 in use,
// returning work may fill all 5. With 1 slot nothing is reserved.
bool PasswordHasher::mayTake(Priority priority) const {
    if (priority == Priority::Returning) return inUse_ < slots_;
    return inUse_ < slots_ - reserved_ && returningWaiting_ == 0;
}

PasswordHasher::Slot PasswordHasher::slot(Priority priority) {
    std::unique_lock lock(mutex_);
    // Counted before the wait, because a non-zero count is what makes mayTake refuse ordinary
    // callers.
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
    // Waiters have different conditions, so waking just one could pick an ordinary caller that
    // must go back to sleep while a returning one stays asleep.
    freed_.notify_all();
}

std::string PasswordHasher::hash(const std::string& password, Priority priority) {
    char out[crypto_pwhash_STRBYTES];
    const Slot held = slot(priority);
    if (crypto_pwhash_str(out, password.data(), password.size(), cost_.opsLimit, cost_.memLimit) != 0) return {};
    return std::string(out);
}

bool PasswordHasher::verify(const std::string& storedHash, const std::string& password, Priority priority) {
    if (storedHash.empty()) return false;
    const Slot held = slot(priority);
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyAgainstDecoy(const std::string& password) { (void)verify(decoyHash_, password); }

bool PasswordHasher::needsRehash(const std::string& storedHash) const {
    return crypto_pwhash_str_needs_rehash(storedHash.c_str(), cost_.opsLimit, cost_.memLimit) != 0;
}

} // namespace trailmark
