/*
 * Adds a wobble to the plain button's press, reusing its face check, setup and pressed scale.
 */
#include "widgets/MenuScaleItem.h"

#include "actions/Actions.h"
#include "shell/Audio.h"

using namespace glen;

Ptr<MenuScaleItem> MenuScaleItem::create(Sprite* sprite, Node* target, Callback handler, bool flag) {
    if (!checkFace(sprite)) return {};
    // The base factory would make a plain MenuScale, so this one creates its own type.
    auto item = makePtr<MenuScaleItem>();
    if (!item->initWithFace(sprite, std::move(handler), flag)) return {};
    return item;
}

Ptr<MenuScaleItem> MenuScaleItem::create(Sprite* sprite, bool flag) {
    return create(sprite, nullptr, Callback{}, flag);
}

void MenuScaleItem::selected() {
    MenuItem::selected();
    face->setScale(pressedScale);
    // A new press starts the wobble over instead of running two at once.
    face->stopActionByTag(kJellyTag);
    // Four steps of 0.1 s end at scale 1.0, so the face is back at full size after 0.4 s even
    // while still held.
    auto jelly = Sequence::create(ScaleTo::create(0.1, 1.2f, 0.9f), ScaleTo::create(0.1, 1.0f, 1.2f),
                                  ScaleTo::create(0.1, 1.2f, 0.9f), ScaleTo::create(0.1, 1.0f));
    jelly->setTag(kJellyTag);
    face->runAction(jelly);
    Audio::sharedAudio()->playEffect(kClickSound);
}

void MenuScaleItem::unselected() {
    face->setScale(1.0f);
    MenuItem::unselected();
}
