/*
 * Paints one still picture from its table entry. paintPicture finds the entry's style in a map
 * that painters() builds once from kStyles, and calls that painter with the entry, the canvas, the
 * size and a colour. A painter either lays shapes on the canvas, back to front, or replaces the
 * canvas with one made by a scene, creature or stone painter. Larger styles have functions of
 * their own above the table, while short ones are written inside it. Apart from the map, the code
 * here keeps no state between pictures, so they can be painted in any order.
 */
#include "PicturePainter.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "CreaturePainter.h"
#include "Draw.h"
#include "EffectPainter.h"
#include "ScenePainter.h"
#include "StonePainter.h"

namespace resgen {
using namespace draw;

namespace {
// The dark rim for light letters. digits and textPicture switch to a pale rim when the letters are
// dark themselves.
const Rgba kOutline = Rgba::hex(0x3a1a08);

// The choice rests on the hasColour flag and not on the colour's value, so black can be given in
// the table like any other colour.
Rgba colourOr(const PictureSpec& p, uint32_t fallback) { return p.hasColour ? p.colour : Rgba::hex(fallback); }

// The corner radius is 42% of the height, up to 26: a button 50 px high gets 21, one 80 px high
// gets 26. An empty caption leaves a plain plate.
void button(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height);
    Rgba base = colourOr(p, 0x3fb86a);
    glossyRoundRect(c, 2, 2, W - 3, H - 2, std::min(H * 0.42f, 26.0f), base, 3);
    if (!p.caption.empty())
        caption(c, p.caption, W / 2, H / 2 - 2, W - 24, int(H * 0.42f), kWhite, shade(base, -0.65f), 3);
}

// A button whose right part carries a number label added by the game (a cost or
// a price): the caption sits left, a darker well leaves room for the label.
void labelButton(Canvas& c, const PictureSpec& p, bool priceIcon) {
    float W = float(p.width), H = float(p.height);
    Rgba base = colourOr(p, 0xff8a1e);
    glossyRoundRect(c, 2, 2, W - 3, H - 2, std::min(H * 0.42f, 26.0f), base, 3);
    // This is where the well begins. A price button leaves room for a coin sized by the height,
    // others keep 36% of the width for the caption: at 200 by 60 the well starts at 54 or at 72.
    float split = priceIcon ? H * 0.9f : W * 0.36f;
    // The well is H - 21 high, so a radius of half that rounds its ends fully.
    c.fill([=](float x, float y) { return sd::roundRect(x, y, split, 9, W - 11, H - 12, (H - 21) / 2); },
           Rgba{0, 0, 0, 0.22f}, 0, 0, W, H);
    if (priceIcon) // the price buttons sell for ZoBeans
        zobean(c, split / 2 + 2, H / 2 - 1, H * 0.3f);
    else
        caption(c, p.caption, split / 2 + 4, H / 2 - 2, split - 16, int(H * 0.42f), kWhite, shade(base, -0.65f), 3);
}

// When pressed, the button loses its glow, shrinks to 94% and darkens. The thin ring and the
// caption are placed by the full r in both states, so they don't jump when the game swaps the
// pictures.
void roundButton(Canvas& c, const PictureSpec& p, bool pressed) {
    float W = float(p.width), H = float(p.height), r = std::min(W, H) / 2 - 6;
    Rgba base = colourOr(p, 0xff8a1e);
    // The glow must come before the disc, which covers its middle. Its radius r + 6 ends at the
    // nearer canvas edge.
    if (!pressed) glow(c, W / 2, H / 2, r + 6, Rgba::hex(0xfff0a0, 0.7f));
    glossyCircle(c, W / 2, H / 2, pressed ? r * 0.94f : r, pressed ? shade(base, -0.15f) : base, 4);
    c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W / 2, H / 2, r - 8)) - 1.5f; },
           Rgba{1, 1, 0.8f, 0.6f}, 0, 0, W, H);
    caption(c, p.caption, W / 2, H / 2, r * 1.6f, int(r * 0.62f), kWhite, shade(base, -0.65f), 3);
}

// The glyph shown on skill and item icons, by role.
struct Symbol {
    // An empty text, not a null pointer, marks a slot with no skill, which skillIcon tests for.
    const char* text;
    uint32_t colour;
};
// Entry 0 is the empty slot, and the table's index picks 1 to 8 directly.
const Symbol kPetSkills[9] = {{"", 0x5a5a6a},   {"拳", 0xd23cf0}, {"箭", 0xf03a3a}, {"雷", 0xffc01e}, {"水", 0x2f7bff},
                              {"愈", 0x1fb84a}, {"盾", 0xe86a2a}, {"吸", 0xb01a4a}, {"龙", 0xff8a1e}};
// itemIcon reads entries 1 to 6 as well, for the scrolls with item index 21 to 26. Reordering this
// table changes both the skill icons and those items.
const Symbol kHeroSkills[9] = {{"", 0x5a5a6a},   {"充", 0xff8a1e}, {"消", 0xd23cf0}, {"时", 0x2fb8e8}, {"换", 0x3fb86a},
                               {"魔", 0x8a2ae0}, {"满", 0xffc01e}, {"捕", 0x5fa8ff}, {"捕", 0xffb020}};

void skillIcon(Canvas& c, const PictureSpec& p, const Symbol& sym) {
    float W = float(p.width), H = float(p.height), r = std::min(W, H) / 2 - 3;
    Rgba base = Rgba::hex(sym.colour);
    // An empty slot is a dim, translucent disc with a faint plus sign. It returns early, so the
    // glossy disc and gold ring are kept for real skills.
    if (!*sym.text) {
        c.fill([=](float x, float y) { return sd::circle(x, y, W / 2, H / 2, r); }, Rgba{0.1f, 0.08f, 0.12f, 0.7f}, 0,
               0, W, H);
        c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W / 2, H / 2, r - 3)) - 2; },
               Rgba{1, 1, 1, 0.35f}, 0, 0, W, H);
        caption(c, "+", W / 2, H / 2, W, int(r), Rgba{1, 1, 1, 0.4f}, Rgba{0, 0, 0, 0}, 0);
        return;
    }
    glossyCircle(c, W / 2, H / 2, r, base, 3);
    c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W / 2, H / 2, r - 5)) - 1.5f; },
           kGold.withAlpha(0.9f), 0, 0, W, H);
    caption(c, sym.text, W / 2, H / 2 + 1, r * 1.5f, int(r * 1.05f), kWhite, shade(base, -0.7f), 3);
}

