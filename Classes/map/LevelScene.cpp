#include "map/LevelScene.h"

#include <cstdlib>

#include "actions/Actions.h"
#include "core/Log.h"
#include "data/ClaimedPacks.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/ExitLayer.h"
#include "map/HelpLayer.h"
#include "map/SearchScene.h"
#include "notify/NotificationCenter.h"
#include "online/MapEntrySync.h"
#include "shell/Audio.h"
#include "shell/HostBridge.h"
#include "storage/KeyValueStore.h"
#include "ui/MenuItemSprite.h"
#include "widgets/CountUp.h"
#include "widgets/Navigation.h"
#include "widgets/PictureButton.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {

struct AreaLook {
    const char* name;
    const char* normal;
    const char* selected;
    float dx, dy; // from the window centre
    float scale;
    float bobDelay, bobHeight;
};

const AreaLook kAreas[3] = {
    {"LV.1  红岩荒野", "level1.png", "level1_d.png", -110, -160, 0.85f, 1, 20},
    {"LV.2  巨木森林", "level2.png", "level2_d.png", 130, 50, 0.8f, 2, 15},
    {"LV.3  红魔幻境", "level3.png", "level3_d.png", -110, 280, 0.8f, 3, 10},
};

struct Water {
    float x, y, scale, scaleY;
};
const std::vector<Water> kWater[3] = {
    {{95, 170, 1.9f, 1.9f}},
    {{35, 160, 0.9f, 0.9f}, {80, 130, 2.0f, 1.6f}, {250, 160, 1.2f, 1.2f}},
    {{130, 160, 1.7f, 1.7f}, {265, 140, 0.7f, 1.2f}, {320, 170, 1.1f, 1.1f}},
};

KeyValueStore& store() { return KeyValueStore::shared(); }

} // namespace

Ptr<Scene> LevelScene::scene() {
    auto s = Scene::create();
    if (auto layer = create()) s->addChild(layer.get());
    return s;
}

Ptr<LevelScene> LevelScene::create() { return makeRef<LevelScene>(); }

const char* LevelScene::areaName(int area) { return area >= 1 && area <= 3 ? kAreas[area - 1].name : ""; }

void LevelScene::sendEntryRequests() {
    MapEntrySync::Hooks hooks;
    hooks.giftOffered = [this] {
        // A pack already claimed in this launch is not offered again.
        if (giftGlow) giftGlow->setVisible(ClaimedPacks::dropClaimedOffers());
    };
    hooks.showBulletin = [this] {
        scheduleOnce(
            "oneGonggao", [this](float) { oneGonggao(); }, 0);
    };
    MapEntrySync::send(this, std::move(hooks));
}

