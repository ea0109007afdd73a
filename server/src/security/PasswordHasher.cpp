#include "security/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace trailmark {

namespace {
// Releases the slot however the hashing call leaves.
class SlotGuard {
public:
    explicit SlotGuard(std::counting_semaphore<1024>& slots) : slots_(slots) { slots_.acquire(); }
    ~SlotGuard() { slots_.release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

private:
    std::counting_semaphore<1024>& slots_;
};
} // namespace

PasswordHasher::Cost PasswordHasher::Cost::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordHasher::Cost PasswordHasher::Cost::minimum()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PasswordHasher::PasswordHasher(Cost cost, int maxConcurrent)
    : cost_(cost), slots_(std::clamp(maxConcurrent, 1, 1024))
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    char randomPassword[32];
    randombytes_buf(randomPassword, sizeof randomPassword);
    decoyHash_ = hash(std::string(randomPassword, sizeof randomPassword));
    if (decoyHash_.empty())
        throw std::runtime_error("not enough memory for the password hash cost");
}

std::string PasswordHasher::hash(const std::string& password)
{
    char out[crypto_pwhash_STRBYTES];
    SlotGuard slot(slots_);
    if (crypto_pwhash_str(out, password.data(), password.size(), cost_.opsLimit, cost_.memLimit) != 0)
        return {};
    return std::string(out);
}

bool PasswordHasher::verify(const std::string& storedHash, const std::string& password)
{
    if (storedHash.empty())
        return false;
    SlotGuard slot(slots_);
    return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verifyAgainstDecoy(const std::string& password)
{
    (void)verify(decoyHash_, password);
}

bool PasswordHasher::needsRehash(const std::string& storedHash) const
{
    return crypto_pwhash_str_needs_rehash(storedHash.c_str(), cost_.opsLimit, cost_.memLimit) != 0;
}

} // namespace trailmark
