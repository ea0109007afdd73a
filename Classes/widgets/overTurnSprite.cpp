/*
 * Turns a card by running two equally long sequences, one on each of two stacked child sprites.
 * init() prepares both and openCard() starts them together.
 */
#include "widgets/overTurnSprite.h"

#include "actions/Actions.h"

using namespace glen;

Ptr<overTurnSprite> overTurnSprite::create(const std::string& front, const std::string& back, float duration) {
    return makeRef<overTurnSprite>(front, back, duration);
}

bool overTurnSprite::init(const std::string& front, const std::string& back, float duration) {
    if (!Sprite::init()) return false;
    auto frontSprite = Sprite::create(front);
    auto backSprite = Sprite::create(back);
    if (!frontSprite || !backSprite) return false;
    frontSprite->setPosition(0, 0);
    frontSprite->setVisible(false);
    backSprite->setPosition(0, 0);
    addChild(frontSprite, 0, kFrontTag);
    addChild(backSprite, 0, kBackTag);
    front_ = frontSprite.get();
    back_ = backSprite.get();

    const double half = duration / 2.0;
    // With a duration of 0.6, the back turns from 0 to 90 degrees in 0.3 s and hides, while the
    // front waits 0.3 s, shows, then turns from 270 to 360.
    openBack = Sequence::create(OrbitCamera::create(half, 1, 0, 0, 90, 0, 0), Hide::create(), Delay::create(half));
    openFront = Sequence::create(Delay::create(half), Show::create(), OrbitCamera::create(half, 1, 0, 270, 90, 0, 0));
    return openBack && openFront;
}

void overTurnSprite::openCard() {
    // The stored sequences are single objects, so they must not be started again.
    if (opened_) return;
    opened_ = true;
    front_->runAction(openFront);
    back_->runAction(openBack);
}
