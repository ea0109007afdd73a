/*
 * Draws one frame of an animated sprite, chosen by a painter name. paintFrame turns the frame's
 * place in its run into a progress t from 0 to 1, picks the branch whose name or prefix matches,
 * and computes each position, size and opacity from t or the frame number, so frames can be
 * painted in any order. Shapes are distance functions, negative inside, that are filled back to
 * front: a later fill covers an earlier one. The capture orb is shared by several effects, and
 * comic panels are built on a canvas of their own before a border goes round them.
 */
#include "EffectPainter.h"

#include <cmath>

#include "CreaturePainter.h"
#include "Draw.h"
#include "StonePainter.h"
#include "Text.h"

namespace resgen {
using namespace draw;

namespace {
// Taking the absolute distance to the circle and subtracting half the width leaves a band centred
// on r: with r = 56 and width = 3 it runs from 54.5 to 57.5. The box is padded by the full width,
// so the band's outer edge isn't cut off.
void ring(Canvas& c, float cx, float cy, float r, float width, const Rgba& col) {
    c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, cx, cy, r)) - width / 2; }, col, cx - r - width,
           cy - r - width, cx + r + width, cy + r + width);
}

} // namespace

// The capture orb: violet glass in a golden cage, with a star lock. `open` lifts
// the upper half away (the orb opening or bursting).
void captureBall(Canvas& c, float cx, float cy, float r, float open) {
    // The upper half is painted first and the lower one second. With a negative `open`, which
    // "catch" passes once its sine turns negative, the upper half sinks and the lower half covers
    // the overlap.
    for (int half = 0; half < 2; ++half) {
        float dy = half == 0 ? -open : 0;
        // This is negative on the side of the seam that the half keeps, and std::max with a shape
        // cuts the shape there. With cy = 50 and open = 6, the upper half keeps y < 44 and the
        // lower one y > 50, which leaves a gap of 6 px.
        auto clip = [=](float y) { return half == 0 ? (y - (cy + dy)) : ((cy + dy) - y); };
        // The brown disc is 3 px larger than the glass painted over it next, so a 3 px rim stays
        // visible.
        c.fill([=](float x, float y) { return std::max(sd::circle(x, y, cx, cy + dy, r + 3), clip(y)); },
               Rgba::hex(0x6a3a08), cx - r - 4, cy + dy - r - 4, cx + r + 4, cy + dy + r + 4);
        // The glass is palest at a point up and left of the centre and darkens with distance from
        // it. The far rim lies about 1.53 r from that point, so d reaches about 0.9 there, and
        // std::min keeps the mix from passing 1.
        c.fill([=](float x, float y) { return std::max(sd::circle(x, y, cx, cy + dy, r), clip(y)); },
               [=](float x, float y) {
                   float d = std::hypot(x - (cx - r * 0.35f), y - (cy + dy - r * 0.4f)) / (r * 1.7f);
                   return Rgba::hex(0xe0b0ff).mixed(Rgba::hex(0x5a1aa0), std::min(1.0f, d));
               },
               cx - r, cy + dy - r, cx + r, cy + dy + r);
        // The cage bars are the outline of a narrow ellipse, about 4 px thick, cut by the same
        // clip so that they part with their half.
        c.fill([=](float x,
                   float y) { return std::max(std::abs(sd::ellipse(x, y, cx, cy + dy, r * 0.42f, r)) - 2, clip(y)); },
               kGold, cx - r, cy + dy - r, cx + r, cy + dy + r);
    }
    // The belt and the star stay at cy whatever `open` is, so they belong to the lower half. They
    // come after both halves in order to cover the seam.
    c.fill([=](float x, float y) { return sd::roundRect(x, y, cx - r - 2, cy - 4, cx + r + 2, cy + 4, 3); },
           shade(kGold, -0.1f), cx - r - 3, cy - 5, cx + r + 3, cy + 5);
    star(c, cx, cy, r * 0.3f, kGold, true);
    // The highlight is shifted by `open` because it sits on the upper half and has to rise with
    // it.
    c.fill(
        [=](float x, float y) { return sd::ellipse(x, y, cx - r * 0.35f, cy - open - r * 0.55f, r * 0.3f, r * 0.16f); },
        Rgba{1, 1, 1, 0.6f}, cx - r, cy - open - r, cx + r, cy);
}

