/*
 * Turns one touch into button feedback and at most one callback. The menu keeps the pressed item
 * in tracked_ from touchBegan on; moves hand it to whichever item is now under the finger, and a
 * release or cancel clears it. Item lookup skips hidden and disabled items, and the release tests
 * the position once more before the callback runs.
 */
#include "board/ButtonMenu.h"

#include "shell/Audio.h"

glen::Ptr<ButtonItem> ButtonItem::create(glen::Node* face, std::function<void()> callback, float pressedScale) {
    auto item = glen::Ptr<ButtonItem>::adopt(new ButtonItem());
    if (!face) return {};
    item->face_ = face;
    item->callback_ = std::move(callback);
    item->pressedScale_ = pressedScale;
    item->setAnchorPoint({0.5f, 0.5f});
    item->setContentSize(face->getContentSize());
    face->setAnchorPoint({0.5f, 0.5f});
    // With both anchors in the middle, a face placed at half its size covers the item exactly, and
    // the press scale shrinks it around its centre.
    face->setPosition(face->getContentSize().width / 2, face->getContentSize().height / 2);
    item->addChild(face);
    return item;
}

void ButtonItem::selected() {
    if (face_) face_->setScale(pressedScale_);
    Audio::sharedAudio()->playEffect("Sound/Button.mp3");
}

void ButtonItem::unselected() {
    if (face_) face_->setScale(1.0f);
}

void ButtonItem::activate() {
    if (enabled_ && callback_) callback_();
}

bool ButtonItem::hits(glen::Vec2 world) const {
    const glen::Vec2 local = convertToNodeSpace(world);
    return glen::Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(local);
}

glen::Ptr<ButtonMenu> ButtonMenu::create(int priority) {
    auto menu = glen::Ptr<ButtonMenu>::adopt(new ButtonMenu());
    if (!menu->init()) return {};
    menu->priority_ = priority;
    return menu;
}

void ButtonMenu::onEnter() {
    glen::Layer::onEnter();
    setTouchEnabled(true, priority_, true);
}

void ButtonMenu::onExit() {
    setTouchEnabled(false);
    tracked_ = nullptr;
    glen::Layer::onExit();
}

ButtonItem* ButtonMenu::itemAt(glen::Vec2 world) const {
    const auto& kids = getChildren();
    // Walks backwards, so where two items overlap the later child gets the touch.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<ButtonItem*>(it->get());
        if (item && item->isVisible() && item->isEnabled() && item->hits(world)) return item;
    }
    return nullptr;
}

bool ButtonMenu::touchBegan(const glen::Touch& touch) {
    if (!enabled_ || !isVisible()) return false;
    tracked_ = itemAt(touch.location);
    if (!tracked_) return false;
    tracked_->selected();
    return true;
}

void ButtonMenu::touchMoved(const glen::Touch& touch) {
    ButtonItem* now = itemAt(touch.location);
    // Covers no item before and after as well; without this test each small move would restart the
    // press sound.
    if (now == tracked_) return;
    if (tracked_) tracked_->unselected();
    tracked_ = now;
    if (tracked_) tracked_->selected();
}

void ButtonMenu::touchEnded(const glen::Touch& touch) {
    if (!tracked_) return;
    ButtonItem* item = tracked_;
    // Cleared before the callback runs, so a callback that closes the menu or changes its items
    // leaves no stale press behind.
    tracked_ = nullptr;
    item->unselected();
    if (item->hits(touch.location)) item->activate();
}

void ButtonMenu::touchCancelled(const glen::Touch&) {
    if (tracked_) tracked_->unselected();
    tracked_ = nullptr;
}
