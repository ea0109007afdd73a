/*
 * Decides which address a request is attributed to, by comparing IP addresses in one canonical
 * spelling. Configured proxies are stored in that form and header entries are converted before the
 * set lookup, so two spellings of one address match. The peer is looked up as given, so it must
 * already be canonical.
 */
#include "http/TrustedProxies.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <stdexcept>

namespace trailmark {

namespace {

std::string trimmed(const std::string& text, std::size_t begin, std::size_t end) {
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

// Comma-separated entries, blanks around them dropped.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> entries;
    std::size_t begin = 0;
    for (;;) {
        const auto comma = text.find(',', begin);
        const auto end = comma == std::string::npos ? text.size() : comma;
        // Empty pieces are kept: "a,,b" gives three entries and an empty text gives one, and
        // canonical() turns an empty entry down.
        entries.push_back(trimmed(text, begin, end));
        if (comma == std::string::npos) return entries;
        begin = comma + 1;
    }
}

} // namespace

TrustedProxies::TrustedProxies(const std::vector<std::string>& addresses) {
    for (const auto& address : addresses) {
        const auto form = canonical(address);
        if (form.empty())
            throw std::invalid_argument("a trusted proxy is given by its IP address, got \"" + address + "\"");
        addresses_.insert(form);
    }
}

std::string TrustedProxies::clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor) const {
    if (forwardedFor.empty() || !contains(peer)) return peer;
    // Several header lines are one list, in the order they arrived.
    std::vector<std::string> entries;
    for (const auto& value : forwardedFor)
        for (auto& entry : splitList(value)) entries.push_back(std::move(entry));
    std::string client = peer;
    // With P1 and P2 trusted, peer P1 and the list "X, C, P2", the walk passes P2 and returns C; X
    // is never looked at.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto address = canonical(*it);
        if (address.empty()) return peer;
        client = address;
        if (!contains(address)) return client;
    }
    // Every hop is a trusted proxy: the left-most is where the request began.
    return client;
}

std::string TrustedProxies::canonical(const std::string& text) {
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return {};
    char out[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return inet_ntop(AF_INET, &v4, out, sizeof out) ? out : std::string();
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return {};
    // The last four of the sixteen bytes hold the IPv4 address, so a mapped peer matches a proxy
    // configured in plain IPv4.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) return inet_ntop(AF_INET, &v6.s6_addr[12], out, sizeof out) ? out : std::string();
    return inet_ntop(AF_INET6, &v6, out, sizeof out) ? out : std::string();
}

std::vector<std::string> TrustedProxies::parseList(const std::string& text) {
    auto entries = splitList(text);
    // Built only for its check; the entries go back as written, not in canonical form.
    TrustedProxies check(entries); // throws on a bad entry
    return entries;
}

} // namespace trailmark
