/*
 * Builds the title screen and carries the player from it into the game. init lays out the artwork
 * and starts two timers: one soon calls addload, which requests the listed textures, the other
 * brings in the fire, leaves and music after four seconds. Each finished texture comes back
 * through loadingCallBack, and the last distinct one calls showPlayButton. A press on that button
 * runs firstRunSetUp and then opens either the level scene or the account layer. The counters, the
 * loading label and playMenu are the state these steps share, so loadTotal must be set before the
 * first request goes out.
 */
#include "shell/MenuGameScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "actions/Actions.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "map/ExitLayer.h"
#include "map/LevelScene.h"
#include "online/DengluLayer.h"
#include "render/SpriteFrameCache.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"
#include "widgets/PictureButton.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {

// One falling leaf's look and motion, with angles in degrees and times in seconds. The two swings
// are relative turns played in alternation: leaf 101 turns -80 then +80 and ends where it began,
// while leaf 103 turns -90 then +100 and so gains 10 degrees with each pair.
struct Leaf {
    int tag;
    int z;
    float startRotation, respawnRotation;
    float swingTime, swingFirst, swingSecond;
    float fallTime;
};
const Leaf kLeaves[3] = {
    {101, 100, 30, 30, 2, -80, 80, 10},
    {102, 101, 50, 50, 3, -100, 100, 14},
    {103, 103, 50, 40, 3, -90, 100, 12},
};
// Gives null for a tag outside the table, and both callers have to allow for that.
const Leaf* leafFor(int tag) {
    for (const Leaf& l : kLeaves)
        if (l.tag == tag) return &l;
    return nullptr;
}

// The picture number is the tag's last two digits, so tag 101 loads img_yezi_1.png. An anchor at
// three times the height lies well above the picture, so a rotation swings the leaf like a
// pendulum instead of spinning it on the spot.
Ptr<Sprite> makeLeaf(int tag, float rotation) {
    char name[32];
    std::snprintf(name, sizeof name, "img_yezi_%d.png", tag % 100);
    auto leaf = Sprite::create(name);
    leaf->setScale(0.5f);
    leaf->setAnchorPoint({0.5f, 3});
    leaf->setRotation(rotation);
    return leaf;
}

KeyValueStore& store() { return KeyValueStore::shared(); }

} // namespace

Ptr<Scene> MenuGameScene::scene() {
    auto s = Scene::create();
    if (auto layer = create()) s->addChild(layer.get());
    return s;
}

Ptr<MenuGameScene> MenuGameScene::create() { return makeRef<MenuGameScene>(); }

// Keeps the list's order and its repeats, since addload sorts those out. Trailing carriage
// returns, spaces and tabs are cut, so a list with Windows line ends still yields usable names;
// lines left empty are skipped, but leading spaces stay part of the name.
std::vector<std::string> MenuGameScene::readLoadList() {
    std::vector<std::string> names;
    auto text = FileUtils::instance().getFileData(kLoadListFile);
    if (!text) {
        glen::log("the texture load list %s is missing: nothing is preloaded", kLoadListFile);
        return names;
    }
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!line.empty()) names.push_back(line);
    }
    return names;
}

