#include "soap/XmlEscape.h"

#include <string_view>

namespace trailmark {

namespace {

// What a byte becomes: 0 for itself, otherwise the index of its replacement.
enum : unsigned char { Keep, Amp, Lt, Gt, Cr, Quot, Apos, Control };

constexpr std::string_view replacements[] = {"", "&amp;", "&lt;", "&gt;", "&#13;", "&quot;", "&apos;", "\xEF\xBF\xBD"};

struct Table {
    unsigned char kind[256] = {};
    constexpr explicit Table(bool quotes) {
        for (int c = 0; c < 0x20; ++c) kind[c] = Control;
        kind[static_cast<unsigned char>('\t')] = Keep;
        kind[static_cast<unsigned char>('\n')] = Keep;
        kind[static_cast<unsigned char>('\r')] = Cr;
        kind[static_cast<unsigned char>('&')] = Amp;
        kind[static_cast<unsigned char>('<')] = Lt;
        kind[static_cast<unsigned char>('>')] = Gt;
        if (quotes) {
            kind[static_cast<unsigned char>('"')] = Quot;
            kind[static_cast<unsigned char>('\'')] = Apos;
        }
    }
};

constexpr Table textTable(false), attributeTable(true);

// Copies the runs of bytes that stay as they are in one piece each: a board's
// rows are mostly such runs, and appending byte by byte cost more than the
// rest of the answer.
std::string escape(std::string_view text, const Table& table) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char kind = table.kind[static_cast<unsigned char>(text[i])];
        if (kind == Keep) continue;
        out.append(text.data() + runStart, i - runStart);
        out.append(replacements[kind]);
        runStart = i + 1;
    }
    out.append(text.data() + runStart, text.size() - runStart);
    return out;
}
} // namespace

std::string xmlEscapeText(std::string_view text) { return escape(text, textTable); }

std::string xmlEscapeAttribute(std::string_view text) { return escape(text, attributeTable); }

} // namespace trailmark
