/*
 * Fits the design area inside the window and converts points both ways, using the scale and offset
 * that update() last stored.
 */
#include "render/ScreenFit.h"

#include <algorithm>

namespace glen {

void ScreenFit::update() {
    if (design.width <= 0 || design.height <= 0 || frame.width <= 0 || frame.height <= 0) {
        scale = 1;
        offset = {};
        return;
    }
    // The smaller ratio wins so that both sides fit: a 1280x1136 window with a 640x1136 design
    // gives min(2, 1) = 1 and offset (320, 0).
    scale = std::min(frame.width / design.width, frame.height / design.height);
    offset = {(frame.width - design.width * scale) / 2, (frame.height - design.height * scale) / 2};
}

Vec2 ScreenFit::pixelToDesign(Vec2 pixel) const {
    return {(pixel.x - offset.x) / scale, design.height - (pixel.y - offset.y) / scale};
}

Vec2 ScreenFit::designToPixel(Vec2 d) const {
    return {offset.x + d.x * scale, offset.y + (design.height - d.y) * scale};
}

} // namespace glen