namespace {
// The narrator's box of a comic panel: parchment with an ink border.
void narration(Canvas& c, const std::string& text, float x0, float y0, float x1, float y1) {
    // The dark box is painted first, and the parchment, 3 px smaller on each side, leaves its edge
    // showing as the ink border.
    c.fill([=](float x, float y) { return sd::roundRect(x, y, x0, y0, x1, y1, 6); }, Rgba::hex(0x3a2410), x0 - 1,
           y0 - 1, x1 + 1, y1 + 1);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, x0 + 3, y0 + 3, x1 - 3, y1 - 3, 4); }, kParchment, x0, y0,
           x1, y1);
    TextStyle st;
    // The text size follows the box height: a box from y = 10 to 42 gives int(32 * 0.56) = 17.
    // Both fill colours are the same ink, so the letters have no gradient.
    st.size = int((y1 - y0) * 0.56f);
    st.fill = kInk;
    st.fillBottom = kInk;
    Text::draw(c, text, (x0 + x1) / 2, (y0 + y1) / 2, st, x1 - x0 - 16);
}

// A dark, horned silhouette looming behind the eyes.
void monsterShadow(Canvas& c, float cx, float cy, float r, const Rgba& col) {
    // The body's top lies at cy - 0.85 r and the horn tips at cy - 1.45 r, so the horns stand 0.6
    // r clear of it while their feet are sunk in the body and show no joint.
    c.fill([=](float x, float y) { return sd::ellipse(x, y, cx, cy + r * 0.15f, r * 1.25f, r); }, col, cx - r * 1.4f,
           cy - r * 1.2f, cx + r * 1.4f, cy + r * 1.3f);
    for (int side = -1; side <= 1; side += 2) {
        std::vector<Vec2> horn{{cx + side * r * 0.55f, cy - r * 0.55f},
                               {cx + side * r * 1.05f, cy - r * 1.45f},
                               {cx + side * r * 0.95f, cy - r * 0.4f}};
        c.fill([&](float x, float y) { return sd::polygon(x, y, horn); }, col, cx - r * 1.6f, cy - r * 1.6f,
               cx + r * 1.6f, cy);
    }
}