bool LevelScene::init() {
    if (!Layer::init()) return false;
    // The entry requests go out before the screen is built.
    sendEntryRequests();
    NotificationCenter::shared().addObserver(this, ClaimedPacks::kAllClaimed, [this](Ref*) {
        if (giftGlow) giftGlow->setVisible(false);
    });

    GameData* data = GameData::shareGameData();
    const Size win = Director::getInstance()->getVisibleSize();
    const float W = win.width, H = win.height;

    // Entering the map ends any battle: no popup is open, the Back key is ours
    // and the last run's score and mode are cleared.
    data->g_noPopup = true;
    setKeypadEnabled(true);
    data->g_score = 0;
    data->g_wjms = false;
    cloudAX = cloudBX = 640.0f;

    // Background and mountains; the VIP crown (its button joins the main menu).
    if (auto bg = Sprite::create("levelBG.png")) {
        bg->setPosition(W / 2, H / 2);
        addChild(bg.get(), 0);
    }
    vipButton = widgets::pictureButton("vip_huangguan1.png", [this](MenuItem*) { VIPCallback(); });
    if (!vipButton) return false;
    vipCrown = Ptr<Sprite>(screens::buttonFace(vipButton.get()));
    vipCrown->setName("vipCrown");
    crownPicture = "vip_huangguan1.png";
    vipButton->setAnchorPoint({0, 1});
    vipButton->setPosition(20, H - 60);
    if (auto hills = Sprite::create("levelshan.png")) {
        hills->setPosition(W / 2, H / 2);
        addChild(hills.get(), 0);
    }

    const int heroLevel = store().getInt(profile::HEROLV, 0);
    // Areas the hero's level has not opened yet stay under clouds.
    buildLockClouds(heroLevel);

    // Two sky strips drift across the map, so it never looks frozen.
    cloudStrip2 = Sprite::create("cloud2.png");
    cloudStrip1 = Sprite::create("cloud1.png");
    cloudStrip1->setName("cloudStrip1");
    cloudStrip2->setName("cloudStrip2");
    cloudStrip2->setPosition(540, H / 2);
    cloudStrip1->setPosition(1280, H / 2);
    addChild(cloudStrip2.get(), 10);
    addChild(cloudStrip1.get(), 10);
    if (auto low = Sprite::create("level_ddyun.png")) {
        low->setPosition(W / 2 - 100, 260);
        addChild(low.get(), 10);
    }

    // The chosen area glows; hidden until the player picks one.
    areaHighlight = Sprite::create("level1_d.png");
    areaHighlight->setName("areaHighlight");
    areaHighlight->setPosition(W / 2 - 110, H / 2 - 180);
    areaHighlight->setScale(0.8f);
    areaHighlight->setVisible(false);
    addChild(areaHighlight.get(), 0);

    // Area buttons and their locks.
    buildAreaButtons(heroLevel);

    // Mode buttons, top bar and main menu.
    buildMenus();

    // The plaque naming the chosen area unfolds from zero height when one is picked.
    areaPlaque = Sprite::create("levelhuidi.png");
    areaPlaque->setName("areaPlaque");
    areaPlaque->setPosition(W / 2, 240);
    areaPlaque->setAnchorPoint({0.5f, 0.7f});
    areaPlaque->setScaleY(0);
    addChild(areaPlaque.get(), 800);
    areaNameLabel = LabelTTF::create("", "Thonburi", 32);
    areaNameLabel->setName("areaNameLabel");
    areaNameLabel->setColor({255, 255, 255});
    areaNameLabel->setAnchorPoint({0.5f, 1});
    areaNameLabel->setPosition(255, 123);
    areaPlaque->addChild(areaNameLabel.get());

    // The drifting sky and the counters move every frame; the map has its own music.
    scheduleUpdate();
    Audio::sharedAudio()->playBackgourndMusic("Sound/GameBG.mp3");
    glen::log("gamedata->g_nextPlay %d", data->g_nextPlay ? 1 : 0);

    // After a relaunch the map opens on the area last chosen.
    if (data->g_area < 1 || data->g_area > 3) {
        const int last = store().getInt(profile::LASTAREA, 0);
        if (last >= 1 && last <= 3) data->g_area = last;
    }
    // The remembered area may lie beyond the open ones (the hub outlives a
    // profile change): fall back to the last open area.
    if (data->g_area > heroLevel + 1) data->g_area = heroLevel + 1;

    // After a won battle "continue" means the next fight: the search opens at once.
    if (data->g_nextPlay) addChild(SearchScene::create().get(), 999);

    // No area remembered means the player has never been here with one: the
    // first visit tells them the islands are chosen by a tap, even when the
    // tutorial battle has already put them on the first island.
    const bool firstVisit = store().getInt(profile::LASTAREA, 0) == 0;
    // The player comes back to the area last chosen, with its mode buttons usable.
    if (data->g_area >= 1 && data->g_area <= 3) {
        modeMenu->setEnabled(true);
        showAreaChosen(data->g_area);
        // The area the first visit opens on is the one the next visit opens on.
        if (firstVisit) store().setInt(profile::LASTAREA, data->g_area);
        if (data->g_area == 1 && !store().getBool(profile::Newbie_guide[6], false) && !data->g_nextPlay)
            startMapTutorial();
        if (firstVisit) showAreaHint(kAreaHintOverPlaqueY);
    } else {
        showAreaHint(kAreaHintY);
    }
    return true;
}

void LevelScene::showAreaHint(float y) {
    const float W = Director::getInstance()->getVisibleSize().width;
    areaHint = LabelTTF::create("点击岛屿，选择冒险区域", "bb1519.ttf", 34);
    areaHint->setName("areaHint");
    areaHint->setColor({255, 246, 200});
    areaHint->enableOutline({70, 30, 0, 255}, 3);
    areaHint->setPosition(W / 2, y);
    areaHint->runAction(
        RepeatForever::create(Sequence::create(ScaleTo::create(0.6, 1.08f), ScaleTo::create(0.6, 1.0f))).get());
    addChild(areaHint.get(), 800);
}

