/*
 * Provides the shared building blocks for the painted pictures, from tone and text helpers to
 * buttons, panels, stars and gems. A typical element stacks fills on the caller's canvas: soft
 * shadow, dark rim, gradient body, then gloss, so the order within a function matters. Larger
 * elements reuse smaller ones: a ribbon is a glossy bar with a caption, and a gem ends in a
 * sparkle, which starts with a glow. Nothing is remembered between calls. Coordinates are pixels
 * with y growing downwards.
 */
#include "Draw.h"

#include <algorithm>
#include <cmath>

namespace resgen::draw {

// Positive light mixes towards white and negative towards black: 0.35 goes 35 % of the way to
// white, -0.55 goes 55 % to black. The target carries the base's alpha, so transparency is kept.
Rgba shade(const Rgba& base, float light) {
    return light >= 0 ? base.mixed(Rgba{1, 1, 1, base.a}, light) : base.mixed(Rgba{0, 0, 0, base.a}, -light);
}

// The 32-bit FNV-1a hash. Reading the bytes as unsigned gives the same result for non-ASCII names
// whether char is signed or not, and the multiplication wraps by definition.
uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : s) h = (h ^ ch) * 16777619u;
    return h;
}

// Painting stays within the given box. The rim ends 2 pixels above y1, which leaves a strip where
// the shadow shows.
void glossyRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, const Rgba& base, float outline) {
    // Drop shadow, dark rim, gradient body, top gloss.
    c.fillSoft([=](float x, float y) { return sd::roundRect(x, y, x0 + 2, y0 + 5, x1 + 1, y1 + 2, r); },
               Rgba{0, 0, 0, 0.35f}, 4, x0, y0, x1, y1);
    Rgba rim = shade(base, -0.55f);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, x0, y0, x1, y1 - 2, r); }, rim, x0, y0, x1, y1);
    float ix0 = x0 + outline, iy0 = y0 + outline, ix1 = x1 - outline, iy1 = y1 - 2 - outline;
    // An outline wider than the corner radius would make the inner radius negative, so it stops at
    // 1.
    float ir = std::max(1.0f, r - outline);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, ix0, iy0, ix1, iy1, ir); },
           [=](float, float y) {
               float t = (y - iy0) / std::max(1.0f, iy1 - iy0);
               // The two halves meet at 0.15, so there is no visible step: light goes from 0.35 to
               // 0.15 in the upper half, then down to -0.125.
               return t < 0.5f ? shade(base, 0.35f - 0.4f * t) : shade(base, 0.15f - 0.55f * (t - 0.5f));
           },
           ix0, iy0, ix1, iy1);
    float gh = (iy1 - iy0) * 0.42f;
    // The gloss covers 42 % of the inner height, and its white fades out towards its lower edge.
    // Half its height caps the corner radius, so a thin bar still gets a valid shape.
    c.fill([=](float x,
               float y) { return sd::roundRect(x, y, ix0 + 4, iy0 + 3, ix1 - 4, iy0 + 3 + gh, std::min(ir, gh / 2)); },
           [=](float, float y) {
               return Rgba{1, 1, 1, 0.45f * (1 - (y - iy0) / std::max(1.0f, gh + 3))};
           },
           ix0, iy0, ix1, iy0 + gh + 4);
}

