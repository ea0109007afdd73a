/*
 * Turns a parsed property list into a texture name and a list of named rectangles, without loading
 * the picture itself.
 */
#include "render/SpriteSheet.h"

#include "core/Log.h"

namespace glen {

std::optional<SpriteSheet> SpriteSheet::fromDictionary(const PlistValue::Dictionary& root, const std::string& origin) {
    auto tex = root.find("texture");
    auto frames = root.find("frames");
    if (tex == root.end() || frames == root.end() || frames->second.asDictionary().empty()) {
        log("sprite sheet %s has no texture or no frames", origin.c_str());
        return std::nullopt;
    }
    SpriteSheet sheet;
    sheet.texture = tex->second.asString();
    for (const auto& [name, f] : frames->second.asDictionary()) {
        // Integer pixels, in Rect's order: x 10, y 20, w 30, h 40 gives Rect(10, 20, 30, 40).
        sheet.frames.emplace_back(
            name, Rect(float(f["x"].asInt()), float(f["y"].asInt()), float(f["w"].asInt()), float(f["h"].asInt())));
    }
    return sheet;
}

} // namespace glen
