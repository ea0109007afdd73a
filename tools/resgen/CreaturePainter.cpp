/*
 * Paints pets and hero figures by stacking filled distance shapes on a canvas from back to front,
 * so the order of the calls decides what covers what. A pet's picture number picks a row of the
 * creature table and a growth stage, and the stage then adds size, glow, wings, stripes and a gem.
 * Positions are offsets from the given centre times a scale s, with y growing downwards. Two local
 * helpers put a dark outline under most parts before shading them. The paint functions wrap the
 * pet drawing in a canvas of its own, and the hero has its own scale and layers.
 */
#include "CreaturePainter.h"

#include <cmath>

#include "Draw.h"

namespace resgen {
using namespace draw;

namespace {
// None draws nothing in the ear switch. Horns also keeps a grown creature from getting the extra
// crest.
enum class Ears { Fox, Round, Long, Cat, None, Horns };
// Stub draws nothing. Wings has no case in the tail switch because wings are painted before it.
enum class Tail { Fluffy, Bolt, Puff, Shell, Wings, Stub };

// Colours are 0xRRGGBB values that Rgba::hex turns into floats when the pet is drawn.
struct Creature {
    uint32_t body, belly, accent;
    Ears ears;
    Tail tail;
    // Stretches the body and its belly patch sideways; head, feet and tail keep their size. At 1.2
    // the half width goes from 44 to 52.8 units.
    float wide; // body width factor
};

// The nine creatures: fire fox, water turtle, thunder mouse, leaf bunny, rock bear,
// ghost cat, ice penguin, shadow bat, little dragon.
const Creature kCreatures[9] = {
    {0xff8a2a, 0xffe2b0, 0xff3a1a, Ears::Fox, Tail::Fluffy, 1.0f},
    {0x36b6c8, 0xd8f6e8, 0x2a7a3a, Ears::None, Tail::Shell, 1.15f},
    {0xffd23a, 0xfff2c0, 0xff6a2a, Ears::Round, Tail::Bolt, 0.95f},
    {0x6ad05a, 0xf2ffe0, 0xff8ac8, Ears::Long, Tail::Puff, 0.95f},
    {0x9a6a44, 0xe8c8a0, 0x5a3a24, Ears::Round, Tail::Stub, 1.2f},
    {0xa070e8, 0xeee0ff, 0x50e0ff, Ears::Cat, Tail::Fluffy, 0.95f},
    {0x4a6ab8, 0xffffff, 0xffb020, Ears::None, Tail::Stub, 1.05f},
    {0x5a3a80, 0xc8a8e0, 0xff3a6a, Ears::Cat, Tail::Wings, 1.0f},
    {0xe8463a, 0xffd890, 0xffd23a, Ears::Horns, Tail::Wings, 1.05f},
};

// Draws a larger dark ellipse first and the shaded one over it, so a rim stays visible around the
// edge. The rim is in pixels and does not follow the pet's scale, which keeps outlines equally
// thick on small and large parts. Both radii must be above zero, as the shading divides by them.
void shadedEllipse(Canvas& c, float cx, float cy, float rx, float ry, const Rgba& base, float rim = 2.5f) {
    c.fill([=](float x, float y) { return sd::ellipse(x, y, cx, cy, rx + rim, ry + rim); }, shade(base, -0.65f),
           cx - rx - rim, cy - ry - rim, cx + rx + rim, cy + ry + rim);
    c.fill([=](float x, float y) { return sd::ellipse(x, y, cx, cy, rx, ry); },
           [=](float x, float y) {
               // Distance from a highlight placed up and to the left, measured in radii. The light
               // falls from 0.3 at the highlight to -0.36 where d reaches its cap of 1.2, so the
               // far edge does not go darker than that.
               float d = std::hypot((x - (cx - rx * 0.35f)) / rx, (y - (cy - ry * 0.4f)) / ry);
               return shade(base, 0.3f - 0.55f * std::min(1.2f, d));
           },
           cx - rx, cy - ry, cx + rx, cy + ry);
}

// The polygon version of the outline and fill pair. It needs at least one point, since the box is
// built from the points and would otherwise stay inside out.
void shadedPoly(Canvas& c, const std::vector<Vec2>& pts, const Rgba& base) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto p : pts) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    // Taking 2.5 off the distance grows the shape by 2.5 pixels on each side, which makes the
    // outline. The box is widened by 3 so that it does not cut this border.
    c.fill([&](float x, float y) { return sd::polygon(x, y, pts) - 2.5f; }, shade(base, -0.65f), x0 - 3, y0 - 3, x1 + 3,
           y1 + 3);
    // Light runs from 0.25 at the top to -0.2 at the bottom. The max keeps a completely flat shape
    // from dividing by zero.
    c.fill([&](float x, float y) { return sd::polygon(x, y, pts); },
           [=](float, float y) { return shade(base, 0.25f - 0.45f * (y - y0) / std::max(1.0f, y1 - y0)); }, x0, y0, x1,
           y1);
}
} // namespace