// The outline must be smaller than r, because the inner radius left over is used as a divisor.
void glossyCircle(Canvas& c, float cx, float cy, float r, const Rgba& base, float outline) {
    c.fillSoft([=](float x, float y) { return sd::circle(x, y, cx + 1, cy + 3, r); }, Rgba{0, 0, 0, 0.35f}, 4, cx - r,
               cy - r, cx + r, cy + r);
    c.fill([=](float x, float y) { return sd::circle(x, y, cx, cy, r); }, shade(base, -0.55f), cx - r, cy - r, cx + r,
           cy + r);
    float ir = r - outline;
    c.fill([=](float x, float y) { return sd::circle(x, y, cx, cy, ir); },
           [=](float x, float y) {
               // The highlight lies half an inner radius from the centre, up and to the left. The
               // farthest edge is then 1.5 radii away, so d is about 0.94 and the light -0.4.
               float d = std::hypot(x - (cx - ir * 0.3f), y - (cy - ir * 0.4f)) / (ir * 1.6f);
               return shade(base, 0.35f - 0.8f * std::min(1.0f, d));
           },
           cx - ir, cy - ir, cx + ir, cy + ir);
    c.fill([=](float x, float y) { return sd::ellipse(x, y, cx, cy - ir * 0.45f, ir * 0.62f, ir * 0.36f); },
           [=](float, float y) {
               // White fades from 0.5 near the top of the gloss to 0 just above the circle's
               // centre.
               return Rgba{1, 1, 1, 0.5f * std::clamp(1 - (y - (cy - ir * 0.8f)) / (ir * 0.7f), 0.0f, 1.0f)};
           },
           cx - ir, cy - ir, cx + ir, cy);
}

void caption(Canvas& c, const std::string& text, float cx, float cy, float maxW, int size, const Rgba& fill,
             const Rgba& outline, int outlinePx) {
    TextStyle st;
    st.size = size;
    // Lighter at the top and darker at the bottom, so one fill colour gives the text its gradient.
    st.fill = shade(fill, 0.2f);
    st.fillBottom = shade(fill, -0.12f);
    st.gradient = true;
    st.outline = outline;
    st.outlinePx = outlinePx;
    st.shadow = true;
    Text::draw(c, text, cx, cy, st, maxW);
}

void woodPanel(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& inner, float frame) {
    // The corner radius is a fifth of the shorter side, at most 28: a 200 x 100 panel gets 20.
    float r = std::min(28.0f, std::min(x1 - x0, y1 - y0) / 5);
    c.fillSoft([=](float x, float y) { return sd::roundRect(x, y, x0 + 3, y0 + 6, x1 - 1, y1, r); },
               Rgba{0, 0, 0, 0.4f}, 6, x0, y0, x1, y1);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, x0, y0, x1 - 3, y1 - 4, r); }, kWoodDark, x0, y0, x1, y1);
    Rng rng(hashName("wood") + uint32_t(x1 * 7 + y1));
    c.fill([=](float x, float y) { return sd::roundRect(x, y, x0 + 3, y0 + 3, x1 - 6, y1 - 7, r - 2); },
           [=](float x, float y) {
               // Wood grain: slow horizontal waves.
               float g = 0.5f + 0.5f * std::sin(y * 0.35f + std::sin(x * 0.03f) * 3.0f);
               // g lies between 0 and 1, so the wood varies gently from -0.05 to 0.07 in light.
               // The sine of x inside the sine of y bends the grain lines.
               return shade(kWood, 0.12f * g - 0.05f);
           },
           x0, y0, x1, y1);
    // The extra 3 and 4 pixels match the wood edge, which stops short of the box to leave room for
    // the shadow.
    float ix0 = x0 + frame, iy0 = y0 + frame, ix1 = x1 - 3 - frame, iy1 = y1 - 4 - frame;
    // The gold shape is 3 pixels larger than the inner field painted over it, so a thin gold line
    // remains.
    c.fill([=](float x, float y) { return sd::roundRect(x, y, ix0 - 3, iy0 - 3, ix1 + 3, iy1 + 3, r * 0.6f + 3); },
           shade(kGold, -0.1f), ix0 - 3, iy0 - 3, ix1 + 3, iy1 + 3);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, ix0, iy0, ix1, iy1, r * 0.6f); },
           [=](float x, float y) {
               float t = (y - iy0) / std::max(1.0f, iy1 - iy0);
               // Measured in widths and heights from the middle: 0.5 halfway along an edge and
               // about 0.71 in a corner. Darkening starts past 0.35, so corners lose the most
               // light. The frame must leave an inner field with some width and height.
               float vignette = std::hypot((x - (ix0 + ix1) / 2) / (ix1 - ix0), (y - (iy0 + iy1) / 2) / (iy1 - iy0));
               return shade(inner, 0.18f - 0.12f * t - 0.25f * std::max(0.0f, vignette - 0.35f));
           },
           ix0, iy0, ix1, iy1);
    // Gold rivets in the corners.
    for (auto [px, py] : {std::pair{x0 + frame * 0.5f + 2, y0 + frame * 0.5f + 2},
                          {x1 - frame * 0.5f - 5, y0 + frame * 0.5f + 2},
                          {x0 + frame * 0.5f + 2, y1 - frame * 0.5f - 6},
                          {x1 - frame * 0.5f - 5, y1 - frame * 0.5f - 6}})
        glossyCircle(c, px, py, std::max(3.0f, frame * 0.32f), kGold, 1.5f);
}