LevelScene::~LevelScene() { NotificationCenter::shared().removeAllObservers(this); }

void LevelScene::onExit() {
    setKeypadEnabled(false);
    Layer::onExit();
}

void LevelScene::buildLockClouds(int L) {
    const float H = Director::getInstance()->getVisibleSize().height;
    cloudsA = {Sprite::create("level_yun1.png"), Sprite::create("level_yun2.png")};
    cloudsA[0]->setPosition(440, H / 2 + 100);
    cloudsA[1]->setPosition(490, H / 2);
    cloudsB = {Sprite::create("level_yun1.png"), Sprite::create("level_yun2.png")};
    cloudsB[0]->setPosition(200, H / 2 + 320);
    cloudsB[1]->setPosition(220, H / 2 + 220);
    for (auto& c : cloudsB) c->setFlipX(true);

    // The first cloud drifts far and fades slowly, the second goes the other way, faster.
    auto part = [](std::array<Ptr<Sprite>, 2>& pair, float direction) {
        pair[0]->runAction(Sequence::create(
            Delay::create(1), Spawn::create(MoveBy::create(6, {600 * direction, 0}), FadeOut::create(5))));
        pair[1]->runAction(Sequence::create(
            Delay::create(1), Spawn::create(MoveBy::create(3, {-200 * direction, 0}), FadeOut::create(3))));
    };
    bool showA = false, showB = false;
    if (L <= 0) {
        showA = showB = true;
    } else if (L == 1) {
        if (!store().getBool(profile::first_yun1, false)) {
            store().setBool(profile::first_yun1, true);
            showA = true;
            part(cloudsA, -1);
        }
        showB = true;
    } else {
        if (!store().getBool(profile::first_yun2, false)) {
            store().setBool(profile::first_yun2, true);
            showB = true;
            part(cloudsB, 1);
        }
    }
    for (auto& c : cloudsA)
        if (showA) addChild(c.get(), 200);
    for (auto& c : cloudsB)
        if (showB) addChild(c.get(), 200);
    if (!showA) cloudsA = {};
    if (!showB) cloudsB = {};
}

Sprite* LevelScene::lockCloud(char pair, int index) const {
    const auto& p = pair == 'A' ? cloudsA : cloudsB;
    return p[index].get();
}

void LevelScene::buildAreaButtons(int L) {
    const Size win = Director::getInstance()->getVisibleSize();
    auto menu = Menu::create();
    for (int i = 0; i < 3; ++i) {
        const AreaLook& look = kAreas[i];
        auto item = MenuItemSprite::create(Sprite::create(look.normal).get(), Sprite::create(look.selected).get(),
                                           [this](MenuItem* b) { menuPlayCallback(b); });
        item->setTag(i + 1);
        item->setAnchorPoint({0.5f, 0.5f});
        item->setPosition(win.width / 2 + look.dx, win.height / 2 + look.dy);
        item->setScale(look.scale);
        item->runAction(
            RepeatForever::create(Sequence::create(Delay::create(look.bobDelay), MoveBy::create(3, {0, look.bobHeight}),
                                                   MoveBy::create(3, {0, -look.bobHeight}))));
        for (const Water& w : kWater[i]) {
            auto water = screens::particles("particle_water.plist");
            water->setPosition(w.x, w.y);
            water->setScaleX(w.scale);
            water->setScaleY(w.scaleY);
            item->addChild(water.get(), 100);
        }
        // Area N is open while the hero's level index + 1 reaches N.
        item->setEnabled(L + 1 >= i + 1);
        menu->addItem(item.get());
        areaButtons[i] = item;
    }
    addChild(menu.get(), 0);
    for (int area = 2; area <= 3; ++area)
        if (L + 1 < area) addAreaLock(area);
}

