#pragma once
// Frames of the sprite sheets: stone breaks, attack effects, capture endings, comic panels.
#include <string>

#include "Canvas.h"

namespace resgen {

// painter: the sheet table's painter name; frame: the frame number; first/last: the run.
// False when the painter name is unknown.
bool paintFrame(const std::string& painter, int frame, int first, int last, Canvas& out);
// The capture orb, shared by the capture effect, the capture button and the capture card.
void captureBall(Canvas& c, float cx, float cy, float r, float open);

} // namespace resgen
