/*
 * Builds a full-window layer with one panel and two buttons and animates it in and out. init only
 * assembles the nodes; onEnter switches on input and starts the pop-in. Cancel and Back both end
 * in close(), which shrinks the panel and detaches the layer through a delayed call, while confirm
 * ends the director directly.
 */
#include "map/ExitLayer.h"

#include "actions/Actions.h"
#include "director/Director.h"
#include "scene/LabelTTF.h"
#include "ui/Menu.h"
#include "widgets/Navigation.h"
#include "widgets/PictureButton.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
constexpr int kPromptPriority = -128;
constexpr int kPromptMenuPriority = -165;
} // namespace

Ptr<ExitLayer> ExitLayer::create() { return makeRef<ExitLayer>(); }

bool ExitLayer::init() {
    const Size win = Director::getInstance()->getWinSize();
    // Alpha starts at 0 because onEnter fades the layer up to 200.
    if (!ColorLayer::init({0, 0, 0, 0}, win.width, win.height)) return false;
    const float W = win.width, H = win.height;

    panel_ = Sprite::create("game_tuichu.png");
    if (!panel_) return false;
    panel_->setPosition(W / 2, H / 2);
    addChild(panel_.get());

    // Panel space: the panel's own origin is its bottom-left corner.
    if (auto label = LabelTTF::create("真的要离开游戏吗？", "Arial", 32)) {
        label->setColor({0, 0, 0});
        label->setPosition(W / 2 - 60, H / 2 - 300);
        panel_->addChild(label.get(), 100);
    }
    auto confirm = widgets::pictureButton("jieshu/shouc.png", [this](MenuItem*) { menuCloseCallback(); });
    auto cancel = widgets::pictureButton("jieshu/shouc_quxiao.png", [this](MenuItem*) { resumeCallback(); });
    if (!confirm || !cancel) return false;
    // The offsets come from the window size although the parent is the panel: a 640 by 1136 window
    // puts confirm at (165, 108) and cancel at (430, 108).
    confirm->setPosition(W / 2 - 155, H / 2 - 460);
    cancel->setPosition(W / 2 + 110, H / 2 - 460);
    auto menu = Menu::create({confirm.get(), cancel.get()});
    // The layer claims every touch-down, so the buttons need the lower number to be offered a
    // touch first.
    menu->setHandlerPriority(kPromptMenuPriority);
    panel_->addChild(menu.get(), 20);
    return true;
}

void ExitLayer::onEnter() {
    ColorLayer::onEnter();
    setKeypadEnabled(true);
    setTouchEnabled(true, kPromptPriority, true);
    // The shared pop-in of popup panels.
    runAction(FadeTo::create(0.5, 200));
    panel_->runAction(Sequence::create(ScaleTo::create(0.01, 0.9f), ScaleTo::create(0.1, 1.0f),
                                       ScaleTo::create(0.1, 1.05f), ScaleTo::create(0.1, 1.0f)));
}

void ExitLayer::onExit() {
    setTouchEnabled(false);
    setKeypadEnabled(false);
    ColorLayer::onExit();
}

void ExitLayer::menuCloseCallback() { Director::getInstance()->end(); }

void ExitLayer::resumeCallback() { close(); }

void ExitLayer::keyBackClicked() { close(); }

void ExitLayer::close() {
    // A second cancel or Back during the animation must not queue another removal.
    if (closing_) return;
    closing_ = true;
    setKeypadEnabled(false);
    runAction(FadeTo::create(0.4, 0));
    panel_->runAction(Sequence::create(ScaleTo::create(0.1, 1.1f), ScaleTo::create(0.1, 0.5f)));
    // The 0.2 s wait matches the panel's two 0.1 s steps, so the layer goes halfway through its
    // 0.4 s fade.
    runAction(Sequence::create(Delay::create(0.2), CallFunc::create([this] {
                                   Ptr<ExitLayer> keep(this);
                                   // Has to precede the removal, after which getParent() no longer
                                   // gives the opener.
                                   if (auto* opener = dynamic_cast<Layer*>(getParent())) opener->setKeypadEnabled(true);
                                   removeFromParent(true);
                               })));
}