bool MenuGameScene::init() {
    if (!Layer::init()) return false;
    const Size s = Director::getInstance()->getVisibleSize();
    const float w = s.width, h = s.height;

    GameData* data = GameData::shareGameData();
    data->g_nextPlay = false;
    data->bulletinStr = "获取公告失败，请检查网络";
    data->g_showBulletin = true;
    // keyBackClicked opens its prompt only while this is true, so the Back key works from the
    // start.
    data->g_noPopup = true;
    setKeypadEnabled(true);

    SpriteFrameCache::instance().addSpriteFramesWithFile("GameAtlas_EN.plist");

    if (auto bg = Sprite::create("titleBG.png")) {
        bg->setAnchorPoint({0.5f, 1});
        bg->setPosition(w / 2, h);
        addChild(bg.get(), -1);
    }
    // Both pictures start fully transparent and fade in over one second, the first after 4 s and
    // the second after 5 s, so they are complete at 5 s and 6 s.
    for (auto [picture, x, y, delay] :
         {std::tuple{"title.png", w / 2 - 5, h / 2 + 160, 4.0}, std::tuple{"title3.png", w / 2, h / 2 - 80, 5.0}}) {
        auto title = Sprite::create(picture);
        title->setAnchorPoint({0.5f, 1});
        title->setPosition(x, y);
        title->setOpacity(0);
        title->runAction(Sequence::create(Delay::create(delay), FadeIn::create(1)));
        addChild(title.get(), 200);
    }
    scheduleOnce(
        "addsp", [this](float) { addsp(); }, 4.0f);

    loadCount = 0;
    loadingSprite = Sprite::create("Loading.png");
    loadingSprite->setName("loadingSprite");
    loadingSprite->setPosition(w / 2, h / 2 - 300);
    // Comparing longer with longer and shorter with shorter makes the scale independent of
    // orientation. A 1136 x 640 view gives min(1.18, 1) = 1, so the picture fits in both
    // directions.
    const float longer = std::max(w, h), shorter = std::min(w, h);
    loadingSprite->setScale(std::min(longer / 960, shorter / 640));
    addChild(loadingSprite.get());
    percentLabel = LabelTTF::create("", "Arial", 60);
    percentLabel->setName("percentLabel");
    percentLabel->setPosition(w / 2, h / 2 - 400);
    percentLabel->setScale(1.5f);
    addChild(percentLabel.get(), 1);

    scheduleOnce(
        "addload", [this](float) { addload(); }, 0.01f);
    return true;
}

void MenuGameScene::onExit() {
    setKeypadEnabled(false);
    Layer::onExit();
}

// Splits the list into first mentions, requested at once, and repeats, which are only counted. For
// the names a, b, a, loadTotal is 2, a and b are requested, and repeatsWaiting holds 1 for a until
// its first load completes.
void MenuGameScene::addload() {
    if (loadStarted) return; // the list is requested once, whoever starts it
    loadStarted = true;
    const std::vector<std::string> names = readLoadList();
    std::unordered_set<std::string> distinct(names.begin(), names.end());
    loadTotal = static_cast<int>(distinct.size());
    std::unordered_set<std::string> requested;
    for (const std::string& name : names) {
        if (requested.insert(name).second) {
            request(name);
        } else {
            ++repeatsWaiting[name];
        }
    }
    // Drawing the text costs a font render and an upload, and many completions
    // arrive within one frame: the label follows the percentage once a frame.
    schedule("showPercent", [this](float) {
        // Until something has completed the label stays empty. shownPercent starts at -1, so even
        // a first value of 0 is drawn.
        if (!percentLabel || loadCount == 0 || loadPercent == shownPercent) return;
        shownPercent = loadPercent;
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", shownPercent);
        percentLabel->setString(text);
    });
    // With an empty list no completion will ever arrive to bring the button, so it is shown from
    // here.
    if (loadTotal == 0) showPlayButton();
}

void MenuGameScene::request(const std::string& name) {
    // The completion is copied on the decode threads, where the engine's
    // reference counts must not be touched: it carries a thread-safe handle
    // that the title clears when it goes.
    std::shared_ptr<MenuGameScene*> self = selfHandle;
    // The name is captured by copy, because the caller's string may be gone when the completion
    // runs.
    TextureCache::instance().addImageAsync(name, [self, name](Texture* t) {
        if (*self) (*self)->loadingCallBack(name, t);
    });
}

// Clears the pointer inside the shared handle, not just this object's hold on it. Completions
// still pending keep the handle alive, find null in it and do nothing.
MenuGameScene::~MenuGameScene() { *selfHandle = nullptr; }

// The texture itself is not looked at: a completion counts whatever it delivered, so one bad
// picture can't keep the button away. loadCount rises for repeats too, while filesLoaded and the
// percentage rise only on a file's first completion. The percentage is cut to a whole number, so 2
// files of 3 show 66.
void MenuGameScene::loadingCallBack(const std::string& name, Texture*) {
    ++loadCount;
    const bool first = loaded.insert(name).second;
    if (first) ++filesLoaded;
    const int percent = loadTotal ? static_cast<int>(static_cast<float>(filesLoaded) / loadTotal * 100) : 100;
    loadPercent = percent;
    if (first) {
        if (auto it = repeatsWaiting.find(name); it != repeatsWaiting.end()) {
            // The count is copied out first because erase invalidates the iterator.
            const int repeats = it->second;
            repeatsWaiting.erase(it);
            for (int i = 0; i < repeats; ++i) request(name);
        }
        // Only distinct files matter here, so the button doesn't wait for the repeats requested
        // just above.
        if (filesLoaded == loadTotal) showPlayButton();
    }
}

