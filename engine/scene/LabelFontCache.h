// Opened TrueType fonts, shared by every label and edit box.
//
// Font lookup: a name ending in ".ttf" is a resource file found through the
// resource search paths. Any other name (a family such as "Arial" or
// "Thonburi") maps to the resource "fonts/<name>.ttf" when it exists, else to
// the default font "bb1519.ttf". When neither is found (also for a missing
// ".ttf" resource), the system font
// /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf stands in, which
// covers Chinese. Each fallback is logged once per name.
//
// A name found among the resources is resolved once while the search paths
// stay the same.
//
// Fonts are opened once per (file, size, outline) and kept for the engine's
// life, each outline width a face of its own (switching one face's outline
// throws its glyph cache away). A font file is read into memory once and
// every face of it reads its glyphs from there, not from the disk. SDL_ttf is
// initialised with the cache.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace glen {

class LabelFontCache {
public:
    static constexpr const char* kDefaultFont = "bb1519.ttf";
    static constexpr const char* kSystemFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

    // The current engine's cache.
    static LabelFontCache& instance();

    // The file a font name resolves to, or empty when no font at all is available.
    std::string resolve(const std::string& fontName);
    // The opened font for a name, pixel size and outline width (pixels, 0 for
    // none); none (logged once) when no font can be opened.
    TTF_Font* font(const std::string& fontName, int size, int outline = 0);
    // Whether the font for a name has a glyph of its own for every code point
    // (none it would draw as an empty box); false when no font can be opened.
    bool providesGlyphs(const std::string& fontName, const std::u32string& codePoints);

    ~LabelFontCache();

private:
    friend class Engine;
    LabelFontCache();
    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts_;
    // Each font file's bytes, which its faces read from for as long as they live.
    std::map<std::string, std::string> files_;
    std::set<std::string> reported_;
    std::map<std::string, std::string> resolved_; // font name -> file, for resolvedWith_
    std::vector<std::string> resolvedWith_;       // the search paths the names were resolved in
    bool ready_ = false;
};

} // namespace glen
