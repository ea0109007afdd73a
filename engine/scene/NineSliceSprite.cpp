/*
 * Draws a region of a texture as up to nine quads. The source cuts come from rect_ and insets_,
 * the destination cuts from the content size, and draw works both out on each call, so resizing
 * needs no other step. init must set rect_ before it calls setCapInsets, which clamps against it.
 */
#include "scene/NineSliceSprite.h"

#include <algorithm>

#include "render/Renderer.h"
#include "render/TextureCache.h"

namespace glen {

Ptr<NineSliceSprite> NineSliceSprite::create(const std::string& file, Rect capInsets) {
    Texture* t = TextureCache::instance().addImage(file);
    const Rect whole = t ? Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh())) : Rect();
    return makeRef<NineSliceSprite>(t, whole, capInsets, file);
}

Ptr<NineSliceSprite> NineSliceSprite::createWithTexture(Texture* texture, Rect textureRect, Rect capInsets) {
    return makeRef<NineSliceSprite>(texture, textureRect, capInsets, texture ? texture->name() : std::string());
}

bool NineSliceSprite::init(Texture* texture, Rect textureRect, Rect capInsets, std::string name) {
    anchor_ = {0.5f, 0.5f};
    texture_ = Ptr<Texture>(texture);
    rect_ = textureRect;
    name_ = std::move(name);
    setCapInsets(capInsets);
    setContentSize(rect_.size);
    return true;
}

void NineSliceSprite::setCapInsets(Rect insets) {
    const float w = rect_.size.width, h = rect_.size.height;
    // For a 90 x 60 picture an empty rectangle gives a centre at (30, 20) of size 30 x 20.
    if (insets.size.width <= 0 || insets.size.height <= 0) insets = {w / 3, h / 3, w / 3, h / 3};
    // Keep the centre inside the picture.
    const float x0 = std::clamp(insets.minX(), 0.f, w), y0 = std::clamp(insets.minY(), 0.f, h);
    // The far edge is clamped no lower than the near one, so the centre's size cannot be negative:
    // in a picture 30 wide, x 20 with width 25 ends at 30 and leaves 10.
    insets_ = {x0, y0, std::clamp(insets.maxX(), x0, w) - x0, std::clamp(insets.maxY(), y0, h) - y0};
}

void NineSliceSprite::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    if (!texture_) return;
    const Color4B tint{color_.r, color_.g, color_.b, opacity};
    // A placeholder is stretched whole over the node, without slicing; rect_ and insets_ do not
    // apply to it.
    if (texture_->isPlaceholder()) {
        renderer.drawQuad(texture_.get(), {0, 0, float(texture_->pixelsWide()), float(texture_->pixelsHigh())},
                          {0, 0, contentSize_.width, contentSize_.height}, toWorld, tint);
        return;
    }
    // Source columns and rows in texture pixels (rows from the top).
    const float sx[4] = {rect_.minX(), rect_.minX() + insets_.minX(), rect_.minX() + insets_.maxX(), rect_.maxX()};
    const float sy[4] = {rect_.minY(), rect_.minY() + insets_.minY(), rect_.minY() + insets_.maxY(), rect_.maxY()};
    const float left = sx[1] - sx[0], right = sx[3] - sx[2];
    const float top = sy[1] - sy[0], bottom = sy[3] - sy[2];
    const float W = contentSize_.width, H = contentSize_.height;
    // Side columns of 20 + 20 in a width of 30 give 0.75: each shrinks to 15 and the middle gets
    // 0, which the loop skips.
    const float kx = left + right > W && left + right > 0 ? W / (left + right) : 1;
    const float ky = top + bottom > H && top + bottom > 0 ? H / (top + bottom) : 1;
    // Destination columns from the left and rows from the top, in node units.
    const float dx[4] = {0, left * kx, W - right * kx, W};
    const float dyTop[4] = {0, top * ky, H - bottom * ky, H};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            const float w = dx[col + 1] - dx[col], h = dyTop[row + 1] - dyTop[row];
            if (src.size.width <= 0 || src.size.height <= 0 || w <= 0 || h <= 0) continue;
            // Node space has y up: the top row sits at the top of the node.
            const Rect local{dx[col], H - dyTop[row + 1], w, h};
            renderer.drawQuad(texture_.get(), src, local, toWorld, tint);
        }
    }
}

} // namespace glen