void inset(Canvas& c, float x0, float y0, float x1, float y1, float r) {
    c.fill([=](float x, float y) { return sd::roundRect(x, y, x0, y0, x1, y1, r); }, Rgba::hex(0xb98a55, 0.9f), x0, y0,
           x1, y1);
    // The lighter field leaves 3 to 4 pixels of brown at the top and left but 2 at the other
    // edges, which makes the box look sunken.
    c.fill([=](float x, float y) { return sd::roundRect(x, y, x0 + 3, y0 + 4, x1 - 2, y1 - 2, std::max(1.0f, r - 2)); },
           [=](float, float y) {
               return Rgba::hex(0xfff1d2).mixed(Rgba::hex(0xf0d6a4), (y - y0) / std::max(1.0f, y1 - y0));
           },
           x0, y0, x1, y1);
}

void ribbon(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& colour, const std::string& text) {
    // With a height of 40 the tails are 36 wide, the notch cuts 14 into them, and the bar starts
    // 18 in. The notch therefore stays clear of the bar.
    float h = y1 - y0, notch = h * 0.35f;
    for (int side = 0; side < 2; ++side) {
        float ex0 = side == 0 ? x0 : x1 - h * 0.9f, ex1 = side == 0 ? x0 + h * 0.9f : x1;
        std::vector<Vec2> tail = side == 0 ? std::vector<Vec2>{{ex0, y0 + h * 0.25f},
                                                               {ex1, y0 + h * 0.25f},
                                                               {ex1, y1 + h * 0.1f},
                                                               {ex0, y1 + h * 0.1f},
                                                               {ex0 + notch, (y0 + y1) / 2 + h * 0.17f}}
                                           : std::vector<Vec2>{{ex0, y0 + h * 0.25f},
                                                               {ex1, y0 + h * 0.25f},
                                                               {ex1 - notch, (y0 + y1) / 2 + h * 0.17f},
                                                               {ex1, y1 + h * 0.1f},
                                                               {ex0, y1 + h * 0.1f}};
        // The tails hang a tenth of the height below y1, so the fill box is extended and callers
        // need that room under the ribbon.
        c.fill([=](float x, float y) { return sd::polygon(x, y, tail); }, shade(colour, -0.35f), x0, y0, x1,
               y1 + h * 0.2f);
    }
    glossyRoundRect(c, x0 + h * 0.45f, y0, x1 - h * 0.45f, y1, h * 0.2f, colour, 2.5f);
    // The bar is 0.9 heights narrower than the ribbon and the text limit 1.3, which leaves 0.2 of
    // the height on either side of the text.
    caption(c, text, (x0 + x1) / 2, (y0 + y1) / 2 - 1, (x1 - x0) - h * 1.3f, int(h * 0.55f), kWhite,
            shade(colour, -0.6f), 2);
}

