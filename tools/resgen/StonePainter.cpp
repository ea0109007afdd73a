#include "StonePainter.h"

#include <cmath>

#include "Draw.h"

namespace resgen {
using namespace draw;

Rgba stoneColour(int type) {
    // Close to the particle colours the board uses for each type, brightened to read on dark wood.
    static const uint32_t colours[5] = {0xd23cf0, 0xf03a3a, 0xffd21e, 0x2f7bff, 0x1fb84a};
    return Rgba::hex(colours[type % 5]);
}

namespace {
// The outline of each type: a distinct silhouette per colour.
std::vector<Vec2> stoneShape(int type, float cx, float cy, float s) {
    switch (type) {
    case 0: return {{cx, cy - 42 * s}, {cx + 40 * s, cy}, {cx, cy + 42 * s}, {cx - 40 * s, cy}}; // rhombus
    case 2: return {{cx, cy - 40 * s}, {cx + 44 * s, cy + 36 * s}, {cx - 44 * s, cy + 36 * s}};  // triangle
    case 3:
        return {{cx - 34 * s, cy - 34 * s},
                {cx + 34 * s, cy - 34 * s},
                {cx + 34 * s, cy + 34 * s},
                {cx - 34 * s, cy + 34 * s}};
    case 4: return sd::regular(cx, cy, 40 * s, 6, 0); // hexagon
    default: return {};                               // 1: round
    }
}

float stoneDistance(int type, float x, float y, float cx, float cy, float s, float grow) {
    if (type == 1) return sd::circle(x, y, cx, cy, 38 * s + grow);
    auto pts = stoneShape(type, cx, cy, s);
    float r = type == 3 ? 10 * s : 5 * s;
    return sd::polygon(x, y, pts) - grow - r + r; // rounded by the AA ramp; corners softened below
}
} // namespace

void drawStone(Canvas& c, int type, float ox, float oy, float scale) {
    float cx = ox + 50 * scale, cy = oy + 45 * scale, s = scale;
    Rgba base = stoneColour(type);
    float x0 = ox, y0 = oy, x1 = ox + 100 * s, y1 = oy + 90 * s;
    // Soft coloured halo behind, dark rim, then a shaded body.
    c.fillSoft([=](float x, float y) { return stoneDistance(type, x, y - 3 * s, cx, cy, s, 0); }, Rgba{0, 0, 0, 0.45f},
               4 * s, x0, y0, x1, y1);
    c.fill([=](float x, float y) { return stoneDistance(type, x, y, cx, cy, s, 1.5f * s); }, shade(base, -0.6f), x0, y0,
           x1, y1);
    c.fill([=](float x, float y) { return stoneDistance(type, x, y, cx, cy, s, -2.0f * s); },
           [=](float x, float y) {
               float d = std::hypot(x - (cx - 12 * s), y - (cy - 14 * s)) / (60 * s);
               return shade(base, 0.45f - 0.95f * std::min(1.0f, d));
           },
           x0, y0, x1, y1);
    // Inner facet: the same shape, smaller, lighter at the top.
    auto inner = [=](float x, float y) {
        float k = 0.55f;
        return stoneDistance(type, cx + (x - cx) / k, cy + (y - cy) / k, cx, cy, s, 0) * k;
    };
    c.fill(
        inner,
        [=](float, float y) { return shade(base, 0.55f - 0.6f * (y - (cy - 25 * s)) / (50 * s)).withAlpha(0.85f); }, x0,
        y0, x1, y1);
    // Gloss and a star glint, so the stones sparkle on the board.
    c.fill([=](float x, float y) { return sd::ellipse(x, y, cx - 12 * s, cy - 20 * s, 14 * s, 7 * s); },
           Rgba{1, 1, 1, 0.55f}, x0, y0, x1, y1);
    sparkle(c, cx + 16 * s, cy - 16 * s, 9 * s, Rgba{1, 1, 1, 0.95f});
}

Canvas paintStoneAtlas() {
    Canvas atlas(256, 280);
    const int rects[5][2] = {{2, 183}, {2, 92}, {103, 92}, {103, 2}, {103, 184}};
    // Each stone is painted on its own 100 x 90 canvas so its shadow never leaks into a neighbour's cut.
    for (int t = 0; t < 5; ++t) {
        Canvas stone(100, 90);
        drawStone(stone, t, 0, 0);
        atlas.draw(stone, rects[t][0], rects[t][1]);
    }
    // Selection frame (2, 2, 100, 89): a golden rounded border with corner brackets and glow.
    float x0 = 2, y0 = 2, x1 = 102, y1 = 91;
    Canvas frame(100, 89);
    frame.fillSoft([](float x, float y) { return std::abs(sd::roundRect(x, y, 5, 5, 95, 84, 16)) - 3; },
                   Rgba{1, 0.9f, 0.3f, 0.7f}, 4, 0, 0, 100, 89);
    frame.fill(
        [=](float x, float y) {
            float outer = sd::roundRect(x, y, 3, 3, 97, 86, 18);
            return std::max(outer, -sd::roundRect(x, y, 8, 8, 92, 81, 14));
        },
        [](float, float y) { return Rgba::hex(0xfff2a0).mixed(Rgba::hex(0xffb000), y / 89); }, 0, 0, 100, 89);
    for (int i = 0; i < 4; ++i) {
        float cx = (i % 2) ? 90 : 10, cy = (i / 2) ? 79 : 10;
        frame.fill([=](float x, float y) { return sd::circle(x, y, cx, cy, 6); }, Rgba::hex(0xffffff), cx - 7, cy - 7,
                   cx + 7, cy + 7);
    }
    atlas.draw(frame, int(x0), int(y0));
    (void)x1;
    (void)y1;
    return atlas;
}

Canvas paintStoneBreak(int type, int frame) {
    Canvas c(100, 90);
    Rgba base = stoneColour(type);
    float t = frame / 4.0f;
    glow(c, 50, 45, 30 + 25 * t, base.withAlpha(0.8f * (1.1f - t)));
    glow(c, 50, 45, 18 + 10 * t, Rgba{1, 1, 1, 0.9f * (1 - t)});
    Rng rng(100 + type);
    for (int i = 0; i < 9; ++i) {
        float ang = i * 2 * float(M_PI) / 9 + rng.range(-0.2f, 0.2f);
        float dist = 10 + 34 * t * rng.range(0.8f, 1.2f);
        float px = 50 + std::cos(ang) * dist, py = 45 + std::sin(ang) * dist;
        float r = (7 - 4 * t) * rng.range(0.8f, 1.3f);
        auto shard = sd::regular(px, py, r, 3, ang * 57.3f + frame * 40);
        c.fill([&](float x, float y) { return sd::polygon(x, y, shard); }, shade(base, 0.3f).withAlpha(1 - t * 0.6f),
               px - r, py - r, px + r, py + r);
    }
    for (int i = 0; i < 4; ++i)
        sparkle(c, 50 + 34 * t * std::cos(i * 1.7f + 0.5f), 45 + 30 * t * std::sin(i * 1.7f + 0.5f), 8 * (1.2f - t),
                Rgba{1, 1, 1, 1 - t * 0.7f});
    return c;
}

} // namespace resgen
