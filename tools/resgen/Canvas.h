#pragma once
// A straight-alpha RGBA float canvas with anti-aliased shape filling. Shapes are
// given as signed distance functions (negative inside), which keeps every
// primitive smooth-edged without a rasteriser of our own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace resgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    static Rgba hex(uint32_t rgb, float alpha = 1.0f);
    Rgba scaled(float k) const; // brightness, alpha kept
    Rgba mixed(const Rgba& o, float t) const;
    Rgba withAlpha(float alpha) const;
};

struct Vec2 {
    float x = 0, y = 0;
};

using Distance = std::function<float(float x, float y)>;
using Paint = std::function<Rgba(float x, float y)>;

class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }

    Rgba pixel(int x, int y) const;
    void blend(int x, int y, const Rgba& c, float coverage);

    // Fills where dist < 0 within the box [x0,x1) x [y0,y1), anti-aliased over one pixel.
    void fill(const Distance& dist, const Paint& paint, float x0, float y0, float x1, float y1);
    void fill(const Distance& dist, const Rgba& colour, float x0, float y0, float x1, float y1);
    // Soft fill: coverage ramps over `soft` pixels (glows and shadows).
    void fillSoft(const Distance& dist, const Rgba& colour, float soft, float x0, float y0, float x1, float y1);
    void clear(const Rgba& c);
    void gradientV(const Rgba& top, const Rgba& bottom);

    // Composites another canvas at (dx, dy), optionally mirrored horizontally.
    void draw(const Canvas& src, int dx, int dy, bool mirror = false, float opacity = 1.0f);
    // Copies a region out as a new canvas.
    Canvas crop(int x, int y, int w, int h) const;
    void hueShift(float degrees);
    void greyscale(float amount);

    // RGBA bytes, rows top to bottom.
    std::vector<uint8_t> bytes() const;

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// Signed distance helpers.
namespace sd {
float circle(float x, float y, float cx, float cy, float r);
float ellipse(float x, float y, float cx, float cy, float rx, float ry);
float roundRect(float x, float y, float x0, float y0, float x1, float y1, float radius);
float segment(float x, float y, Vec2 a, Vec2 b, float halfWidth);
float polygon(float x, float y, const std::vector<Vec2>& pts);
std::vector<Vec2> regular(float cx, float cy, float r, int n, float rotationDeg);
std::vector<Vec2> star(float cx, float cy, float rOuter, float rInner, int points, float rotationDeg);
} // namespace sd

} // namespace resgen
