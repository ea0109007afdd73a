/*
 * Decides whether a name can be shown, in steps: decode the UTF-8 strictly, hold each code point
 * to the allowed ranges, then ask the font cache for the glyphs in both name fonts. Each step
 * builds on the one before, and the first failure ends the check. Only the check for typed names
 * reports a refusal, in the log and as a toast.
 */
#include "widgets/DrawableName.h"

#include "shell/HostBridge.h"

#include "core/Log.h"
#include "scene/LabelFontCache.h"

namespace {

// The fonts names are drawn in: the account page and own-name labels, and
// the leaderboard rows and pet cards.
constexpr const char* kNameFonts[] = {"bb1519.ttf", "Arial"};

bool allowed(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

} // namespace

std::optional<std::u32string> DrawableName::codePoints(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        // least is the smallest value a sequence of this length may carry: C1 81 decodes to 0x41,
        // below 0x80, and is refused as overlong.
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (extra > 0 && i + extra >= utf8.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E4 BD A0 goes 0x4, 0x13D, 0x4F60.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
        out += c;
        i += extra + 1;
    }
    return out;
}

// Empty text decodes to no code points and so passes.
bool DrawableName::inRanges(std::string_view utf8) {
    const auto points = codePoints(utf8);
    if (!points) return false;
    for (char32_t c : *points)
        if (!allowed(c)) return false;
    return true;
}

bool DrawableName::drawable(std::string_view utf8) {
    if (!inRanges(utf8)) return false;
    // The dereference needs no check of its own: inRanges has already refused text that does not
    // decode.
    const std::u32string points = *codePoints(utf8);
    for (const char* font : kNameFonts)
        if (!glen::LabelFontCache::instance().providesGlyphs(font, points)) return false;
    return true;
}

bool DrawableName::checkTyped(std::string_view utf8) {
    if (drawable(utf8)) return true;
    glen::log("name refused: it holds characters the game's fonts cannot draw");
    glen::log("%s", kMsgUndrawable);
    HostBridge::instance().makeTextFun(kMsgUndrawable);
    return false;
}
