/*
 * Tests an address with plain character scans and returns at the first rule that fails. The order
 * matters: later steps rely on what earlier ones have settled.
 */
#include "online/LegalEmail.h"

#include <algorithm>
#include <array>

namespace {

bool letterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

} // namespace

bool legalEmail(std::string_view text) {
    if (text.empty() || !letterOrDigit(text.front())) return false;
    for (char c : text.substr(1))
        if (!letterOrDigit(c) && c != '_' && c != '.' && c != '-' && c != '@') return false;
    const auto at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
    const auto dots = std::count(text.begin() + static_cast<long>(at) + 1, text.end(), '.');
    if (dots < 1 || dots > 3) return false;
    if (text.back() == '-' || text.back() == '.') return false;
    static constexpr std::array<std::string_view, 6> kForbidden = {"@.", ".@", "..", "--", "-@", "@-"};
    for (auto pair : kForbidden)
        if (text.find(pair) != std::string_view::npos) return false;
    return true;
}
