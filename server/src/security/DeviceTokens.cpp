/*
 * Signs and verifies per-account tokens without keeping a list of them: issue joins a fresh random
 * id to a MAC over the account and that id, and check recomputes the MAC from the id inside the
 * token. Both go through mac and share the key the constructor decodes, so a token verifies only
 * under the same key and for the same account.
 */
#include "security/DeviceTokens.h"

#include <sodium.h>

#include <stdexcept>

namespace trailmark {

namespace {

constexpr std::size_t idBytes = 16;
// Two characters a byte: 2 * (16 + 32) = 96.
constexpr std::size_t tokenLength = 2 * (idBytes + crypto_auth_BYTES);

std::string hex(const unsigned char* data, std::size_t size) {
    // sodium_bin2hex also writes a terminating NUL, so the buffer has one extra byte, dropped
    // again below.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), data, size);
    text.pop_back();
    return text;
}

bool isLowerHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

} // namespace

DeviceTokens::DeviceTokens(const std::string& keyHex) {
    static_assert(crypto_auth_KEYBYTES == 32 && crypto_auth_BYTES == 32);
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    std::size_t length = 0;
    if (keyHex.size() != 2 * key_.size() || !isLowerHex(keyHex) ||
        sodium_hex2bin(key_.data(), key_.size(), keyHex.data(), keyHex.size(), nullptr, &length, nullptr) != 0 ||
        length != key_.size())
        throw std::invalid_argument("the device token key is not 64 hexadecimal characters");
}

DeviceTokens::~DeviceTokens() { sodium_memzero(key_.data(), key_.size()); }

std::array<unsigned char, 32> DeviceTokens::mac(GameStore::AccountId account, const unsigned char* id) const {
    // The account id as 8 bytes, big-endian, then the token's id.
    unsigned char message[8 + idBytes];
    const auto value = static_cast<std::uint64_t>(account);
    // Account 258 gives six zero bytes, then 1 and 2; the fixed width keeps the boundary with the
    // id unambiguous.
    for (int i = 0; i < 8; ++i) message[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    std::copy(id, id + idBytes, message + 8);
    std::array<unsigned char, 32> out{};
    crypto_auth(out.data(), message, sizeof message, key_.data());
    return out;
}

std::string DeviceTokens::issue(GameStore::AccountId account) const {
    unsigned char id[idBytes];
    randombytes_buf(id, sizeof id);
    const auto signature = mac(account, id);
    return hex(id, sizeof id) + hex(signature.data(), signature.size());
}

std::optional<std::string> DeviceTokens::check(GameStore::AccountId account, const std::string& token) const {
    // sodium_hex2bin would also take upper case, and the returned id is cut from the text itself,
    // so one token spelt two ways would give two ids.
    if (token.size() != tokenLength || !isLowerHex(token)) return std::nullopt;
    unsigned char raw[idBytes + crypto_auth_BYTES];
    std::size_t length = 0;
    if (sodium_hex2bin(raw, sizeof raw, token.data(), token.size(), nullptr, &length, nullptr) != 0 ||
        length != sizeof raw)
        return std::nullopt;
    const auto expected = mac(account, raw);
    // Compares in constant time, so timing does not show how many leading bytes matched.
    if (sodium_memcmp(expected.data(), raw + idBytes, crypto_auth_BYTES) != 0) return std::nullopt;
    return token.substr(0, 2 * idBytes);
}

} // namespace trailmark
