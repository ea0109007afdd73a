/*
 * Turns font names into files and files into open SDL_ttf fonts. font() first calls resolve(),
 * which tries the named resource, the default font and the system font in that order, then looks
 * in the map by resolved file and size. The cache owns the fonts it hands out, so callers must not
 * close them or use them after the cache is destroyed.
 */
#include "scene/LabelFontCache.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <memory>

#include "core/EngineContext.h"
#include "core/Log.h"
#include "resources/FileUtils.h"

namespace glen {
namespace {
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

LabelFontCache& LabelFontCache::instance() { return *EngineContext::current().fonts; }

LabelFontCache::LabelFontCache() {
    // Starts SDL_ttf only if nothing else has; if that fails, font() gives null for every request.
    ready_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ready_) log("fonts: SDL_ttf cannot start: %s", TTF_GetError());
}

LabelFontCache::~LabelFontCache() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
    // SDL_ttf stays initialised: other caches may be created later in the same process.
}

std::string LabelFontCache::resolve(const std::string& fontName) {
    auto& files = FileUtils::instance();
    std::string found;
    if (endsWith(fontName, ".ttf")) {
        found = files.fullPathForFilename(fontName);
    } else if (!fontName.empty()) {
        found = files.fullPathForFilename("fonts/" + fontName + ".ttf");
    }
    if (found.empty()) found = files.fullPathForFilename(kDefaultFont);
    if (found.empty()) {
        std::error_code ec;
        if (std::filesystem::exists(kSystemFont, ec)) found = kSystemFont;
    }
    // insert().second is true only the first time a name arrives, which keeps this to one line per
    // name.
    if (found.empty() && reported_.insert(fontName).second)
        log("fonts: no font for \"%s\" (nor %s, nor %s)", fontName.c_str(), kDefaultFont, kSystemFont);
    return found;
}

TTF_Font* LabelFontCache::font(const std::string& fontName, int size) {
    if (!ready_) return nullptr;
    if (size < 1) size = 1;
    const std::string file = resolve(fontName);
    if (file.empty()) return nullptr;
    // Keyed by file, not by name, so two names that fall back to the same file share one open
    // font.
    auto key = std::make_pair(file, size);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(file.c_str(), size);
    if (!f) log("fonts: cannot open %s: %s", file.c_str(), TTF_GetError());
    // A failed open is remembered too, so that it is tried and logged once.
    fonts_[key] = f;
    return f;
}

} // namespace glen