void MenuGameScene::showPlayButton() {
    if (playMenu) return;
    shownAtCompletion = loadCount;
    // The sounds decode on this thread: before the pictures they would hold up
    // every picture's upload, and so the play button; the button grows in
    // only after a second, and the music starts later still.
    Audio::sharedAudio()->preload();
    const Size s = Director::getInstance()->getVisibleSize();
    const float w = s.width, h = s.height;
    loadingSprite->setVisible(false);
    percentLabel->setVisible(false);

    // This sprite and its children are decoration only; the press is taken by the separate picture
    // button below. Both wait 1 s and grow over 0.3 s, so they appear as one. The children are
    // placed in the body's own coordinates and grow with it.
    auto body = Sprite::create("playBtnNormal.png");
    body->setPosition(w / 2 - 5, h / 2 - 260);
    body->setScale(0);
    body->runAction(Sequence::create(Delay::create(1), ScaleTo::create(0.3, 1)));
    addChild(body.get(), 200);
    auto ring = screens::particles("particle_circle.plist");
    ring->setPosition(135, 120);
    body->addChild(ring.get(), 10);
    auto glow = Sprite::create("playBtnkaig.png");
    glow->setPosition(135, 120);
    glow->runAction(RepeatForever::create(
        Sequence::create(FadeIn::create(1), Delay::create(1.5), FadeOut::create(1), Delay::create(1.5))));
    body->addChild(glow.get(), 20);
    auto cap = Sprite::create("playBtnkai.png");
    cap->setPosition(135, 120);
    body->addChild(cap.get(), 200);

    auto play = widgets::pictureButton("playBtnkai0.png", [this](MenuItem*) { menuCwlCallback(); });
    play->setPosition(w / 2 + 10, h / 2 - 255);
    play->setScale(0);
    // The endless pulse is started by a callback once the growth has ended, so two scale actions
    // never work on the button at the same time. One pulse takes 3 + 0.4 + 0.1 = 3.5 s.
    play->runAction(Sequence::create(
        Delay::create(1), ScaleTo::create(0.3, 1), CallFunc::create([](Node* n) {
            n->runAction(RepeatForever::create(Sequence::create(
                Delay::create(3), Ease::bounceOut(ScaleTo::create(0.4, 1.2f)), ScaleTo::create(0.1, 1))));
        })));
    playMenu = Menu::create({play.get()});
    playMenu->setName("playMenu");
    addChild(playMenu.get(), 200);
}

void MenuGameScene::addsp() {
    const Size s = Director::getInstance()->getVisibleSize();
    auto fire = screens::particles("particle_fire.plist");
    fire->setPosition(280, 780);
    fire->setScale(2);
    addChild(fire.get(), 100);
    const Vec2 places[3] = {{s.width / 2, s.height}, {s.width, s.height - 200}, {200, s.height - 100}};
    for (int i = 0; i < 3; ++i) {
        auto leaf = makeLeaf(kLeaves[i].tag, kLeaves[i].startRotation);
        leaf->setPosition(places[i]);
        // The tag must be set before playLeafAnim runs, because that method finds the leaf's
        // timings by it.
        addChild(leaf.get(), kLeaves[i].z, kLeaves[i].tag);
        playLeafAnim(leaf.get());
    }
    Audio::sharedAudio()->playBackgourndMusic("Sound/GameBG.mp3");
}

// Starts the fall, the swing and the orbit as actions running side by side. Only the fall ends;
// its callback hands the leaf to resetLeafPos, which calls back here with a new one, so the leaves
// keep falling while the title runs.
void MenuGameScene::playLeafAnim(Node* leaf) {
    const Leaf* look = leafFor(leaf->getTag());
    if (!look) return;
    glen::log("playtag%d", leaf->getTag());
    leaf->setVertexZ(60);
    const float width = Director::getInstance()->getVisibleSize().width;
    // The landing point lies 0 to 249 units left of the right edge: for a width of 640, between
    // 391 and 640.
    const long d = lrand48() % 250;
    leaf->runAction(Sequence::create(MoveTo::create(look->fallTime, {width - d, 30}),
                                     CallFunc::create([this](Node* n) { resetLeafPos(n); })));
    leaf->runAction(
        RepeatForever::create(Sequence::create(Ease::inOut(RotateBy::create(look->swingTime, look->swingFirst), 3),
                                               Ease::inOut(RotateBy::create(look->swingTime, look->swingSecond), 3))));
    leaf->runAction(RepeatForever::create(OrbitCamera::create(8, 1, 0, 0, 360, 45, 0)));
}