// Layers go down in this order: glows, wings, tail, feet, body, markings, arm, ears, head, face,
// gem. Moving a block changes what hides its joints: the head, for example, covers the feet of the
// ears.
void drawPet(Canvas& c, int picture, float cx, float cy, float size) {
    // The second % 9 brings negative numbers into range: -1 gives row 8. Picture 13 gives row 4 at
    // stage 1.
    const Creature& k = kCreatures[((picture % 9) + 9) % 9];
    // Numbers past 26 stay at the last stage: 30 is row 3, and 30 / 9 = 3 is cut to 2.
    int stage = std::clamp(picture / 9, 0, 2);
    // The layout is drawn for a size of 180. The stage factor is 0.86, 0.93 or 1.0, so a pet grows
    // within the same picture size.
    float s = size / 180.0f * (0.86f + 0.07f * stage);
    Rgba body = Rgba::hex(k.body), belly = Rgba::hex(k.belly), accent = Rgba::hex(k.accent);
    if (stage == 2) body = shade(body, -0.08f);

    // Both halos come before any body part, so the creature stands in front of them.
    if (stage == 2) glow(c, cx, cy + 5 * s, 88 * s, accent.withAlpha(0.45f), 12);
    if (stage >= 1) glow(c, cx, cy + 10 * s, 70 * s, Rgba{1, 1, 1, 0.25f});

    // The body sits right of and below the centre and the head left of and above it, which turns
    // the pet to the left. Later parts hang on these two anchors.
    float bodyX = cx + 10 * s, bodyY = cy + 30 * s, bw = 44 * s * k.wide, bh = 40 * s;
    float headX = cx - 14 * s, headY = cy - 18 * s, hr = 42 * s;

    // Behind the body: tail or wings.
    if (k.tail == Tail::Wings || stage == 2) {
        // Side 0 is the shorter, darker far wing and side 1 the near one painted over it. Stage
        // widens the span by 1, 1.18 or 1.36. The last stage gives wings to every creature,
        // whatever its tail.
        for (int side = 0; side < 2; ++side) {
            float wx = bodyX + (side ? 30 : 6) * s, wy = bodyY - 30 * s;
            float span = (side ? 62 : 48) * s * (1 + 0.18f * stage);
            std::vector<Vec2> wing{{wx, wy + 10 * s},
                                   {wx + span * 0.5f, wy - span * 0.75f},
                                   {wx + span, wy - span * 0.55f},
                                   {wx + span * 0.8f, wy - span * 0.2f},
                                   {wx + span * 0.9f, wy + 2 * s},
                                   {wx + span * 0.45f, wy + 6 * s}};
            shadedPoly(c, wing, side ? accent : shade(accent, -0.2f));
        }
    }
    switch (k.tail) {
    case Tail::Fluffy:
        // The tail comes before the body, which hides its root; the belly-coloured tip goes on
        // top.
        shadedEllipse(c, bodyX + 48 * s, bodyY - 22 * s, 22 * s, 34 * s, body);
        c.fill([=](float x, float y) { return sd::ellipse(x, y, bodyX + 52 * s, bodyY - 44 * s, 12 * s, 14 * s); },
               belly, cx - 90 * s, cy - 90 * s, cx + 90 * s, cy + 90 * s);
        break;
    case Tail::Bolt: {
        float tx = bodyX + 40 * s, ty = bodyY;
        // The point (20, -26) appears twice, so the lower bar and the upper spike of the bolt meet
        // just there.
        std::vector<Vec2> bolt{{tx, ty},
                               {tx + 30 * s, ty - 22 * s},
                               {tx + 20 * s, ty - 26 * s},
                               {tx + 44 * s, ty - 56 * s},
                               {tx + 10 * s, ty - 30 * s},
                               {tx + 20 * s, ty - 26 * s},
                               {tx - 4 * s, ty - 8 * s}};
        shadedPoly(c, bolt, accent);
        break;
    }
    case Tail::Puff: shadedEllipse(c, bodyX + 44 * s, bodyY + 4 * s, 14 * s, 14 * s, belly); break;
    case Tail::Shell:
        // The shell is larger than the body and lies behind it, so its upper and right parts stay
        // visible.
        shadedEllipse(c, bodyX + 12 * s, bodyY - 12 * s, 52 * s, 38 * s, accent);
        for (int i = 0; i < 5; ++i) {
            // Plates step 15 units to the right, from -18 to 42, and alternate between two heights
            // 12 units apart.
            auto hex = sd::regular(bodyX - 18 * s + i * 15 * s, bodyY - 24 * s + (i % 2) * 12 * s, 9 * s, 6, 30);
            c.fill([&](float x, float y) { return sd::polygon(x, y, hex); }, shade(accent, 0.35f), cx - 90 * s,
                   cy - 90 * s, cx + 90 * s, cy + 90 * s);
        }
        break;
    default: break;
    }

    // Feet, body, belly.
    for (int i = 0; i < 2; ++i)
        shadedEllipse(c, bodyX - 18 * s + i * 34 * s, bodyY + bh - 4 * s, 15 * s, 9 * s, shade(body, -0.15f));
    shadedEllipse(c, bodyX, bodyY, bw, bh, body);
    // The box of 90 units each way covers the design square and is reused for small details;
    // anything of a shape outside its box is not painted. The blend runs from about 0 at the top
    // of the patch to 0.93 at its bottom.
    c.fill([=](float x, float y) { return sd::ellipse(x, y, bodyX - 8 * s, bodyY + 8 * s, bw * 0.55f, bh * 0.62f); },
           [=](float, float y) { return belly.mixed(shade(belly, -0.15f), (y - bodyY) / (bh * 1.3f) + 0.3f); },
           cx - 90 * s, cy - 90 * s, cx + 90 * s, cy + 90 * s);
    if (stage >= 1) {
        // Markings: accent stripes on the back.
        for (int i = 0; i < 3; ++i)
            c.fill(
                [=](float x, float y) {
                    // Stripes start at 18, 27 and 36 units and slant 8 to the right over a drop of
                    // 20.
                    return sd::segment(x, y, {bodyX + (18 + i * 9) * s, bodyY - 32 * s},
                                       {bodyX + (26 + i * 9) * s, bodyY - 12 * s}, 3 * s);
                },
                accent, cx - 90 * s, cy - 90 * s, cx + 90 * s, cy + 90 * s);
    }
    // Arms.
    shadedEllipse(c, bodyX - 30 * s, bodyY + 6 * s, 10 * s, 14 * s, shade(body, 0.05f));

    // Ears or horns behind the head outline.
    auto ear = [&](float ex, float ey, float w, float h, float tilt, const Rgba& col, const Rgba& inner) {
        // A triangle with its base on ey and its tip h above, moved sideways by tilt; a negative
        // tilt leans left. The inner triangle is half as wide and starts a little higher, leaving
        // a border of the outer colour. The same shape serves for ears, horns and the crest.
        std::vector<Vec2> e{{ex - w, ey}, {ex + tilt, ey - h}, {ex + w, ey}};
        shadedPoly(c, e, col);
        std::vector<Vec2> in{
            {ex - w * 0.5f, ey - h * 0.1f}, {ex + tilt * 0.8f, ey - h * 0.75f}, {ex + w * 0.5f, ey - h * 0.1f}};
        c.fill([&](float x, float y) { return sd::polygon(x, y, in); }, inner, cx - 90 * s, cy - 95 * s, cx + 90 * s,
               cy + 90 * s);
    };
    switch (k.ears) {
    case Ears::Fox:
        ear(headX - 24 * s, headY - 26 * s, 15 * s, 38 * s, -8 * s, body, belly);
        ear(headX + 22 * s, headY - 28 * s, 15 * s, 40 * s, 6 * s, body, belly);
        break;
    case Ears::Cat:
        ear(headX - 24 * s, headY - 26 * s, 14 * s, 28 * s, -4 * s, body, accent);
        ear(headX + 22 * s, headY - 28 * s, 14 * s, 28 * s, 4 * s, body, accent);
        break;
    case Ears::Round:
        for (float ex : {-30.0f, 28.0f}) {
            shadedEllipse(c, headX + ex * s, headY - 32 * s, 17 * s, 17 * s, body);
            c.fill([=](float x, float y) { return sd::circle(x, y, headX + ex * s, headY - 32 * s, 9 * s); },
                   shade(accent, 0.3f), cx - 90 * s, cy - 95 * s, cx + 90 * s, cy + 90 * s);
        }
        break;
    case Ears::Long:
        for (float ex : {-14.0f, 14.0f}) {
            shadedEllipse(c, headX + ex * s, headY - 56 * s, 10 * s, 32 * s, body);
            c.fill([=](float x, float y) { return sd::ellipse(x, y, headX + ex * s, headY - 54 * s, 5 * s, 24 * s); },
                   accent, cx - 90 * s, cy - 95 * s, cx + 90 * s, cy + 90 * s);
        }
        break;
    case Ears::Horns:
        ear(headX - 20 * s, headY - 30 * s, 8 * s, 30 * s, -8 * s, Rgba::hex(0xfff0c0), Rgba::hex(0xffffff));
        ear(headX + 18 * s, headY - 32 * s, 8 * s, 32 * s, 8 * s, Rgba::hex(0xfff0c0), Rgba::hex(0xffffff));
        break;
    default: break;
    }
    // The crest is 30 units high at stage 1 and 38 at stage 2. Creatures with horns already have
    // theirs and skip it.
    if (stage >= 1 && k.ears != Ears::Horns) {
        // Grown creatures carry a small crest of horns.
        ear(headX - 4 * s, headY - 36 * s, 6 * s, 22 * s + 8 * s * stage, -2 * s, Rgba::hex(0xfff0c0),
            Rgba::hex(0xffffff));
    }

    // Head with face: big eyes looking left.
    shadedEllipse(c, headX, headY, hr * 1.05f, hr * 0.92f, body);
    c.fill([=](float x, float y) { return sd::ellipse(x, y, headX - 10 * s, headY + 14 * s, 24 * s, 16 * s); }, belly,
           cx - 90 * s, cy - 90 * s, cx + 90 * s, cy + 90 * s);
    for (int i = 0; i < 2; ++i) {
        // Eye height grows with the stage: 10, 11 or 12 units.
        float ex = headX - 24 * s + i * 26 * s, ey = headY - 4 * s, er = (10 + stage) * s;
        c.fill([=](float x, float y) { return sd::ellipse(x, y, ex, ey, er * 0.85f, er); }, Rgba::hex(0xffffff),
               ex - er, ey - er, ex + er, ey + er);
        // Moving the iris 2 units left gives the gaze. At stage 0 its left edge lies at 8.2 units,
        // still inside the white's 8.5.
        c.fill([=](float x, float y) { return sd::ellipse(x, y, ex - 2 * s, ey + 1 * s, er * 0.62f, er * 0.78f); },
               [=](float, float y) {
                   // The clamp keeps the upper half of the iris dark; colour comes in from the
                   // eye's middle down to its lower edge.
                   return Rgba::hex(0x2a1a3a).mixed(stage == 2 ? accent : Rgba::hex(0x4a3a8a),
                                                    std::clamp((y - ey) / er, 0.0f, 1.0f));
               },
               ex - er, ey - er, ex + er, ey + er);
        c.fill([=](float x, float y) { return sd::circle(x, y, ex - 4 * s, ey - 4 * s, er * 0.28f); },
               Rgba::hex(0xffffff), ex - er, ey - er, ex + er, ey + er);
    }
    // Cheeks, nose and smile.
    c.fill([=](float x, float y) { return sd::ellipse(x, y, headX + 14 * s, headY + 14 * s, 7 * s, 4 * s); },
           Rgba{1, 0.45f, 0.5f, 0.5f}, cx - 90 * s, cy - 90 * s, cx + 90 * s, cy + 90 * s);
    c.fill([=](float x, float y) { return sd::ellipse(x, y, headX - 16 * s, headY + 10 * s, 4 * s, 3 * s); },
           Rgba::hex(0x3a1a1a), cx - 90 * s, cy - 90 * s, cx + 90 * s, cy + 90 * s);
    c.fill(
        [=](float x, float y) {
            // The absolute value turns the circle into a ring 3.2 units thick. The max then keeps
            // the part below headY + 14, which leaves an arc as the smile.
            float d = std::abs(sd::circle(x, y, headX - 12 * s, headY + 10 * s, 9 * s)) - 1.6f * s;
            return std::max(d, -(y - (headY + 14 * s)));
        },
        Rgba::hex(0x3a1a1a), cx - 90 * s, cy - 90 * s, cx + 90 * s, cy + 90 * s);

    if (stage == 2) {
        // A crown gem on the brow marks the final form.
        gem(c, headX + 2 * s, headY - 34 * s, 12 * s, accent);
        for (int i = 0; i < 4; ++i)
            sparkle(c, cx - 70 * s + i * 45 * s, cy - 70 * s + (i % 2) * 120 * s, 8 * s, Rgba::hex(0xfff8c0));
    }
}

