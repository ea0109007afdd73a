#pragma once

#include <string>
#include <string_view>

namespace trailmark {

// The same acceptance rule the game applies before it sends an address, so the
// service never stores an address the game itself would refuse.
class EmailRule {
public:
    static bool isLegal(std::string_view email);
    // Addresses are compared case-insensitively; the rule admits ASCII only.
    static std::string canonicalKey(std::string_view email);
};

} // namespace trailmark
