/*
 * Builds the squad screen once in init, then lets the stored profile drive it. A tab tap passes
 * through choiceLayer, which moves the highlight and has showPanel swap the old panel child for a
 * freshly made one. The panels share no pointers with the scene: a panel changes the key-value
 * store, and update reads the balances back from it each frame. Both exits and the Back key end in
 * leave, which writes the choice to GameData before the world map replaces the scene.
 */
#include "squad/ConfigScene.h"

#include <cstdio>

#include "actions/Actions.h"
#include "combat/ModalLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "squad/CwjhLayer.h"
#include "squad/CwpzLayer.h"
#include "squad/JspzLayer.h"
#include "squad/WplLayer.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "ui/MenuItemSprite.h"
#include "widgets/CountUp.h"
#include "widgets/Navigation.h"
#include "widgets/PopupLayer.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
constexpr float kTabX[4] = {110, 245, 380, 515};
// Turns a tab tag into a position from 0 to 3, so 33 gives 2. An unknown tag falls back to 0,
// which keeps the result a valid index for kTabX and tabs.
int tabIndex(int tag) {
    for (int i = 0; i < 4; ++i)
        if (ConfigScene::kTabTags[i] == tag) return i;
    return 0;
}
// The picture files count from 1: index 0 selected gives config/ding1.png, unselected
// config/ding1_d.png.
std::string tabPicture(int index, bool selected) {
    char file[40];
    std::snprintf(file, sizeof file, selected ? "config/ding%d.png" : "config/ding%d_d.png", index + 1);
    return file;
}
} // namespace

Ptr<Scene> ConfigScene::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer.get());
    return scene;
}

Ptr<ConfigScene> ConfigScene::create() { return makeRef<ConfigScene>(); }

