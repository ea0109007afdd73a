/*
 * Builds the pause screen and carries out its three choices. Resuming restarts the battle at once
 * through overPause, and a 0.1 s timer then gives back the popup flag and the Back key and removes
 * the screen. Fleeing replaces the scene with the world map. Each of these two ways out sets its
 * own flag and checks both, so the first choice is final, while the music switch can be pressed
 * repeatedly.
 */
#include "combat/PauseLayer.h"

#include "board/GameLayer.h"
#include "combat/ResultCommon.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "ui/MenuItemToggle.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/PictureButton.h"

using namespace glen;

// Gives back an empty pointer when init fails, so a caller has to test the result before adding
// it.
Ptr<PauseLayer> PauseLayer::create() {
    auto layer = makePtr<PauseLayer>();
    if (!layer->init()) return {};
    return layer;
}

bool PauseLayer::init() {
    if (!initModal(-9280, 200)) return false;
    setKeypadEnabled(true);
    GameData::shareGameData()->g_noPopup = false;
    musicOn = KeyValueStore::shared().getBool(profile::isSound, true);
    const Size win = Director::getInstance()->getWinSize();
    const float w = win.width, h = win.height;

    // Registered at -16000 against the layer's own -9280: the buttons see a touch before the layer
    // claims it.
    Menu* menu = outcome::addMenu(this, 10, -16000);
    auto resume = widgets::pictureButton("jieshu/jixu.png", [this] { resumeCallback(); });
    auto flee = widgets::pictureButton("jieshu/taopao.png", [this] { fleeCallback(); });
    auto on = widgets::pictureButton("musicBtnNormal.png", std::function<void()>{});
    auto off = widgets::pictureButton("musicBtnSelected.png", std::function<void()>{});
    if (!resume || !flee || !on || !off) return false;
    resume->setPosition(w / 2, h / 2 + 200);
    flee->setPosition(w / 2, h / 2 - 100);
    auto toggle = MenuItemToggle::create([this](MenuItem*) { musicCallback(); }, {on.get(), off.get()});
    toggle->setPosition(w / 2, h / 2 + 50);
    // Index 1 is the "off" picture. The start index has to match the stored setting, because
    // afterwards each press flips musicOn without looking at the toggle.
    if (!musicOn) toggle->setSelectedIndex(1);
    menu->addItem(resume.get());
    menu->addItem(flee.get());
    menu->addItem(toggle.get());
    toggle_ = toggle.get();
    return true;
}

void PauseLayer::resumeCallback() {
    // A second press before the screen has gone finds the fight already
    // resumed and does nothing more.
    if (resuming_ || fled_) return;
    resuming_ = true;
    // Null when no battle layer is found above; both uses below check for it.
    GameLayer* battle = outcome::battleLayerOf(getParent());
    if (battle) battle->overPause();
    scheduleOnce(
        "resumed",
        [this, battle](float) {
            GameData::shareGameData()->g_noPopup = true;
            // A fight decided while the game was paused has its outcome screen
            // open below, which owns the Back key from now on.
            if (battle && !battle->fightDecided()) battle->setKeypadEnabled(true);
            removeFromParent();
        },
        0.1f);
}

void PauseLayer::fleeCallback() {
    if (resuming_ || fled_) return;
    fled_ = true;
    outcome::goToWorldMap(false);
}

void PauseLayer::musicCallback() {
    auto* audio = Audio::sharedAudio();
    audio->playEffect("Sound/Button.mp3");
    musicOn = !musicOn;
    KeyValueStore::shared().setBool(profile::isSound, musicOn);
    if (musicOn) {
        audio->pauseAllAudio(false);
    } else {
        audio->pauseAllAudio(true);
        audio->playBackgourndMusic("Sound/GameBG2.mp3");
    }
}
