/*
 * Shows a string as a row of equal cells cut from one picture, working out each cell at draw time.
 * init stores the cell size before it calls setString, because the content size is computed from
 * it. draw asks cellFor where a character sits in the picture and leaves a gap when the answer is
 * false.
 */
#include "scene/LabelAtlas.h"

#include "core/Log.h"
#include "render/Renderer.h"
#include "render/TextureCache.h"

namespace glen {

Ptr<LabelAtlas> LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                   int itemHeight, char startChar) {
    return makeRef<LabelAtlas>(text, charMapFile, itemWidth, itemHeight, startChar);
}

bool LabelAtlas::init(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                      char startChar) {
    // Refused before the texture is set: cellFor gives up without a texture, so it does not reach
    // its divisions with a zero cell size.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("atlas label %s: cell size %dx%d is not usable", charMapFile.c_str(), itemWidth, itemHeight);
        return false;
    }
    anchor_ = {0, 0};
    file_ = charMapFile;
    texture_ = Ptr<Texture>(TextureCache::instance().addImage(charMapFile));
    itemWidth_ = itemWidth;
    itemHeight_ = itemHeight;
    startChar_ = static_cast<unsigned char>(startChar);
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    text_ = text;
    // The width counts bytes, not characters: three bytes with 20-pixel cells give 60.
    setContentSize({float(itemWidth_ * text_.size()), float(itemHeight_)});
}

bool LabelAtlas::cellFor(char ch, Rect& cell) const {
    if (!texture_ || texture_->isPlaceholder()) return false;
    const int columns = texture_->pixelsWide() / itemWidth_;
    const int rows = texture_->pixelsHigh() / itemHeight_;
    // An 80x64 picture with 16x32 cells has 5 columns and 2 rows; counting from '0', '7' has index
    // 7 and lies in column 2 of row 1, at (32, 32). The unsigned casts keep bytes above 127 from
    // turning negative.
    const int index = int(static_cast<unsigned char>(ch)) - int(startChar_);
    if (columns <= 0 || index < 0 || index >= columns * rows) return false;
    cell = {float(index % columns * itemWidth_), float(index / columns * itemHeight_), float(itemWidth_),
            float(itemHeight_)};
    return true;
}

void LabelAtlas::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    if (!texture_) return;
    const Color4B tint{color_.r, color_.g, color_.b, opacity};
    const float w = float(itemWidth_), h = float(itemHeight_);
    for (size_t i = 0; i < text_.size(); ++i) {
        const Rect local{float(i) * w, 0, w, h};
        if (texture_->isPlaceholder()) {
            // The missing picture shows its stand-in in every cell.
            renderer.drawQuad(texture_.get(), {0, 0, float(texture_->pixelsWide()), float(texture_->pixelsHigh())},
                              local, toWorld, tint);
            continue;
        }
        Rect cell;
        if (cellFor(text_[i], cell)) renderer.drawQuad(texture_.get(), cell, local, toWorld, tint);
    }
}

} // namespace glen