// Four panels: a quiet morning in the village; something wakes in the dark
// forest; it snatches the village's pets; the hero sets out with a pet and the
// magic stones to bring them back. The panels with the hero come in both
// looks, so the comic shows the one the player chose.
void comicPanel(Canvas& c, int which, bool male) {
    // `which` indexes the sky table directly and must be 0 to 3. The value 3 is handled by the
    // final else.
    float W = float(c.width()), H = float(c.height());
    static const uint32_t skies[4][2] = {
        {0x8ad0ff, 0xe0f6ff}, {0x120822, 0x3a1458}, {0xffb070, 0xffe0b0}, {0x5a2a8a, 0xff8a5a}};
    // The scene is painted on its own canvas, so that shapes may run past the edges and still be
    // trimmed evenly by the border step at the end.
    Canvas inner(c.width(), c.height());
    inner.gradientV(Rgba::hex(skies[which][0]), Rgba::hex(skies[which][1]));
    if (which == 0) {
        glow(inner, W * 0.55f, H * 0.24f, 34, Rgba::hex(0xfff2a0, 0.9f), 10);
        inner.fill([=](float x, float y) { return sd::circle(x, y, W * 0.55f, H * 0.24f, 18); }, Rgba::hex(0xffe060), 0,
                   0, W, H);
        inner.fill([=](float x, float y) { return (H * 0.7f - 20 * std::sin(x * 0.02f)) - y; }, Rgba::hex(0x5ac85a), 0,
                   0, W, H);
        // Three houses start at x = 60, 180 and 300. Each roof's foot is 2 px below the top of its
        // wall, so no sky shows between them.
        for (int i = 0; i < 3; ++i) {
            float hx = 60.0f + i * 120, hy = H * 0.62f;
            inner.fill([=](float x, float y) { return sd::roundRect(x, y, hx, hy - 50, hx + 70, hy + 10, 4); },
                       Rgba::hex(0xfff0d0), 0, 0, W, H);
            std::vector<Vec2> roof{{hx - 10, hy - 48}, {hx + 35, hy - 90}, {hx + 80, hy - 48}};
            inner.fill([&](float x, float y) { return sd::polygon(x, y, roof); }, Rgba::hex(0xd8362a), 0, 0, W, H);
        }
        // Village pets playing in the meadow.
        drawPet(inner, 3, W * 0.2f, H * 0.84f, 60);
        drawPet(inner, 6, W * 0.42f, H * 0.86f, 56);
        drawHero(inner, male, 1, W * 0.72f, H * 0.5f, 190);
        drawPet(inner, 0, W * 0.88f, H * 0.72f, 110);
        // Between the two speech bubbles that pop in over the top corners.
        narration(inner, "花谷村，一个平静的早晨……", W * 0.3f, 10, W * 0.7f, 42);
    } else if (which == 1) {
        // Something stirs in the dark forest: a looming shape and glowing eyes.
        monsterShadow(inner, W * 0.5f, H * 0.55f, H * 0.42f, Rgba::hex(0x2a0e3a));
        // Nine trees spaced W / 8 apart put the first and last on the panel's edges. (i * 5) % 3
        // cycles through 0, 2, 1, giving heights of 0.35, 0.59 and 0.47 H without any random
        // numbers. They are painted after the shadow, so they stand in front of it.
        for (int i = 0; i < 9; ++i) {
            float tx = i * W / 8, th = H * (0.35f + 0.12f * float((i * 5) % 3));
            std::vector<Vec2> tree{{tx - 34, H}, {tx, H - th}, {tx + 34, H}};
            inner.fill([&](float x, float y) { return sd::polygon(x, y, tree); }, Rgba::hex(0x0a0414), tx - 36,
                       H - th - 2, tx + 36, H);
        }
        // The eyes come after the trees so that no trunk hides them. They sit at 0.36 W and 0.64
        // W, evenly about the shadow's centre at 0.5 W.
        for (int i = 0; i < 2; ++i) {
            float ex = W * 0.36f + i * W * 0.28f, ey = H * 0.5f;
            glow(inner, ex, ey, 70, Rgba::hex(0xff3a3a, 0.7f));
            inner.fill([=](float x, float y) { return sd::ellipse(x, y, ex, ey, 48, 22); }, Rgba::hex(0xffe060), 0, 0,
                       W, H);
            inner.fill([=](float x, float y) { return sd::ellipse(x, y, ex, ey, 8, 20); }, Rgba::hex(0x1a0a0a), 0, 0, W,
                       H);
        }
        narration(inner, "黑森林深处，魔物醒来了……", 14, 12, W * 0.6f, 46);
    } else if (which == 2) {
        // The monster's claw carries off a village pet; the hero runs after it.
        Rgba claw = Rgba::hex(0x3a1458);
        inner.fill(
            [=](float x, float y) {
                return sd::segment(x, y, {0, H * 0.12f}, {W * 0.2f, H * 0.34f}, 22);
            },
            claw, 0, 0, W, H);
        // The three fingers start where the arm ends and spread to tips at 0.14, 0.22 and 0.30 W.
        // A change to the arm's end point has to be made in `base` too.
        for (int f = 0; f < 3; ++f) {
            Vec2 base{W * 0.2f, H * 0.34f}, tip{W * (0.14f + 0.08f * f), H * 0.62f};
            inner.fill([=](float x, float y) { return sd::segment(x, y, base, tip, 7); }, claw, 0, 0, W, H);
        }
        // Painted after the fingers, the pet lies over them. It has the same number, 3, as one of
        // the pets in the first panel's meadow.
        drawPet(inner, 3, W * 0.2f, H * 0.56f, 80);
        for (int i = 0; i < 4; ++i)
            sparkle(inner, W * (0.08f + 0.1f * i), H * (0.76f + 0.04f * (i % 2)), 7, Rgba::hex(0xfff6c0));
        for (int i = 0; i < 7; ++i)
            inner.fill(
                [=](float x, float y) {
                    return sd::segment(x, y, {W * 0.72f, 40.0f + i * 28}, {W - 16, 40.0f + i * 28}, 2);
                },
                Rgba{1, 1, 1, 0.7f}, 0, 0, W, H);
        inner.fill([=](float x, float y) { return H * 0.86f - y; }, Rgba::hex(0xd0903a), 0, 0, W, H);
        drawHero(inner, male, 1, W * 0.62f, H * 0.5f, 190);
        drawPet(inner, 0, W * 0.84f, H * 0.68f, 110);
        narration(inner, "魔物抓走了村里的宠物！", W * 0.42f, H - 46, W - 14, H - 10);
    } else {
        // The magic stones light up: the hero's pet faces the monster's.
        for (int t = 0; t < 5; ++t) drawStone(inner, t, 40.0f + t * 110, H * 0.6f + 10 * std::sin(t * 1.3f), 0.8f);
        drawPet(inner, 0, W * 0.2f, H * 0.32f, 140);
        drawPet(inner, 16, W * 0.8f, H * 0.32f, 140);
        glow(inner, W / 2, H * 0.32f, 80, Rgba::hex(0xfff060, 0.8f), 12);
        narration(inner, "带上伙伴和魔法石，把大家救回来！", 30, H - 48, W - 30, H - 10);
    }
    // Comic border.
    c.fill([=](float x, float y) { return sd::roundRect(x, y, 0, 0, W, H, 10); }, Rgba::hex(0x1a1a1a), 0, 0, W, H);
    // Copying only the pixels at least 6 px from the edges leaves the rest of this canvas blank,
    // so the dark rectangle already on c shows through as a 6 px border.
    Canvas clipped(c.width(), c.height());
    for (int y = 6; y < c.height() - 6; ++y)
        for (int x = 6; x < c.width() - 6; ++x) clipped.blend(x, y, inner.pixel(x, y), 1);
    c.draw(clipped, 0, 0);
}
} // namespace

