// The description of one lucky-wheel cell: its number (also its prize type),
// whether it is highlighted and where its centre stands in its parent.
#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"

class Zp_BoxData : public glen::Ref {
public:
    Zp_BoxData(int index, bool highlighted, glen::Vec2 position)
        : index(index), highlighted(highlighted), position(position) {}

    int index = 0;
    bool highlighted = false;
    glen::Vec2 position;
};
