// Shows part of a sprite's picture: a bar that grows from a midpoint, or a
// radial sweep (cooldown buttons). The percentage runs from 0 (nothing shown)
// to 100 (the whole picture).
//
// Bar: the change rate says how much each axis takes part (1 grows with the
// percentage, 0 stays whole); the midpoint says where the bar grows from along
// each axis, in content fractions: x 0 from the left edge, 1 from the right
// edge, 0.5 from the centre outwards; y 0 from the bottom, 1 from the top.
// Radial: the picture is swept clockwise from twelve o'clock about the
// midpoint. Reverse direction grows a bar from the mirrored midpoint
// (1 - midpoint) and sweeps radially counter-clockwise.
//
// The timer draws the sprite's picture, flip and colour with its own
// position, scale, rotation, opacity and colour; the sprite is not a child.
#pragma once

#include <array>
#include <string>

#include "render/Renderer.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

namespace glen {

enum class ProgressTimerType { Bar, Radial };

class ProgressTimer : public Node {
public:
    // A bar timer at 0 % showing `sprite`'s picture (none without a sprite).
    static Ptr<ProgressTimer> create(Sprite* sprite);
    bool init(Sprite* sprite);

    void setType(ProgressTimerType type) { type_ = type; }
    ProgressTimerType getType() const { return type_; }
    // Clamped to 0..100.
    void setPercentage(float percent);
    float getPercentage() const { return percentage_; }
    // Fractions of the content, each clamped to 0..1.
    void setMidpoint(Vec2 midpoint);
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 rate);
    Vec2 getBarChangeRate() const { return changeRate_; }
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    // Replaces the picture; the content size follows the sprite's.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    // The shown part of a bar in content fractions (min x, min y, max x, max y);
    // empty at 0 %.
    Rect barFraction() const;

    void draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) override;
    std::string textureName() const override;

private:
    void drawBar(Renderer& renderer, const AffineTransform& toWorld, Color4B tint, const Rect& src);
    void drawRadial(Renderer& renderer, const AffineTransform& toWorld, Color4B tint, const Rect& src);

    Ptr<Sprite> sprite_;
    ProgressTimerType type_ = ProgressTimerType::Bar;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 changeRate_{1, 1};
    bool reverse_ = false;
};

} // namespace glen
