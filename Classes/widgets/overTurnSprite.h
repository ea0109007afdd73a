// A face-down card that turns over: the back turns edge-on and disappears,
// then the front appears edge-on and turns flat, each in half the duration.
#pragma once

#include <string>

#include "actions/Action.h"
#include "scene/Sprite.h"

class overTurnSprite : public glen::Sprite {
public:
    static constexpr int kFrontTag = 1;
    static constexpr int kBackTag = 2;

    static glen::Ptr<overTurnSprite> create(const std::string& front, const std::string& back, float duration);
    bool init(const std::string& front, const std::string& back, float duration);

    // Turns the card face up over the duration; a card turns once.
    void openCard();
    bool isOpened() const { return opened_; }

    glen::Sprite* front() const { return front_; }
    glen::Sprite* back() const { return back_; }

private:
    glen::Ptr<glen::Action> openFront;
    glen::Ptr<glen::Action> openBack;
    glen::Sprite* front_ = nullptr;
    glen::Sprite* back_ = nullptr;
    bool opened_ = false;
};
