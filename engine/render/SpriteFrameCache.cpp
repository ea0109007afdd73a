/*
 * Loading a sheet runs from the plist reader through SpriteSheet to TextureCache, then makes one
 * SpriteFrame per entry. An unreadable file arrives as an empty dictionary, which SpriteSheet
 * rejects. Lookups return pointers the cache still owns.
 */
#include "render/SpriteFrameCache.h"

#include <memory>

#include "core/EngineContext.h"
#include "core/Log.h"
#include "render/SpriteSheet.h"
#include "render/TextureCache.h"
#include "resources/Plist.h"

namespace glen {

SpriteFrameCache& SpriteFrameCache::instance() { return *EngineContext::current().spriteFrames; }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet) {
    if (sheets_.count(sheet)) return true;
    const auto description = SpriteSheet::fromDictionary(Plist::readFile(sheet), sheet);
    if (!description) return false;
    // A picture that cannot be decoded gives the checkered placeholder, so its frames are still
    // registered.
    Texture* texture = TextureCache::instance().addImage(description->texture);
    if (!texture) return false;
    for (const auto& [name, rect] : description->frames) frames_[name] = SpriteFrame::create(texture, rect, name);
    // Recorded last, so a sheet that failed can be tried again by a later call.
    sheets_.insert(sheet);
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame) frames_[name] = Ptr<SpriteFrame>(frame);
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        log("missing sprite frame: %s", name.c_str());
        return nullptr;
    }
    return it->second.get();
}

void SpriteFrameCache::removeAll() {
    frames_.clear();
    sheets_.clear();
}

} // namespace glen
