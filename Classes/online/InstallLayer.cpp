/*
 * Builds the sound settings popup and writes each change to the shared key-value store. init loads
 * the stored values into two switches and a slider and only then connects their callbacks, which
 * lead to the three changed methods. Music and volume changes also go straight to Audio, while the
 * effects switch only updates stored flags. The store is the sole link between one opening of the
 * panel and the next.
 */
#include "online/InstallLayer.h"

#include "core/Log.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"
#include "widgets/MenuScaleItem.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }

// A picture that can't be loaded is skipped, so a missing decoration does not stop the panel from
// opening, unlike a missing switch or slider.
void addPicture(Node* on, const char* file, Vec2 at) {
    if (auto s = Sprite::create(file)) {
        s->setPosition(at);
        on->addChild(s.get(), 1);
    }
}
} // namespace

bool InstallLayer::init() {
    Options options;
    options.touchPriority = -128;
    options.menuPriority = -165;
    options.clearsNoPopup = true;
    if (!initPopup(options)) return false;
    const Size win = Director::getInstance()->getWinSize();
    panelSprite_ = Sprite::create("Install/di.png");
    if (!panelSprite_) return false;
    panelSprite_->setName("panelSprite");
    panelSprite_->setPosition(win.width / 2, win.height / 2);
    setPanel(panelSprite_.get());
    const Size panel = panelSprite_->getContentSize();

    addPicture(panelSprite_.get(), "Install/shengyin.png", {panel.width / 2, 978});
    addPicture(panelSprite_.get(), "Install/shengyin1.png", {126, 891});
    addPicture(panelSprite_.get(), "Install/shengyi2.png", {397, 891});
    addPicture(panelSprite_.get(), "Install/shengyin3.png", {126, 798});
    addPicture(panelSprite_.get(), "Install/dengluz.png", {panel.width / 2, 690});

    // Both switches share pictures, height and touch priority and differ only in position and key.
    // A key that was never stored counts as on. The lambda captures init's locals by reference, so
    // it must not be kept after init returns.
    auto makeSwitch = [&](float x, const char* key) {
        auto sw = Switch::create("Install/shengyin10.png", "Install/shengyin5.png", "Install/shengyin4.png",
                                 "Install/shengyin6.png");
        if (!sw) return sw;
        sw->setPosition(x, 891);
        sw->setOn(store().getBool(key, true));
        sw->setTouchPriority(-165);
        panelSprite_->addChild(sw.get(), 2);
        return sw;
    };
    musicSwitch_ = makeSwitch(280, profile::INSTALLBG);
    effectsSwitch_ = makeSwitch(510, profile::INSTALLEFFECT);
    // Checked before the first use of either switch, as makeSwitch returns null when creation
    // fails.
    if (!musicSwitch_ || !effectsSwitch_) return false;
    musicSwitch_->setName("musicSwitch");
    effectsSwitch_->setName("effectsSwitch");
    // Connected after setOn has loaded the stored state, so opening the panel neither pauses the
    // music nor writes to the store.
    musicSwitch_->setValueChangedCallback([this](Switch* s, bool on) { soundbgChanged(s, on); });
    effectsSwitch_->setValueChangedCallback([this](Switch* s, bool on) { soundeffectChanged(s, on); });

    volumeSlider_ = Slider::create("Install/shengyin7.png", "Install/shengyin8.png", "Install/shengyin9.png");
    if (!volumeSlider_) return false;
    volumeSlider_->setName("volumeSlider");
    volumeSlider_->setAnchorPoint({0.5f, 1});
    volumeSlider_->setPosition(400, 820);
    volumeSlider_->setMinimumValue(0);
    volumeSlider_->setMaximumValue(1);
    // Volume runs from 0 to 1 and starts at full when nothing is stored. As with the switches, the
    // callback comes later, so loading the value does not reach Audio.
    volumeSlider_->setValue(store().getFloat(profile::INSTALLVALUE, 1.0f));
    volumeSlider_->setTouchPriority(-165);
    volumeSlider_->setValueChangedCallback([this](Slider* s, float v) { soundsizeChanged(s, v); });
    panelSprite_->addChild(volumeSlider_.get(), 2);

    if (auto face = Sprite::create("shop_button3.png")) {
        auto close = MenuScaleItem::create(
            face.get(), nullptr, [this](MenuItem*) { resumeCallback(); }, true);
        close->setPosition(565, 1075);
        auto menu = Menu::create({close.get()});
        menu->setPosition(0, 0);
        menu->setHandlerPriority(-165);
        panelSprite_->addChild(menu.get(), 3);
        // A plain pointer: the panel owns the menu as its child. It stays null when the button
        // picture is missing.
        closeMenu_ = menu.get();
        closeMenu_->setName("closeMenu");
    }
    return true;
}

void InstallLayer::soundbgChanged(Switch*, bool on) {
    // The argument is inverted because Audio takes "pause" while the switch gives "on": switching
    // off calls pauseMusic(true).
    Audio::sharedAudio()->pauseMusic(!on);
    // Both keys get the same value and must stay in step; init reads back only INSTALLBG.
    store().setBool(profile::isSound, on);
    store().setBool(profile::INSTALLBG, on);
}

// Audio is not called here, unlike in soundbgChanged. Of the two keys, init reads back only
// INSTALLEFFECT.
void InstallLayer::soundeffectChanged(Switch*, bool on) {
    store().setBool(profile::isSound_e, on);
    store().setBool(profile::INSTALLEFFECT, on);
}

void InstallLayer::soundsizeChanged(Slider* sender, float value) {
    // `sender` is used only for this log line and may be null; the volume applied and stored is
    // always `value`.
    glen::log("pSlider->getValue() = %f", static_cast<double>(sender ? sender->getValue() : value));
    Audio::sharedAudio()->setVolume(value);
    store().setFloat(profile::INSTALLVALUE, value);
}
