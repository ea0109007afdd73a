#pragma once
// Full-screen backgrounds and map scenery.
#include <string>

#include "Canvas.h"

namespace resgen {

// scene: "title", "board", "area" (index 1..3), "map", "squad", "wheel".
Canvas paintScene(const std::string& scene, int index, int w, int h);
Canvas paintIsland(int area, int w, int h, bool highlighted);
Canvas paintMountains(int w, int h);
Canvas paintCloudStrip(int w, int h, int seed);

} // namespace resgen
