#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trailmark {

// The same acceptance rule the game applies before it sends an address, so the
// service never stores an address the game itself would refuse.
class EmailRule {
public:
    // The longest address mail systems deliver to (RFC 5321 path limit, less the brackets).
    static constexpr std::size_t maxLength = 254;
    static bool isLegal(std::string_view email);
    // Addresses are compared case-insensitively; the rule admits ASCII only.
    static std::string canonicalKey(std::string_view email);
};

} // namespace trailmark