void LevelScene::addAreaLock(int area) {
    MenuItem* island = areaButtons[area - 1].get();
    const Size size = island->getContentSize();
    // The padlock stands over the island's clouds.
    auto lock = Node::create();
    lock->setPosition(island->getPositionX(), island->getPositionY() + 10);
    lock->setScale(1.25f);
    auto shackle = LabelTTF::create("∩", "bb1519.ttf", 64);
    shackle->setColor({230, 230, 240});
    shackle->enableOutline({40, 30, 40, 255}, 4);
    shackle->setPosition(0, 30);
    lock->addChild(shackle.get());
    auto body = ColorLayer::create({255, 196, 40, 255}, 52, 40);
    body->setPosition(-26, -14);
    lock->addChild(body.get());
    auto keyhole = ColorLayer::create({90, 50, 10, 255}, 8, 18);
    keyhole->setPosition(-4, -6);
    lock->addChild(keyhole.get());
    auto note = LabelTTF::create("英雄 LV." + std::to_string(area) + " 开放", "bb1519.ttf", 24);
    note->setColor({255, 255, 255});
    note->enableOutline({40, 20, 10, 255}, 3);
    note->setPosition(0, -40);
    lock->addChild(note.get());
    addChild(lock.get(), 250);

    // A disabled island does not react, so its taps fall through to this catcher.
    if (!lockMenu) {
        lockMenu = Menu::create();
        lockMenu->setPosition(0, 0);
        addChild(lockMenu.get(), 0);
    }
    auto catcher = MenuItem::create([area](MenuItem*) {
        Audio::sharedAudio()->playEffect("Sound/Button.mp3");
        HostBridge::instance().makeTextFun("英雄等级达到 " + std::to_string(area) + " 级时开放");
    });
    catcher->setContentSize({size.width * island->getScaleX(), size.height * island->getScaleY()});
    catcher->setPosition(island->getPosition());
    lockMenu->addItem(catcher.get());
}

void LevelScene::buildMenus() {
    const Size win = Director::getInstance()->getVisibleSize();
    const float W = win.width, H = win.height;

    // The mode buttons mean nothing without an area: transparent and disabled until one is chosen.
    normalModeButton = widgets::pictureButton("level_ptms.png", [this](MenuItem*) { ptmsPlayCallback(); });
    normalModeButton->setName("normalModeButton");
    endlessModeButton = widgets::pictureButton("level_wjms.png", [this](MenuItem*) { wjmsPlayCallback(); });
    endlessModeButton->setName("endlessModeButton");
    normalModeButton->setPosition(W / 2 - 110, 170);
    endlessModeButton->setPosition(W / 2 + 110, 170);
    for (auto* b : {normalModeButton.get(), endlessModeButton.get()}) b->runAction(FadeOut::create(0.01));
    // One line over each mode button on what the mode is.
    for (auto [text, x] : {std::pair{kNormalModeLine, W / 2 - 110}, std::pair{kEndlessModeLine, W / 2 + 110}}) {
        auto line = LabelTTF::create(text, "bb1519.ttf", 22);
        line->setColor({255, 246, 200});
        line->enableOutline({70, 30, 0, 255}, 3);
        line->setPosition(x, 312);
        addChild(line.get(), 998);
    }
    modeMenu = Menu::create({normalModeButton.get(), endlessModeButton.get()});
    modeMenu->setName("modeMenu");
    modeMenu->setEnabled(false);
    addChild(modeMenu.get(), 999);

    // The top bar: each balance leads to the shop, where it is topped up.
    auto diamonds = widgets::pictureButton(
        "level_diamond.png", [this](MenuItem*) { topCallback1(this); }, true);
    diamonds->setPosition(135, H - 33);
    auto zobeans = widgets::pictureButton(
        "level_zodou.png", [this](MenuItem*) { topCallback2(this); }, true);
    zobeans->setPosition(W - 265, H - 33);
    auto shop = widgets::pictureButton("level_shop.png", [this](MenuItem*) { topCallback3(this); });
    shop->setPosition(W - 80, H - 38);
    shownDiamonds = store().getInt(profile::MYDIAMOND, 0);
    shownZobeans = store().getInt(profile::MYZOBEAN, 0);
    diamondLabel = LabelAtlas::create(std::to_string(shownDiamonds), "fonts_diamond.png", 19, 24, '0');
    zobeanLabel = LabelAtlas::create(std::to_string(shownZobeans), "fonts_diamond.png", 19, 24, '0');
    diamondLabel->setName("diamondLabel");
    zobeanLabel->setName("zobeanLabel");
    for (auto [label, button] :
         {std::pair{diamondLabel.get(), diamonds.get()}, std::pair{zobeanLabel.get(), zobeans.get()}}) {
        label->setAnchorPoint({1, 0});
        label->setPosition(185, 5);
        button->addChild(label, 990);
    }

    // The main menu, one table of entries so each button is placed and wired in one line.
    struct Entry {
        const char* picture;
        float x, y;
        void (LevelScene::*handler)();
    };
    const Entry entries[] = {
        {"level_jues.png", 90, 70, &LevelScene::menuMenuCallback1},
        {"level_zhanchong.png", 245, 70, &LevelScene::menuMenuCallback2},
        {"level_beibao.png", 400, 70, &LevelScene::menuMenuCallback3},
        {"level_shez1.png", 555, 70, &LevelScene::menuMenuCallback4},
        {"level_gonggao.png", W - 80, H - 110, &LevelScene::gonggaoCallback},
        {"level_libao.png", W - 80, H - 190, &LevelScene::libaoCallback},
        {"level_bangzhu.png", W - 80, H - 270, &LevelScene::bangzhuCallback},
    };
    auto menu = Menu::create();
    for (const Entry& e : entries) {
        auto handler = e.handler;
        auto item = widgets::pictureButton(e.picture, [this, handler](MenuItem*) { (this->*handler)(); });
        item->setPosition(e.x, e.y);
        menu->addItem(item.get());
        if (handler == &LevelScene::libaoCallback) {
            giftGlow = Sprite::create("jieshu/baosfaguang.png");
            giftGlow->setPosition(25, 25);
            giftGlow->setVisible(false);
            giftGlow->runAction(RepeatForever::create(RotateBy::create(2, 360)));
            item->addChild(giftGlow.get(), -10);
        }
    }
    for (MenuItem* item : std::initializer_list<MenuItem*>{diamonds.get(), zobeans.get(), shop.get(), vipButton.get()})
        menu->addItem(item);
    addChild(menu.get(), 999);
}

