/*
 * Offers the two hero looks on a modal panel and goes on to the comic once one is chosen. Both
 * look buttons share choiceback, which tells them apart by tag, stores the choice and swaps the
 * grey picture for the confirm button. That button calls menuMainCallback, which replaces the
 * scene. init has to succeed first, because the handlers use its sprites and buttons without a
 * check.
 */
#include "squad/JueseLayer.h"

#include "widgets/Navigation.h"
#include "widgets/ScreenHelpers.h"

#include "data/ProfileKeys.h"

#include "director/Director.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"

using namespace glen;

namespace {
constexpr int kMenuPriority = -165;
} // namespace

Ptr<JueseLayer> JueseLayer::create() { return makeRef<JueseLayer>(); }

bool JueseLayer::init() {
    Options options;
    options.menuPriority = kMenuPriority;
    // The layer beneath keeps its Back key: this choice has none of its own.
    options.silencesParentBack = false;
    if (!initPopup(options)) return false;
    const Size win = Director::getInstance()->getWinSize();
    const float cx = win.width / 2, cy = win.height / 2;

    panel_ = Sprite::create("juese_dibg.png");
    if (!panel_) return false;
    panel_->setPosition(cx, cy);
    setPanel(panel_.get());

    male_ = screens::pressButton("juese_nan.png", [this](MenuItem* item) { choiceback(item); });
    female_ = screens::pressButton("juese_nv.png", [this](MenuItem* item) { choiceback(item); });
    confirm_ = screens::pressButton("jieshu/shouc.png", [this](MenuItem* item) { menuMainCallback(item); });
    grey_ = Sprite::create("juese_queren_hui.png");
    highlight_ = Sprite::create("juese_nan_d.png");
    if (!male_ || !female_ || !confirm_ || !grey_ || !highlight_) return false;
    male_->setTag(kMaleTag);
    female_->setTag(kFemaleTag);
    male_->setPosition(cx - 170, cy - 175);
    female_->setPosition(cx + 120, cy - 175);
    confirm_->setPosition(cx - 25, cy - 465);
    confirm_->setVisible(false);
    auto menu = Menu::create({male_.get(), female_.get(), confirm_.get()});
    menu->setHandlerPriority(kMenuPriority);
    panel_->addChild(menu.get(), 100);

    // Same spot as the hidden confirm button, which takes over when a look is chosen.
    grey_->setPosition(cx - 25, cy - 465);
    panel_->addChild(grey_.get(), 99);
    highlight_->setPosition(cx, cy);
    highlight_->setVisible(false);
    panel_->addChild(highlight_.get(), 999);
    return true;
}

void JueseLayer::onEnter() {
    // The base call goes first so that the switch-off below has the last word on the key.
    PopupLayer::onEnter();
    // Modal for touches, silent for the Back key.
    setKeypadEnabled(false);
}

void JueseLayer::choiceback(MenuItem* sender) {
    if (!sender) return;
    const bool male = sender->getTag() == kMaleTag;
    KeyValueStore::shared().setBool(profile::ISJUES, male);
    // The glow sits over the chosen look.
    highlight_->setTexture(male ? "juese_nan_d.png" : "juese_nv_d.png");
    // The button's position is in the menu's space and the glow's in the panel's, so the two must
    // share an origin.
    highlight_->setPosition(sender->getPosition());
    highlight_->setVisible(true);
    confirm_->setVisible(true);
    grey_->setVisible(false);
}

void JueseLayer::menuMainCallback(MenuItem*) {
    // Never reset: the first tap leaves, and taps during the scene change are dropped.
    if (leaving_) return;
    leaving_ = true;
    Navigation::replaceScene(Screen::Comic);
}
