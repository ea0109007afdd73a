// The card draw's face-down card: a front (tag 1, hidden) and a back (tag 2)
// on an empty sprite; openCard turns the back edge-on in the first half of
// the duration and the front flat in the second half.
#pragma once

#include <string>

#include "scene/Sprite.h"

class FlipCard : public glen::Sprite {
public:
    static glen::Ptr<FlipCard> create(const std::string& front, const std::string& back, float duration);
    bool initCard(const std::string& front, const std::string& back, float duration);
    void openCard();
    bool isOpened() const { return opened_; }

private:
    float duration_ = 1;
    bool opened_ = false;
};