Canvas paintPet(int picture, int w, int h) {
    Canvas c(w, h);
    // The shorter side sets the size, so a 120 x 90 canvas gets a pet of size 90 in its middle.
    drawPet(c, picture, w / 2.0f, h / 2.0f, float(std::min(w, h)));
    return c;
}

Canvas paintPetTwin(int picture, int w, int h) {
    Canvas c = paintPet(picture, w, h);
    // The hue is turned on the finished picture, so eyes, glow and horns change along with the
    // body.
    c.hueShift(180);
    return c;
}

// The layout is drawn for a size of 200 and reaches from about 88 units above cy, with the crown,
// to 109 below, at the boots. Level 2 adds a cape, shoulder plates and a headband; level 3 has a
// crown in place of the headband.
void drawHero(Canvas& c, bool male, int level, float cx, float cy, float size) {
    float s = size / 200.0f;
    Rgba skin = Rgba::hex(0xffd8b0), hair = male ? Rgba::hex(0x3a2a1a) : Rgba::hex(0xc0502a);
    Rgba cloth = male ? Rgba::hex(0x2f7bff) : Rgba::hex(0xe84a9a);
    if (level >= 2) cloth = shade(cloth, -0.15f);
    // Cape for higher levels.
    if (level >= 2) {
        // The cape is painted first so that it hangs behind the figure; it widens from 80 units at
        // the shoulders to 120 at the hem.
        std::vector<Vec2> cape{{cx - 40 * s, cy + 10 * s},
                               {cx + 40 * s, cy + 10 * s},
                               {cx + 60 * s, cy + 95 * s},
                               {cx - 60 * s, cy + 95 * s}};
        shadedPoly(c, cape, level == 3 ? Rgba::hex(0xb01a2a) : Rgba::hex(0x6a2ab0));
    }
    // Boots and hands first, so the tunic overlaps them.
    for (int side = -1; side <= 1; side += 2) {
        shadedEllipse(c, cx + side * 20 * s, cy + 100 * s, 16 * s, 9 * s, Rgba::hex(0x6a3a1a));
        shadedEllipse(c, cx + side * 48 * s, cy + 62 * s, 10 * s, 10 * s, skin, 2);
        c.fill(
            [=](float x, float y) {
                // A thick line from shoulder to wrist. It comes after the hand and so overlaps it
                // like a cuff, while the tunic then covers its upper end.
                return sd::segment(x, y, {cx + side * 34 * s, cy + 30 * s}, {cx + side * 46 * s, cy + 56 * s}, 9 * s);
            },
            shade(cloth, -0.1f), cx - 70 * s, cy, cx + 70 * s, cy + 80 * s);
    }
    shadedEllipse(c, cx, cy + 55 * s, 42 * s, 46 * s, cloth);
    c.fill([=](float x,
               float y) { return sd::roundRect(x, y, cx - 40 * s, cy + 48 * s, cx + 40 * s, cy + 58 * s, 3 * s); },
           Rgba::hex(0x7a4a1a), cx - 50 * s, cy, cx + 50 * s, cy + 100 * s);
    c.fill(
        [=](float x, float y) { return sd::roundRect(x, y, cx - 8 * s, cy + 46 * s, cx + 8 * s, cy + 60 * s, 2 * s); },
        kGold, cx - 50 * s, cy, cx + 50 * s, cy + 100 * s);
    if (level >= 2)
        for (int side = -1; side <= 1; side += 2)
            shadedEllipse(c, cx + side * 40 * s, cy + 22 * s, 16 * s, 12 * s, Rgba::hex(0xc8c8d8));
    // Head and hair.
    if (!male) {
        // Long hair falls in two locks behind the shoulders, clear of the chin.
        for (int side = -1; side <= 1; side += 2)
            c.fill(
                [=](float x, float y) {
                    // The locks span 16 to 44 units from the middle and darken outwards, from
                    // about 0 to -0.19. The head painted next hides their upper inner edges.
                    return sd::roundRect(x, y, cx + side * 30 * s - 14 * s, cy - 40 * s, cx + side * 30 * s + 14 * s,
                                         cy + 36 * s, 12 * s);
                },
                [=](float x, float) { return shade(hair, 0.1f - 0.3f * std::abs(x - cx) / (45 * s)); }, cx - 60 * s,
                cy - 60 * s, cx + 60 * s, cy + 60 * s);
    }
    shadedEllipse(c, cx, cy - 22 * s, 38 * s, 40 * s, skin, 2);
    // The first points go over the top of the hair and the last ones return in a zigzag, which
    // forms the strands on the forehead.
    std::vector<Vec2> fringe{{cx - 42 * s, cy - 26 * s}, {cx - 30 * s, cy - 62 * s}, {cx + 10 * s, cy - 70 * s},
                             {cx + 42 * s, cy - 44 * s}, {cx + 40 * s, cy - 20 * s}, {cx + 18 * s, cy - 40 * s},
                             {cx - 8 * s, cy - 34 * s},  {cx - 26 * s, cy - 40 * s}};
    shadedPoly(c, fringe, hair);
    for (int i = 0; i < 2; ++i) {
        float ex = cx - 14 * s + i * 28 * s, ey = cy - 18 * s;
        c.fill([=](float x, float y) { return sd::ellipse(x, y, ex, ey, 6 * s, 8 * s); }, Rgba::hex(0x2a1a3a),
               ex - 8 * s, ey - 9 * s, ex + 8 * s, ey + 9 * s);
        c.fill([=](float x, float y) { return sd::circle(x, y, ex - 2 * s, ey - 3 * s, 2.2f * s); },
               Rgba::hex(0xffffff), ex - 8 * s, ey - 9 * s, ex + 8 * s, ey + 9 * s);
    }
    c.fill(
        [=](float x, float y) {
            // The same ring and cut as the pet's smile, kept below cy - 2.
            float d = std::abs(sd::circle(x, y, cx, cy - 6 * s, 9 * s)) - 1.8f * s;
            return std::max(d, -(y - (cy - 2 * s)));
        },
        Rgba::hex(0x8a2a2a), cx - 20 * s, cy - 20 * s, cx + 20 * s, cy + 10 * s);
    // Headgear comes last so that it lies over the hair.
    if (level >= 3) {
        std::vector<Vec2> crown{{cx - 26 * s, cy - 58 * s}, {cx - 26 * s, cy - 82 * s}, {cx - 13 * s, cy - 68 * s},
                                {cx, cy - 88 * s},          {cx + 13 * s, cy - 68 * s}, {cx + 26 * s, cy - 82 * s},
                                {cx + 26 * s, cy - 58 * s}};
        shadedPoly(c, crown, kGold);
    } else if (level == 2) {
        c.fill([=](float x,
                   float y) { return sd::roundRect(x, y, cx - 34 * s, cy - 60 * s, cx + 34 * s, cy - 52 * s, 3 * s); },
               Rgba::hex(0xc8c8d8), cx - 40 * s, cy - 70 * s, cx + 40 * s, cy - 45 * s);
    }
}

} // namespace resgen
