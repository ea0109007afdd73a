/*
 * Implements a float pixel buffer and the distance functions that shapes are drawn with. A fill
 * asks a distance function how far each pixel centre is from the edge, turns that into coverage,
 * asks a paint function for the colour and hands both to blend, which does the compositing.
 * Gradients and canvas-on-canvas drawing go through blend too, so they share its bounds check.
 * Whole-image colour changes rewrite the pixels in place, and bytes converts the result to 8 bits
 * per channel.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace resgen {

// Takes 0xRRGGBB: 0xff8a2a becomes 1.0, 138 / 255 = 0.541 and 42 / 255 = 0.165.
Rgba Rgba::hex(uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
}
Rgba Rgba::scaled(float k) const {
    return {std::clamp(r * k, 0.0f, 1.0f), std::clamp(g * k, 0.0f, 1.0f), std::clamp(b * k, 0.0f, 1.0f), a};
}
// Mixes alpha along with the colour. t is not clamped, so values outside 0 to 1 go beyond the two
// colours.
Rgba Rgba::mixed(const Rgba& o, float t) const {
    return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}
Rgba Rgba::withAlpha(float alpha) const { return {r, g, b, alpha}; }

Canvas::Canvas(int width, int height) : w_(width), h_(height), px_(size_t(width) * height, Rgba{0, 0, 0, 0}) {}

// Has no bounds check, so x and y must lie inside the canvas.
Rgba Canvas::pixel(int x, int y) const { return px_[size_t(y) * w_ + x]; }

// Source-over for straight alpha. Dividing by the resulting alpha keeps colours undimmed:
// half-covered white on an empty pixel stays white with alpha 0.5. Pixels off the canvas are
// ignored, which lets callers draw across the border.
void Canvas::blend(int x, int y, const Rgba& c, float coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (sa <= 0) return;
    Rgba& d = px_[size_t(y) * w_ + x];
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    // Alpha is stored last because the three colour lines still need the old value.
    d.a = oa;
}

void Canvas::fill(const Distance& dist, const Paint& paint, float x0, float y0, float x1, float y1) {
    // The box grows by a pixel for the soft edge and is cut to the canvas. Parts of a shape beyond
    // it are not drawn.
    int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(w_, int(std::ceil(x1)) + 1), iy1 = std::min(h_, int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            float fx = x + 0.5f, fy = y + 0.5f;
            // An edge through the pixel centre gives coverage 0.5; half a pixel further in gives
            // 1, half a pixel further out gives 0.
            float cov = std::clamp(0.5f - dist(fx, fy), 0.0f, 1.0f);
            if (cov > 0) blend(x, y, paint(fx, fy), cov);
        }
}

void Canvas::fill(const Distance& dist, const Rgba& colour, float x0, float y0, float x1, float y1) {
    fill(
        dist, [&](float, float) { return colour; }, x0, y0, x1, y1);
}

void Canvas::fillSoft(const Distance& dist, const Rgba& colour, float soft, float x0, float y0, float x1, float y1) {
    fill(
        [&](float x, float y) {
            float d = dist(x, y);
            // Shaped so that the 0.5 - dist step in fill yields the squared falloff. Halfway out,
            // at d = soft / 2, coverage is 0.25.
            return d <= 0 ? -1.0f : 0.5f - std::pow(std::max(0.0f, 1 - d / soft), 2.0f);
        },
        colour, x0 - soft, y0 - soft, x1 + soft, y1 + soft);
}

void Canvas::clear(const Rgba& c) { std::fill(px_.begin(), px_.end(), c); }

void Canvas::gradientV(const Rgba& top, const Rgba& bottom) {
    for (int y = 0; y < h_; ++y) {
        // Dividing by h_ - 1 makes the last row exactly the bottom colour; a canvas one row high
        // takes the top colour.
        Rgba c = top.mixed(bottom, h_ > 1 ? float(y) / (h_ - 1) : 0);
        for (int x = 0; x < w_; ++x) blend(x, y, c, 1);
    }
}

void Canvas::draw(const Canvas& src, int dx, int dy, bool mirror, float opacity) {
    for (int y = 0; y < src.h_; ++y)
        for (int x = 0; x < src.w_; ++x) {
            Rgba c = src.pixel(mirror ? src.w_ - 1 - x : x, y);
            if (c.a > 0) blend(dx + x, dy + y, c, opacity);
        }
}

// The region may reach past the canvas; those pixels stay transparent.
Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (x + i >= 0 && y + j >= 0 && x + i < w_ && y + j < h_) out.px_[size_t(j) * w + i] = pixel(x + i, y + j);
    return out;
}

void Canvas::hueShift(float degrees) {
    // Rotation about the grey axis in RGB space: cheap and keeps brightness.
    float a = degrees * float(M_PI) / 180.0f, c = std::cos(a), s = std::sin(a);
    float k = (1 - c) / 3.0f, q = std::sqrt(1.0f / 3.0f) * s;
    // Each row sums to 1, so greys do not change. At 180 degrees the diagonal is -1/3 and the rest
    // 2/3, turning pure red into (0, 0.67, 0.67) after clamping.
    float m[3][3] = {{c + k, k - q, k + q}, {k + q, c + k, k - q}, {k - q, k + q, c + k}};
    for (Rgba& p : px_) {
        float r = p.r * m[0][0] + p.g * m[0][1] + p.b * m[0][2];
        float g = p.r * m[1][0] + p.g * m[1][1] + p.b * m[1][2];
        float b = p.r * m[2][0] + p.g * m[2][1] + p.b * m[2][2];
        p.r = std::clamp(r, 0.0f, 1.0f);
        p.g = std::clamp(g, 0.0f, 1.0f);
        p.b = std::clamp(b, 0.0f, 1.0f);
    }
}

void Canvas::greyscale(float amount) {
    for (Rgba& p : px_) {
        float l = 0.3f * p.r + 0.59f * p.g + 0.11f * p.b;
        p = p.mixed(Rgba{l, l, l, p.a}, amount);
    }
}

std::vector<uint8_t> Canvas::bytes() const {
    std::vector<uint8_t> out(px_.size() * 4);
    auto q = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (size_t i = 0; i < px_.size(); ++i) {
        const Rgba& p = px_[i];
        // Alpha this low rounds to 0, so the colour is zeroed as well and invisible pixels come
        // out identical.
        bool clearPx = p.a < 0.5f / 255.0f;
        out[i * 4 + 0] = clearPx ? 0 : q(p.r);
        out[i * 4 + 1] = clearPx ? 0 : q(p.g);
        out[i * 4 + 2] = clearPx ? 0 : q(p.b);
        out[i * 4 + 3] = q(p.a);
    }
    return out;
}

namespace sd {
float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled-circle approximation; exact enough at the edge for shading.
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    // k is 1 on the edge. Along the longer axis the distance is underestimated: with radii 40 and
    // 20, a point 60 to the right gives 10 instead of 20.
    float k = std::sqrt(nx * nx + ny * ny);
    return (k - 1) * std::min(rx, ry);
}

float roundRect(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Measures to a box shrunk by the radius, then subtracts the radius to round the corners. The
    // centre of a 40 by 20 box with radius 5 gives -5 - 5 = -10.
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float segment(float x, float y, Vec2 a, Vec2 b, float halfWidth) {
    float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
    float len2 = bx * bx + by * by;
    // Clamping t rounds the ends, and a segment of zero length becomes a circle.
    float t = len2 > 0 ? std::clamp((px * bx + py * by) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(px - bx * t, py - by * t) - halfWidth;
}

float polygon(float x, float y, const std::vector<Vec2>& v) {
    float d = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        float wx = x - v[i].x, wy = y - v[i].y;
        float len2 = ex * ex + ey * ey;
        float t = len2 > 0 ? std::clamp((wx * ex + wy * ey) / len2, 0.0f, 1.0f) : 0;
        d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
        // Even-odd test: each edge crossed to the right of the point flips inside. The first
        // condition rules out horizontal edges, so the division never has a zero divisor.
        if (((v[i].y > y) != (v[j].y > y)) && (x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x))
            inside = !inside;
    }
    return inside ? -d : d;
}

std::vector<Vec2> regular(float cx, float cy, float r, int n, float rotationDeg) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        float a = (rotationDeg + 360.0f * i / n) * float(M_PI) / 180.0f;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

std::vector<Vec2> star(float cx, float cy, float rOuter, float rInner, int points, float rotationDeg) {
    std::vector<Vec2> pts;
    // Even corners are tips and odd ones notches. Five points give ten corners 36 degrees apart,
    // and since y grows downwards a rotation of -90 puts the first tip at the top.
    for (int i = 0; i < points * 2; ++i) {
        float r = (i % 2 == 0) ? rOuter : rInner;
        float a = (rotationDeg + 180.0f * i / points) * float(M_PI) / 180.0f;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}
} // namespace sd

} // namespace resgen