void LevelScene::showAreaChosen(int area) {
    const Size win = Director::getInstance()->getVisibleSize();
    if (areaHint) {
        areaHint->removeFromParent();
        areaHint.reset();
    }
    const AreaLook& look = kAreas[area - 1];
    areaNameLabel->setString(look.name);
    for (int i = 0; i < 3; ++i) areaButtons[i]->setVisible(i + 1 != area);
    areaHighlight->setTexture(look.selected);
    areaHighlight->setPosition(win.width / 2 + look.dx, win.height / 2 + look.dy);
    areaHighlight->setVisible(true);
    areaPlaque->setScaleY(0);
    areaPlaque->runAction(ScaleTo::create(0.2, 1, 1));
    for (auto* b : {normalModeButton.get(), endlessModeButton.get()}) {
        b->stopAllActions();
        b->setOpacity(0);
        b->runAction(FadeIn::create(0.2));
    }
}

void LevelScene::menuPlayCallback(MenuItem* areaButton) {
    if (!store().getBool(profile::Newbie_guide[6], false)) startMapTutorial();
    const int area = areaButton->getTag();
    if (area < 1 || area > 3) return;
    modeMenu->setEnabled(true);
    GameData::shareGameData()->g_area = area;
    store().setInt(profile::LASTAREA, area);
    Audio::sharedAudio()->playEffect("Sound/landing.mp3");
    showAreaChosen(area);
}

void LevelScene::ptmsPlayCallback() { addChild(SearchScene::create().get(), 999); }

void LevelScene::wjmsPlayCallback() {
    // The battle layer reads the mode, the enemy and the capture odds when it
    // is built: they are set first.
    GameData::shareGameData()->g_wjms = true;
    findEnemyPet();
    Navigation::replaceScene(Screen::Battle);
}

void LevelScene::findEnemyPet() {
    GameData* data = GameData::shareGameData();
    data->g_catchRate = store().getBool(profile::ISCATCH, false) ? 100 : 1;
    data->g_enemyId = SearchScene::drawEnemyNumber(data->g_area, data->g_enemyId);
}

void LevelScene::startMapTutorial() {
    if (tutorialMenu) return; // already showing
    const Size win = Director::getInstance()->getVisibleSize();
    // The first hint must not block the map: an invisible button over the whole
    // screen catches the tap and moves the tutorial on.
    auto cover = MenuItem::create([this](MenuItem*) { NewbieCallback(); });
    cover->setContentSize(win);
    cover->setAnchorPoint({0.5f, 0.5f});
    cover->setPosition(win.width / 2, win.height / 2);
    tutorialMenu = Menu::create({cover.get()});
    tutorialMenu->setName("tutorialMenu");
    addChild(tutorialMenu.get(), -17480);
    if (auto help = HelpLayer::create(320, 568, "Background.png", 0, 0, false, true)) {
        help->setpicture("config/Newbie_guide_7.png", 320, 306, 1);
        addChild(help.get(), 1000);
    }
}