void MenuGameScene::resetLeafPos(Node* leaf) {
    // Tag and z order are read before the removal, since the node may be destroyed by it.
    const int tag = leaf->getTag();
    const int z = leaf->getZOrder();
    const Leaf* look = leafFor(tag);
    // The finished leaf goes; a new one starts its fall from the top edge.
    leaf->removeFromParent(true);
    auto fresh = makeLeaf(tag, look ? look->respawnRotation : 40);
    fresh->setPosition(static_cast<float>(lrand48() % 640), 1136);
    addChild(fresh.get(), z, tag);
    playLeafAnim(fresh.get());
}

// Called on every press, so it must cost little and change nothing once the set-up is complete.
// firstinit decides between the full set-up and the retry of the copy alone; the retry leaves
// diamonds, skills and scores as the player has them.
void MenuGameScene::firstRunSetUp() {
    auto& p = store();
    GameData* data = GameData::shareGameData();
    auto deployPetZero = [&] {
        data->g_petType = 0;
        p.setInt(profile::PETTYPE, 0);
        data->readPetJson(0);
    };
    if (p.getBool(profile::firstinit, false)) {
        // A first press whose copy of the record files failed (a full disk)
        // left the player without pets: each later press tries the copy again
        // and, once it succeeds, deploys pet 0 from it. Nothing else changes.
        if (!p.getBool(profile::first, false)) {
            if (RecordFiles::copyOnFirstRun())
                deployPetZero();
            else
                glen::log("the record files could not be copied; the next press tries again");
        }
        return;
    }
    // The first-run values, the copy of the record files and pet 0 deployed
    // are one commit: a start cut off half way leaves none of it, and the
    // next press sets everything up again.
    auto setUp = p.transaction();
    p.setBool(profile::firstinit, true);
    p.setInt(profile::SKILL1, 6);
    p.setInt(profile::SKILL2, 5);
    p.setInt(profile::SKILL3, 4);
    p.setInt(profile::MYDIAMOND, 5000);
    // PETNUM is the highest pet number rather than a count: 0 means that pet 0 is there, and the
    // squad's list shows PETNUM + 1 cards.
    for (const char* key : {profile::MYZOBEAN, profile::PETNUM, profile::MYEXP, profile::HEROLV, profile::MYSCORE,
                            profile::MYKILL, profile::DOUBLECOIN, profile::DOUBLEEXP, profile::LOTTERYNUM})
        p.setInt(key, 0);
    p.setBool(profile::oldUser, false);

    // The record files come before pet 0 is read from them.
    if (!RecordFiles::copyOnFirstRun()) {
        glen::log("the record files could not be copied; the next press sets up the first run again");
        return;
    }
    if (!p.getBool(profile::firstf, false)) p.setBool(profile::firstf, true);
    deployPetZero();
    if (!setUp.commit()) {
        glen::log("the first-run set-up could not be saved; the next press tries again");
        return;
    }

    // Reached only after a successful commit, so the game's state in memory is not moved to the
    // first enemy for a set-up that was not saved.
    data->startAtFirstEnemy();
}

// The set-up comes before the choice of screen, so whichever one opens finds the starting profile
// already stored.
void MenuGameScene::menuCwlCallback() {
    Audio::sharedAudio()->playEffect("Sound/Button.mp3");
    firstRunSetUp();
    if (store().getBool(profile::first_denglu, false)) {
        screens::replaceWithFade(LevelScene::scene().get());
        return;
    }
    // No login or guest start has completed yet: the account screen first.
    if (auto login = DengluLayer::create()) addChild(login.get(), 999);
}

void MenuGameScene::keyBackClicked() {
    if (!GameData::shareGameData()->g_noPopup) return;
    auto prompt = ExitLayer::create();
    if (!prompt) return;
    addChild(prompt.get(), 999);
    // Switched off only once the prompt is up: a second Back press can't stack another prompt from
    // here, and if the prompt could not be created the key keeps working.
    setKeypadEnabled(false);
}