void itemIcon(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height), cx = W / 2, cy = H / 2, r = std::min(W, H) / 2 - 6;
    // The index picks the kind by range: 0 unknown, 1 ticket, 2 to 13 four potions of three tiers,
    // 14 to 16 books, 17 to 19 doublers, 20 capture card, 21 to 26 scrolls, 27 to 29 diamonds. The
    // tests below run in rising order, each relying on the ones before it, and 29 is the highest
    // index the amounts table holds.
    int t = p.index;
    // Card-shaped backing so every item reads as a collectible.
    Rgba back = t >= 27   ? Rgba::hex(0x5fd0ff)
                : t >= 21 ? Rgba::hex(0xe9c58a)
                : t == 20 ? Rgba::hex(0x5fa8ff)
                          : Rgba::hex(0xfff4dc);
    glossyRoundRect(c, 4, 4, W - 4, H - 4, 18, back, 3);
    // The neck and the cork are painted first, then the round body over the neck's lower end, so
    // that the bottle looks like one piece. tier is the number of stars along the bottom.
    auto potion = [&](uint32_t col, int tier, const char* glyph) {
        Rgba liquid = Rgba::hex(col);
        c.fill([=](float x, float y) { return sd::roundRect(x, y, cx - 9, cy - r * 0.75f, cx + 9, cy - r * 0.3f, 3); },
               Rgba::hex(0xd0e8f0), 0, 0, W, H);
        c.fill(
            [=](float x, float y) { return sd::roundRect(x, y, cx - 11, cy - r * 0.85f, cx + 11, cy - r * 0.7f, 3); },
            Rgba::hex(0x8a5a2a), 0, 0, W, H);
        glossyCircle(c, cx, cy + r * 0.15f, r * 0.55f, liquid, 2.5f);
        caption(c, glyph, cx, cy + r * 0.18f, r, int(r * 0.5f), kWhite, shade(liquid, -0.7f), 2);
        // Stars stand 18 px apart and centred as a group: three of them sit at cx - 18, cx and cx
        // + 18.
        for (int i = 0; i < tier; ++i) star(c, cx - (tier - 1) * 9.0f + i * 18, H - 16, 8, kGold, true);
    };
    if (t == 0) {
        glossyCircle(c, cx, cy, r * 0.6f, Rgba::hex(0xa0a0b0), 3);
        caption(c, "?", cx, cy, r, int(r * 0.8f), kWhite, kOutline, 3);
    } else if (t == 1) {
        // A pink ticket with a thin white line inside its edge, made by the absolute distance of a
        // smaller rectangle.
        c.fill(
            [=](float x, float y) {
                return sd::roundRect(x, y, cx - r * 0.8f, cy - r * 0.45f, cx + r * 0.8f, cy + r * 0.45f, 6);
            },
            Rgba::hex(0xff6ad5), 0, 0, W, H);
        c.fill(
            [=](float x, float y) {
                return std::abs(sd::roundRect(x, y, cx - r * 0.7f, cy - r * 0.35f, cx + r * 0.7f, cy + r * 0.35f, 4)) -
                       1.5f;
            },
            kWhite, 0, 0, W, H);
        caption(c, "抽奖券", cx, cy, r * 1.4f, int(r * 0.38f), kWhite, Rgba::hex(0x8a1a6a), 2);
    } else if (t <= 4)
        potion(0xf03a3a, t - 1, "攻");
    else if (t <= 7)
        potion(0x2f7bff, t - 4, "法");
    else if (t <= 10)
        potion(0x1fb84a, t - 7, "血");
    else if (t <= 13)
        potion(0xffc01e, t - 10, "灵");
    else if (t <= 16) {
        // The cover is laid over a darker block that reaches further left, up and down but not
        // right, so a spine and the lower edge of the book show round it.
        Rgba book = Rgba::hex(0x8a2ae0);
        c.fill(
            [=](float x, float y) {
                return sd::roundRect(x, y, cx - r * 0.6f, cy - r * 0.7f, cx + r * 0.6f, cy + r * 0.6f, 5);
            },
            shade(book, -0.4f), 0, 0, W, H);
        c.fill(
            [=](float x, float y) {
                return sd::roundRect(x, y, cx - r * 0.52f, cy - r * 0.66f, cx + r * 0.6f, cy + r * 0.5f, 4);
            },
            book, 0, 0, W, H);
        caption(c, "经", cx + 3, cy - 6, r, int(r * 0.6f), kGold, kOutline, 2);
        // Items 14, 15 and 16 get one, two and three stars. The start moves left by 9 px for each
        // extra star, which keeps the row centred.
        for (int i = 0; i < t - 13; ++i) star(c, cx - (t - 14) * 9.0f + i * 18, H - 16, 8, kGold, true);
    } else if (t <= 19) {
        // The three doublers differ in the words and the disc colour, and share the "x2".
        const char* txt = t == 17 ? "双经" : t == 18 ? "双钻" : "双倍";
        glossyCircle(c, cx, cy - 4, r * 0.62f, Rgba::hex(t == 17 ? 0x8a2ae0 : t == 18 ? 0x2fb8e8 : 0xff8a1e), 3);
        caption(c, "x2", cx, cy - 8, r, int(r * 0.5f), kGold, kOutline, 3);
        caption(c, txt, cx, H - 20, W - 10, int(r * 0.32f), kWhite, kOutline, 2);
    } else if (t == 20) {
        // The orb is drawn closed, with `open` at 0.
        captureBall(c, cx, cy - 6, r * 0.55f, 0);
        caption(c, "捕捉卡", cx, H - 18, W - 10, int(r * 0.3f), kWhite, kOutline, 2);
    } else if (t <= 26) {
        // The rollers are painted after the paper and are 0.15 r wider on each side, so they cover
        // its top and bottom edges.
        Rgba paper = Rgba::hex(0xfff0c8);
        c.fill(
            [=](float x, float y) {
                return sd::roundRect(x, y, cx - r * 0.55f, cy - r * 0.6f, cx + r * 0.55f, cy + r * 0.6f, 4);
            },
            paper, 0, 0, W, H);
        for (float yy : {cy - r * 0.65f, cy + r * 0.65f})
            c.fill(
                [=](float x, float y) { return sd::roundRect(x, y, cx - r * 0.7f, yy - 6, cx + r * 0.7f, yy + 6, 6); },
                Rgba::hex(0x8a5a2a), 0, 0, W, H);
        // Item t shows the glyph and colour of hero skill t - 20, so a scroll matches its skill
        // icon: item 21 takes entry 1.
        caption(c, kHeroSkills[t - 20].text, cx, cy, r, int(r * 0.6f), Rgba::hex(kHeroSkills[t - 20].colour), kOutline,
                2);
    } else {
        gem(c, cx, cy - 6, r * 0.55f, Rgba::hex(0x5fd0ff));
        // Item 27 reads "x10", 28 "x50" and 29 "x250".
        static const char* amounts[3] = {"x10", "x50", "x250"};
        caption(c, amounts[t - 27], cx, H - 20, W - 10, int(r * 0.34f), kGold, kOutline, 2);
    }
}

// A digit atlas: one cell per character of the label's character set, in its
// order. A caption "chars = drawn" names what each cell shows where that is not
// the character itself: labels use the characters before '0' as marks ("-./"
// reads "LV." on the level font), which must not come out as punctuation.
void digits(Canvas& c, const PictureSpec& p) {
    std::string chars = p.caption, drawn = p.caption;
    // With the caption "-./0 = LV.0" the separator is found at 4, so chars becomes "-./0" and
    // drawn becomes "LV.0". The 3 added below is the length of " = ".
    const size_t eq = p.caption.find(" = ");
    if (eq != std::string::npos) {
        chars = p.caption.substr(0, eq);
        drawn = p.caption.substr(eq + 3);
    }
    // Sizes are counted in bytes, and each byte gets one cell, so both halves have to be
    // single-byte characters. On a mismatch the characters themselves are drawn, which keeps the
    // number of cells equal to the label's set.
    if (drawn.size() != chars.size()) {
        std::fprintf(stderr, "resgen: %s: %zu cells drawn for %zu characters\n", p.name.c_str(), drawn.size(),
                     chars.size());
        drawn = chars;
    }
    size_t n = chars.size();
    // An empty caption leaves the canvas blank. Without this test the cell width would be a
    // division by zero.
    if (n == 0) return;
    // The cell width stays a fraction: ten characters on 256 px give 25.6. Only the canvas of a
    // glyph and its position are made whole.
    float cell = float(p.width) / float(n), H = float(p.height);
    Rgba fill = colourOr(p, 0xffffff);
    // The three channels add up to 3 for white, and a sum under 1.2 counts as dark.
    bool dark = fill.r + fill.g + fill.b < 1.2f;
    // Tall digit fonts are the battle's floating numbers: a heavy dark outline and a
    // strong top-to-bottom gradient make them read at a glance over any fighter.
    bool big = H >= 50;
    for (size_t i = 0; i < n; ++i) {
        std::string ch(1, drawn[i]);
        // Each character gets a canvas of its own, so a wide stroke or rim is cut at the cell's
        // edge and can't spill into the neighbour, where the game would show it with the wrong
        // digit.
        Canvas glyph(int(cell), p.height);
        if (big) {
            // The first pass lays the shadow and the heavy dark rim. At H = 66 the rim is 6 px,
            // and it never gets thinner than 3.
            TextStyle st;
            st.size = int(H * 0.9f);
            st.fill = shade(fill, 0.6f);
            st.fillBottom = fill;
            st.gradient = true;
            st.outline = shade(fill, -0.8f);
            st.outlinePx = std::max(3, int(H / 11));
            st.shadow = true;
            Text::draw(glyph, ch, cell / 2, H / 2, st, cell - 1);
            // The font's strokes are thin: drawn again with a rim of its own light
            // colour, each digit gets a fat bright body inside the dark edge.
            TextStyle body = st;
            // The second pass has a thinner, light rim and no shadow, so the dark edge of the
            // first stays visible round it. At H = 66 the rims are 6 and 2 px, so the width limit
            // drops by 2 * (6 - 2) = 8 to make up for the difference.
            body.outline = shade(fill, 0.35f);
            body.outlinePx = std::max(2, int(H / 24));
            body.shadow = false;
            body.size = st.size;
            Text::draw(glyph, ch, cell / 2, H / 2, body, cell - 1 - 2 * (st.outlinePx - body.outlinePx));
        } else {
            caption(glyph, ch, cell / 2, H / 2, cell - 2, int(H * 0.86f), fill, dark ? Rgba{1, 1, 1, 0.8f} : kOutline,
                    std::max(1, int(H / 14)));
        }
        // The position is rounded from i * cell each time, not added up, so errors don't grow:
        // cells of 25.6 px land at 0, 26, 51 and 77.
        c.draw(glyph, int(std::lround(i * cell)), 0);
    }
}

