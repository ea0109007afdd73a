/*
 * Shows a prompt with a confirm and a cancel button, used for the free revive after a lost endless
 * run and for the question whether to buy diamonds. The revive kind also runs a countdown that
 * restarts itself through an action until the player answers or time runs out. Confirm, cancel and
 * expiry share closing_, so the first of them settles the prompt. What happens to the Back key of
 * the layer below depends on the state noted when the prompt first enters the stage.
 */
#include "combat/ZsbzLayer.h"

#include <cstdio>

#include "actions/Actions.h"
#include "board/GameLayer.h"
#include "combat/EndlessRun.h"
#include "combat/ResultCommon.h"
#include "combat/WinLayer.h"
#include "combat/WinLayerNext_wjms.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "media/SoundEngine.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/PictureButton.h"

using namespace glen;

Ptr<ZsbzLayer> ZsbzLayer::create(int type, bool centred) {
    auto layer = makePtr<ZsbzLayer>();
    if (!layer->initPrompt(type, centred)) return {};
    return layer;
}

std::string ZsbzLayer::textFor(int type) {
    if (type == kRevive) {
        char text[256];
        std::snprintf(text, sizeof text, "PS:您已经获得%d点击杀分数，马上就能进入排行，领取神秘礼物！",
                      GameData::shareGameData()->g_myScore);
        return text;
    }
    if (type == kNotEnoughDiamonds) return "您的钻石不足，是否前往购买？";
    // An unknown type gets an empty text; its prompt still opens, and both buttons merely close
    // it.
    return {};
}

bool ZsbzLayer::initPrompt(int type, bool isCentred) {
    // -300 puts the prompt ahead of the score screens at -128 and their menus at -165. It opens
    // transparent and is dimmed to 200 by the fade further down.
    if (!initModal(-300, 0)) return false;
    promptType = type;
    // The revive offer holds the finished fight: only its own buttons act.
    if (type == kRevive) holdBattleBackKey();
    centred = isCentred;
    setKeypadEnabled(true);
    const Size win = Director::getInstance()->getWinSize();
    const float w = win.width, h = win.height;

    auto panel = Sprite::create("game_zsbz.png");
    panel->setPosition(w / 2, h / 2);
    addChild(panel.get());
    panelSprite = panel.get();
    if (!centred) {
        // Panel and layer offsets add up: -5 and -20 move the panel 25 units left, while +45 and
        // -45 cancel out vertically.
        panel->setPosition(w / 2 - 5, h / 2 + 45);
        setPosition(-20, -45);
    }

    auto label = LabelTTF::create(textFor(type), "Arial", 32, {500, 0}, TextAlignment::Left);
    if (label) {
        label->setColor({0, 0, 0});
        label->setPosition(w / 2 - 20, h / 2 - 300);
        panel->addChild(label.get(), 100);
        textLabel = label.get();
    }

    if (type == kRevive) {
        // What the two buttons do, in plain words: the revive costs nothing.
        const char* lines[2] = {"确定：免费复活，宠物满血归来，时间重置", "取消：结束本轮，结算奖励"};
        const Color3B colours[2] = {{30, 120, 40}, {150, 40, 30}};
        for (int i = 0; i < 2; ++i) {
            auto offer = LabelTTF::create(lines[i], "bb1519.ttf", 26);
            if (!offer) continue;
            offer->setColor(colours[i]);
            offer->enableOutline({255, 246, 220, 255}, 2);
            offer->setPosition(w / 2 - 20, h / 2 - 130 - 50.0f * float(i));
            panel->addChild(offer.get(), 100);
        }
    }

    // Attached to the panel so that the buttons scale with it, and at -310 served before the
    // prompt's own -300.
    Menu* menu = outcome::addMenu(panel.get(), 20, -310);
    auto confirm = widgets::pictureButton("jieshu/shouc.png", [this] { confirmCallback(); });
    auto cancel = widgets::pictureButton("jieshu/shouc_quxiao.png", [this] { cancelCallback(); });
    if (!confirm || !cancel) return false;
    confirm->setPosition(w / 2 - 155, h / 2 - 460);
    cancel->setPosition(w / 2 + 110, h / 2 - 460);
    menu->addItem(confirm.get());
    menu->addItem(cancel.get());

    panel->runAction(Sequence::create(ScaleTo::create(0.01, 0.9f), ScaleTo::create(0.1, 1.0f),
                                      ScaleTo::create(0.1, 1.05f), ScaleTo::create(0.1, 1.0f)));
    runAction(FadeTo::create(0.5, 200));

    if (type == kRevive) {
        // Four numbers of 3.1 s each, 1.1 s growing and 2 s standing, give the player about 12.4
        // s. The first sound is played here, the later ones as the number changes.
        countdown = 3;
        countdownSound();
        auto digit = Sprite::create("jieshu/resume_3.png");
        digit->setPosition(320, 886);
        addChild(digit.get(), 200);
        countdownSprite = digit.get();
        countdownStep();
    }
    return true;
}

