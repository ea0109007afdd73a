/*
 * Runs a modal popup through one opening and one closing. Entering the scene calls open(), which
 * takes over touches and the Back key and starts the dimming and the panel's pop-in. closePopup()
 * plays these backwards and schedules finishClose(), which gives back what open() took, calls the
 * last hook and removes the layer. The flags set on opening tell the close what to restore.
 */
#include "widgets/PopupLayer.h"

#include "actions/Actions.h"
#include "data/GameData.h"
#include "director/Director.h"

namespace {
// The dimming fade, stopped when a close starts mid-way through the opening.
constexpr int kDimFadeTag = 0x9091;
} // namespace

using namespace glen;

Ptr<PopupLayer> PopupLayer::create(const Options& options) {
    auto layer = makePtr<PopupLayer>();
    if (!layer->initPopup(options)) return {};
    return layer;
}

bool PopupLayer::initPopup(const Options& options) {
    if (!ColorLayer::init({0, 0, 0, 0}, 0, 0)) return false;
    setContentSize(Director::getInstance()->getWinSize());
    options_ = options;
    return true;
}

void PopupLayer::setPanel(Node* panel) {
    // A panel already added by the caller keeps its place and z order; null leaves the popup with
    // no panel to animate.
    if (panel && panel->getParent() != this) addChild(panel);
    panel_ = panel;
}

Menu* PopupLayer::addMenu(const std::vector<MenuItem*>& items, int zOrder) {
    auto menu = Menu::create();
    menu->setHandlerPriority(options_.menuPriority);
    for (MenuItem* item : items) menu->addItem(item);
    addChild(menu, zOrder);
    return menu.get();
}

void PopupLayer::onEnter() {
    ColorLayer::onEnter();
    // Entering again, for example after the scene was covered, must not replay the opening or
    // record the parent's key state anew.
    if (!opened_) open();
}

void PopupLayer::open() {
    opened_ = true;
    if (auto* below = dynamic_cast<Layer*>(getParent())) {
        // Read before the key is switched off, or the close would find false and leave it off.
        parentListened_ = below->isKeypadEnabled();
        if (options_.silencesParentBack) below->setKeypadEnabled(false);
    }
    setKeypadEnabled(true);
    setTouchEnabled(true, options_.touchPriority, true);
    if (options_.clearsNoPopup) {
        GameData::shareGameData()->g_noPopup = false;
        clearedNoPopup_ = true;
    }
    setColor(Color3B::black());
    setOpacity(0);
    runAction(FadeTo::create(kFadeInSeconds, options_.dimAlpha))->setTag(kDimFadeTag);
    if (panel_)
        panel_->runAction(Sequence::create(ScaleTo::create(0.01, 0.9f), ScaleTo::create(0.1, 1.0f),
                                           ScaleTo::create(0.1, 1.05f), ScaleTo::create(0.1, 1.0f)));
}

void PopupLayer::closePopup() {
    if (closing_) return;
    closing_ = true;
    popupWillClose();
    // The opening fade may still be running, and two fades would both drive the opacity.
    stopActionByTag(kDimFadeTag);
    runAction(FadeTo::create(kFadeOutSeconds, 0))->setTag(kDimFadeTag);
    if (panel_) {
        panel_->stopAllActions();
        panel_->runAction(Sequence::create(ScaleTo::create(0.1, 1.1f), ScaleTo::create(0.1, 0.5f)));
    }
    // The 0.2 s wait equals the panel's two 0.1 s scale steps, so removal comes when the shrink
    // ends, half way through the 0.4 s fade.
    runAction(Sequence::create(Delay::create(kRemoveAfterSeconds), CallFunc::create([this] { finishClose(); })));
}

void PopupLayer::finishClose() {
    Ptr<PopupLayer> keepAlive(this); // removal may drop the last reference
    if (clearedNoPopup_) GameData::shareGameData()->g_noPopup = true;
    // Only a layer that listened before gets the key back: a panel that never
    // answered Back would otherwise take the next press and do nothing.
    if (auto* below = dynamic_cast<Layer*>(getParent()); below && parentListened_) below->setKeypadEnabled(true);
    setKeypadEnabled(false);
    setTouchEnabled(false);
    popupDidClose();
    removeFromParent(true);
}