void panel(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height);
    // The frame is a 22nd of the shorter side, kept between 8 and 18 px: 300 gives about 13.6, and
    // 400 is capped at 18.
    float frame = std::clamp(std::min(W, H) / 22, 8.0f, 18.0f);
    woodPanel(c, 0, 0, W, H, colourOr(p, 0xe9c58a), frame);
    if (!p.caption.empty()) {
        // Dividing the byte count by 3 gives the number of Chinese characters, as each takes 3
        // bytes in UTF-8. Four of them ask for 130 + 4 * 52 = 338 px, and the ribbon never exceeds
        // 80% of the panel.
        float rw = std::min(W * 0.8f, 130.0f + 52.0f * float(p.caption.size()) / 3.0f), rh = std::min(72.0f, H * 0.2f);
        ribbon(c, W / 2 - rw / 2, 2, W / 2 + rw / 2, 2 + rh, Rgba::hex(0xd8362a), p.caption);
    }
}

// Draws bare words with no plate behind them, so the rim must set them off from whatever the game
// puts underneath: cream round dark letters, brown round light ones.
void textPicture(Canvas& c, const PictureSpec& p) {
    Rgba fill = colourOr(p, 0xffffff);
    bool dark = fill.r + fill.g + fill.b < 1.2f;
    caption(c, p.caption, p.width / 2.0f, p.height / 2.0f, p.width - 8.0f, int(p.height * 0.72f), fill,
            dark ? Rgba{1, 0.97f, 0.88f, 0.9f} : kOutline, std::max(2, p.height / 16));
}

void banner(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height);
    Rgba col = colourOr(p, 0xffd23a);
    // Glows that fade out inside the canvas, so no box edge shows around the words.
    for (float gx : {0.3f, 0.5f, 0.7f}) glow(c, W * gx, H / 2, H / 2 - 1, col.withAlpha(0.4f), 14);
    // The letters run from a light tint at the top to a slightly darker one at the bottom. The rim
    // grows with the height but stays at 3 px or more: a banner 96 px high gets 6.
    TextStyle st;
    st.size = int(H * 0.66f);
    st.fill = shade(col, 0.55f);
    st.fillBottom = shade(col, -0.1f);
    st.gradient = true;
    st.outline = shade(col, -0.75f);
    st.outlinePx = std::max(3, int(H / 16));
    st.shadow = true;
    Text::draw(c, p.caption, W / 2, H / 2, st, W - 16);
}

// Serves two pictures: the empty track and the filled bar. Both have the same size and fully
// rounded ends, so they match when laid over each other.
void bar(Canvas& c, const PictureSpec& p, bool track) {
    float W = float(p.width), H = float(p.height);
    Rgba col = colourOr(p, 0xe83a3a);
    float r = H / 2;
    if (track) {
        c.fill([=](float x, float y) { return sd::roundRect(x, y, 0, 0, W, H, r); }, col.withAlpha(0.85f), 0, 0, W, H);
        // A dark band over the upper half makes the track look hollow, where the filled bar has a
        // light one and looks raised.
        c.fill([=](float x, float y) { return sd::roundRect(x, y, 2, 2, W - 2, H * 0.5f, r * 0.5f); },
               Rgba{0, 0, 0, 0.3f}, 0, 0, W, H);
        return;
    }
    // The light falls from 0.45 at the top to -0.25 at the bottom, which gives the bar its round
    // look.
    c.fill([=](float x, float y) { return sd::roundRect(x, y, 0, 0, W, H, r); },
           [=](float, float y) { return shade(col, 0.45f - 0.7f * y / H); }, 0, 0, W, H);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, 3, 1.5f, W - 3, H * 0.42f, r * 0.4f); },
           Rgba{1, 1, 1, 0.45f}, 0, 0, W, H);
}

// std::max of the outer shape and the negated inner one cuts a hole, so a 3 px frame is left and
// the middle stays transparent for the bar beneath it.
void barFrame(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height), r = H / 2;
    Rgba col = colourOr(p, 0x8f4313);
    c.fill(
        [=](float x, float y) {
            return std::max(sd::roundRect(x, y, 0, 0, W, H, r), -sd::roundRect(x, y, 3, 3, W - 3, H - 3, r - 3));
        },
        col, 0, 0, W, H);
    // The highlight uses the same hole and stops at 45% of the height, so it lightens the upper
    // part of the frame and none of the opening.
    c.fill(
        [=](float x, float y) {
            return std::max(sd::roundRect(x, y, 1, 1, W - 1, H * 0.45f, r - 1),
                            -sd::roundRect(x, y, 3, 3, W - 3, H - 3, r - 3));
        },
        Rgba{1, 1, 1, 0.35f}, 0, 0, W, H);
}

void selectionFrame(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height), r = std::min(W, H) * 0.16f;
    Rgba col = colourOr(p, 0xffd23a);
    // The soft halo goes down first and the crisp line over it. The line runs 6 px inside the
    // canvas, which gives the halo room to fade before the edge.
    c.fillSoft([=](float x, float y) { return std::abs(sd::roundRect(x, y, 6, 6, W - 6, H - 6, r)) - 2; },
               col.withAlpha(0.6f), 5, 0, 0, W, H);
    c.fill([=](float x, float y) { return std::abs(sd::roundRect(x, y, 6, 6, W - 6, H - 6, r)) - 2.5f; },
           [=](float, float y) { return shade(col, 0.5f - 0.6f * y / H); }, 0, 0, W, H);
    // i % 2 picks left or right and i / 2 top or bottom, so the four values visit the four
    // corners.
    for (int i = 0; i < 4; ++i) sparkle(c, (i % 2) ? W - 10 : 10, (i / 2) ? H - 10 : 10, 9, kWhite);
}

// One function makes both layers of a graded card from the same colour: the filled background, or
// the frame with its stars. Since the frame leaves the middle clear, something can be placed
// between them.
void gradeCard(Canvas& c, const PictureSpec& p, bool frameOnly) {
    static const uint32_t grades[5] = {0x9a9a9a, 0x3fb86a, 0x2f7bff, 0xc050ff, 0xff8a1e};
    // The clamp keeps an index outside 0 to 4 within the five colours.
    Rgba col = Rgba::hex(grades[std::clamp(p.index, 0, 4)]);
    float W = float(p.width), H = float(p.height);
    if (!frameOnly) {
        // The background is lightest a little above the middle and darkens with the distance from
        // there, measured against the width.
        c.fill([=](float x, float y) { return sd::roundRect(x, y, 6, 6, W - 6, H - 6, 16); },
               [=](float x, float y) { return shade(col, 0.45f - 0.8f * std::hypot(x - W / 2, y - H * 0.4f) / W); }, 0,
               0, W, H);
        glow(c, W / 2, H * 0.45f, W * 0.45f, Rgba{1, 1, 1, 0.35f}, 8);
        return;
    }
    // The line is centred 4 px inside the canvas and 4 px thick to either side, so the frame fills
    // the outer 8 px.
    c.fill([=](float x, float y) { return std::abs(sd::roundRect(x, y, 4, 4, W - 4, H - 4, 16)) - 4; },
           [=](float, float y) { return shade(col, 0.4f - 0.6f * y / H); }, 0, 0, W, H);
    // Index 0 gets one star, the same as index 1. Above that the number of stars equals the index.
    for (int i = 0; i < std::max(1, p.index); ++i) star(c, 20.0f + i * 22, H - 16, 9, kGold, true);
}

// Where each hint bubble's tail points (pages 1..8): along the bottom or the
// top edge, from a base point to a tip, as fractions of the width. The battle
// pages aim at the control they name as it lies beside the page on screen.
struct GuideTail {
    bool top;
    // `base` is the middle of the tail's foot, which guide makes 12% of the width. `tip` is where
    // the tail ends.
    float base, tip;
};
// Pages count from 1, so they index this table directly. Entry 0 serves an index of 0 or less
// after the clamp in guide.
const GuideTail kGuideTails[9] = {{false, 0.2f, 0.18f}, {false, 0.5f, 0.5f},  {false, 0.5f, 0.5f},
                                  {true, 0.12f, 0.02f}, {true, 0.86f, 0.97f}, {false, 0.3f, 0.32f},
                                  {true, 0.5f, 0.5f},   {false, 0.2f, 0.18f}, {false, 0.2f, 0.18f}};

