/*
 * Plays the opening comic as a fixed timeline and then moves on to the next scene. Setup loads the
 * sprite frames, places the panels and gives them actions that each begin with their own wait, so
 * the story order rests on those delays alone. The change of scene runs on a separate timer and
 * does not wait for the actions to finish. The stored profile decides twice: once for the hero's
 * look in the panels, and once for whether the player goes on to the level scene or, on a first
 * play, to the battle.
 */
#include "map/ComicScene.h"

#include "map/LevelScene.h"
#include "widgets/Navigation.h"
#include "widgets/ScreenHelpers.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "shell/Audio.h"

#include "actions/Actions.h"
#include "core/Log.h"
#include "director/Director.h"
#include "render/SpriteFrameCache.h"
#include "scene/Sprite.h"
#include "storage/KeyValueStore.h"

#include <cstdio>

using namespace glen;

namespace {

constexpr int kEyeZ = 100;

// Null when no loaded sheet has the name; addPanels then skips that picture and the rest still
// play.
Ptr<Sprite> frame(const char* name) {
    auto sprite = Sprite::createWithSpriteFrameName(name);
    if (!sprite) log("ComicScene: no frame %s", name);
    return sprite;
}

// A panel that pops in: scale 0 at once, then after `delay` the given sizes.
Ptr<Action> popIn(float delay, std::vector<Ptr<Action>> grow) {
    // The steps run one after another: with a delay of 1.3, growth starts at 1.31 s, and a single
    // 0.3 s step ends at 1.61 s.
    std::vector<Ptr<Action>> steps{ScaleTo::create(0.01, 0), Delay::create(delay)};
    for (auto& g : grow) steps.push_back(std::move(g));
    return Sequence::create(std::move(steps));
}

} // namespace

Ptr<Scene> ComicScene::scene() {
    auto scene = Scene::create();
    if (auto layer = create()) scene->addChild(layer.get());
    return scene;
}

Ptr<ComicScene> ComicScene::create() { return makeRef<ComicScene>(); }

// Only panels 1 and 3 come in two looks; another number is reported as misuse and falls back to
// the last panel's picture.
const char* ComicScene::panelFor(int panel, bool male) {
    if (panel == 1) return male ? "comic1.png" : "comic1_nv.png";
    if (panel == 3) return male ? "comic3.png" : "comic3_nv.png";
    misuse("comic-panel", "panel %d has no hero look", panel);
    return "comic4.png";
}

bool ComicScene::init() {
    if (!Layer::init()) return false;
    auto& frames = SpriteFrameCache::instance();
    // An unreadable sheet is only logged, so the exit below is still scheduled and the player is
    // not held here.
    if (!frames.addSpriteFramesWithFile("effect_comic.plist")) log("ComicScene: effect_comic.plist cannot be read");
    if (!frames.addSpriteFramesWithFile("comic.plist")) log("ComicScene: comic.plist cannot be read");
    addPanels();
    scheduleOnce(
        "DelayVoice1", [this](float dt) { DelayVoice1(dt); }, 0);
    // Keep kDelayTime in step with addPanels, whose last action, the beams' growth, ends 7.7 s in.
    scheduleOnce(
        "callbackFunc", [this](float dt) { callbackFunc(dt); }, kDelayTime);
    return true;
}

void ComicScene::onEnter() {
    Layer::onEnter();
    setTouchEnabled(true, 0, false);
}

void ComicScene::onExit() {
    setTouchEnabled(false);
    Layer::onExit();
}

// Files are numbered from 01: "flash_" with 5 gives flash_01.png to flash_05.png, and 0.1 s a
// frame makes 0.5 s.
Ptr<Animation> ComicScene::animationWithSingleFrames(const std::string& prefix, int count, float delay) {
    std::vector<std::string> names;
    char name[256];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, "%s%02d.png", prefix.c_str(), i);
        names.emplace_back(name);
    }
    return Animation::createWithFrameNames(names, delay);
}

