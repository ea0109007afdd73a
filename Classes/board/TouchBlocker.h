// An invisible area that swallows the touches starting inside it, served with
// the menus' priority and ahead of the menus added before it: while the board
// clears, it keeps the skill buttons and the capture button from reacting.
#pragma once

#include "core/Geometry.h"
#include "scene/Layer.h"

class TouchBlocker : public glen::Layer {
public:
    static glen::Ptr<TouchBlocker> create(const glen::Rect& area);
    bool touchBegan(const glen::Touch& touch) override;
    void onEnter() override;
    void onExit() override;
    glen::Rect area;
};
