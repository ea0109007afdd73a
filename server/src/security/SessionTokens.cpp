/*
 * Makes random session tokens, checks their form and turns them into digests for comparison with
 * stored ones. No state is kept; a presented token passes through digestOf, and its digest goes to
 * matchesAny.
 */
#include "security/SessionTokens.h"

#include <sodium.h>

namespace trailmark {

std::string SessionTokens::newToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // 32 bytes give 64 digits, and sodium_bin2hex adds a terminating zero, hence 65.
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return std::string(hex);
}

bool SessionTokens::looksLikeToken(const std::string& token) {
    if (token.size() != 64) return false;
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Unkeyed, so the same token gives the same digest in every process.
SessionTokens::Digest SessionTokens::digestOf(const std::string& token) {
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return digest;
}

bool SessionTokens::matchesAny(const Digest& presented, const std::vector<Digest>& stored) {
    bool found = false;
    // Every stored digest is compared, so the time taken does not depend on which one matched.
    for (const auto& candidate : stored) found |= crypto_verify_32(presented.data(), candidate.data()) == 0;
    return found;
}

} // namespace trailmark