void ComicScene::addPanels() {
    const Size s = Director::getInstance()->getWinSize();
    const float W = s.width, H = s.height;
    auto add = [this](const char* name, Vec2 at) {
        auto sprite = frame(name);
        if (sprite) {
            sprite->setPosition(at);
            addChild(sprite.get());
        }
        return sprite;
    };

    // The hero in the village and in the chase is the look the player chose.
    const bool male = KeyValueStore::shared().getBool(profile::ISJUES, false);
    // The village: the first panel drops in and bounces.
    if (auto p = add(panelFor(1, male), {W / 2, H + 380}))
        p->runAction(Sequence::create(Delay::create(1), MoveTo::create(0.3, {W / 2, H / 2 + 380}),
                                      JumpBy::create(0.5, {0, 0}, 10, 10)));
    // Starts as the first panel lands, at 1 + 0.3 = 1.3 s.
    if (auto p = add("comic_b.png", {W / 2 - 200, H / 2 + 450})) p->runAction(popIn(1.3f, {ScaleTo::create(0.3, 1)}));
    if (auto p = add("comic_p.png", {W / 2 + 200, H / 2 + 450})) p->runAction(popIn(1.5f, {ScaleTo::create(0.3, 1)}));
    // The eyes in the dark slide in from the right.
    if (auto p = add("comic2.png", {W + 350, H / 2 + 200}))
        p->runAction(Sequence::create(Delay::create(2), MoveTo::create(0.3, {W / 2 + 30, H / 2 + 200}),
                                      CallFunc::create([this] { addeye(); })));
    // The flash over them.
    if (auto flash = add("flash_00.png", {W / 2 + 30, H / 2 + 200})) {
        flash->setScale(2);
        // Hides the flash until its fade-in at 2.5 s.
        flash->runAction(FadeOut::create(0.01));
        flash->runAction(Sequence::create(Delay::create(2.5), FadeIn::create(0.1),
                                          Animate::create(animationWithSingleFrames("flash_", 5, 0.1f)),
                                          RemoveSelf::create()));
        // Runs beside the sequence above: it starts when the fade-in ends (2.5 + 0.1) and lasts as
        // long as the five frames, so the flash widens and flattens until it is removed at 3.1 s.
        flash->runAction(Sequence::create(Delay::create(2.6), ScaleTo::create(0.5, 5, 1)));
    }
    // The monster strikes: the third panel from the left, the cry for help.
    if (auto p = add(panelFor(3, male), {-300, H / 2 - 20}))
        p->runAction(Sequence::create(Delay::create(3.5), MoveTo::create(0.3, {W / 2 - 20, H / 2 - 20})));
    if (auto p = add("comic_t.png", {W / 2 - 230, H / 2 + 80}))
        p->runAction(popIn(4, {ScaleTo::create(0.3, 1.5f), ScaleTo::create(0.2, 1)}));
    // The hero sets out: the last panel rises from below.
    if (auto p = add("comic4.png", {W / 2, -360}))
        p->runAction(Sequence::create(Delay::create(4.5), MoveTo::create(0.3, {W / 2, H / 2 - 360})));
    if (auto p = add("comic_j.png", {W / 2, H / 2 - 340}))
        p->runAction(popIn(5, {ScaleTo::create(0.3, 1.5f), ScaleTo::create(0.2, 1)}));
    struct Beam {
        const char* name;
        Vec2 at;
        float rotation;
    };
    for (const Beam& beam : {Beam{"comic_bxl.png", {W / 2 - 110, H / 2 - 425}, 30},
                             Beam{"comic_bxr.png", {W / 2 + 5, H / 2 - 420}, -30}}) {
        auto p = add(beam.name, beam.at);
        if (!p) continue;
        p->setRotation(beam.rotation);
        // Anchored at the middle of its top edge, so a beam turns and grows about that point,
        // which stays at the given position.
        p->setAnchorPoint({0.5f, 1});
        p->runAction(popIn(5.5f, {ScaleTo::create(0.3, 1)}));
        // Counted from the same start as the pop-in; the beam has faded out by 6.7 s, though its
        // growth runs on to 7.7 s.
        p->runAction(Sequence::create(Delay::create(5.7), Spawn::create(ScaleTo::create(2, 2), FadeOut::create(1))));
    }
}

// Called once the dark panel has slid in, at 2.3 s.
void ComicScene::addeye() {
    const Size s = Director::getInstance()->getWinSize();
    auto eye = screens::particles("particle_eye.plist");
    eye->setPosition(s.width / 2 + 60, s.height / 2 + 200);
    addChild(eye.get(), kEyeZ);
}

void ComicScene::DelayVoice1(float) { Audio::sharedAudio()->playBackgourndMusic("Sound/BeginBG.mp3"); }

void ComicScene::callbackFunc(float) {
    if (left_) return;
    // Set before any scene change, so a repeated call can neither switch scenes again nor rewrite
    // the profile.
    left_ = true;
    auto& store = KeyValueStore::shared();
    if (store.getBool(profile::oldUser, false)) {
        screens::replaceWithFade(LevelScene::scene().get());
        return;
    }
    // A first play: the comic is not shown again, even if the app is closed
    // during the tutorial battle that follows.
    auto firstPlay = store.transaction();
    // The flag and the pet choice are saved in one commit, so neither is stored without the other.
    store.setBool(profile::oldUser, true);
    GameData* data = GameData::shareGameData();
    data->g_petType = 0;
    store.setInt(profile::PETTYPE, 0);
    firstPlay.commit();
    data->readPetJson(0);
    data->startAtFirstEnemy();
    Navigation::replaceScene(Screen::Battle);
}
