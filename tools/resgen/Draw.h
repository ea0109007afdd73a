#pragma once
// Reusable pieces of the game's look: glossy buttons, wooden panels, gems,
// stars, glows. Every picture painter builds from these so the game keeps one style.
#include <string>

#include "Canvas.h"
#include "Text.h"

namespace resgen::draw {

// The palette shared by all pictures.
inline const Rgba kWood = Rgba::hex(0x8b5a2b);
inline const Rgba kWoodDark = Rgba::hex(0x4a2a12);
inline const Rgba kGold = Rgba::hex(0xffd23a);
inline const Rgba kParchment = Rgba::hex(0xf3dcae);
inline const Rgba kInk = Rgba::hex(0x5a2a0a);
inline const Rgba kWhite{1, 1, 1, 1};

void glossyRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float radius, const Rgba& base,
                     float outline = 3);
void glossyCircle(Canvas& c, float cx, float cy, float r, const Rgba& base, float outline = 3);
void caption(Canvas& c, const std::string& text, float cx, float cy, float maxW, int size, const Rgba& fill,
             const Rgba& outline, int outlinePx = 3);
void woodPanel(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& inner, float frame = 14);
void inset(Canvas& c, float x0, float y0, float x1, float y1, float radius);
void ribbon(Canvas& c, float x0, float y0, float x1, float y1, const Rgba& colour, const std::string& text);
void star(Canvas& c, float cx, float cy, float r, const Rgba& colour, bool filled);
void glow(Canvas& c, float cx, float cy, float r, const Rgba& colour, int rays = 0);
void sparkle(Canvas& c, float cx, float cy, float r, const Rgba& colour);
void gem(Canvas& c, float cx, float cy, float r, const Rgba& colour); // a faceted diamond
void zobean(Canvas& c, float cx, float cy, float r);                  // the ZoBean coin with its 豆
void cloud(Canvas& c, float cx, float cy, float w, float h, float alpha);
Rgba shade(const Rgba& base, float light); // light in -1..1

// Deterministic pseudo-random numbers for scatter and texture.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 1) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    float unit() { return (next() & 0xffffff) / float(0x1000000); }
    float range(float a, float b) { return a + (b - a) * unit(); }

private:
    uint32_t s_;
};
uint32_t hashName(const std::string& s);

} // namespace resgen::draw
