/*
 * Builds sprites from picture files, textures or cached frames, and draws each as one textured
 * quad. Creation from a texture ends in initWithTexture(), which centres the anchor and hands the
 * rectangle to setTextureRect(), so source rectangle and content size start out equal. The frame
 * is kept beside the texture to answer which frame is shown and to supply the name; both
 * setTexture() overloads drop it. A sprite without a texture is valid and draws nothing.
 */
#include "scene/Sprite.h"

#include "render/SpriteFrameCache.h"
#include "render/TextureCache.h"

namespace glen {

Ptr<Sprite> Sprite::create() { return makeRef<Sprite>(); }

Ptr<Sprite> Sprite::create(const std::string& file) {
    return createWithTexture(TextureCache::instance().addImage(file));
}

Ptr<Sprite> Sprite::create(const std::string& file, const Rect& rect) {
    return createWithTexture(TextureCache::instance().addImage(file), rect);
}

Ptr<Sprite> Sprite::createWithTexture(Texture* texture) {
    // A missing texture still gives a sprite, an empty one, whereas a missing frame gives an empty
    // pointer.
    if (!texture) return create();
    return createWithTexture(texture, {0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh())});
}

Ptr<Sprite> Sprite::createWithTexture(Texture* texture, const Rect& rect) {
    auto s = makePtr<Sprite>();
    if (!s->initWithTexture(texture, rect)) return {};
    return s;
}

Ptr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return {};
    auto s = createWithTexture(frame->texture(), frame->rect());
    if (s) s->frame_ = Ptr<SpriteFrame>(frame);
    return s;
}

Ptr<Sprite> Sprite::createWithSpriteFrameName(const std::string& name) {
    return createWithSpriteFrame(SpriteFrameCache::instance().spriteFrameByName(name));
}

bool Sprite::init() { return initWithTexture(nullptr, {}); }

bool Sprite::initWithTexture(Texture* texture, const Rect& rect) {
    anchor_ = {0.5f, 0.5f};
    texture_ = Ptr<Texture>(texture);
    setTextureRect(rect);
    return true;
}

// A null texture leaves rectangle and content size alone. A 64 x 64 rectangle at the origin
// survives a change to a 128 x 128 picture, but on a 32 x 32 one it is replaced by the whole
// picture.
void Sprite::setTexture(Texture* texture) {
    texture_ = Ptr<Texture>(texture);
    frame_.reset();
    if (!texture) return;
    if (rect_.size.width <= 0 || rect_.maxX() > texture->pixelsWide() || rect_.maxY() > texture->pixelsHigh() ||
        texture->isPlaceholder())
        setTextureRect({0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh())});
}

// Takes the whole picture even where the old rectangle would fit, unlike the overload above.
void Sprite::setTexture(const std::string& file) {
    Texture* t = TextureCache::instance().addImage(file);
    texture_ = Ptr<Texture>(t);
    frame_.reset();
    if (t) setTextureRect({0, 0, float(t->pixelsWide()), float(t->pixelsHigh())});
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    texture_ = Ptr<Texture>(frame->texture());
    setTextureRect(frame->rect());
    frame_ = Ptr<SpriteFrame>(frame);
}

// An unknown name returns false and leaves the current picture in place.
bool Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* f = SpriteFrameCache::instance().spriteFrameByName(name);
    if (!f) return false;
    setSpriteFrame(f);
    return true;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    if (!texture_) return;
    // The placeholder is small: stretch all of it over whatever the sprite should cover.
    const Rect src =
        texture_->isPlaceholder() ? Rect(0, 0, float(texture_->pixelsWide()), float(texture_->pixelsHigh())) : rect_;
    // The target is the content size, not the rectangle, so changing the content size afterwards
    // stretches the picture.
    renderer.drawQuad(texture_.get(), src, {0, 0, contentSize_.width, contentSize_.height}, toWorld,
                      {color_.r, color_.g, color_.b, opacity}, blend_, flipX_);
}

std::string Sprite::textureName() const {
    if (frame_) return frame_->name();
    return texture_ ? texture_->name() : std::string();
}

Ptr<SpriteBatch> SpriteBatch::create(const std::string& file) {
    return createWithTexture(TextureCache::instance().addImage(file));
}

Ptr<SpriteBatch> SpriteBatch::createWithTexture(Texture* texture) {
    auto b = makePtr<SpriteBatch>();
    b->texture_ = Ptr<Texture>(texture);
    return b;
}

std::string SpriteBatch::textureName() const { return texture_ ? texture_->name() : std::string(); }

} // namespace glen
