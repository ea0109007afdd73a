// One magic stone of the board: a cut of the stone atlas that knows its type,
// the visited mark of the group search and its selection frame.
#pragma once

#include "core/Geometry.h"
#include "scene/Sprite.h"

class Star : public glen::Sprite {
public:
    // The atlas rectangle of the selection frame, in texture pixels.
    static constexpr glen::Rect kSelectionRect{2, 2, 100, 89};

    static glen::Ptr<Star> createWithTexture(glen::Texture* texture, const glen::Rect& rect);
    static glen::Ptr<Star> createWithTexture(glen::Texture* texture);

    // Shows (true) or drops (false) the selection frame over the stone.
    void isSelected(bool flag);
    bool hasSelectionFrame() const { return selectedSprite != nullptr; }

    int starType = -1;
    bool isChecked = false;

private:
    glen::Sprite* selectedSprite = nullptr;
};
