// What a particle system emits, as its description file states it (the keys
// and defaults are documented in docs/formats.md). Angles are degrees
// counter-clockwise from +x, distances design units, times seconds, colours
// r, g, b, a (callers may give components above 1; drawing clamps them).
#pragma once

#include <string>
#include <string_view>

#include "core/Color.h"
#include "core/Geometry.h"
#include "resources/PlistValue.h"

namespace glen {

struct ParticleSystemConfig {
    // A description may not ask for more than this many live particles; the
    // buffer is allocated up front.
    static constexpr int kMaxCapacity = 10000;

    std::string texture; // empty: the built-in soft dot
    int capacity = 100;
    float emitDuration = -1; // negative: for ever
    float rate = -1;         // negative: capacity / life
    float life = 1, lifeVar = 0;
    float direction = 90, directionVar = 0;
    float speed = 100, speedVar = 0;
    Vec2 gravity;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    Vec2 spread;
    float sizeStart = 32, sizeStartVar = 0;
    float sizeEnd = -1, sizeEndVar = 0; // sizeEnd -1: keep the start size
    float spinStart = 0, spinStartVar = 0;
    float spinEnd = 0, spinEndVar = 0;
    Color4F colorStart{1, 1, 1, 1}, colorStartVar{0, 0, 0, 0};
    Color4F colorEnd{1, 1, 1, 0}, colorEndVar{0, 0, 0, 0};
    bool additive = true;

    // Particles per second, the default worked out.
    float emissionRate() const;
    bool isFinite() const { return emitDuration >= 0; }

    // Reads a description dictionary. Unknown keys and values of the wrong
    // type are logged (naming `origin`) and leave the default; numbers out of
    // range are brought into range.
    static ParticleSystemConfig fromDictionary(const PlistValue::Dictionary& description, std::string_view origin);
};

} // namespace glen