// A rotation of -90 puts the first point at the top. An unfilled star ignores the colour and is
// painted as a dim brown slot.
void star(Canvas& c, float cx, float cy, float r, const Rgba& colour, bool filled) {
    auto pts = sd::star(cx, cy, r, r * 0.45f, 5, -90);
    if (filled) {
        c.fill([&](float x, float y) { return sd::polygon(x, y, pts); }, shade(colour, -0.5f), cx - r, cy - r, cx + r,
               cy + r);
        // At 80 % of the size, with the same proportions, the inner star leaves the darker one
        // visible as a rim.
        auto inner = sd::star(cx, cy, r * 0.8f, r * 0.36f, 5, -90);
        c.fill([&](float x, float y) { return sd::polygon(x, y, inner); },
               [=](float, float y) { return shade(colour, 0.35f - 0.5f * (y - (cy - r)) / (2 * r)); }, cx - r, cy - r,
               cx + r, cy + r);
    } else {
        c.fill([&](float x, float y) { return sd::polygon(x, y, pts); }, Rgba{0.15f, 0.1f, 0.05f, 0.75f}, cx - r,
               cy - r, cx + r, cy + r);
        auto inner = sd::star(cx, cy, r * 0.72f, r * 0.32f, 5, -90);
        c.fill([&](float x, float y) { return sd::polygon(x, y, inner); }, Rgba{0.45f, 0.4f, 0.35f, 0.8f}, cx - r,
               cy - r, cx + r, cy + r);
    }
}

void glow(Canvas& c, float cx, float cy, float r, const Rgba& colour, int rays) {
    c.fill([=](float x, float y) { return sd::circle(x, y, cx, cy, r); },
           [=](float x, float y) {
               float d = std::hypot(x - cx, y - cy) / r;
               // Alpha falls from full in the centre to 0 at r, faster than a straight line:
               // halfway out about 0.33 remains. The radius must not be zero.
               float a = std::pow(std::max(0.0f, 1 - d), 1.6f);
               if (rays > 0) {
                   float ang = std::atan2(y - cy, x - cx);
                   // The absolute cosine peaks once per ray around the circle, so 12 rays stand 30
                   // degrees apart. The sixth power narrows them, and 0.55 of the glow remains in
                   // between.
                   a *= 0.55f + 0.45f * std::pow(std::abs(std::cos(ang * rays / 2.0f)), 6.0f);
               }
               return colour.withAlpha(a * colour.a);
           },
           cx - r, cy - r, cx + r, cy + r);
}

void sparkle(Canvas& c, float cx, float cy, float r, const Rgba& colour) {
    auto pts = sd::star(cx, cy, r, r * 0.18f, 4, -90);
    // The glow goes under the star, with an alpha of 0.6 in place of the colour's own.
    glow(c, cx, cy, r * 0.7f, colour.withAlpha(0.6f));
    c.fill([&](float x, float y) { return sd::polygon(x, y, pts); }, colour, cx - r, cy - r, cx + r, cy + r);
    c.fill([=](float x, float y) { return sd::circle(x, y, cx, cy, r * 0.15f); }, kWhite, cx - r, cy - r, cx + r,
           cy + r);
}

void zobean(Canvas& c, float cx, float cy, float r) {
    // The outline is 13 % of the radius, 2.6 at a radius of 20, but at least 1.5 so that small
    // ones keep an edge.
    glossyCircle(c, cx, cy, r, Rgba::hex(0xffb020), std::max(1.5f, r * 0.13f));
    caption(c, "豆", cx, cy, r * 1.5f, int(r * 1.05f), Rgba::hex(0xffffff), Rgba::hex(0x5a3200), 2);
}