void guide(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height);
    // Page 4 on a picture 600 px wide has its tail on top: the foot runs from 480 to 552 and the
    // tip is at x = 582, y = 4.
    const GuideTail& t = kGuideTails[std::clamp(p.index, 0, 8)];
    // The bubble body leaves 34 px for the tail on its side (canvas y runs down).
    float top = t.top ? 34.0f : 0.0f, bottom = t.top ? H : H - 34.0f;
    // The shadow lies lower than the body and is painted first, so it shows only past the body's
    // lower and right edges.
    c.fillSoft([=](float x, float y) { return sd::roundRect(x, y, 10, top + 14, W - 6, bottom, 30); },
               Rgba{0, 0, 0, 0.4f}, 6, 0, 0, W, H);
    // The foot is sunk 10 px into the bubble's side, level with the edge of the cream body, so
    // that tail and body join without a gap.
    std::vector<Vec2> tail =
        t.top
            ? std::vector<Vec2>{{W * t.base - 0.06f * W, top + 10}, {W * t.base + 0.06f * W, top + 10}, {W * t.tip, 4}}
            : std::vector<Vec2>{
                  {W * t.base - 0.06f * W, bottom - 10}, {W * t.base + 0.06f * W, bottom - 10}, {W * t.tip, H - 4}};
    // The order of the four fills matters. The brown tail, grown by 3 px, and the brown body form
    // the rim. The cream tail then covers the rim where it joins, and the cream body closes the
    // middle. Swapping the second and third would draw a brown line across the tail's foot.
    c.fill([&](float x, float y) { return sd::polygon(x, y, tail) - 3; }, Rgba::hex(0x8f4313), 0, 0, W, H);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, 6, top + 6, W - 10, bottom - 6, 28); },
           Rgba::hex(0x8f4313), 0, 0, W, H);
    c.fill([&](float x, float y) { return sd::polygon(x, y, tail); }, Rgba::hex(0xfff6dc), 0, 0, W, H);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, 10, top + 10, W - 14, bottom - 10, 24); },
           [=](float, float y) { return Rgba::hex(0xfffaf0).mixed(Rgba::hex(0xffe8b8), y / H); }, 0, 0, W, H);
    float mid = (top + bottom) / 2;
    // The pet fills the left end, level with the middle of the body and not of the canvas, since
    // the tail takes 34 px on one side.
    drawPet(c, 3, 62, mid, 110);
    // Two lines, split after the comma or the colon, so every hint reads at the same full size.
    std::string first = p.caption, second;
    // The marks are the full-width ones, each 3 bytes in UTF-8, so the split + 3 below leaves the
    // mark at the end of the first line. The colon is tried only when there is no comma, and
    // without either the hint stays on one line.
    size_t split = p.caption.find("，");
    if (split == std::string::npos) split = p.caption.find("：");
    if (split != std::string::npos) first = p.caption.substr(0, split + 3), second = p.caption.substr(split + 3);
    // Both lines share one size: the longer one decides it.
    int size = 34;
    while (size > 14 && std::max(Text::width(first, size), Text::width(second, size)) + 8 > int(W - 150)) --size;
    // The text is centred 50 px right of the middle to stay clear of the pet. A single line sits
    // at mid, and two lines sit 22 px above and below it.
    caption(c, first, W / 2 + 50, second.empty() ? mid : mid - 22, W - 150, size, Rgba::hex(0x8f4313),
            Rgba{1, 1, 1, 0.9f}, 2);
    if (!second.empty())
        caption(c, second, W / 2 + 50, mid + 22, W - 150, size, Rgba::hex(0x8f4313), Rgba{1, 1, 1, 0.9f}, 2);
}

void leaf(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height);
    static const uint32_t cols[3] = {0x6ad05a, 0xffb020, 0xe8563a};
    // The index counts from 1. Clamping before taking 1 off keeps it inside the three colours.
    Rgba col = Rgba::hex(cols[std::clamp(p.index, 1, 3) - 1]);
    // The blade is where two large circles overlap. Their centres lie 0.9 H below and above the
    // middle with radius 1.25 H, so each reaches 0.35 H past it and the leaf is 0.7 H thick there.
    // The last term trims the ends at 0.46 W from the middle.
    auto dist = [=](float x, float y) {
        float a = sd::circle(x, y, W / 2, H / 2 + H * 0.9f, H * 1.25f),
              b = sd::circle(x, y, W / 2, H / 2 - H * 0.9f, H * 1.25f);
        return std::max(std::max(a, b), std::abs(x - W / 2) - W * 0.46f);
    };
    c.fill(
        dist, [=](float x, float y) { return shade(col, 0.25f - 0.4f * (x / W)); }, 0, 0, W, H);
    // The vein runs along the middle and stops short of both ends of the leaf.
    c.fill(
        [=](float x, float y) {
            return sd::segment(x, y, {W * 0.08f, H / 2}, {W * 0.92f, H / 2}, 1.2f);
        },
        shade(col, -0.45f), 0, 0, W, H);
}

// Builds up glows, stones, name and subtitle in that order, so the letters lie over the stones
// where they meet. The middle stone stands highest, at y = 2, and each step outward drops 9 px,
// which bends the row into an arc.
void logo(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height);
    // Three glows that each end inside the canvas: no edge where the picture stops.
    for (float gx : {0.27f, 0.5f, 0.73f}) glow(c, W * gx, H * 0.42f, H * 0.4f, Rgba::hex(0xfff0a0, 0.45f), 16);
    // One arc of the five stones crowns the name (the title backdrop has none).
    for (int t = 0; t < 5; ++t) drawStone(c, t, W / 2 - 25 + (t - 2) * 78.0f, 2 + 9.0f * std::abs(t - 2), 0.5f);
    TextStyle st;
    st.size = int(H * 0.36f);
    st.fill = Rgba::hex(0xfff6a0);
    st.fillBottom = Rgba::hex(0xff8a1e);
    st.gradient = true;
    st.outline = Rgba::hex(0x6a1a08);
    st.outlinePx = 7;
    st.shadow = true;
    Text::draw(c, p.caption, W / 2, H * 0.36f, st, W - 20);
    // The subtitle starts as a copy of the name's style, so it keeps the gradient, rim colour and
    // shadow. A change to those above alters both lines.
    TextStyle sub = st;
    sub.size = 30;
    sub.outlinePx = 3;
    sub.fill = kWhite;
    sub.fillBottom = Rgba::hex(0xa0e8ff);
    Text::draw(c, "MARBLEGLEN", W / 2, H * 0.62f, sub, W);
}

void wheelCell(Canvas& c, const PictureSpec& p) {
    float W = float(p.width), H = float(p.height);
    static const uint32_t cols[5] = {0xfff4dc, 0xfff0a0, 0x9ad0ff, 0xd8a0ff, 0xffb060};
    Rgba col = Rgba::hex(cols[std::clamp(p.index, 0, 4)]);
    // The glow is painted before the plate and shows only round its edges. It belongs to index 1
    // alone, which makes that cell the highlighted one.
    if (p.index == 1) glow(c, W / 2, H / 2, W * 0.55f, Rgba::hex(0xfff060, 0.9f), 8);
    glossyRoundRect(c, 6, 6, W - 6, H - 6, 18, col, 4);
    c.fill([=](float x, float y) { return sd::roundRect(x, y, 16, 16, W - 16, H - 18, 12); }, Rgba{1, 1, 1, 0.35f}, 0,
           0, W, H);
    // From index 2 up the cell carries index - 1 stars, centred as a row: index 4 gives three, at
    // W / 2 - 20, W / 2 and W / 2 + 20.
    if (p.index >= 2)
        for (int i = 0; i < p.index - 1; ++i) star(c, W / 2 - (p.index - 2) * 10.0f + i * 20, 16, 9, kGold, true);
}

// Serves the hero pictures and the portrait. The caption is a selector here: exactly "男" gives the
// hero on blue, and any other text gives the heroine on pink.
void hero(Canvas& c, const PictureSpec& p, bool highlighted) {
    float W = float(p.width), H = float(p.height);
    bool male = p.caption == "男";
    Rgba back = male ? Rgba::hex(0x5fa8ff) : Rgba::hex(0xff8ac8);
    // The glow goes behind the plate and the gold line below goes over its edge, so they can't be
    // merged into one step.
    if (highlighted) glow(c, W / 2, H / 2, W * 0.62f, Rgba::hex(0xfff060, 0.95f), 12);
    glossyRoundRect(c, 8, 8, W - 8, H - 8, 26, back, 4);
    if (highlighted)
        c.fill([=](float x, float y) { return std::abs(sd::roundRect(x, y, 5, 5, W - 5, H - 5, 28)) - 3.5f; }, kGold, 0,
               0, W, H);
    // The index means a level only for the portrait, where it's kept within 1 to 3. The other
    // styles show level 1 whatever their index.
    int level = p.style == "portrait" ? std::clamp(p.index, 1, 3) : 1;
    drawHero(c, male, level, W / 2, H * 0.45f, std::min(W, H) * 0.95f);
    if (p.style != "portrait" && p.style != "avatar")
        caption(c, male ? "男英雄" : "女英雄", W / 2, H - 34, W - 30, 30, kWhite, shade(back, -0.7f), 3);
}

// One painter for each picture style of tools/data/pictures.tsv. A painter
// draws the picture description p onto c; s is the style (for painters that serve
// several styles), W and H the size and col the table's colour or gold.
// The settings switch: its track and its knob share one corner radius.
constexpr float kSwitchCorner = 12;

using Painter = void (*)(const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col);

// Several style names may share one painter, which then tells them apart by the name passed in s.
struct Style {
    std::vector<const char*> names;
    Painter paint;
};

