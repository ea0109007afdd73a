/*
 * Runs the encounter search as a dark layer over its parent and shows the enemy found 1.5 seconds
 * later. init() plays the animation and schedules addPetData(), which calls findEnemyPet() before
 * it reads the enemy's stars and level from the shared GameData. Area, enemy number and catch rate
 * travel through that object, while the capture choice is also stored in the profile. The search
 * ends either by a change to the battle scene or through close(), which hands the Back key to the
 * opener again.
 */
#include "map/SearchScene.h"

#include <cstdio>
#include <cstdlib>

#include "actions/Actions.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"
#include "widgets/Navigation.h"
#include "widgets/PictureButton.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
constexpr int kSearchPriority = -128;
// Must stay below kSearchPriority: the layer claims whatever touch it is offered, so the buttons
// have to be asked before it.
constexpr int kSearchMenuPriority = -165;

KeyValueStore& store() { return KeyValueStore::shared(); }
Size window() { return Director::getInstance()->getWinSize(); }
} // namespace

Ptr<SearchScene> SearchScene::create() { return makeRef<SearchScene>(); }

// Scales a random fraction r to 35 numbers and shifts it by the area's offset; the cast drops the
// decimals. With r = 0.5, area 1 gives 17, area 2 gives 53 (from 53.5) and area 3 gives 89.
int SearchScene::drawEnemyNumber(int area, int current) {
    const float r = static_cast<float>(lrand48() * (1.0 / 2147483648.0));
    switch (area) {
    case 1: return static_cast<int>(r * 35);
    case 2: return static_cast<int>(r * 35 + 36);
    case 3: return static_cast<int>(r * 35 + 72);
    default: return current;
    }
}

bool SearchScene::init() {
    const Size win = window();
    if (!ColorLayer::init({0, 0, 0, 240}, win.width, win.height)) return false;
    const float W = win.width, H = win.height;

    Audio::sharedAudio()->playEffect("Sound/experience.mp3");
    if (auto haze = Sprite::create("sh_yun.png")) {
        haze->setPosition(W / 2, H / 2);
        // The haze lasts 2.01 seconds in total and starts its last fade at 1.01, so it is still
        // about half visible when the result is built under it at 1.5.
        haze->runAction(
            Sequence::create(FadeOut::create(0.01), FadeIn::create(0.5), Delay::create(0.5), FadeOut::create(1)));
        addChild(haze.get(), 998);
    }
    if (auto magnifier = Sprite::create("sh_fdj.png")) {
        magnifier->setPosition(W / 2, H / 2 - 50);
        // A diamond 50 units around the centre. Its first and last points are the same, so the
        // repeated action loops without a jump.
        const std::vector<Vec2> path = {
            {W / 2, H / 2 - 50}, {W / 2 + 50, H / 2}, {W / 2, H / 2 + 50}, {W / 2 - 50, H / 2}, {W / 2, H / 2 - 50}};
        magnifier->runAction(RepeatForever::create(CardinalSplineTo::create(1.5, path, 0)));
        // One second of delay plus half a second of fading ends at 1.5 seconds, the moment
        // addPetData() is due. Change these times together.
        magnifier->runAction(Sequence::create(Delay::create(1), FadeOut::create(0.5)));
        addChild(magnifier.get(), 999);
    }
    scheduleOnce(
        "addPetData", [this](float) { addPetData(); }, 1.5f);
    return true;
}

void SearchScene::onEnter() {
    ColorLayer::onEnter();
    // Back closes the search only: the map's own Back (the exit prompt) waits
    // until the search has gone.
    opener = dynamic_cast<Layer*>(getParent());
    // opener is null when the parent is not a Layer, and then there is no Back key to hold off.
    if (opener) opener->setKeypadEnabled(false);
    setKeypadEnabled(true);
    setTouchEnabled(true, kSearchPriority, true);
}

// Switches off the search's own input only; the opener's Back key is given back in close().
void SearchScene::onExit() {
    setTouchEnabled(false);
    setKeypadEnabled(false);
    ColorLayer::onExit();
}

