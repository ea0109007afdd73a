// A picture: a texture rectangle drawn at its pixel size, tinted by the node's
// colour and faded by its opacity, optionally mirrored.
#pragma once

#include <string>

#include "render/Renderer.h"
#include "render/SpriteFrame.h"
#include "scene/Node.h"

namespace glen {

class Sprite : public Node {
public:
    // An empty sprite (no picture) that holds children.
    static Ptr<Sprite> create();
    // A picture file; a file that cannot be loaded shows the placeholder.
    static Ptr<Sprite> create(const std::string& file);
    static Ptr<Sprite> create(const std::string& file, const Rect& rect);
    static Ptr<Sprite> createWithTexture(Texture* texture);
    static Ptr<Sprite> createWithTexture(Texture* texture, const Rect& rect);
    static Ptr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
    // None when the frame is not loaded.
    static Ptr<Sprite> createWithSpriteFrameName(const std::string& name);

    bool init() override;
    bool initWithTexture(Texture* texture, const Rect& rect);

    // Keeps the current rectangle when it still fits, else takes the whole picture.
    void setTexture(Texture* texture);
    void setTexture(const std::string& file);
    Texture* getTexture() const { return texture_.get(); }
    // Rectangle in texture pixels (y from the top); sets the content size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return rect_; }
    void setSpriteFrame(SpriteFrame* frame);
    bool setSpriteFrame(const std::string& name);
    SpriteFrame* getSpriteFrame() const { return frame_.get(); }
    bool isFrameDisplayed(SpriteFrame* frame) const { return frame_.get() == frame; }

    void setFlipX(bool flip) { flipX_ = flip; }
    bool isFlipX() const { return flipX_; }
    void setBlendMode(BlendMode mode) { blend_ = mode; }

    void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) override;
    std::string textureName() const override;

protected:
    Ptr<Texture> texture_;
    Ptr<SpriteFrame> frame_;
    Rect rect_;
    bool flipX_ = false;
    BlendMode blend_ = BlendMode::Normal;
};

// A node bound to one texture whose children (sprites of that texture) it
// groups; the renderer batches consecutive quads of one texture anyway.
class SpriteBatch : public Node {
public:
    static Ptr<SpriteBatch> create(const std::string& file);
    static Ptr<SpriteBatch> createWithTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }
    std::string textureName() const override;

private:
    Ptr<Texture> texture_;
};

} // namespace glen
