#pragma once

#include "store/GameStore.h"

#include <array>
#include <optional>
#include <string>

namespace trailmark {

// Device tokens ("device cookies"): a successful login hands the device a
// token signed for that account, and a later login of the account that
// presents it is told apart from guesses made elsewhere. The login throttle
// then counts only that token's own failures against it, so strangers
// guessing the password from other devices cannot keep the owner out, and a
// stolen token still allows no more guesses than one device's.
//
// A token is 96 lower-case hexadecimal characters: a random 16-byte id and
// an HMAC-SHA-512-256 (libsodium's crypto_auth) over the account id and that
// id, under a key kept by the store, never in the code or the logs.
class DeviceTokens {
public:
    // keyHex: 64 hexadecimal characters (GameStore::secretKey). Throws
    // std::invalid_argument on anything else.
    explicit DeviceTokens(const std::string& keyHex);
    ~DeviceTokens();
    DeviceTokens(const DeviceTokens&) = delete;
    DeviceTokens& operator=(const DeviceTokens&) = delete;

    // The name the store keeps the key under.
    static constexpr const char* keyName = "device-token";

    std::string issue(GameStore::AccountId account) const;
    // The token's id (32 hexadecimal characters) when it was signed for
    // this account, else none.
    std::optional<std::string> check(GameStore::AccountId account, const std::string& token) const;

private:
    std::array<unsigned char, 32> mac(GameStore::AccountId account, const unsigned char* id) const;

    std::array<unsigned char, 32> key_{};
};

} // namespace trailmark