void gem(Canvas& c, float cx, float cy, float r, const Rgba& colour) {
    std::vector<Vec2> outline{{cx - r, cy - r * 0.25f},
                              {cx - r * 0.55f, cy - r * 0.7f},
                              {cx + r * 0.55f, cy - r * 0.7f},
                              {cx + r, cy - r * 0.25f},
                              {cx, cy + r * 0.85f}};
    // Testing y - 3 moves the shadow 3 pixels down, and the box grows by the same amount.
    c.fillSoft([&](float x, float y) { return sd::polygon(x, y - 3, outline); }, Rgba{0, 0, 0, 0.3f}, 3, cx - r, cy - r,
               cx + r, cy + r + 3);
    c.fill([&](float x, float y) { return sd::polygon(x, y, outline); }, shade(colour, -0.5f), cx - r, cy - r, cx + r,
           cy + r);
    // Slightly smaller than the outline shape, which leaves a dark border around the stone.
    std::vector<Vec2> body{{cx - r * 0.9f, cy - r * 0.25f},
                           {cx - r * 0.5f, cy - r * 0.62f},
                           {cx + r * 0.5f, cy - r * 0.62f},
                           {cx + r * 0.9f, cy - r * 0.25f},
                           {cx, cy + r * 0.74f}};
    c.fill([&](float x, float y) { return sd::polygon(x, y, body); },
           [=](float x, float y) {
               // Facets: the light comes from the upper left.
               float f = (y < cy - r * 0.25f) ? 0.45f : (x < cx ? 0.15f : -0.2f);
               return shade(colour, f);
           },
           cx - r, cy - r, cx + r, cy + r);
    std::vector<Vec2> table{{cx - r * 0.3f, cy - r * 0.6f},
                            {cx + r * 0.3f, cy - r * 0.6f},
                            {cx + r * 0.45f, cy - r * 0.27f},
                            {cx - r * 0.45f, cy - r * 0.27f}};
    c.fill([&](float x, float y) { return sd::polygon(x, y, table); }, shade(colour, 0.65f), cx - r, cy - r, cx + r,
           cy);
    sparkle(c, cx - r * 0.35f, cy - r * 0.4f, r * 0.35f, kWhite);
}

void cloud(Canvas& c, float cx, float cy, float wBox, float hBox, float alpha) {
    // The puffs reach past their nominal size (up to 0.51 w to the sides, 0.58 h
    // up, 0.42 h down): scaled and shifted so the whole cloud lies inside the
    // w x h box it is given, with no side cut flat by the fill rectangle or canvas.
    const float w = wBox * 0.96f, h = hBox * 0.86f;
    // With a box height of 100 the puffs would reach about 50 up and 36 down. Moving them by 7
    // gives about 43 both ways.
    cy += hBox * 0.07f;
    struct Puff {
        // Offsets and radius are fractions of the cloud's width and height, so the puffs stretch
        // with the box.
        float dx, dy, r;
    };
    const Puff puffs[] = {{-0.32f, 0.12f, 0.3f},
                          {-0.1f, -0.12f, 0.38f},
                          {0.18f, -0.05f, 0.34f},
                          {0.36f, 0.14f, 0.26f},
                          {0.0f, 0.2f, 0.3f}};
    // The min joins the puffs into one shape before filling, so a translucent cloud has no denser
    // patches where they overlap. The max cuts off what lies below 0.42 of the height and gives a
    // flat base.
    auto dist = [=](float x, float y) {
        float d = 1e9f;
        for (const Puff& p : puffs)
            d = std::min(d, sd::ellipse(x, y, cx + p.dx * w, cy + p.dy * h, p.r * w * 0.62f, p.r * h * 1.2f));
        return std::max(d, y - (cy + h * 0.42f));
    };
    c.fill(
        dist,
        [=](float, float y) {
            float t = std::clamp((y - (cy - h / 2)) / h, 0.0f, 1.0f);
            // White at the top turns to pale blue towards the base; both colours carry the same
            // alpha, so just the tint changes.
            return Rgba{1, 1, 1, alpha}.mixed(Rgba{0.78f, 0.86f, 0.98f, alpha}, t);
        },
        cx - w * 0.52f, cy - h * 0.6f, cx + w * 0.52f, cy + h / 2);
}

} // namespace resgen::draw