// Returns false, with c untouched, for a name that no branch knows. The two branches that read
// characters out of the name, "break" and "comic", rely on the digit being in its place.
bool paintFrame(const std::string& painter, int frame, int first, int last, Canvas& c) {
    float W = float(c.width()), H = float(c.height()), cx = W / 2, cy = H / 2;
    // Frame 3 of a run from 1 to 5 gives t = 0.5. A run of one frame gives 0, which avoids a
    // division by zero.
    float t = last > first ? float(frame - first) / float(last - first) : 0.0f;
    // rfind with position 0 can match only at the start, so this tests for a prefix. The last
    // character must be the digit that picks the stone, and the assignment replaces the canvas,
    // size included.
    if (painter.rfind("break", 0) == 0) {
        c = paintStoneBreak(painter.back() - '0', frame);
    } else if (painter == "catch") {
        // This tests the absolute frame number, not t: frame 11 shows the closed orb at rest.
        if (frame == 11) {
            captureBall(c, cx, cy, 34, 0);
            sparkle(c, cx + 26, cy - 26, 12, kWhite);
        } else {
            // A ball flies in, opens and draws the prey into a beam of light.
            float k = std::min(1.0f, t * 1.25f);
            // k reaches 1 at t = 0.8 and holds there, so the approach ends before the run does.
            // The light grows from radius 30 to 64 meanwhile.
            glow(c, cx, cy, 30 + 34 * k, Rgba::hex(0xfff080, 0.8f * k), 10);
            // Six rings close in on the orb: their radii run from 30 to 60 at k = 0 and from 5 to
            // 10 at k = 1.
            for (int i = 0; i < 6; ++i)
                ring(c, cx, cy, (60 - 50 * k) * (0.5f + i * 0.1f), 2, Rgba{1, 1, 0.7f, 0.6f * (1 - k * 0.5f)});
            captureBall(c, cx, cy - 20 * (1 - k), 18 + 14 * k, 6 * std::sin(t * 6.28f));
        }
    } else if (painter == "slash") {
        // Angles are in radians and negative ones point up, as y runs down. The blade is centred
        // on a0 + 0.9 and reaches 1 radian to either side, so it sweeps from -1.7 to -0.5.
        float a0 = -2.6f + t * 1.2f;
        c.fill(
            [=](float x, float y) {
                // std::remainder folds the angle difference into -pi to pi, so atan2's jump can't
                // split the arc. Multiplying by 40 brings radians near to pixels, so std::max
                // compares like with like. The band's half thickness shrinks from 10 to 4.
                float ang = std::atan2(y - cy, x - cx), r = std::hypot(x - cx, y - cy);
                float inArc = std::abs(std::remainder(ang - a0 - 0.9f, 6.2832f)) - 1.0f;
                return std::max(std::abs(r - 52) - 10 * (1 - t * 0.6f), inArc * 40);
            },
            [=](float x, float y) {
                return Rgba::hex(0xffffff)
                    .mixed(Rgba::hex(0xff6ad5), std::hypot(x - cx, y - cy) / 70)
                    .withAlpha(1 - t * 0.7f);
            },
            0, 0, W, H);
        // The offsets 0 to 1.8 keep the four sparkles on the blade, which spans a0 - 0.1 to a0 +
        // 1.9.
        for (int i = 0; i < 4; ++i)
            sparkle(c, cx + 50 * std::cos(a0 + i * 0.6f), cy + 50 * std::sin(a0 + i * 0.6f), 10 * (1 - t * 0.5f),
                    kWhite);
    } else if (painter == "arrow") {
        // Points up: the effect is turned toward its target.
        glow(c, cx, cy + 20, 40, Rgba::hex(0xff6a3a, 0.6f));
        std::vector<Vec2> head{{cx, 10}, {cx + 18, 46}, {cx - 18, 46}};
        c.fill([&](float x, float y) { return sd::polygon(x, y, head); }, Rgba::hex(0xffe060), 0, 0, W, H);
        // The shaft starts 2 px above the foot of the head, so the two overlap without a gap.
        c.fill([=](float x, float y) { return sd::roundRect(x, y, cx - 5, 44, cx + 5, H - 30, 3); },
               Rgba::hex(0xff8a1e), 0, 0, W, H);
        for (int i = 0; i < 3; ++i)
            glow(c, cx + 6 * std::sin(t * 6 + i), H - 30 + i * 8.0f, 14 - i * 3.0f, Rgba::hex(0xffa040, 0.9f));
    } else if (painter == "lightning") {
        // Seeding with the frame number gives each frame its own bolt, yet the same frame comes
        // out alike on every run.
        Rng rng{uint32_t(frame * 17 + 3)};
        glow(c, cx, cy, 70, Rgba::hex(0xfff060, 0.5f));
        Vec2 p{cx, 4};
        // Each step goes down by at least 16 px, so the loop ends. std::clamp needs its low bound
        // not above its high one, so the canvas must be at least 40 px wide.
        while (p.y < H - 10) {
            Vec2 n{std::clamp(p.x + rng.range(-22, 22), 20.0f, W - 20), p.y + rng.range(16, 30)};
            c.fill([=](float x, float y) { return sd::segment(x, y, p, n, 5); }, Rgba::hex(0xffe060), 0, 0, W, H);
            c.fill([=](float x, float y) { return sd::segment(x, y, p, n, 2); }, kWhite, 0, 0, W, H);
            p = n;
        }
    } else if (painter == "water") {
        float k = t;
        glow(c, cx, cy, 30 + 30 * k, Rgba::hex(0x5fd0ff, 0.5f * (1 - k)));
        ring(c, cx, cy, 12 + 46 * k, 8 * (1 - k) + 1, Rgba::hex(0x9ae8ff, 1 - k * 0.7f));
        // The seed is fixed, unlike that of the lightning: each drop draws the same numbers in
        // each frame and so keeps its direction and speed while k moves it. An extra draw inside
        // the loop would change the drops after it.
        Rng rng(7);
        for (int i = 0; i < 10; ++i) {
            // Ten drops 0.628 apart fill the circle, each shifted by up to 0.2. The k * k term
            // below adds the fall, 30 px at the end.
            float a = i * 0.628f + rng.range(-0.2f, 0.2f), d = 10 + 50 * k * rng.range(0.7f, 1.1f);
            float dx = cx + d * std::cos(a), dy = cy + d * std::sin(a) + 30 * k * k;
            c.fill([=](float x, float y) { return sd::circle(x, y, dx, dy, 6 * (1 - k * 0.6f)); },
                   Rgba::hex(0x2f9bff, 0.9f), 0, 0, W, H);
            c.fill([=](float x, float y) { return sd::circle(x, y, dx - 2, dy - 2, 2); }, kWhite, 0, 0, W, H);
        }
    } else if (painter == "heal") {
        glow(c, cx, cy, 56, Rgba::hex(0x7dff6a, 0.5f * std::sin(t * 3.14f) + 0.1f));
        for (int i = 0; i < 5; ++i) {
            // std::fmod wraps a cross back to the bottom. On a canvas 128 px high with t = 0.5,
            // cross 2 has risen 70 + 74 = 144, which wraps at 108 to 36, so it's at y = 82.
            float px = 24 + i * 20.0f, py = H - 10 - std::fmod(t * 140 + i * 37, H - 20), s = 7 + (i % 2) * 3;
            c.fill(
                [=](float x, float y) {
                    return std::min(sd::roundRect(x, y, px - s, py - s / 3, px + s, py + s / 3, 2),
                                    sd::roundRect(x, y, px - s / 3, py - s, px + s / 3, py + s, 2));
                },
                Rgba::hex(0x3fe86a), 0, 0, W, H);
            sparkle(c, px + 10, py + 14, 5, kWhite);
        }
    } else if (painter == "shield") {
        float k = 0.6f + 0.4f * std::sin(t * 6.28f);
        // The cube keeps the middle clear and gathers the colour at the rim: opacity is 0.15 at
        // the centre, about 0.19 halfway out and 0.5 at the edge.
        c.fill([=](float x, float y) { return sd::circle(x, y, cx, cy, 56); },
               [=](float x, float y) {
                   return Rgba::hex(0x9ad0ff).withAlpha(0.15f +
                                                        0.35f * std::pow(std::hypot(x - cx, y - cy) / 56, 3.0f));
               },
               0, 0, W, H);
        ring(c, cx, cy, 56, 3, Rgba::hex(0xe0f6ff, 0.9f));
        auto hex = sd::regular(cx, cy, 26, 6, 30 + t * 60);
        c.fill([&](float x, float y) { return std::abs(sd::polygon(x, y, hex)) - 2; }, Rgba::hex(0xffffff, k), 0, 0, W,
               H);
        sparkle(c, cx - 30, cy - 30, 10, kWhite);
    } else if (painter == "drain") {
        glow(c, cx, cy, 50, Rgba::hex(0xff3a6a, 0.5f));
        // Eight drops spiral inward from radius 56 to 8. The heart is painted later and covers
        // them as they arrive.
        for (int i = 0; i < 8; ++i) {
            float a = i * 0.785f + t * 4, r = 48 * (1 - t) + 8;
            float px = cx + r * std::cos(a), py = cy + r * std::sin(a);
            c.fill([=](float x, float y) { return sd::circle(x, y, px, py, 6); }, Rgba::hex(0xe8163a), 0, 0, W, H);
        }
        std::vector<Vec2> heart;
        // Traces the heart curve with 40 points, scaled by 1.2 and with y negated because the
        // canvas runs down. i = 0 gives the notch at cy - 6, and i = 20 the lower point at cy +
        // 20.4.
        for (int i = 0; i < 40; ++i) {
            float a = i * 6.2832f / 40;
            heart.push_back(
                {cx + 1.2f * 16 * std::pow(std::sin(a), 3.0f),
                 cy - 1.2f * (13 * std::cos(a) - 5 * std::cos(2 * a) - 2 * std::cos(3 * a) - std::cos(4 * a))});
        }
        c.fill([&](float x, float y) { return sd::polygon(x, y, heart); }, Rgba::hex(0xff3a6a, 0.5f + 0.5f * t), 0, 0,
               W, H);
    } else if (painter == "fireball") {
        float k = t;
        glow(c, cx, cy, 60, Rgba::hex(0xff6a1a, 0.7f));
        // The core pulses up to radius 32, the same number that divides the distance in its colour
        // mix.
        c.fill([=](float x, float y) { return sd::circle(x, y, cx, cy, 26 + 6 * std::sin(k * 9)); },
               [=](float x, float y) {
                   return Rgba::hex(0xfff6a0).mixed(Rgba::hex(0xff3a1a), std::hypot(x - cx, y - cy) / 32);
               },
               0, 0, W, H);
        for (int i = 0; i < 6; ++i) {
            float a = i * 1.047f + k * 3;
            glow(c, cx + 36 * std::cos(a), cy + 36 * std::sin(a), 14, Rgba::hex(0xffa040, 0.8f));
        }
    } else if (painter == "catchdone") {
        glow(c, cx, cy, 60 + 10 * t, Rgba::hex(0xfff060, 0.8f), 12);
        TextStyle st;
        st.size = int(34 + 12 * std::sin(t * 3.14f));
        st.fill = Rgba::hex(0xfff6a0);
        st.fillBottom = Rgba::hex(0xff8a1e);
        st.gradient = true;
        st.outline = Rgba::hex(0x6a1a08);
        st.outlinePx = 4;
        Text::draw(c, "捕获成功", cx, cy, st, W - 6);
        for (int i = 0; i < 4; ++i)
            sparkle(c, cx + 60 * std::cos(i * 1.57f + t * 2), cy + 40 * std::sin(i * 1.57f + t * 2), 10, kWhite);
    } else if (painter == "catchover") {
        // The ball bursts open and the prey escapes.
        captureBall(c, cx, cy + 10 * t, 28, 20 * t);
        // Six puffs fly from 20 to 70 px out while they shrink from radius 6 to 1 and fade to 0.3.
        for (int i = 0; i < 6; ++i) {
            float a = i * 1.047f, d = 20 + 50 * t;
            c.fill(
                [=](float x, float y) {
                    return sd::circle(x, y, cx + d * std::cos(a), cy + d * std::sin(a), 5 * (1 - t) + 1);
                },
                Rgba::hex(0xc8c8d8, 1 - t * 0.7f), 0, 0, W, H);
        }
        // The words wait for frame number 4, whatever the run's length, so a run with other
        // numbers would move their start.
        if (frame >= 4) {
            TextStyle st;
            st.size = 32;
            st.fill = Rgba::hex(0xd0d8e8);
            st.outline = Rgba::hex(0x2a2a3a);
            st.outlinePx = 3;
            Text::draw(c, "逃走了…", cx, 22, st, W);
        }
    } else if (painter == "flash") {
        glow(c, cx, cy, 95 * (0.4f + 0.6f * t), Rgba{1, 1, 0.9f, 1 - t * 0.6f}, 8);
        glow(c, cx, cy, 40, Rgba{1, 1, 1, 1 - t * 0.5f});
    } else if (painter.rfind("comic", 0) == 0) {
        // "comic2f" gives panel 1 with the heroine: the character after "comic" must be 1 to 4,
        // and a final f selects her.
        comicPanel(c, painter[5] - '1', painter.back() != 'f');
    } else if (painter.rfind("bubble:", 0) == 0) {
        std::string text = painter.substr(7);
        // The order makes one outline round bubble and tail: dark ellipse, dark tail grown by 3
        // px, white tail that opens the rim where it joins, then a white ellipse 4 px smaller.
        c.fill([=](float x, float y) { return sd::ellipse(x, y, cx, cy - 8, W / 2 - 6, H / 2 - 18); },
               Rgba::hex(0x1a1a1a), 0, 0, W, H);
        std::vector<Vec2> tail{{cx - 14, H - 34}, {cx + 8, H - 30}, {cx - 24, H - 2}};
        c.fill([&](float x, float y) { return sd::polygon(x, y, tail) - 3; }, Rgba::hex(0x1a1a1a), 0, 0, W, H);
        c.fill([&](float x, float y) { return sd::polygon(x, y, tail); }, kWhite, 0, 0, W, H);
        c.fill([=](float x, float y) { return sd::ellipse(x, y, cx, cy - 8, W / 2 - 10, H / 2 - 22); }, kWhite, 0, 0, W,
               H);
        caption(c, text, cx, cy - 8, W - 40, int(H * 0.4f), Rgba::hex(0xd8362a), kWhite, 2);
    } else if (painter == "beam") {
        // The half width grows in proportion to y, from 0 at the top to W / 2 - 4 at the bottom,
        // which makes a cone. Its light fades toward the sides and the top.
        c.fill([=](float x, float y) { return std::abs(x - cx) - (W / 2 - 4) * (y / H); },
               [=](float x, float y) {
                   return Rgba{1, 1, 0.8f, 0.9f * (y / H) * (1 - std::abs(x - cx) / (W / 2))};
               },
               0, 0, W, H);
        sparkle(c, cx, H - 20, 16, kWhite);
    } else {
        return false;
    }
    return true;
}

} // namespace resgen
