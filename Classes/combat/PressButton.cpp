/*
 * Makes a menu item out of one centred picture. The picture is a child of the item, so the press
 * effect scales the child while the item keeps its own size.
 */
#include "combat/PressButton.h"

#include "scene/Sprite.h"
#include "shell/Audio.h"

using namespace glen;

Ptr<PressButton> PressButton::create(const std::string& picture, std::function<void()> onPress, float pressedScale) {
    auto item = Ptr<PressButton>::adopt(new PressButton());
    if (!item->initButton(picture, std::move(onPress), pressedScale)) return {};
    return item;
}

bool PressButton::initButton(const std::string& picture, std::function<void()> onPress, float pressedScale) {
    if (!MenuItem::init([fn = std::move(onPress)](MenuItem*) {
            if (fn) fn();
        }))
        return false;
    auto face = Sprite::create(picture);
    if (!face) return false;
    // The item takes the size of the unscaled picture and the picture sits at its middle: one of
    // 200 by 80 is placed at 100, 40, so it shrinks evenly towards its centre.
    setContentSize(face->getContentSize());
    setAnchorPoint({0.5f, 0.5f});
    face->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(face.get());
    face_ = face.get();
    pressedScale_ = pressedScale;
    return true;
}

void PressButton::selected() {
    MenuItem::selected();
    face_->setScale(pressedScale_);
    Audio::sharedAudio()->playEffect("Sound/Button.mp3");
}

void PressButton::unselected() {
    face_->setScale(1.0f);
    MenuItem::unselected();
}
