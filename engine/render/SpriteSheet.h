// A sprite sheet's description (docs/formats.md): the texture it cuts and its
// frames by name. Read apart from the cache so that a sheet file from outside
// can be checked without a renderer.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "resources/PlistValue.h"

namespace glen {

struct SpriteSheet {
    std::string texture;
    std::vector<std::pair<std::string, Rect>> frames;

    // None (logged, naming `origin`) when the description names no texture or no frames.
    static std::optional<SpriteSheet> fromDictionary(const PlistValue::Dictionary& root, const std::string& origin);
};

} // namespace glen