void LevelScene::NewbieCallback() {
    // The second hint keeps its tap to itself, so the player reads it before going on.
    if (tutorialMenu) {
        Ptr<Menu> keep = tutorialMenu;
        tutorialMenu = nullptr;
        keep->removeFromParent(true);
    }
    if (auto help = HelpLayer::create(320, 568, "Background.png", 0, 0, true, true)) {
        help->setpicture("config/Newbie_guide_8.png", 320, 306, 1);
        addChild(help.get(), 1000);
    }
    store().setBool(profile::Newbie_guide[6], true);
}

// The top bar opens the plain shop over whichever layer carries the bar.
void LevelScene::topCallback1(Node* owner) { Navigation::openPopup(Screen::Shop, owner, 999, kShopPlain); }
void LevelScene::topCallback2(Node* owner) { Navigation::openPopup(Screen::Shop, owner, 999, kShopPlain); }
void LevelScene::topCallback3(Node* owner) { Navigation::openPopup(Screen::Shop, owner, 999, kShopPlain); }
void LevelScene::menuMenuCallback1() { openSquad(1); }
void LevelScene::menuMenuCallback2() { openSquad(2); }
void LevelScene::menuMenuCallback3() { openSquad(3); }

void LevelScene::openSquad(int tab) {
    GameData::shareGameData()->g_configTab = tab;
    Navigation::replaceScene(Screen::Squad);
}
void LevelScene::libaoCallback() { Navigation::openPopup(Screen::GiftPanel, this, 999); }
void LevelScene::VIPCallback() { Navigation::openPopup(Screen::VipCards, this, 999); }

void LevelScene::menuMenuCallback4() {
    GameData::shareGameData()->g_configTab = 4;
    if (auto panel = Navigation::popup(Screen::Settings, this)) addChild(panel.get(), 999);
}

void LevelScene::gonggaoCallback() {
    if (auto board = Navigation::popup(Screen::Bulletin, this)) addChild(board.get(), 999);
}

void LevelScene::bangzhuCallback() {
    if (auto board = Navigation::popup(Screen::LevelRanks, this)) addChild(board.get(), 999);
}

void LevelScene::oneGonggao() {
    // Once per launch: a second bulletin answer (another visit of the map)
    // while the board is still up, or after it was closed, opens nothing.
    if (!GameData::shareGameData()->g_showBulletin) return;
    if (auto board = Navigation::popup(Screen::LaunchBulletin, this)) addChild(board.get(), 9999);
}

void LevelScene::keyBackClicked() {
    if (!GameData::shareGameData()->g_noPopup) return;
    auto prompt = ExitLayer::create();
    if (!prompt) return;
    addChild(prompt.get(), 999);
    setKeypadEnabled(false);
}

void LevelScene::mapRun() {
    cloudAX -= 0.5f;
    cloudBX -= 0.5f;
    if (cloudAX <= 0) cloudAX = 2560.0f;
    if (cloudBX <= -1280) cloudBX = 1280.0f;
    cloudStrip1->setPositionX(cloudAX - 1280);
    cloudStrip2->setPositionX(cloudBX);
}

void LevelScene::refreshCounter(const char* key, int& shown, LabelAtlas* label) {
    const int before = shown;
    shown = countup::step(shown, countup::shownBalance(key));
    if (shown != before || label->text().empty()) label->setString(std::to_string(shown));
}

void LevelScene::update(float) {
    mapRun();
    const bool boosted = store().getInt(profile::DOUBLECOIN, 0) != 0 || store().getInt(profile::DOUBLEEXP, 0) != 0;
    const char* crown = boosted ? "vip_huangguan1.png" : "vip_huangguan2.png";
    if (vipCrown && crownPicture != crown) {
        crownPicture = crown;
        vipCrown->setTexture(crown);
    }
    refreshCounter(profile::MYDIAMOND, shownDiamonds, diamondLabel.get());
    refreshCounter(profile::MYZOBEAN, shownZobeans, zobeanLabel.get());
}