// A new style needs just an entry here. The lambdas capture nothing, which is what lets them
// convert to the plain function pointer of Painter, so whatever a painter needs has to come
// through its parameters or file-level constants.
const std::vector<Style> kStyles = {
    {{"button"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      button(c, p);
    }},
    {{"labelbtn"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      labelButton(c, p, false);
    }},
    {{"pricebtn"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      labelButton(c, p, true);
    }},
    {{"roundbtn"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      roundButton(c, p, false);
    }},
    {{"roundbtnpressed"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      roundButton(c, p, true);
    }},
    {{"text"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      textPicture(c, p);
    }},
    {{"banner"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      banner(c, p);
    }},
    {{"panel"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      panel(c, p);
    }},
    {{"digits"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      digits(c, p);
    }},
    {{"bar"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      bar(c, p, false);
    }},
    {{"track"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      bar(c, p, true);
    }},
    {{"barframe"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      barFrame(c, p);
    }},
    {{"selframe"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      selectionFrame(c, p);
    }},
    {{"scene"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // Assigning to c replaces the canvas, so its size is the one handed to the scene painter.
      // The caption names the scene in this style and isn't drawn as text by this code.
      c = paintScene(p.caption, p.index, p.width, p.height);
    }},
    {{"island", "islandglow"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      c = paintIsland(p.index, p.width, p.height, s == "islandglow");
    }},
    {{"mountains"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      c = paintMountains(p.width, p.height);
    }},
    {{"cloudstrip"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The seed comes from the picture's name, so the same strip is painted on each run, and
      // strips with different names can differ at the same size.
      c = paintCloudStrip(p.width, p.height, int(hashName(p.name) & 0xffff));
    }},
    {{"cloud"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      cloud(c, W / 2, H / 2, W * 0.95f, H * 0.8f, 0.95f); 
    }},
    {{"pet"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      c = paintPet(p.index, p.width, p.height);
    }},
    {{"petsame"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The table counts twins one higher than the twin painter does.
      c = paintPetTwin(p.index - 1, p.width, p.height);
    }},
    {{"petskill"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      skillIcon(c, p, kPetSkills[std::clamp(p.index, 0, 8)]);
    }},
    {{"heroskill"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      skillIcon(c, p, kHeroSkills[std::clamp(p.index, 0, 8)]);
    }},
    {{"catchicon"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The orb stands above the middle to leave the lower part of the disc for the caption.
      glossyCircle(c, W / 2, H / 2, std::min(W, H) / 2 - 3, col, 3);
      captureBall(c, W / 2, H * 0.42f, W * 0.24f, 0);
      caption(c, p.caption, W / 2, H * 0.78f, W - 16, int(H * 0.22f), kWhite, kOutline, 2);

    }},
    {{"item"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      itemIcon(c, p);
    }},
    {{"glow"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      glow(c, W / 2, H / 2, std::min(W, H) / 2, col.withAlpha(0.9f), 12);
    }},
    {{"halo"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // A ring 6 px thick, centred 6 px inside the edge. The sparkles sit on that same circle, a
      // quarter turn apart and 0.4 radians off the axes.
      c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W / 2, H / 2, W / 2 - 6)) - 3; }, col, 0, 0, W, H);
      for (int i = 0; i < 4; ++i) sparkle(c, W / 2 + (W / 2 - 6) * std::cos(i * 1.5708f + 0.4f), H / 2 + (H / 2 - 6) * std::sin(i * 1.5708f + 0.4f), 10, kWhite);

    }},
    {{"mask"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      c.fill([=](float x, float y) { return sd::circle(x, y, W / 2, H / 2, W / 2 - 2); }, Rgba{0.05f, 0.03f, 0.1f, 0.62f}, 0, 0, W, H);
    }},
    {{"plate"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      c.fill([=](float x, float y) { return sd::circle(x, y, W / 2, H / 2, W / 2 - 2); }, kWoodDark, 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::circle(x, y, W / 2, H / 2, W / 2 - 6); }, [=](float, float y) { return shade(kWood, 0.2f - 0.4f * y / H); }, 0, 0, W, H);
      c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W / 2, H / 2, W / 2 - 8)) - 1.5f; }, kGold, 0, 0, W, H);

    }},
    {{"shadow"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The ellipse is kept 14 and 8 px away from the edges so that the soft border has faded
      // before the canvas ends.
      c.fillSoft([=](float x, float y) { return sd::ellipse(x, y, W / 2, H / 2, W / 2 - 14, H / 2 - 8); }, Rgba{0, 0, 0, 0.4f}, 10, 0, 0, W, H);
    }},
    {{"star", "starempty"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      star(c, W / 2, H / 2 + 0.5f, std::min(W, H) / 2 - 0.5f, col, s == "star");
    }},
    {{"skull"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // std::min joins the round skull and the jaw into one shape, so no seam shows between them.
      c.fill([=](float x, float y) { return std::min(sd::circle(x, y, W / 2, H * 0.42f, W * 0.38f), sd::roundRect(x, y, W * 0.3f, H * 0.5f, W * 0.7f, H * 0.92f, 3)); }, Rgba::hex(0xf4f0e8), 0, 0, W, H);
      for (float ex : {W * 0.36f, W * 0.64f}) c.fill([=](float x, float y) { return sd::circle(x, y, ex, H * 0.45f, W * 0.11f); }, Rgba::hex(0xc01a1a), 0, 0, W, H);

    }},
    {{"pausebtn"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      glossyCircle(c, W / 2, H / 2, W / 2 - 4, col, 3);
      for (float bx : {W * 0.38f, W * 0.62f}) c.fill([=](float x, float y) { return sd::roundRect(x, y, bx - 5, H * 0.3f, bx + 5, H * 0.7f, 3); }, kWhite, 0, 0, W, H);

    }},
    {{"counter"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The pill begins at x = 20 and its badge is centred at x = 24, so the badge hides the
      // pill's left end. The radius is half the pill's height, H - 14.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 20, 8, W - 2, H - 6, (H - 14) / 2); }, Rgba{0.05f, 0.03f, 0.1f, 0.65f}, 0, 0, W, H);
      c.fill([=](float x, float y) { return std::abs(sd::roundRect(x, y, 20, 8, W - 2, H - 6, (H - 14) / 2)) - 1.2f; }, col.withAlpha(0.9f), 0, 0, W, H);
      // The caption selects the badge and isn't printed: "diamond" gives a gem, anything else the
      // bean coin.
      if (p.caption == "diamond") gem(c, 24, H / 2, 20, col);
      else { glossyCircle(c, 24, H / 2, 19, col, 2.5f); caption(c, "豆", 24, H / 2, 30, 20, kWhite, kOutline, 2); }
      // The game right-aligns the count at x = 185: the badge stays clear of it.
      float plus = std::max(W - 16, 203.0f);
      // The badge has radius 10, so at 203 it starts at 193, which is 8 px past the count. From a
      // width of 219 up, W - 16 is the larger value and it follows the right edge.
      glossyCircle(c, plus, H / 2 - 1, 10, Rgba::hex(0x3fb86a), 2);
      caption(c, "+", plus, H / 2 - 2, 20, 18, kWhite, kOutline, 1);

    }},
    {{"wheelboard"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The lucky wheel's board under its eight cells: a gold rim round a deep
      // field, with studs along the rim like a prize wheel's lights.
      glossyRoundRect(c, 4, 4, W - 4, H - 4, 46, Rgba::hex(0xffb020), 4);
      // The field darkens from the centre outward. Dividing by 0.7 W puts the full dark tone near
      // the corners of a square board.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 26, 26, W - 26, H - 26, 30); }, [=](float x, float y) { return Rgba::hex(0x4a1a78).mixed(Rgba::hex(0x22083a), std::hypot(x - W / 2, y - H / 2) / (W * 0.7f)); }, 0, 0, W, H);
      c.fill([=](float x, float y) { return std::abs(sd::roundRect(x, y, 26, 26, W - 26, H - 26, 30)) - 1.5f; }, Rgba::hex(0xfff0a0), 0, 0, W, H);
      // Eight studs per side run from 40 to W - 40, so at W = 500 they are 60 px apart. The same t
      // serves as x on the top and bottom and as y on the sides, so the board has to be square for
      // the studs to fit all four.
      for (int i = 0; i < 8; ++i) {
        const float t = 40 + i * (W - 80) / 7;
        for (Vec2 at : {Vec2{t, 14.5f}, Vec2{t, H - 14.5f}, Vec2{14.5f, t}, Vec2{W - 14.5f, t}})
          glossyCircle(c, at.x, at.y, 5, Rgba::hex(0xfff6d0), 1);
      }
    }},
    {{"tip"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The toast's plate: a dark rim and shadow set it off from light panels
      // as well as dark ones; the cream middle keeps the black text legible.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 2, 4, W - 2, H, (H - 4) / 2); }, Rgba{0, 0, 0, 0.45f}, 0, 0, W, H);
      // The plate ends 4 px above the canvas' bottom and the shadow reaches down to it, so the
      // shadow shows below. The cream layer that follows is 4 px smaller all round and leaves the
      // dark rim.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 0, 0, W - 2, H - 4, (H - 4) / 2); }, Rgba::hex(0x4a2a10), 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 4, 4, W - 6, H - 8, (H - 12) / 2); }, [=](float, float y) { return Rgba::hex(0xfff6dc).mixed(Rgba::hex(0xffe6a8), y / H); }, 0, 0, W, H);
    }},
    {{"edit"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The radius is tied to the height for low fields: under 30 px it becomes H / 3, so the
      // corners can't meet. The inner radius is 2 less to run parallel with the rim.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 0, 0, W, H, std::min(10.0f, H / 3)); }, Rgba::hex(0x8f4313), 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 2.5f, 2.5f, W - 2.5f, H - 2.5f, std::min(8.0f, H / 3 - 2)); }, [=](float, float y) { return Rgba::hex(0xfff0d0).mixed(Rgba::hex(0xfffaf0), y / H); }, 0, 0, W, H);

    }},
    {{"check", "checked"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 4, H / 2 - 13, 30, H / 2 + 13, 5); }, Rgba::hex(0x8f4313), 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 7, H / 2 - 10, 27, H / 2 + 10, 3); }, Rgba::hex(0xfff6dc), 0, 0, W, H);
      // Both styles share the box and the caption, and the tick is the only difference, so the
      // picture doesn't shift when the game swaps one for the other.
      if (s == "checked") {
        // The tick is two strokes that share the middle point. std::min joins them into one shape.
        std::vector<Vec2> tick{{9, H / 2}, {15, H / 2 + 7}, {28, H / 2 - 12}};
        c.fill([&](float x, float y) { return std::min(sd::segment(x, y, tick[0], tick[1], 2.8f), sd::segment(x, y, tick[1], tick[2], 2.8f)); }, Rgba::hex(0x1fb84a), 0, 0, W, H);
      }
      // The caption is centred in the space right of the box: at W = 200 that's x = 118, with 160
      // px allowed.
      caption(c, p.caption, 36 + (W - 36) / 2, H / 2, W - 40, int(H * 0.55f), Rgba::hex(0x8f4313), Rgba{1, 1, 1, 0.9f}, 1);

    }},
    {{"plaque"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      woodPanel(c, 0, 0, W, H, Rgba::hex(0x6a3a1a), 10);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 20, 20, W - 23, H - 24, 10); }, Rgba{0, 0, 0, 0.25f}, 0, 0, W, H);

    }},
    {{"menubtn", "sidebtn"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      float r = s == "menubtn" ? 22.0f : 18.0f;
      glossyRoundRect(c, 3, 3, W - 3, H - 3, r, col, 3);
      // A menu button has a pet above a smaller caption. Its number, 0 to 8, comes from the
      // picture's name, so a button keeps its pet from run to run but gets another if it's
      // renamed.
      if (s == "menubtn") {
        drawPet(c, int(hashName(p.name) % 9), W / 2, H * 0.38f, H * 0.5f);
        caption(c, p.caption, W / 2, H * 0.76f, W - 16, int(H * 0.26f), kWhite, shade(col, -0.7f), 3);
      } else caption(c, p.caption, W / 2, H / 2 - 2, W - 16, int(H * 0.42f), kWhite, shade(col, -0.7f), 3);

    }},
    {{"crown"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The points go up the left side, over the three spikes and down the right. The same outline
      // is filled twice, first grown by 2.5 px in a dark tone, which leaves a rim.
      std::vector<Vec2> crown{{W * 0.12f, H * 0.78f}, {W * 0.12f, H * 0.25f}, {W * 0.32f, H * 0.5f}, {W * 0.5f, H * 0.12f}, {W * 0.68f, H * 0.5f}, {W * 0.88f, H * 0.25f}, {W * 0.88f, H * 0.78f}};
      c.fill([&](float x, float y) { return sd::polygon(x, y, crown) - 2.5f; }, shade(col, -0.6f), 0, 0, W, H);
      c.fill([&](float x, float y) { return sd::polygon(x, y, crown); }, [=](float, float y) { return shade(col, 0.4f - 0.6f * y / H); }, 0, 0, W, H);
      caption(c, p.caption, W / 2, H * 0.63f, W * 0.7f, int(H * 0.3f), kWhite, shade(col, -0.7f), 2);

    }},
    {{"magnifier"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The handle is painted first and the gold ring last, so the ring covers the joint. The
      // glass is translucent and lets the background through.
      c.fill([=](float x, float y) { return sd::segment(x, y, {W * 0.62f, H * 0.62f}, {W * 0.9f, H * 0.9f}, 9); }, kWoodDark, 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::circle(x, y, W * 0.42f, H * 0.42f, W * 0.3f); }, Rgba{0.7f, 0.9f, 1, 0.35f}, 0, 0, W, H);
      c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W * 0.42f, H * 0.42f, W * 0.3f)) - 6; }, kGold, 0, 0, W, H);
      sparkle(c, W * 0.32f, H * 0.3f, 14, kWhite);

    }},
    {{"grass"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The tuft fills the bottom 130 rows: a taller canvas, centred where the
      // search screen puts it, lays the grass under the revealed creature's feet.
      float top = std::max(0.0f, H - 130), h = H - top;
      // The ground ellipse is placed by h and not by H, so the tuft keeps its size and stays at
      // the bottom on a tall canvas.
      c.fill([=](float x, float y) { return sd::ellipse(x, y, W / 2, top + h * 0.7f, W / 2 - 4, h * 0.28f); }, Rgba::hex(0x3a8a3a), 0, 0, W, H);
      // The fixed seed makes the tuft the same on each run.
      Rng rng(3);
      for (int i = 0; i < 70; ++i) {
        // x, base and len take their random numbers in this order. Swapping them would give a
        // different tuft.
        float x = rng.range(20, W - 20), base = top + h * 0.72f + rng.range(-10, 14), len = rng.range(20, 50);
        // Blades lean 6 px to one side or the other in turn, and every third one is lighter. With
        // a radius of 2.2 a blade reaches 8.2 px sideways, inside the box of 10, which spares the
        // fill from visiting the whole canvas for 70 blades.
        c.fill([=](float px, float py) { return sd::segment(px, py, {x, base}, {x + (i % 2 ? 6.0f : -6.0f), base - len}, 2.2f); }, Rgba::hex(i % 3 ? 0x5ac85a : 0x7ae06a), x - 10, base - len - 2, x + 10, base + 2);
      }

    }},
    {{"shopcard"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      glossyRoundRect(c, 4, 4, W - 4, H - 4, 20, Rgba::hex(0xfff4dc), 3);
      glow(c, W / 2, H * 0.42f, W * 0.45f, col.withAlpha(0.6f), 10);
      // The number of gems hints at the size of the offer and is read from the picture's name:
      // "X5" shows three, "X3" two, any other name one. "X5" is tested first and wins if both
      // appear.
      int count = p.name.find("X5") != std::string::npos ? 3 : p.name.find("X3") != std::string::npos ? 2 : 1;
      // The row is centred for any count: three gems stand at -34, 0 and 34 px and two at -17 and
      // 17. Those with an odd number sit 10 px lower.
      for (int i = 0; i < count; ++i) gem(c, W / 2 + (i - (count - 1) / 2.0f) * 34, H * 0.4f + (i % 2) * 10, 36, col);
      // The price, on a strip of its own: the game's caption above the card
      // names the diamonds.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 16, H - 62, W - 16, H - 16, 18); }, Rgba::hex(0xffe7b0), 0, 0, W, H);
      c.fill([=](float x, float y) { return std::abs(sd::roundRect(x, y, 16, H - 62, W - 16, H - 16, 18)) - 1.5f; }, Rgba::hex(0xd89a3a), 0, 0, W, H);
      // H - 39 is the middle of the strip, which runs from H - 62 to H - 16.
      zobean(c, 48, H - 39, 17);
      caption(c, p.caption, W / 2 + 16, H - 39, W - 90, 26, Rgba::hex(0x8a4a10), kWhite, 2);

    }},
    {{"closebtn"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      glossyCircle(c, W / 2, H / 2, W / 2 - 4, col, 3);
      // k = -1 and 1 mirror one stroke top to bottom, which gives the two arms of the cross.
      for (int k = -1; k <= 1; k += 2)
        c.fill([=](float x, float y) { return sd::segment(x, y, {W * 0.33f, H * (0.5f - k * 0.17f)}, {W * 0.67f, H * (0.5f + k * 0.17f)}, 4.5f); }, kWhite, 0, 0, W, H);

    }},
    {{"giftbox"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      static const uint32_t cols[3] = {0xff6ad5, 0x3fb86a, 0xff8a1e};
      // The index counts from 1, and 4 starts over with the first colour. It must not be 0,
      // because (0 - 1) % 3 is -1 in C++.
      Rgba box = Rgba::hex(cols[(p.index - 1) % 3]);
      glossyRoundRect(c, W * 0.15f, H * 0.38f, W * 0.85f, H * 0.95f, 8, box, 3);
      // The lid comes after the box and overlaps it, from 0.28 to 0.45 H against the box's top at
      // 0.38 H. The gold band then runs over both, with a bow of two ellipses above.
      glossyRoundRect(c, W * 0.1f, H * 0.28f, W * 0.9f, H * 0.45f, 6, shade(box, 0.1f), 3);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, W * 0.45f, H * 0.28f, W * 0.55f, H * 0.95f, 2); }, kGold, 0, 0, W, H);
      for (int k = -1; k <= 1; k += 2) c.fill([=](float x, float y) { return sd::ellipse(x, y, W / 2 + k * W * 0.14f, H * 0.2f, W * 0.14f, H * 0.09f); }, kGold, 0, 0, W, H);

    }},
    {{"ribbon"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      ribbon(c, 4, 6, W - 4, H - 10, Rgba::hex(0xd8362a), p.caption);
    }},
    {{"ribbonsmall"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      ribbon(c, 2, 4, W - 2, H - 8, Rgba::hex(0xd8362a), p.caption);
    }},
    {{"card"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The colour is looked up again because col has already fallen back to gold when the table
      // gives none, and a card should be cream then.
      Rgba base = colourOr(p, 0xfff4dc);
      // Shadow, brown edge, then the face 3 px smaller. The plate stops 4 px short of the bottom
      // and 3 px short of the right, where the shadow shows.
      c.fillSoft([=](float x, float y) { return sd::roundRect(x, y, 3, 5, W - 2, H - 1, 14); }, Rgba{0, 0, 0, 0.3f}, 3, 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 1, 1, W - 3, H - 4, 14); }, Rgba::hex(0xc08a4a), 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 4, 4, W - 6, H - 7, 11); }, [=](float, float y) { return shade(base, 0.1f - 0.12f * y / H); }, 0, 0, W, H);

    }},
    {{"vipcard"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      static const uint32_t cols[4] = {0xffd23a, 0x5fd0ff, 0x3fb86a, 0xff6ad5};
      static const char* names[4] = {"VIP", "钻石", "经验", "捕捉"};
      // The index counts from 1 and picks both the colour and the name, so the two tables must
      // stay in the same order. It has to be at least 1, and 5 starts over.
      Rgba cc = Rgba::hex(cols[(p.index - 1) % 4]);
      glossyRoundRect(c, 6, 14, W - 6, H - 14, 12, cc, 3);
      caption(c, names[(p.index - 1) % 4], W / 2, H / 2, W - 24, 34, kWhite, shade(cc, -0.7f), 3);

    }},
    {{"hero"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      hero(c, p, false);
    }},
    {{"heroglow"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      hero(c, p, true);
    }},
    {{"portrait", "avatar"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      float r = std::min(W, H) / 2 - 4;
      Rgba back = p.caption == "男" ? Rgba::hex(0x5fa8ff) : Rgba::hex(0xff8ac8);
      // The avatar is a round plate with the level 1 hero. The portrait goes through hero(), which
      // gives it a square plate and a level.
      if (s == "avatar") {
        glossyCircle(c, W / 2, H / 2, r, back, 3);
        drawHero(c, p.caption == "男", 1, W / 2, H * 0.52f, W * 0.95f);
      } else hero(c, p, false);

    }},
    {{"wheelcell"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      wheelCell(c, p);
    }},
    {{"topbar"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The rectangle runs 20 px past the left, top and right edges, which is also its corner
      // radius, so the rounded corners fall outside and the bar ends in a straight line. The
      // nested sine makes the wood's grain waver along x.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, -20, -20, W + 20, H - 6, 20); }, [=](float x, float y) { return shade(kWood, 0.12f * std::sin(y * 0.4f + std::sin(x * 0.02f) * 3) - 0.05f); }, 0, 0, W, H);
      // The gold line covers the joint between the wood, which ends at H - 6, and the clear rows
      // below. It spans H - 10.5 to H - 5.5.
      c.fill([=](float x, float y) { return std::abs(y - (H - 8)) - 2.5f; }, kGold, 0, H - 12, W, H);

    }},
    {{"tab"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The plate runs 12 px below the canvas, so its lower edge is cut away and the tab looks
      // joined to the page under it.
      glossyRoundRect(c, 3, 3, W - 3, H + 12, 16, col, 3);
      caption(c, p.caption, W / 2, H / 2 + 2, W - 20, int(H * 0.46f), kWhite, shade(col, -0.7f), 3);

    }},
    {{"badge"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The radius is half the plate's height, which makes the badge a pill.
      glossyRoundRect(c, 1, 1, W - 1, H - 1, H / 2 - 1, col, 2);
      caption(c, p.caption, W / 2, H / 2 - 1, W - 8, int(H * 0.62f), kWhite, shade(col, -0.7f), 2);

    }},
    {{"iconframe", "cell"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      float r = W * 0.14f;
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 2, 2, W - 2, H - 2, r); }, Rgba::hex(0x8f4313), 0, 0, W, H);
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 6, 6, W - 6, H - 6, r - 3); }, [=](float x, float y) { return Rgba::hex(0xfff6dc).mixed(Rgba::hex(0xe8c890), std::hypot(x - W / 2, y - H / 2) / W * 1.4f); }, 0, 0, W, H);
      // The two styles differ only in these gold studs at the corners.
      if (s == "iconframe") for (int i = 0; i < 4; ++i) glossyCircle(c, (i % 2) ? W - 10 : 10, (i / 2) ? H - 10 : 10, 5, kGold, 1.5f);

    }},
    {{"inset"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      inset(c, 2, 2, W - 2, H - 2, std::min(18.0f, std::min(W, H) / 4));
    }},
    {{"column"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The shaded left end of a list row's card, under its picture: no edge
      // of its own, it fades out toward the row's texts.
      const Rgba tint = colourOr(p, 0xe0b070);
      // The right end lies 30 px outside the canvas, so only the left corners are rounded. The
      // opacity falls evenly from 0.4 at x = 0 to 0 at x = W.
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 4, 4, W + 30, H - 7, 11); },
             [=](float x, float) { return tint.withAlpha(0.4f * std::clamp(1 - x / W, 0.0f, 1.0f)); }, 0, 0, W, H);
    }},
    {{"sheet"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // A section inside a framed page: a soft tint with no rim of its own,
      // so it never draws a second frame inside the page's and the insets
      // laid over it keep the only edges.
      c.fillSoft([=](float x, float y) { return sd::roundRect(x, y, 10, 10, W - 10, H - 10, 22); },
                 colourOr(p, 0xe2c089).withAlpha(0.35f), 8, 0, 0, W, H);
    }},
    {{"scrollbar"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      c.fill([=](float x, float y) { return sd::roundRect(x, y, 1, 1, W - 1, H - 1, W / 2 - 1); }, [=](float x, float) { return Rgba::hex(0xffb020).mixed(Rgba::hex(0xc06a10), x / W); }, 0, 0, W, H);
    }},
    {{"arrow"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The points go round an arrow to the right: the shaft from 0.05 to 0.55 W, then the wider
      // head with its tip at 0.95 W. As with the crown, a grown dark copy underneath makes the
      // rim.
      std::vector<Vec2> a{{W * 0.05f, H * 0.32f}, {W * 0.55f, H * 0.32f}, {W * 0.55f, H * 0.08f}, {W * 0.95f, H * 0.5f}, {W * 0.55f, H * 0.92f}, {W * 0.55f, H * 0.68f}, {W * 0.05f, H * 0.68f}};
      c.fill([&](float x, float y) { return sd::polygon(x, y, a) - 3; }, shade(col, -0.6f), 0, 0, W, H);
      c.fill([&](float x, float y) { return sd::polygon(x, y, a); }, [=](float, float y) { return shade(col, 0.35f - 0.5f * y / H); }, 0, 0, W, H);

    }},
    {{"guide"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      guide(c, p);
    }},
    {{"gem"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      gem(c, W / 2, H / 2, std::min(W, H) / 2 - 3, col);
    }},
    {{"cardback"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The back's colour is chosen by the file name: one with "pai_b" in it is violet, any other
      // blue.
      glossyRoundRect(c, 4, 4, W - 4, H - 4, 16, Rgba::hex(p.name.find("pai_b") != std::string::npos ? 0x8a2ae0 : 0x2f7bff), 4);
      // Five diamonds run evenly from y = 30 to H - 30. The middle one falls under the gold disc
      // painted after them.
      for (int i = 0; i < 5; ++i) {
        auto d = sd::regular(W / 2, 30.0f + i * (H - 60) / 4, 12, 4, 0);
        c.fill([&](float x, float y) { return sd::polygon(x, y, d); }, Rgba{1, 1, 1, 0.25f}, 0, 0, W, H);
      }
      glossyCircle(c, W / 2, H / 2, W * 0.26f, kGold, 3);
      caption(c, "?", W / 2, H / 2, W * 0.4f, int(W * 0.3f), kWhite, kOutline, 3);

    }},
    {{"bigdigit"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The digit sits in the top of its canvas: the revive prompt's ribbon runs
      // under the canvas' lower part.
      glow(c, W / 2, H * 0.36f, H * 0.34f, col.withAlpha(0.5f), 10);
      // The digit and its glow share the centre at 0.36 H and must be moved together. The rim has
      // a fixed width here, whatever the canvas height.
      TextStyle st;
      st.size = int(H * 0.6f);
      st.fill = shade(col, 0.5f);
      st.fillBottom = shade(col, -0.2f);
      st.gradient = true;
      st.outline = Rgba::hex(0x6a1a08);
      st.outlinePx = 6;
      st.shadow = true;
      Text::draw(c, p.caption, W / 2, H * 0.36f, st, W);

    }},
    {{"medal"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      static const uint32_t cols[3] = {0xffd23a, 0xd0d8e8, 0xd08a4a};
      // The index is the place, 1 to 3 for gold, silver and bronze tones. Others are clamped to
      // the nearest.
      Rgba m = Rgba::hex(cols[std::clamp(p.index, 1, 3) - 1]);
      // The ribbon is painted before the disc, which covers its lower point.
      std::vector<Vec2> band{{W * 0.3f, 0}, {W * 0.5f, H * 0.45f}, {W * 0.7f, 0}};
      c.fill([&](float x, float y) { return sd::polygon(x, y, band); }, Rgba::hex(0xd8362a), 0, 0, W, H);
      glossyCircle(c, W / 2, H * 0.62f, W * 0.4f, m, 3);
      caption(c, p.caption, W / 2, H * 0.62f, W * 0.5f, int(W * 0.4f), kWhite, shade(m, -0.7f), 2);

    }},
    {{"switchon", "switchoff", "switchmask"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The mask is a white capsule over the whole rectangle. It has no caption or colour of its
      // own.
      if (s == "switchmask") c.fill([=](float x, float y) { return sd::roundRect(x, y, 0, 0, W, H, H / 2); }, kWhite, 0, 0, W, H);
      else {
        // The switch cuts its pictures to its rectangle and slides them with a
        // knob as tall as the track (H wide), so each picture has a fixed part
        // under the knob: the on picture's last H / 2, the off picture's first.
        // There the picture takes the knob's own outline, and the track's far
        // end is rounded like the knob: at either rest the knob is the track's
        // near end and nothing of the other colour shows past its corners.
        const bool on = s == "switchon";
        const Rgba sw = on ? Rgba::hex(0x3fb86a) : Rgba::hex(0x9a9a9a);
        // With W = 100 and H = 40, half is 20 and reach is 80: the on picture's fixed part is x =
        // 80 to 100, the off picture's x = 0 to 20, and the 60 px between belong to the body.
        const float r = kSwitchCorner, half = H / 2, reach = W - half;
        // The body has its own canvas, reach wide, so that its plate can run past the end and be
        // cut straight. Drawn on c directly, it would fill in the corners that the fixed part
        // leaves open.
        Canvas body{int(reach), int(H)};
        if (on) {
            // The plate starts at x = 20 with rounded corners and its far end lies 2 r past W, out
            // of sight, so the body is cut flat at 80. The second plate begins there with rounded
            // corners of its own.
            glossyRoundRect(body, half, 1, W + 2 * r, H, r, sw, 2);
            c.draw(body, 0, 0);
            glossyRoundRect(c, reach, 1, W + 2 * r, H, r, sw, 2);
        } else {
            // The mirror image: the plate ends rounded at x = 60 on the body canvas, which is
            // drawn 20 px to the right and so ends at 80. The fixed part then runs from the left
            // edge to a rounded end at 20.
            glossyRoundRect(body, -2 * r, 1, reach - half, H, r, sw, 2);
            c.draw(body, int(half), 0);
            glossyRoundRect(c, -2 * r, 1, half, H, r, sw, 2);
        }
        caption(c, on ? "开" : "关", W / 2, H / 2 - 1, W / 2 - 8, int(H * 0.5f), kWhite, shade(sw, -0.7f), 2);
      }

    }},
    {{"switchknob"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The knob takes the same rows, 1 to H, the same radius and the same rim as the switch's
      // plates. Those numbers have to change together or the outlines no longer match.
      glossyRoundRect(c, 0, 1, W, H, kSwitchCorner, Rgba::hex(0xfff6dc), 2);
    }},
    {{"knob"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      glossyCircle(c, W / 2, H / 2, std::min(W, H) / 2 - 3, Rgba::hex(0xfff6dc), 2.5f);
    }},
    {{"prize"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      glossyRoundRect(c, 4, 4, W - 4, H - 4, 16, Rgba::hex(0xfff4dc), 3);
      // The caption does two jobs: it picks the symbol and is printed below it. Any text other
      // than the two tested here shows the "再来" words in place of a symbol.
      if (p.caption == "钻石") gem(c, W / 2, H * 0.42f, W * 0.28f, col);
      else if (p.caption == "豆") { glossyCircle(c, W / 2, H * 0.42f, W * 0.24f, col, 3); caption(c, "豆", W / 2, H * 0.42f, W * 0.4f, int(W * 0.26f), kWhite, kOutline, 2); }
      else caption(c, "再来", W / 2, H * 0.42f, W - 20, int(W * 0.26f), col, kOutline, 2);
      caption(c, p.caption, W / 2, H * 0.8f, W - 16, int(H * 0.2f), shade(col, -0.3f), kWhite, 2);

    }},
    {{"playbody"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The shadow is 10 px lower than the disc and is painted first, so it shows as a rim below
      // it.
      c.fill([=](float x, float y) { return sd::ellipse(x, y, W / 2, H / 2 + 10, W / 2 - 6, H / 2 - 14); }, Rgba{0, 0, 0, 0.35f}, 0, 0, W, H);
      glossyCircle(c, W / 2, H / 2, std::min(W, H) / 2 - 14, Rgba::hex(0x8b5a2b), 6);
      c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W / 2, H / 2, std::min(W, H) / 2 - 26)) - 4; }, kGold, 0, 0, W, H);

    }},
    {{"playcap"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // This is only a ring, 10 px thick, and the middle stays transparent so that what lies
      // beneath can be seen.
      c.fill([=](float x, float y) { return std::abs(sd::circle(x, y, W / 2, H / 2, W / 2 - 10)) - 5; }, [=](float x, float y) { return Rgba::hex(0xfff6a0).mixed(Rgba::hex(0xff8a1e), y / H); }, 0, 0, W, H);
      for (int i = 0; i < 5; ++i) {
        // The stones are a fifth of a turn apart, and the first is at the top because of the
        // quarter turn taken off. The shift of 16 is 50 times the scale 0.32, as logo's 25 is 50
        // times 0.5, so it has to follow a change of scale.
        float a = i * 2 * float(M_PI) / 5 - float(M_PI) / 2;
        drawStone(c, i, W / 2 + (W / 2 - 10) * std::cos(a) - 16, H / 2 + (H / 2 - 10) * std::sin(a) - 14, 0.32f);
      }

    }},
    {{"leaf"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      leaf(c, p);
    }},
    {{"stoneatlas"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      // The atlas painter takes no size, so the canvas gets the atlas' own, whatever the table
      // says.
      c = paintStoneAtlas();
    }},
    {{"gradecard", "gradeframe"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      gradeCard(c, p, s == "gradeframe");
    }},
    {{"logo"}, [](const PictureSpec& p, Canvas& c, const std::string& s, float W, float H, Rgba col) {
      logo(c, p);
    }},
};

// The map is built on the first call and reused after that. emplace keeps the entry already there,
// so if a name appeared twice in kStyles the first painter would win. The first call must come
// after kStyles has been initialised, or the map would stay empty.
const std::unordered_map<std::string, Painter>& painters() {
    static const std::unordered_map<std::string, Painter> byName = [] {
        std::unordered_map<std::string, Painter> m;
        for (const Style& st : kStyles)
            for (const char* n : st.names) m.emplace(n, st.paint);
        return m;
    }();
    return byName;
}
} // namespace

// The painters work from p.width and p.height and don't ask the canvas, so c should be created
// with that size. An unknown style returns false and leaves c as it was.
bool paintPicture(const PictureSpec& p, Canvas& c) {
    auto it = painters().find(p.style);
    if (it == painters().end()) return false;
    // Gold is the colour for entries that give none. Painters that want another default call
    // colourOr themselves with the entry.
    it->second(p, c, p.style, float(p.width), float(p.height), colourOr(p, 0xffd23a));
    return true;
}

} // namespace resgen
