// The one rule for names the players give (nicknames, pet names), which the
// leaderboards, the account page and the pet cards draw: valid UTF-8 whose
// every character is printable ASCII (U+0020-U+007E), CJK punctuation
// (U+3000-U+303F), a CJK unified ideograph (U+4E00-U+9FFF) or a half- or
// full-width form (U+FF00-U+FFEF), and which the fonts those screens draw
// names in have glyphs for. The service holds names to the same ranges.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class DrawableName {
public:
    static constexpr const char* kMsgUndrawable = "名字含有无法显示的字符";
    // The code points of valid UTF-8 text; none for invalid text.
    static std::optional<std::u32string> codePoints(std::string_view utf8);
    // Every character lies in the ranges above.
    static bool inRanges(std::string_view utf8);
    // In the ranges, and every glyph is in the fonts names are drawn in.
    static bool drawable(std::string_view utf8);
    // drawable(), or else the toast "名字含有无法显示的字符" and false.
    static bool checkTyped(std::string_view utf8);
};
