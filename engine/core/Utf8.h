// UTF-8 helpers for text that counts in characters (code points), not bytes:
// edit-box limits, label wrapping, password masks. Malformed bytes never stop
// the walk: each one reads as U+FFFD and is skipped by sanitize().
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glen::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point that starts at `pos` into `out` and returns the position after it.
size_t next(std::string_view s, size_t pos, char32_t& out);
// Start of the code point that ends at `end` (end > 0).
size_t previous(std::string_view s, size_t end);
size_t count(std::string_view s);
// Byte offset of the n-th code point (s.size() when there are fewer).
size_t offsetOf(std::string_view s, size_t n);
void append(std::string& s, char32_t cp);
// The text with malformed sequences dropped.
std::string sanitize(std::string_view s);

} // namespace glen::utf8
