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
    // Every label asks on every change: an answer found among the resources
    // is kept for as long as the search paths stay as they were. The system
    // font, the last resort while the resources are not in place, is not:
    // the next ask looks for them again.
    if (files.searchPaths() != resolvedWith_) {
        resolved_.clear();
        resolvedWith_ = files.searchPaths();
    }
    if (auto known = resolved_.find(fontName); known != resolved_.end()) return known->second;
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
    if (found.empty() && reported_.insert(fontName).second)
        log("fonts: no font for \"%s\" (nor %s, nor %s)", fontName.c_str(), kDefaultFont, kSystemFont);
    if (!found.empty() && found != kSystemFont) resolved_[fontName] = found;
    return found;
}

TTF_Font* LabelFontCache::font(const std::string& fontName, int size, int outline) {
    if (!ready_) return nullptr;
    if (size < 1) size = 1;
    if (outline < 0) outline = 0;
    const std::string file = resolve(fontName);
    if (file.empty()) return nullptr;
    auto key = std::make_tuple(file, size, outline);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    auto bytes = files_.find(file);
    if (bytes == files_.end()) {
        std::string data;
        // A path outside the resources (the system font) is read directly.
        if (auto found = FileUtils::instance().getFileData(file)) data = std::move(*found);
        bytes = files_.emplace(file, std::move(data)).first;
    }
    TTF_Font* f = nullptr;
    if (!bytes->second.empty())
        f = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->second.data(), int(bytes->second.size())), 1, size);
    if (!f)
        log("fonts: cannot open %s: %s", file.c_str(), bytes->second.empty() ? "cannot read the file" : TTF_GetError());
    if (f && outline > 0) TTF_SetFontOutline(f, outline);
    // A failed open is remembered too, so that it is tried and logged once.
    fonts_[key] = f;
    return f;
}

bool LabelFontCache::providesGlyphs(const std::string& fontName, const std::u32string& codePoints) {
    // The size does not change which glyphs a face has; one the labels use is opened anyway.
    TTF_Font* f = font(fontName, 24);
    if (!f) return false;
    for (char32_t c : codePoints)
        if (!TTF_GlyphIsProvided32(f, static_cast<Uint32>(c))) return false;
    return true;
}

} // namespace glen
