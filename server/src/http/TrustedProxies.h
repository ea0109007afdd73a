#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace trailmark {

// The reverse proxies whose word on the client's address is taken. Behind a
// proxy every connection comes from the proxy, so the per-address rules (the
// login throttle, the Register budget) would see one address for all players.
// A request whose TCP peer is a trusted proxy is attributed to the right-most
// X-Forwarded-For entry that is not itself a trusted proxy: entries further
// left were written by the client or by proxies nobody vouches for. From any
// other peer the header is ignored, so a client cannot choose its address.
class TrustedProxies {
public:
    TrustedProxies() = default;
    // Throws std::invalid_argument on an entry that is not an IPv4 or IPv6 address.
    explicit TrustedProxies(const std::vector<std::string>& addresses);

    bool empty() const { return addresses_.empty(); }
    // `address` in the canonical form of canonical().
    bool contains(const std::string& address) const { return addresses_.count(address) > 0; }

    // The client's address for a request from `peer` (canonical) carrying
    // these X-Forwarded-For header values, in the order they arrived. A
    // malformed header from a trusted proxy counts as none: the peer is used.
    std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor) const;

    // The address as inet_ntop writes it (IPv4-mapped IPv6 as IPv4, IPv6 in
    // its short lower-case form); empty when `text` is not an address.
    static std::string canonical(const std::string& text);
    // "10.0.0.1,10.0.0.2" -> its entries; throws std::invalid_argument on a bad one.
    static std::vector<std::string> parseList(const std::string& text);

private:
    std::unordered_set<std::string> addresses_;
};

} // namespace trailmark