bool ConfigScene::init() {
    if (!Layer::init()) return false;
    visible = Director::getInstance()->getVisibleSize();
    const float W = visible.width, H = visible.height;
    GameData* data = GameData::shareGameData();
    // Starts from 0 whenever the screen is built; a card tap in CwpzLayer sets it to the deployed
    // pet.
    data->g_petType = 0;

    if (auto bg = Sprite::create("config/config_bg.png")) {
        bg->setPosition(W / 2, H / 2);
        addChild(bg.get(), -10);
    }
    if (auto floor = Sprite::create("config/mydi.png")) {
        floor->setPosition(W / 2, H / 2 - 70);
        addChild(floor.get(), 5);
    }

    topBar = Sprite::create("config/config_bggg.png");
    topBar->setName("topBar");
    topBar->setPosition(W / 2, H + 45);
    // The bar starts 45 above the window's top edge, waits half a second and drops 90 to its
    // resting place. Its buttons and counters are its children, so they come down with it.
    topBar->runAction(Sequence::create(Delay::create(0.5), Ease::bounceOut(MoveTo::create(1, {W / 2, H - 45}))));
    addChild(topBar.get(), 6);
    auto diamonds = screens::pressButton(
        "level_diamond.png", [this](MenuItem* b) { shopCallback(b); }, true);
    diamonds->setTag(1);
    diamonds->setPosition(135, 55);
    auto zobeans = screens::pressButton(
        "level_zodou.png", [this](MenuItem* b) { shopCallback(b); }, true);
    zobeans->setTag(2);
    zobeans->setPosition(375, 55);
    auto shop = screens::pressButton("level_shop.png", [this](MenuItem* b) { shopCallback(b); });
    shop->setTag(3);
    shop->setPosition(W - 80, 50);
    auto topMenu = Menu::create({diamonds.get(), zobeans.get(), shop.get()});
    // The bar's menu covers the bar: items stand in the bar's own space.
    topBar->addChild(topMenu.get(), 1);
    // The counters start at the current balances, so nothing rolls on entry; update steps them
    // only after a balance changes.
    shownDiamonds = countup::shownBalance(profile::MYDIAMOND);
    shownZobeans = countup::shownBalance(profile::MYZOBEAN);
    diamondLabel = LabelAtlas::create(std::to_string(shownDiamonds), "fonts_diamond.png", 19, 24, '0');
    diamondLabel->setName("diamondLabel");
    zobeanLabel = LabelAtlas::create(std::to_string(shownZobeans), "fonts_diamond.png", 19, 24, '0');
    zobeanLabel->setName("zobeanLabel");
    // Anchored by the right edge, so a longer number grows to the left and its last digit stays in
    // place.
    diamondLabel->setAnchorPoint({1, 0.5f});
    zobeanLabel->setAnchorPoint({1, 0.5f});
    // In the middle of each counter's pill (its buttons stand at y 55 on the
    // bar), as on the world map, not under it.
    diamondLabel->setPosition(210, kCounterY);
    zobeanLabel->setPosition(450, kCounterY);
    topBar->addChild(diamondLabel.get(), 2);
    topBar->addChild(zobeanLabel.get(), 2);

    backButton = screens::pressButton("config/fanhui_btn.png", [this](MenuItem* b) { menuBackCallback(b); });
    backButton->setName("backButton");
    backButton->setPosition(160, 70);
    playButton = screens::pressButton("config/maoxian_btn.png", [this](MenuItem* b) { menuPlayCallback(b); });
    playButton->setName("playButton");
    playButton->setPosition(490, 70);
    auto buttons = Menu::create({backButton.get(), playButton.get()});
    addChild(buttons.get(), 20);

    auto tabMenu = Menu::create();
    for (int i = 0; i < 4; ++i) {
        auto normal = Sprite::create(tabPicture(i, false));
        auto tab = MenuItemSprite::create(normal.get(), Sprite::create(tabPicture(i, true)).get(),
                                          [this](MenuItem* b) { choiceLayer(b); });
        tab->setTag(kTabTags[i]);
        tab->setName("tab" + std::to_string(kTabTags[i]));
        tab->setAnchorPoint({0.5f, 0.5f});
        tab->setPosition(kTabX[i], H - 128);
        // The z orders run 44, 33, 22, 11, so each tab overlaps its right neighbour.
        tabMenu->addChild(tab.get(), 44 - 11 * i);
        tabs[i] = tab;
    }
    highlight = Sprite::create(tabPicture(0, true));
    highlight->setName("highlight");
    highlight->setPosition(kTabX[0], H - 124);
    // One above the 110 that highlightTab gives the selected tab, so the highlight covers it.
    tabMenu->addChild(highlight.get(), 111);
    addChild(tabMenu.get(), 30);

    // The tab to open first, as left in GameData: 2 opens the pets, 3 the items and other values
    // the hero. The evolution tab is reached only by a tap.
    int first = 11;
    switch (data->g_configTab) {
    case 2: first = 22; break;
    case 3: first = 44; break;
    default: break;
    }
    selectedTab = first;
    // Needs the four tabs and the highlight sprite, so it runs after the loop that makes them.
    highlightTab(first);
    showPanel(first);

    Audio::sharedAudio()->playBackgourndMusic("Sound/GameBG.mp3");
    scheduleUpdate();
    // Back does nothing for the first 1.2 seconds: the keypad is not enabled and keyBackClicked
    // also checks the flag.
    scheduleOnce(
        "backKey",
        [this](float) {
            backKeyOn = true;
            setKeypadEnabled(true);
        },
        1.2f);
    return true;
}

void ConfigScene::onExit() {
    setKeypadEnabled(false);
    Layer::onExit();
}

// Looks the panel up by its tag instead of keeping a pointer that a tab change would leave stale.
// The result is null when showPanel could not create a panel.
ConfigBasic* ConfigScene::getPanel() const {
    for (int tag = 1; tag <= 4; ++tag)
        if (auto* panel = dynamic_cast<ConfigBasic*>(getChildByTag(tag))) return panel;
    return nullptr;
}

