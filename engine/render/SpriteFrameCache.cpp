#include "render/SpriteFrameCache.h"

#include <memory>

#include "core/EngineContext.h"
#include "core/Log.h"
#include "render/TextureCache.h"
#include "resources/Plist.h"

namespace glen {

SpriteFrameCache& SpriteFrameCache::instance() { return *EngineContext::current().spriteFrames; }

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheet) {
    if (sheets_.count(sheet)) return true;
    const PlistValue::Dictionary root = Plist::readFile(sheet);
    auto tex = root.find("texture");
    auto frames = root.find("frames");
    if (tex == root.end() || frames == root.end() || frames->second.asDictionary().empty()) {
        log("sprite sheet %s has no texture or no frames", sheet.c_str());
        return false;
    }
    Texture* texture = TextureCache::instance().addImage(tex->second.asString());
    if (!texture) return false;
    for (const auto& [name, f] : frames->second.asDictionary()) {
        Rect r(float(f["x"].asInt()), float(f["y"].asInt()), float(f["w"].asInt()), float(f["h"].asInt()));
        frames_[name] = SpriteFrame::create(texture, r, name);
    }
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