void SearchScene::addPetData() {
    const float W = window().width, H = window().height;
    if (auto grass = Sprite::create("searchcaodi.png")) {
        grass->setPosition(W / 2, H / 2 + 310);
        addChild(grass.get(), 0);
    }
    levelLabel = LabelTTF::create("", "Arial", 32);
    levelLabel->setName("levelLabel");
    levelLabel->setColor({255, 255, 255});
    levelLabel->setPosition(W / 2, H / 2);
    addChild(levelLabel.get(), 100);

    // Has to come before enemydata is used below, since it picks the enemy and loads its record.
    findEnemyPet();

    srand48(static_cast<long>(wallClock().seconds()));
    char cry[64];
    // The remainder by 8 picks one of the files 0 to 7; a draw of 21, for example, plays number 5.
    std::snprintf(cry, sizeof cry, "Sound/pet_voice_%d.mp3", static_cast<int>(lrand48() % 8));
    Audio::sharedAudio()->playEffect(cry);

    const EnemyRecord& enemy = GameData::shareGameData()->enemydata;
    goldStarCount = 0;
    // These stars lie at depth 2, exactly over the row of four at depth 0 added next. With type 3
    // they cover offsets -80, -30 and +20 from the centre, and the fourth place, +70, shows just
    // the lower star.
    for (int i = 0; i < enemy.type; ++i) {
        auto star = Sprite::create("config/xing.png");
        star->setPosition(W / 2 - 80 + 50 * i, H / 2 + 45);
        addChild(star.get(), 2);
        ++goldStarCount;
    }
    for (int i = 0; i < 4; ++i) {
        auto star = Sprite::create("config/xing2.png");
        star->setPosition(W / 2 - 80 + 50 * i, H / 2 + 45);
        addChild(star.get(), 0);
    }
    char level[64];
    std::snprintf(level, sizeof level, "猎物等级: LV %d", enemy.level);
    levelLabel->setString(level);

    auto go = widgets::pictureButton("searchgo.png", [this](MenuItem*) { menuMainCallback(); });
    auto run = widgets::pictureButton("searchrun.png", [this](MenuItem*) { resumeCallback(); });
    go->setPosition(W / 2 + 160, 140);
    run->setPosition(W / 2 - 160, 140);
    mainMenu = Menu::create({go.get(), run.get()});
    mainMenu->setName("mainMenu");
    mainMenu->setHandlerPriority(kSearchMenuPriority);
    addChild(mainMenu.get(), 20);

    // The stored choice sets both the rate and the glow's place, so the two agree before a button
    // is pressed. Without a stored value the normal capture applies, with rate 1 and the glow on
    // the left.
    const bool advanced = store().getBool(profile::ISCATCH, false);
    GameData::shareGameData()->g_catchRate = advanced ? 100 : 1;
    captureGlow = Sprite::create("config/faguang1.png");
    captureGlow->setName("captureGlow");
    captureGlow->setPosition(advanced ? W / 2 + 100 : W / 2 - 100, 320);
    addChild(captureGlow.get(), 0);

    auto normal = widgets::pictureButton("config/ji7.png", [this](MenuItem* b) { buzuoCallBack(b); });
    auto strong = widgets::pictureButton("config/ji8.png", [this](MenuItem* b) { buzuoCallBack(b); });
    // Only the normal button gets this tag; buzuoCallBack() takes a button without it as the
    // advanced one.
    normal->setTag(kNormalCaptureTag);
    normal->setPosition(W / 2 - 100, 320);
    strong->setPosition(W / 2 + 100, 320);
    captureMenu = Menu::create({normal.get(), strong.get()});
    captureMenu->setName("captureMenu");
    captureMenu->setHandlerPriority(kSearchMenuPriority);
    addChild(captureMenu.get(), 20);
    for (auto [picture, x] :
         {std::pair{"config/sh_putong.png", W / 2 - 100}, std::pair{"config/sh_gaoji.png", W / 2 + 100}}) {
        auto caption = Sprite::create(picture);
        caption->setPosition(x, 240);
        addChild(caption.get(), 0);
    }
    // One line each on what the two kinds of capture cost and give.
    for (auto [text, x] : {std::pair{kNormalCaptureLine, W / 2 - 100}, std::pair{kAdvancedCaptureLine, W / 2 + 100}}) {
        auto line = LabelTTF::create(text, "bb1519.ttf", 20, {280, 0}, TextAlignment::Center);
        if (!line) continue;
        line->setColor({255, 246, 220});
        line->enableOutline({40, 20, 0, 255}, 2);
        line->setPosition(x, 202);
        addChild(line.get(), 0);
    }
    // Set last, so revealed() turns true once the stars, buttons and captions are in place.
    revealed_ = true;
}

// The number is written back to GameData before readEnemyJson(), and the picture is taken from the
// record after it. Outside areas 1 to 3 the previous g_enemyId is used again.
void SearchScene::findEnemyPet() {
    GameData* data = GameData::shareGameData();
    data->g_enemyId = drawEnemyNumber(data->g_area, data->g_enemyId);
    data->readEnemyJson();
    char picture[32];
    std::snprintf(picture, sizeof picture, "pet%d.png", data->enemydata.picture);
    enemySprite = Sprite::create(picture);
    enemySprite->setName("enemySprite");
    enemySprite->setPosition(window().width / 2 + 20, window().height / 2 + 195);
    enemySprite->setScale(1.2f);
    addChild(enemySprite.get(), 0);
}

// Keeps three things in step: the glow, the rate in GameData and the stored choice that the next
// search starts from. A null button counts as advanced.
void SearchScene::buzuoCallBack(MenuItem* button) {
    const float W = window().width;
    const bool normal = button && button->getTag() == kNormalCaptureTag;
    captureGlow->setPosition(normal ? W / 2 - 100 : W / 2 + 100, 320);
    GameData::shareGameData()->g_catchRate = normal ? 1 : 100;
    store().setBool(profile::ISCATCH, !normal);
}

void SearchScene::menuMainCallback() { Navigation::replaceScene(Screen::Battle); }

void SearchScene::resumeCallback() { close(); }

void SearchScene::keyBackClicked() { close(); }

void SearchScene::close() {
    // The run button and the Back key both lead here, so a second call must not remove the layer
    // or wake the opener again.
    if (closing_) return;
    closing_ = true;
    Director::getInstance()->resume();
    if (opener) opener->setKeypadEnabled(true);
    // The parent may hold the last reference to this layer; this one keeps the object alive until
    // the function returns.
    Ptr<SearchScene> keep(this);
    removeFromParent(true);
}