// The revive sound follows the effects switch, read with default false here,
// so an installation that never touched the switch stays silent.
void ZsbzLayer::countdownSound() {
    if (KeyValueStore::shared().getBool(profile::isSound_e, false))
        SoundEngine::shared().playEffect("Sound/countdownSnd.ogg");
}

// Each number grows in for 1.1 s and stays 2 s: 3, 2, 1, 0, then time is up.
void ZsbzLayer::countdownStep() {
    countdownSprite->setScale(0);
    countdownSprite->runAction(
        Sequence::create(Ease::bounceOut(ScaleTo::create(1.1, 1.0f)), Delay::create(2.0), CallFunc::create([this] {
                             // The layer lives on for 0.2 s after an answer, and a number may run
                             // out in that time; without this test expire could still open a
                             // result screen.
                             if (closing_) return;
                             // Tested before the decrement, so 0 is shown for its full time before
                             // the offer expires.
                             if (countdown < 1) {
                                 expire();
                                 return;
                             }
                             countdownSound();
                             countdown -= 1;
                             char file[48];
                             std::snprintf(file, sizeof file, "jieshu/resume_%d.png", countdown);
                             countdownSprite->setTexture(file);
                             // Starts a fresh action and returns at once, so the repeated calls do
                             // not pile up on the stack.
                             countdownStep();
                         })));
}

// Sets closing_ itself and skips close(), since the result screen takes over at once without a
// shrinking panel. A run with at least one enemy beaten goes through the card draw; a run with
// none goes straight to the score screen.
void ZsbzLayer::expire() {
    closing_ = true;
    Node* parent = getParent();
    if (parent) {
        // Handed back before the result opens, which switches it off again.
        outcome::enableBackKey(parent);
        Ptr<Node> screen;
        if (GameData::shareGameData()->g_killCount != 0)
            screen = WinLayer::create();
        else
            screen = WinLayerNext_wjms::create();
        if (screen) parent->addChild(screen.get(), 99);
    }
    removeFromParent();
}

void ZsbzLayer::confirmCallback() {
    if (closing_) return;
    if (promptType == kRevive) {
        if (GameLayer* battle = outcome::battleLayerOf(getParent())) EndlessRun::getFuhuo(*battle);
        close();
        return;
    }
    if (promptType == kNotEnoughDiamonds) {
        closing_ = true;
        // The shop is added to the parent, not to this prompt, because the prompt is removed right
        // afterwards.
        Node* parent = getParent();
        // The shop takes the Back key from the screen beneath and hands it
        // back when it closes; switching it on here would let one press
        // close both.
        if (parent && !outcome::openShop(parent, 2, 9999) && parentListened_) outcome::enableBackKey(parent);
        removeFromParent();
        return;
    }
    close();
}

void ZsbzLayer::cancelCallback() {
    if (closing_) return;
    if (promptType == kRevive) {
        if (GameLayer* battle = outcome::battleLayerOf(getParent())) EndlessRun::fightWjmsLost(*battle);
        // The run is over and its result screen is up: the battle's Back key stays off.
        handsBackKey_ = false;
    }
    close();
}

void ZsbzLayer::onEnter() {
    // The parent is not known in initPrompt, so its Back key state is read here. This happens
    // before the base class call, which may switch that key off, and just once, so that entering
    // the stage again does not overwrite the first answer.
    if (!entered_) {
        entered_ = true;
        auto* below = dynamic_cast<Layer*>(getParent());
        parentListened_ = below && below->isKeypadEnabled();
    }
    ModalLayer::onEnter();
}

// Locks out further answers and this layer's own Back key first, then plays the exit. The timer
// matches the panel's two 0.1 s steps; the layer goes while the 0.4 s fade is still running.
void ZsbzLayer::close() {
    if (closing_) return;
    closing_ = true;
    setKeypadEnabled(false);
    runAction(FadeTo::create(0.4, 0));
    panelSprite->runAction(Sequence::create(ScaleTo::create(0.1, 1.1f), ScaleTo::create(0.1, 0.5f)));
    scheduleOnce(
        "closed",
        [this](float) {
            // The key is returned only if the layer below had it on before, and while this layer
            // still has a parent to ask for.
            if (handsBackKey_ && parentListened_) outcome::enableBackKey(getParent());
            removeFromParent();
        },
        0.2f);
}
