// One finger (on the desktop: the mouse) in design units.
#pragma once

#include "core/Geometry.h"

namespace glen {

struct Touch {
    int id = 0;
    Vec2 location;         // where it is now
    Vec2 previousLocation; // where it was at the previous event
    Vec2 startLocation;    // where it went down
};

} // namespace glen
