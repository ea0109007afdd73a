/*
 * Builds a two-sided card from two child sprites and turns it over once. Creation yields an empty
 * pointer if either picture fails to load, and later openCard calls do nothing.
 */
#include "combat/FlipCard.h"

#include "actions/Actions.h"

using namespace glen;

Ptr<FlipCard> FlipCard::create(const std::string& front, const std::string& back, float duration) {
    auto card = Ptr<FlipCard>::adopt(new FlipCard());
    if (!card->initCard(front, back, duration)) return {};
    return card;
}

bool FlipCard::initCard(const std::string& front, const std::string& back, float duration) {
    if (!Sprite::init()) return false;
    duration_ = duration;
    auto f = Sprite::create(front);
    auto b = Sprite::create(back);
    if (!f || !b) return false;
    f->setVisible(false);
    addChild(f.get(), 0, 1);
    addChild(b.get(), 0, 2);
    return true;
}

void FlipCard::openCard() {
    if (opened_) return;
    opened_ = true;
    const double h = duration_ / 2;
    if (Node* back = getChildByTag(2))
        back->runAction(Sequence::create(OrbitCamera::create(h, 1, 0, 0, 90, 0, 0), Hide::create(), Delay::create(h)));
    // Waits out the back's half, then turns from 270 to 360 degrees, so it appears edge-on exactly
    // as the back is hidden.
    if (Node* front = getChildByTag(1))
        front->runAction(Sequence::create(Delay::create(h), Show::create(), OrbitCamera::create(h, 1, 0, 270, 90, 0, 0)));
}
