/*
 * Decodes URL-encoded text and decides whether a text is fit to store as an XML record. The
 * storage check runs in stages, from UTF-8 and control characters through the XML guard to a full
 * parse, and the first failure ends it.
 */
#include "ops/RecordText.h"

#include "soap/XmlGuard.h"

#include <tinyxml2.h>

#include <cstdint>

namespace trailmark {

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

std::optional<std::string> RecordText::urlDecode(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must be present: "%41" gives 4 * 16 + 1 = 65, the letter A, while a
            // trailing "%4" fails the whole text.
            if (i + 2 >= encoded.size()) return std::nullopt;
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool RecordText::isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one, such as a stray continuation byte.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask strips the length bits. For C3 A9 it leaves 3, and the loop makes (3 << 6) |
        // 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong =
            (length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        // Refuses longer encodings than needed (C0 80 would decode to 0), surrogates, and values
        // past the end of Unicode.
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

bool RecordText::isStorableDocument(const std::string& text) {
    if (!isValidUtf8(text)) return false;
    // The bytes must be read as unsigned: as signed values, those from 0x80 up would be negative
    // and count as control characters.
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    if (!XmlGuard::refusal(text).empty()) return false;
    // tinyxml2 skips a document type declaration without acting on it, so a
    // record file's property-list DOCTYPE is harmless here.
    tinyxml2::XMLDocument document;
    // The root test refuses text that parses but holds no element, such as a lone comment.
    return document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS && document.RootElement() != nullptr;
}

} // namespace trailmark
