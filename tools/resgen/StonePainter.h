#pragma once
// The five magic stones, their selection frame, the stone atlas and the break frames.
#include "Canvas.h"

namespace resgen {

// One stone of type 0..4 drawn into the 100 x 90 box at (ox, oy).
void drawStone(Canvas& c, int type, float ox, float oy, float scale = 1.0f);
Rgba stoneColour(int type);
// "StarsAtlas.png": the stones and the frame at their fixed rectangles.
Canvas paintStoneAtlas();
// Break frame 1..4 of a stone of the given type, 100 x 90.
Canvas paintStoneBreak(int type, int frame);

} // namespace resgen
