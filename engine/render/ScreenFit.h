#pragma once

#include "core/Geometry.h"

namespace glen {

// How the design area maps to the window: show-all scales it uniformly to fit
// inside the window, centred, with bars where the aspect ratios differ.
struct ScreenFit {
    Size frame{640, 1136};  // window size in pixels
    Size design{640, 1136}; // design resolution in units
    float scale = 1;
    Vec2 offset; // pixels from the window's top-left to the design area
    void update();
    // Window pixel (origin top-left) -> design units (origin bottom-left).
    Vec2 pixelToDesign(Vec2 pixel) const;
    Vec2 designToPixel(Vec2 design) const;
};

} // namespace glen
