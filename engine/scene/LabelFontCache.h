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
// Fonts are opened once per (file, size) and kept for the engine's life;
// SDL_ttf is initialised with the cache.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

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
    // The opened font for a name and pixel size; none (logged once) when no font can be opened.
    TTF_Font* font(const std::string& fontName, int size);

    ~LabelFontCache();

private:
    friend class Engine;
    LabelFontCache();
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::set<std::string> reported_;
    bool ready_ = false;
};

} // namespace glen
