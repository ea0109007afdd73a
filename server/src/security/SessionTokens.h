#pragma once

#include <array>
#include <string>
#include <vector>

namespace trailmark {

// Session tokens: 32 random bytes sent to the game as 64 lower-case hex digits.
// Only a BLAKE2b digest of each token is stored, and a presented token is
// compared against the account's stored digests in constant time.
class SessionTokens {
public:
    using Digest = std::array<unsigned char, 32>;

    static std::string newToken();
    static Digest digestOf(const std::string& token);
    static bool matchesAny(const Digest& presented, const std::vector<Digest>& stored);
    static bool looksLikeToken(const std::string& token);
};

} // namespace trailmark
