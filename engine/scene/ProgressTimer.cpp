#include "scene/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/Texture.h"

namespace glen {

namespace {

Vec2 clamp01(Vec2 v) { return {std::clamp(v.x, 0.f, 1.f), std::clamp(v.y, 0.f, 1.f)}; }

// Where a ray from `centre` (inside the unit square) at `angle` radians
// clockwise from straight up leaves the square.
Vec2 rayExit(Vec2 centre, double angle) {
    const double dx = std::sin(angle), dy = std::cos(angle);
    double t = 1e9;
    if (dx > 1e-9) t = std::min(t, (1 - centre.x) / dx);
    if (dx < -1e-9) t = std::min(t, -centre.x / dx);
    if (dy > 1e-9) t = std::min(t, (1 - centre.y) / dy);
    if (dy < -1e-9) t = std::min(t, -centre.y / dy);
    return {float(centre.x + t * dx), float(centre.y + t * dy)};
}

double clockwiseAngle(Vec2 centre, Vec2 p) {
    double a = std::atan2(double(p.x - centre.x), double(p.y - centre.y));
    return a < 0 ? a + 2 * std::numbers::pi : a;
}

} // namespace

Ptr<ProgressTimer> ProgressTimer::create(Sprite* sprite) { return makeRef<ProgressTimer>(sprite); }

bool ProgressTimer::init(Sprite* sprite) {
    anchor_ = {0.5f, 0.5f};
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = Ptr<Sprite>(sprite);
    setContentSize(sprite ? sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percent) { percentage_ = std::clamp(percent, 0.f, 100.f); }
void ProgressTimer::setMidpoint(Vec2 midpoint) { midpoint_ = clamp01(midpoint); }
void ProgressTimer::setBarChangeRate(Vec2 rate) { changeRate_ = clamp01(rate); }

Rect ProgressTimer::barFraction() const {
    const float p = percentage_ / 100;
    const Vec2 mid = reverse_ ? Vec2(1 - midpoint_.x, 1 - midpoint_.y) : midpoint_;
    // An axis that does not take part stays whole; one that does shows p of itself.
    const float w = (1 - changeRate_.x) + changeRate_.x * p;
    const float h = (1 - changeRate_.y) + changeRate_.y * p;
    if (w <= 0 || h <= 0) return {};
    return {mid.x * (1 - w), mid.y * (1 - h), w, h};
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& toWorld, uint8_t opacity) {
    if (!sprite_ || !sprite_->getTexture() || percentage_ <= 0) return;
    Texture* texture = sprite_->getTexture();
    const Rect src = texture->isPlaceholder() ? Rect(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh()))
                                              : sprite_->getTextureRect();
    const Color3B a = sprite_->getColor(), b = color_;
    const Color4B tint{uint8_t(a.r * b.r / 255), uint8_t(a.g * b.g / 255), uint8_t(a.b * b.b / 255),
                       uint8_t(opacity * sprite_->getOpacity() / 255)};
    if (type_ == ProgressTimerType::Radial && percentage_ < 100) {
        drawRadial(renderer, toWorld, tint, src);
    } else {
        drawBar(renderer, toWorld, tint, src);
    }
}

void ProgressTimer::drawBar(Renderer& renderer, const AffineTransform& toWorld, Color4B tint, const Rect& src) {
    const Rect f = type_ == ProgressTimerType::Bar ? barFraction() : Rect(0, 0, 1, 1);
    if (f.size.width <= 0 || f.size.height <= 0) return;
    const bool flip = sprite_->isFlipX();
    // Picture columns run the other way when the sprite is mirrored; the renderer
    // then swaps the rectangle's ends, so the part keeps its place on screen.
    const float sx = flip ? src.maxX() - f.maxX() * src.size.width : src.minX() + f.minX() * src.size.width;
    const float sy = src.minY() + (1 - f.maxY()) * src.size.height;
    const Rect part(sx, sy, f.size.width * src.size.width, f.size.height * src.size.height);
    const Size s = contentSize_;
    const Rect local(f.minX() * s.width, f.minY() * s.height, f.size.width * s.width, f.size.height * s.height);
    renderer.drawQuad(sprite_->getTexture(), part, local, toWorld, tint, BlendMode::Normal, flip);
}

void ProgressTimer::drawRadial(Renderer& renderer, const AffineTransform& toWorld, Color4B tint, const Rect& src) {
    // Computed clockwise; a reversed sweep is the clockwise one of the mirrored picture, mirrored back.
    const Vec2 centre = reverse_ ? Vec2(1 - midpoint_.x, midpoint_.y) : midpoint_;
    const double sweep = percentage_ / 100 * 2 * std::numbers::pi;

    // The outline of the shown part: the top point, the corners the sweep has
    // passed (clockwise from the top right), and where the sweep's edge leaves.
    std::array<Vec2, 6> outline;
    size_t n = 0;
    outline[n++] = rayExit(centre, 0);
    for (Vec2 corner : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)})
        if (clockwiseAngle(centre, corner) < sweep) outline[n++] = corner;
    outline[n++] = rayExit(centre, sweep);

    const bool flipPicture = sprite_->isFlipX();
    const Size s = contentSize_;
    auto corner = [&](Vec2 f) {
        if (reverse_) f.x = 1 - f.x;
        const float u = flipPicture ? src.maxX() - f.x * src.size.width : src.minX() + f.x * src.size.width;
        return TexturedPoint{toWorld.apply({f.x * s.width, f.y * s.height}),
                             {u, src.minY() + (1 - f.y) * src.size.height}};
    };
    std::array<TexturedPoint, 15> points;
    size_t count = 0;
    const TexturedPoint hub = corner(centre);
    for (size_t i = 0; i + 1 < n; ++i) {
        points[count++] = hub;
        points[count++] = corner(outline[i]);
        points[count++] = corner(outline[i + 1]);
    }
    renderer.drawTriangles(sprite_->getTexture(), points.data(), count, tint);
}

std::string ProgressTimer::textureName() const { return sprite_ ? sprite_->textureName() : std::string(); }

} // namespace glen
