#pragma once

#include <cstddef>
#include <memory>
#include <semaphore>
#include <string>

namespace trailmark {

// Argon2id password hashes (libsodium's crypto_pwhash_str format). The cost is
// a setting so tests can use libsodium's minimum limits, and the number of
// hashes computed at once is bounded: each one holds memLimit bytes, so a burst
// of logins must queue rather than exhaust memory.
class PasswordHasher {
public:
    struct Cost {
        unsigned long long opsLimit;
        std::size_t memLimit;
        static Cost interactive();
        static Cost minimum();
    };

    PasswordHasher(Cost cost, int maxConcurrent);

    // Empty on failure (out of memory).
    std::string hash(const std::string& password);
    bool verify(const std::string& storedHash, const std::string& password);
    // Spends the same effort as a real verification; used when the account is
    // unknown so that response time does not reveal which addresses exist.
    void verifyAgainstDecoy(const std::string& password);
    bool needsRehash(const std::string& storedHash) const;
    const Cost& cost() const { return cost_; }

private:
    Cost cost_;
    std::counting_semaphore<1024> slots_;
    std::string decoyHash_;
};

} // namespace trailmark
