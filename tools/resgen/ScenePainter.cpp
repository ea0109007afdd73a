/*
 * Paints backdrops and map scenery by layering filled shapes on a Canvas and returning it. A shape
 * is a distance function that is negative inside, given with a colour or colour function and a box
 * to fill. What is painted later covers what came earlier, so calls run from the far layers to the
 * near ones, and swapping two changes what hides what. Small helpers for hills, trees and stars
 * serve the larger painters, and scattered details come from seeded generators.
 */
#include "ScenePainter.h"

#include <cmath>

#include "CreaturePainter.h"
#include "Draw.h"
#include "StonePainter.h"

namespace resgen {
using namespace draw;

namespace {
// Fills everything below a wavy line. The sines are weighted 0.6 and 0.4, so the crest stays
// within amp of baseY, and the box starts 1.2 amp above it to leave room for the edge. y grows
// downwards, which makes the surface minus y negative under the line.
void hills(Canvas& c, float baseY, float amp, float freq, float phase, const Rgba& top, const Rgba& bottom) {
    int w = c.width(), h = c.height();
    c.fill(
        [=](float x, float y) {
            return (baseY -
                    amp * (0.6f * std::sin(x * freq + phase) + 0.4f * std::sin(x * freq * 2.3f + phase * 1.7f))) -
                   y;
        },
        [=](float, float y) {
            return top.mixed(bottom, std::clamp((y - baseY + amp) / (h - baseY + amp), 0.0f, 1.0f));
        },
        0, baseY - amp * 1.2f, float(w), float(h));
}

// Stands a tree with its foot at groundY. The three circles are painted after the trunk to hide
// its upper end. With size 100 and groundY 300 their centres lie at y 235, 213 and 191 with radii
// 42, 34 and 26, so the tip is at 165, inside a box that begins at 140.
void tree(Canvas& c, float x, float groundY, float size, const Rgba& leaf) {
    c.fill(
        [=](float px, float py) {
            return sd::roundRect(px, py, x - size * 0.08f, groundY - size * 0.6f, x + size * 0.08f, groundY,
                                 size * 0.04f);
        },
        Rgba::hex(0x6a3a1a), x - size, groundY - size, x + size, groundY);
    for (int i = 0; i < 3; ++i) {
        float cy = groundY - size * (0.65f + 0.22f * i), r = size * (0.42f - 0.08f * i);
        c.fill([=](float px, float py) { return sd::circle(px, py, x + (i - 1) * size * 0.05f, cy, r); },
               [=](float px, float py) { return shade(leaf, 0.25f - 0.5f * (py - (cy - r)) / (2 * r)); }, x - size,
               groundY - size * 1.6f, x + size, groundY);
    }
}

// Values are drawn in the order x, y, radius, brightness, so a draw added or moved here rearranges
// the stars even for an unchanged seed.
void sparkleField(Canvas& c, int n, uint32_t seed, float y0, float y1, float maxR) {
    Rng rng(seed);
    for (int i = 0; i < n; ++i) {
        float x = rng.range(0, float(c.width())), y = rng.range(y0, y1), r = rng.range(maxR * 0.3f, maxR);
        sparkle(c, x, y, r, Rgba{1, 1, 0.9f, rng.range(0.5f, 1.0f)});
    }
}
} // namespace

// Chooses the backdrop by name. A name that matches none of the tests gets the wheel picture, not
// an error, and index matters to "area" alone.
Canvas paintScene(const std::string& scene, int index, int w, int h) {
    Canvas c(w, h);
    if (scene == "title") {
        c.gradientV(Rgba::hex(0x1a1050), Rgba::hex(0xff9a5a));
        glow(c, w * 0.5f, h * 0.62f, w * 0.8f, Rgba::hex(0xffe0a0, 0.5f));
        sparkleField(c, 40, 7, 0, h * 0.45f, 8);
        hills(c, h * 0.66f, 50, 0.012f, 1, Rgba::hex(0x6a3a8a), Rgba::hex(0x3a1a5a));
        hills(c, h * 0.74f, 40, 0.018f, 3, Rgba::hex(0x3aa04a), Rgba::hex(0x1a6a2a));
        for (int i = 0; i < 6; ++i)
            tree(c, 40.0f + i * 115, h * 0.76f + (i % 2) * 20, 120, Rgba::hex(i % 2 ? 0x2a8a3a : 0x3ab04a));
        hills(c, h * 0.86f, 25, 0.02f, 5, Rgba::hex(0x5ac85a), Rgba::hex(0x2a7a2a));
    } else if (scene == "board") {
        // Dark carved stone with a wooden rim at the top for the skill bar.
        c.fill([](float, float) { return -1.0f; },
               [=](float x, float y) {
                   float n = 0.5f + 0.25f * std::sin(x * 0.05f + y * 0.03f) + 0.25f * std::sin(x * 0.011f - y * 0.07f);
                   return Rgba::hex(0x2a2440).mixed(Rgba::hex(0x3a3058), n);
               },
               0, 0, float(w), float(h));
        // Seven columns of six sockets, measured from the bottom edge so that they keep their
        // distance from it when h changes. Odd columns sit 49 higher, about half the row step of
        // 99, which makes the hexagons interlock. Column 0, row 0 is centred at (57, h - 72) and
        // column 1, row 0 at (143, h - 121).
        for (int col = 0; col < 7; ++col)
            for (int row = 0; row < 6; ++row) {
                float cx = col * 86.0f + 57, cy = float(h) - ((row + 1) * 99.0f - 27 + (col % 2 ? 49 : 0));
                auto hex = sd::regular(cx, cy, 52, 6, 0);
                c.fill([&](float x, float y) { return sd::polygon(x, y, hex); },
                       [=](float x, float y) {
                           // Squaring the distance keeps the middle dark and lights mainly the
                           // rim: halfway out gives 0.25, the corners 1.
                           float d = std::hypot(x - cx, y - cy) / 52;
                           return Rgba::hex(0x15122a)
                               .mixed(Rgba::hex(0x4a4070), std::clamp(d * d, 0.0f, 1.0f))
                               .withAlpha(0.9f);
                       },
                       cx - 53, cy - 53, cx + 53, cy + 53);
            }
        // The bar reaches 20 pixels past the left, right and top edges, more than its corner
        // radius of 18, so the rounded corners fall outside the canvas and a straight strip 110
        // high remains.
        float barTop = 0, barBottom = 110;
        c.fill(
            [=](float x, float y) { return sd::roundRect(x, y, -20, barTop - 20, float(w) + 20, barBottom, 18); },
            [=](float x, float y) { return shade(kWood, 0.15f * std::sin(y * 0.4f + std::sin(x * 0.02f) * 3) - 0.1f); },
            0, 0, float(w), barBottom);
        c.fill([=](float x, float y) { return std::abs(y - (barBottom - 3)) - 3; }, kGold, 0, barBottom - 8, float(w),
               barBottom + 2);
    } else if (scene == "area") {
        static const uint32_t sky[3][2] = {{0xffb46a, 0xffe6b0}, {0x6ac0ff, 0xd0f0ff}, {0x3a0a4a, 0xc03a6a}};
        // An index out of range falls back to the nearest area: 0 gives the first, 7 the third.
        int a = std::clamp(index, 1, 3) - 1;
        c.gradientV(Rgba::hex(sky[a][0]), Rgba::hex(sky[a][1]));
        if (a == 0) {
            glow(c, w * 0.75f, 80, 90, Rgba::hex(0xfff0a0, 0.9f));
            for (int i = 0; i < 4; ++i) {
                float x = 60.0f + i * 170, top = 150.0f + (i % 2) * 40;
                c.fill([=](float px, float py) { return sd::roundRect(px, py, x - 60, top, x + 60, float(h), 10); },
                       [=](float px, float py) {
                           return shade(Rgba::hex(0xc0502a), 0.2f * std::sin(py * 0.15f) - 0.1f * (px > x ? 1 : 0));
                       },
                       x - 70, top, x + 70, float(h));
            }
            hills(c, 300, 10, 0.02f, 0, Rgba::hex(0xe08a4a), Rgba::hex(0xa0502a));
        } else if (a == 1) {
            for (int i = 0; i < 5; ++i) cloud(c, 80.0f + i * 140, 50.0f + (i % 2) * 30, 140, 50, 0.9f);
            hills(c, 220, 30, 0.015f, 2, Rgba::hex(0x4aa05a), Rgba::hex(0x2a703a));
            for (int i = 0; i < 5; ++i) tree(c, 20.0f + i * 150, 300, 190, Rgba::hex(i % 2 ? 0x2a8a3a : 0x1a6a2a));
            hills(c, 305, 8, 0.03f, 1, Rgba::hex(0x6ac85a), Rgba::hex(0x3a8a3a));
        } else {
            sparkleField(c, 30, 33, 0, 200, 6);
            glow(c, w * 0.3f, 90, 70, Rgba::hex(0xff6a8a, 0.8f));
            for (int i = 0; i < 6; ++i) {
                // Tops step through 130, 165 and 200. The flat lower ends at 320 vanish under the
                // hill painted afterwards, whose crest stays at 310 or above; moving that hill
                // down would bare them.
                float x = 40.0f + i * 115, top = 130.0f + (i % 3) * 35;
                std::vector<Vec2> crystal{
                    {x, top}, {x + 32, top + 60}, {x + 22, 320}, {x - 22, 320}, {x - 32, top + 60}};
                c.fill([&](float px, float py) { return sd::polygon(px, py, crystal); },
                       [=](float px, float py) {
                           return Rgba::hex(0xa02ae0)
                               .mixed(Rgba::hex(0x3a0a6a), (py - top) / (320 - top))
                               .mixed(Rgba::hex(0xff8ae0), px < x ? 0.25f : 0);
                       },
                       x - 35, top, x + 35, 320);
            }
            hills(c, 300, 10, 0.02f, 4, Rgba::hex(0x5a1a5a), Rgba::hex(0x2a0a2a));
        }
    } else if (scene == "map") {
        c.fill([](float, float) { return -1.0f; },
               [=](float x, float y) {
                   float wave = 0.5f + 0.5f * std::sin(x * 0.06f + std::sin(y * 0.05f) * 2 + y * 0.02f);
                   return Rgba::hex(0x1a7ac8).mixed(Rgba::hex(0x2aa0e0), wave * 0.5f + 0.3f * y / h);
               },
               0, 0, float(w), float(h));
        Rng rng(9);
        for (int i = 0; i < 60; ++i) {
            float x = rng.range(0, float(w)), y = rng.range(0, float(h)), l = rng.range(10, 30);
            c.fill(
                [=](float px, float py) {
                    return sd::segment(px, py, {x, y}, {x + l, y}, 1.5f);
                },
                Rgba{1, 1, 1, 0.35f}, x - 2, y - 3, x + l + 2, y + 3);
        }
    } else if (scene == "squad") {
        c.gradientV(Rgba::hex(0x6a3a1a), Rgba::hex(0x2a1408));
        // Faint diamonds on a 64-pixel grid with alternate rows shifted by 32: the row at y = 0
        // starts at x = 0, the one at y = 64 at x = 32.
        for (int y = 0; y < h; y += 64)
            for (int x = (y / 64 % 2) * 32; x < w; x += 64) {
                auto d = sd::regular(float(x), float(y), 18, 4, 0);
                c.fill([&](float px, float py) { return sd::polygon(px, py, d); }, Rgba{1, 0.85f, 0.5f, 0.08f},
                       x - 20.0f, y - 20.0f, x + 20.0f, y + 20.0f);
            }
    } else { // wheel
        c.gradientV(Rgba::hex(0x3a0a6a), Rgba::hex(0x1a0a3a));
        // The glow is centred 788 pixels above the bottom edge, or halfway up a canvas shorter
        // than that: h = 960 gives y = 172, h = 600 gives 300.
        glow(c, w / 2.0f, 788 > h ? h / 2.0f : float(h - 788), w * 0.9f, Rgba::hex(0xff8ae0, 0.6f), 16);
        sparkleField(c, 50, 21, 0, float(h), 9);
    }
    return c;
}

// Draws one map island, with area 1 to 3 choosing the ground colour, scenery and stone. The glow
// goes first so that it shines from behind. The body scales with w and h, but the scenery sits at
// pixel offsets from cx and cy, so a very different canvas size needs new offsets.
Canvas paintIsland(int area, int w, int h, bool highlighted) {
    Canvas c(w, h);
    static const uint32_t ground[3] = {0xd0703a, 0x3ab04a, 0x8a3ac0};
    Rgba g = Rgba::hex(ground[std::clamp(area, 1, 3) - 1]);
    float cx = w / 2.0f, cy = h * 0.55f;
    if (highlighted) glow(c, cx, cy, w * 0.55f, Rgba::hex(0xfff0a0, 0.9f), 10);
    // Rocky underside then grassy top.
    std::vector<Vec2> rock{{cx - w * 0.42f, cy},
                           {cx + w * 0.42f, cy},
                           {cx + w * 0.2f, cy + h * 0.3f},
                           {cx, cy + h * 0.42f},
                           {cx - w * 0.22f, cy + h * 0.28f}};
    c.fill([&](float x, float y) { return sd::polygon(x, y, rock); },
           [=](float, float y) { return Rgba::hex(0x8a6a4a).mixed(Rgba::hex(0x4a3020), (y - cy) / (h * 0.42f)); }, 0, 0,
           float(w), float(h));
    // Slightly wider than the rock, 0.44 w against 0.42 w to either side, and painted after it to
    // hide its straight upper edge.
    c.fill([=](float x, float y) { return sd::ellipse(x, y, cx, cy, w * 0.44f, h * 0.16f); },
           [=](float x, float y) { return shade(g, 0.25f - 0.4f * (y - cy + h * 0.16f) / (h * 0.32f)); }, 0, 0,
           float(w), float(h));
    if (area == 1) {
        for (int i = 0; i < 3; ++i)
            c.fill(
                [=](float x, float y) {
                    return sd::roundRect(x, y, cx - 80 + i * 55.0f, cy - 70 - i * 10.0f, cx - 45 + i * 55.0f, cy, 6);
                },
                Rgba::hex(0xc0502a), 0, 0, float(w), float(h));
    } else if (area == 2) {
        tree(c, cx - 60, cy + 5, 110, Rgba::hex(0x2a8a3a));
        tree(c, cx + 50, cy, 140, Rgba::hex(0x1a6a2a));
    } else {
        for (int i = 0; i < 3; ++i) {
            float x = cx - 60 + i * 60.0f, top = cy - 100 + (i % 2) * 30.0f;
            std::vector<Vec2> crystal{{x, top}, {x + 18, top + 40}, {x + 12, cy}, {x - 12, cy}, {x - 18, top + 40}};
            c.fill([&](float px, float py) { return sd::polygon(px, py, crystal); },
                   [=](float px, float) { return Rgba::hex(px < x ? 0xe08aff : 0xa02ae0); }, 0, 0, float(w), float(h));
        }
    }
    // The area's stone hovers above it.
    drawStone(c, area == 1 ? 1 : area == 2 ? 4 : 0, cx - 35, 8, 0.7f);
    return c;
}

// Two layers of five translucent peaks, placed from a fixed seed. Layer 0 comes first, with
// summits between 0.1 h and 0.4 h; layer 1 is painted over it and sits 0.2 h lower.
Canvas paintMountains(int w, int h) {
    Canvas c(w, h);
    Rng rng(5);
    for (int layer = 0; layer < 2; ++layer)
        for (int i = 0; i < 5; ++i) {
            float x = rng.range(0, float(w)), peak = rng.range(h * 0.1f, h * 0.4f) + layer * h * 0.2f,
                  half = rng.range(120, 220);
            std::vector<Vec2> m{{x - half, float(h)}, {x, peak}, {x + half, float(h)}};
            Rgba col = layer ? Rgba::hex(0x3a8a5a, 0.55f) : Rgba::hex(0x5a7aa0, 0.45f);
            // The range fades out over its lowest quarter instead of ending in a straight line.
            c.fill([&](float px, float py) { return sd::polygon(px, py, m); },
                   [=](float, float py) {
                       return col.withAlpha(col.a * std::clamp((float(h) - py) / (float(h) * 0.25f), 0.0f, 1.0f));
                   },
                   x - half, peak, x + half, float(h));
            // The cap is the top fifth of the mountain. Its width shrinks by the same ratio, so
            // its lower corners lie on the slopes: peak 100, h 600 and half 200 put them at y 200,
            // 40 to either side. Only the far layer gets snow.
            std::vector<Vec2> snow{
                {x - half * 0.2f, peak + (h - peak) * 0.2f}, {x, peak}, {x + half * 0.2f, peak + (h - peak) * 0.2f}};
            if (!layer)
                c.fill([&](float px, float py) { return sd::polygon(px, py, snow); }, Rgba{1, 1, 1, 0.6f}, x - half,
                       peak, x + half, float(h));
        }
    return c;
}

// The widest cloud asks for 260, and half of that, 130, fits the margin of 140 at either end. w
// must exceed 280, or the range for the centres turns round.
Canvas paintCloudStrip(int w, int h, int seed) {
    Canvas c(w, h);
    Rng rng{uint32_t(seed)};
    // Centres far enough from the ends that no cloud is cut where the strip wraps.
    for (int i = 0; i < 7; ++i)
        cloud(c, rng.range(140, float(w) - 140), rng.range(h * 0.4f, h * 0.62f), rng.range(160, 260),
              rng.range(60, 100), 0.85f);
    return c;
}

} // namespace resgen