void ConfigScene::highlightTab(int tabTag) {
    const int index = tabIndex(tabTag);
    // Resets every tab first, so the one selected before drops back to its place in the overlap.
    for (int i = 0; i < 4; ++i) tabs[i]->setZOrder(44 - 11 * i);
    tabs[index]->setZOrder(110);
    highlight->setTexture(tabPicture(index, true));
    highlight->setPosition(kTabX[index], visible.height - 124);
}

// Removes whatever panel is there before making the next, so two never stand together. Tab tags
// 11, 22, 33 and 44 become child tags 1 to 4, which getPanel searches; an unknown tab tag gives
// the hero panel.
void ConfigScene::showPanel(int tabTag) {
    for (int tag = 1; tag <= 4; ++tag) removeChildByTag(tag);
    Ptr<ConfigBasic> panel;
    int tag = 1;
    switch (tabTag) {
    case 22:
        panel = CwpzLayer::create();
        tag = 2;
        break;
    case 33:
        panel = CwjhLayer::create();
        tag = 3;
        break;
    case 44:
        panel = WplLayer::create();
        tag = 4;
        break;
    default:
        panel = JspzLayer::create();
        tag = 1;
        break;
    }
    if (!panel) return;
    panel->setTag(tag);
    addChild(panel.get(), 100);
}

void ConfigScene::choiceLayer(MenuItem* sender) {
    // A tap on the open tab is ignored, since building the panel again would throw away what the
    // player has picked in it.
    if (!sender || sender->getTag() == selectedTab) return;
    Audio::sharedAudio()->playEffect("Sound/click2.mp3");
    highlightTab(sender->getTag());
    selectedTab = sender->getTag();
    showPanel(selectedTab);
}

// The two balance buttons and the shop button share this callback and open the same popup.
void ConfigScene::shopCallback(MenuItem* sender) { Navigation::openPopup(Screen::Shop, this, 999, kShopPlain); }

// The flag is never cleared, so a second tap or a Back press during the change of scene cannot
// replace the scene twice.
void ConfigScene::leave(bool adventure) {
    if (leaving) return;
    leaving = true;
    Audio::sharedAudio()->playEffect("Sound/Button.wav");
    GameData* data = GameData::shareGameData();
    if (adventure) {
        // The adventure starts from the deployed pet: its level picks the area, capped at 3. Level
        // 2 gives area 2, and level 7 gives area 3.
        data->readPetJson(store().getInt(profile::PETTYPE, 0));
        data->g_area = data->petdata.level > 2 ? 3 : data->petdata.level;
    }
    data->g_nextPlay = adventure;
    setKeypadEnabled(false);
    Navigation::replaceScene(Screen::WorldMap);
}

void ConfigScene::menuPlayCallback(MenuItem*) { leave(true); }

void ConfigScene::menuBackCallback(MenuItem*) { leave(false); }

void ConfigScene::keyBackClicked() {
    if (!backKeyOn) return;
    // A prompt or dialog over the panel takes the Back key for itself.
    if (ConfigBasic* panel = getPanel())
        for (auto& child : panel->getChildren())
            if (dynamic_cast<PopupLayer*>(child.get()) || dynamic_cast<ModalLayer*>(child.get())) return;
    leave(false);
}

// Polls the store each frame, so a purchase or a pet's level-up reaches the counters without any
// call to this scene.
void ConfigScene::update(float) {
    auto roll = [](const char* key, int& shown, LabelAtlas* label) {
        const int before = shown;
        shown = countup::step(shown, countup::shownBalance(key));
        // The label is rebuilt only when the number has moved, not on every frame.
        if (shown != before) label->setString(std::to_string(shown));
    };
    roll(profile::MYDIAMOND, shownDiamonds, diamondLabel.get());
    roll(profile::MYZOBEAN, shownZobeans, zobeanLabel.get());
}
