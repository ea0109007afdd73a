// Sprite frames by name, loaded from sheet files (docs/formats.md). Frame
// names are global: a later sheet's frame replaces an earlier one of the same name.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "render/SpriteFrame.h"

namespace glen {

class SpriteFrameCache {
public:
    // The current engine's cache.
    static SpriteFrameCache& instance();

    // Loads a sheet once; false (logged) when the sheet or its texture is unusable.
    bool addSpriteFramesWithFile(const std::string& sheet);
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // None (logged) when no loaded sheet has the frame; callers check.
    SpriteFrame* spriteFrameByName(const std::string& name) const;
    bool hasFrame(const std::string& name) const { return frames_.count(name) != 0; }
    void removeAll();

private:
    std::unordered_map<std::string, Ptr<SpriteFrame>> frames_;
    std::unordered_set<std::string> sheets_;
};

} // namespace glen
