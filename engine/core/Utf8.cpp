/*
 * Walks, counts, edits and cleans UTF-8 text by code point. Everything that reads text goes
 * through next(), which validates one sequence and moves forward by at least one byte, so the
 * loops built on it end on malformed input too. Writing is the separate job of append().
 */
#include "core/Utf8.h"

namespace glen::utf8 {
namespace {
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
} // namespace

// The caller must keep pos below s.size(), since the lead byte is read unchecked. The lead byte
// gives the length and the top bits of the code point.
size_t next(std::string_view s, size_t pos, char32_t& out) {
    const auto c0 = static_cast<unsigned char>(s[pos]);
    int len = 0;
    char32_t cp = 0;
    if (c0 < 0x80) {
        out = c0;
        return pos + 1;
    } else if ((c0 & 0xE0) == 0xC0) {
        len = 2, cp = c0 & 0x1F;
    } else if ((c0 & 0xF0) == 0xE0) {
        len = 3, cp = c0 & 0x0F;
    } else if ((c0 & 0xF8) == 0xF0) {
        len = 4, cp = c0 & 0x07;
    } else {
        out = kReplacement;
        return pos + 1;
    }
    if (pos + len > s.size()) {
        out = kReplacement;
        // A failed sequence uses up one byte, not its announced length, so valid text after it
        // survives: C3 41 reads as a replacement followed by the letter A.
        return pos + 1;
    }
    for (int i = 1; i < len; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if (!continuation(c)) {
            out = kReplacement;
            return pos + 1;
        }
        // Each continuation byte adds six bits: E2 82 AC builds up 0x2, then 0x82, then 0x20AC.
        cp = cp << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by sequence length. C0 80 decodes to 0, below the two-byte minimum of 0x80,
    // and is refused.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out = kReplacement;
        return pos + 1;
    }
    out = cp;
    return pos + len;
}

size_t previous(std::string_view s, size_t end) {
    // Walk forward from a safe start so that malformed bytes step back one at a time.
    size_t start = end >= 4 ? end - 4 : 0;
    while (start > 0 && continuation(static_cast<unsigned char>(s[start]))) --start;
    size_t pos = start, last = start;
    char32_t cp;
    while (pos < end) {
        last = pos;
        pos = next(s, pos, cp);
    }
    // If the walk steps past end, then end lies inside a character, and the answer is one byte
    // back.
    return pos == end ? last : end - 1;
}

size_t count(std::string_view s) {
    size_t n = 0;
    char32_t cp;
    for (size_t pos = 0; pos < s.size(); pos = next(s, pos, cp)) ++n;
    return n;
}

size_t offsetOf(std::string_view s, size_t n) {
    size_t pos = 0;
    char32_t cp;
    while (n-- > 0 && pos < s.size()) pos = next(s, pos, cp);
    return pos;
}

// Does not check its argument, so surrogates and values past U+10FFFF must be kept out by the
// caller. U+00E9 takes the two-byte branch and becomes C3 A9.
void append(std::string& s, char32_t cp) {
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | cp >> 6);
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | cp >> 12);
        s += char(0x80 | (cp >> 6 & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | cp >> 18);
        s += char(0x80 | (cp >> 12 & 0x3F));
        s += char(0x80 | (cp >> 6 & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
}

std::string sanitize(std::string_view s) {
    std::string out;
    // The result is never longer than the input, so one reservation is enough.
    out.reserve(s.size());
    char32_t cp;
    for (size_t pos = 0; pos < s.size();) {
        const size_t after = next(s, pos, cp);
        // A genuine U+FFFD in the input is three bytes; a malformed byte is one.
        if (!(cp == kReplacement && after == pos + 1)) out.append(s.substr(pos, after - pos));
        pos = after;
    }
    return out;
}

} // namespace glen::utf8
