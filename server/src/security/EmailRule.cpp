/*
 * Checks the form of an e-mail address and folds it to lower case as a lookup key, without asking
 * whether the mailbox exists.
 */
#include "security/EmailRule.h"

#include <algorithm>
#include <array>

namespace trailmark {

namespace {
bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
} // namespace

bool EmailRule::isLegal(std::string_view email) {
    if (email.empty() || !isAsciiAlnum(email.front())) return false;
    for (char c : email.substr(1)) {
        if (!isAsciiAlnum(c) && c != '_' && c != '.' && c != '-' && c != '@') return false;
    }
    if (std::count(email.begin(), email.end(), '@') != 1) return false;
    const auto at = email.find('@');
    const auto dotsAfterAt = std::count(email.begin() + static_cast<std::ptrdiff_t>(at), email.end(), '.');
    if (dotsAfterAt < 1 || dotsAfterAt > 3) return false;
    if (email.back() == '-' || email.back() == '.') return false;
    static constexpr std::array<std::string_view, 6> forbiddenPairs{"@.", ".@", "..", "--", "-@", "@-"};
    for (auto pair : forbiddenPairs) {
        if (email.find(pair) != std::string_view::npos) return false;
    }
    return true;
}

std::string EmailRule::canonicalKey(std::string_view email) {
    std::string key(email);
    // Only A to Z move, by 32, whatever the locale: A (65) becomes a (97), and digits stay.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return key;
}

} // namespace trailmark
