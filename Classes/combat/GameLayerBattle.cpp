// The fight half of the battle layer: setting the fight up from the game
// data, the attacks of both sides, hit points and bars, the end of the fight,
// the countdown, the hero skills, pause and shop, and the top counters.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "actions/Actions.h"
#include "board/Effect.h"
#include "board/GameLayer.h"
#include "board/MenuSkillItem.h"
#include "board/Star.h"
#include "combat/BattleScreens.h"
#include "combat/BattleTutorial.h"
#include "combat/EndlessRun.h"
#include "combat/role.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "widgets/CountUp.h"
#include "widgets/MenuScale.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/Navigation.h"

using namespace glen;

namespace {

KeyValueStore& store() { return KeyValueStore::shared(); }
constexpr float kH = 1136;
// The hit-point figures on a status plate.
constexpr int kHpValueTag = 7301;
// The top bar (pause button, shop counters, countdown) stays above the board
// and the fighters but under the result, capture and loss screens (z-order
// 10), which dim it like every other modal does.
constexpr int kTopBarZ = 9;

// fmt must take exactly one int. The 32-byte buffer holds the longest name built here:
// "pet_same_%d.png" with an 11-character number is 24 characters. Anything longer would be cut,
// not overrun.
std::string formatInt(const char* fmt, int v) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

// Waits out the same 2 s as the walk in buildFighter, then makes six 0.1 s turns of +20 and -20
// degrees in alternation. The turns cancel out, so the fighter ends at the angle it started from.
// sign mirrors the rocking for the enemy.
Ptr<Action> rock(float sign) {
    std::vector<Ptr<Action>> steps{Delay::create(2.0)};
    for (int i = 0; i < 6; ++i) steps.push_back(RotateBy::create(0.1, (i % 2 == 0 ? 20.0f : -20.0f) * sign));
    return Sequence::create(std::move(steps));
}

} // namespace

// The log is given a function, not a number, so the frame count can be read at the time of each
// entry. The run's counters live in the shared GameData and outlast a layer, so they are cleared
// here, before init builds the round banner from g_killCount.
GameLayer::GameLayer() : log_([] { return Director::getInstance()->frameCount(); }) {
    auto* data = GameData::shareGameData();
    data->g_enemyDefense = false;
    data->g_petDefense = false;
    data->g_nextPlay = false;
    data->g_killCount = 0;
    data->g_myScore = 0;
    startArea = data->g_area;
}

GameLayer::~GameLayer() = default;

// Hands back an empty pointer when init fails, so the caller has to check the result before using
// it.
Ptr<GameLayer> GameLayer::create() {
    auto layer = makePtr<GameLayer>();
    if (!layer->init()) return {};
    return layer;
}

bool GameLayer::init() {
    if (!Layer::init()) return false;
    Audio::sharedAudio()->playBackgourndMusic("Sound/GameBG2.mp3");
    setKeypadEnabled(true);
    auto batch = SpriteBatch::create("StarsAtlas.png");
    if (!batch) return false;
    addChild(batch.get());
    starBatch = batch.get();

    buildTopBar();
    // Has to run before buildSkillBar, which picks its pet icons from the petdata that readPetJson
    // loads in here.
    initAttackData();
    buildSkillBar();
    buildTimer();
    // Play stays locked through the entrance. The end of the pet's walk, 2.5 s in, calls onTouch,
    // which opens it.
    offTouch();
    buildRoundBanner();
    scheduleUpdate();
    return true;
}

void GameLayer::onEnter() { Layer::onEnter(); }

// The touch handler is removed only if it was registered, and the flag is cleared so that a second
// exit does not remove it again.
void GameLayer::onExit() {
    if (touchRegistered) setTouchEnabled(false);
    touchRegistered = false;
    Layer::onExit();
}

// The board is dealt when the scene change has ended, not in init.
void GameLayer::transitionFinished() { reSetStarArray(); }

// --- Building the screen -----------------------------------------------------------

void GameLayer::buildTopBar() {
    auto menu = Menu::create();
    addChild(menu.get(), kTopBarZ);
    topMenu = menu.get();

    auto pause =
        MenuScaleItem::create(Sprite::create("pauseBtnNormal.png").get(), this, &GameLayer::menuPauseCallback, true);
    pause->setPosition(320, kH - 85);
    menu->addChild(pause.get());

    // shown and label are references to members: the lambda fills in what countUp later reads and
    // advances each frame, so the two counters share one path.
    auto addShortcut = [&](const char* face, float x, const char* key, int& shown, LabelAtlas*& label) {
        auto button = MenuScale::create(Sprite::create(face).get(), this, &GameLayer::topCallback1, true);
        button->setPosition(x, kH - 30);
        menu->addChild(button.get());
        // Starts at the stored balance, so the counter does not run up from 0 when the battle
        // opens.
        shown = store().getInt(key, 0);
        auto counter = LabelAtlas::create(formatInt("%d", shown), "fonts_diamond.png", 19, 24, '0');
        // Anchored at its right edge, so a longer number grows to the left and stays on the
        // button.
        counter->setAnchorPoint({1, 0});
        counter->setPosition(185, 5);
        button->addChild(counter.get(), 990);
        label = counter.get();
    };
    addShortcut("level_diamond.png", 120, profile::MYDIAMOND, shownDiamonds, diamondLabel);
    addShortcut("level_zodou.png", 525, profile::MYZOBEAN, shownBeans, beanLabel);
    // Until the first guide flag is stored, the whole menu is off: the pause button as well as
    // both shop shortcuts.
    if (!store().getBool(profile::Newbie_guide[0], false)) menu->setEnabled(false);
}

void GameLayer::buildTimer() {
    timeLeft = 120;
    timerRunning = true;
    lowTimeVoice = true;
    // The atlas begins at '.', so it covers '.', '/' and the digits. A minus sign comes before '.'
    // and has no cell, which is why the text depends on the countdown stopping at 0.
    auto label = LabelAtlas::create("120.00", "fonts_time.png", 36, 40, '.');
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(320, kH - 40);
    label->setScale(0.8f);
    addChild(label.get(), kTopBarZ);
    timeLabel = label.get();
    char text[32];
    std::snprintf(text, sizeof text, "%0.2f", timeLeft);
    label->setString(text);
    // The interval is shorter than a frame, so the countdown moves by ticks and not by elapsed
    // time: 120 is about 12,000 ticks of 0.01, which makes 120 real seconds only at 100 ticks a
    // second.
    schedule(
        "runTime", [this](float) { runTime(); }, 0.001f);
}

// The banner and its number run the same sequence side by side: hidden for about 1 s, an elastic
// growth of 0.8 s, a hold of 0.5 s, then gone at about 2.33 s, shortly before the fighters arrive
// at 2.5 s.
void GameLayer::buildRoundBanner() {
    auto banner = Sprite::create("jieshu/Round_1.png");
    banner->setPosition(320, 950);
    addChild(banner.get(), 990);
    auto number = LabelAtlas::create(formatInt("%d", GameData::shareGameData()->g_killCount + 1), "jieshu/Round_2.png",
                                     56, 62, '0');
    number->setAnchorPoint({1, 0});
    number->setPosition(160, -65);
    banner->addChild(number.get());
    for (Node* n : {static_cast<Node*>(banner.get()), static_cast<Node*>(number.get())}) {
        n->setScale(0);
        // Both nodes reach the callback, but only the number plays the sound, so it is heard once.
        const bool isLabel = n == number.get();
        n->runAction(Sequence::create(
            FadeOut::create(0.01), Delay::create(1.0), FadeIn::create(0.01), CallFunc::create([this, isLabel] {
                if (isLabel) playSound("Sound/ReadyGo.wav");
            }),
            Ease::elasticOut(ScaleTo::create(0.8, 1.0f)), Delay::create(0.5), FadeOut::create(0.01)));
    }
}

// Places the fighter 250 units outside its spot and walks it in after 2 s. The layer's child list
// owns the fighter and the shadow; the returned pointer and the shadow members only refer to them.
role* GameLayer::buildFighter(const std::string& file, Vec2 at, bool isPet) {
    auto fighter = role::create(file, isPet);
    fighter->setPosition(at.x + (isPet ? -250.0f : 250.0f), at.y);
    addChild(fighter.get(), -10);
    std::vector<Ptr<Action>> walk{Delay::create(2.0), MoveBy::create(0.5, {isPet ? 250.0f : -250.0f, 0})};
    // Only the pet carries the callback, so onTouch runs once per entrance. Without it the board
    // would stay locked and the enemy would not start attacking.
    if (isPet) walk.push_back(CallFunc::create([this] { onTouch(); }));
    // The walk changes only the position and the rocking only the rotation, so both can run at
    // once on the same node.
    fighter->runAction(Sequence::create(std::move(walk)));
    fighter->runAction(rock(isPet ? 1.0f : -1.0f));

    // The shadow is a child of the layer, not of the fighter, so it does not rock or spin along.
    // It gets its position from update.
    auto shadow = Sprite::create("pet_shadow.png");
    addChild(shadow.get(), -20);
    (isPet ? petShadow : enemyShadow) = shadow.get();
    return fighter.get();
}

// Builds one side's plate from the loaded records, so initAttackData calls it after both have been
// read. The plate itself is placed by update, which keeps it above its fighter.
void GameLayer::buildPlate(bool isPet) {
    auto* data = GameData::shareGameData();
    auto plate = Sprite::create("xuetiao1.png");
    addChild(plate.get(), -10);
    const int grade = isPet ? data->petdata.type : data->enemydata.type;
    const int level = isPet ? data->petdata.level : data->enemydata.level;
    for (int i = 0; i < 4; ++i) {
        const float x = 10.0f + 15.0f * float(i);
        auto empty = Sprite::create("game_xingxing2.png");
        empty->setPosition(x, -10);
        plate->addChild(empty.get());
        // The pet's plate gets only the full stars it has earned, while the enemy's gets all four
        // with the surplus hidden. At grade 2 the pet has two full stars, and the enemy has four
        // of which two are visible.
        if (isPet && i >= grade) continue;
        auto full = Sprite::create("game_xingxing1.png");
        full->setPosition(x, -10);
        full->setVisible(i < grade);
        plate->addChild(full.get());
    }
    // The atlas starts at '-', so "-./" draws its first three cells as a prefix and the level's
    // digits follow from the fourth cell on.
    auto levelLabel = LabelAtlas::create(formatInt("-./%d", level), "fonts_dengji.png", 17, 25, '-');
    levelLabel->setAnchorPoint({0, 1});
    levelLabel->setPosition(-70, 10);
    plate->addChild(levelLabel.get());
    auto bar = ProgressTimer::create(Sprite::create("xuetiao2.png").get());
    bar->setType(ProgressTimerType::Bar);
    // With the midpoint at the left edge and change along x only, the bar empties from right to
    // left.
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setAnchorPoint({0, 0.5f});
    bar->setPosition(2, 5);
    bar->setPercentage(100);
    plate->addChild(bar.get());
    auto frame = Sprite::create("xuetiao3.png");
    frame->setPosition(50, 5);
    plate->addChild(frame.get());
    // The hit points in figures over the bar, so a hit reads as a number too.
    // From a digit atlas: a new value is new cells, not a text rendered again.
    auto value =
        LabelAtlas::create(formatInt("%d", isPet ? data->petdata.hp : data->enemydata.hp), "fonts_hp.png", 12, 20, '0');
    value->setAnchorPoint({0.5f, 0.5f});
    value->setPosition(50, 5);
    // runBar finds the figures again through this tag on the plate; no member points to them.
    plate->addChild(value.get(), 5, kHpValueTag);
    if (isPet) {
        petPlate = plate.get();
        petHpBar = bar.get();
    } else {
        auto skull = Sprite::create("kulou.png");
        skull->setPosition(52, 14);
        skull->setVisible(false);
        levelLabel->addChild(skull.get());
        enemySkull = skull.get();
        enemyPlate = plate.get();
        enemyHpBar = bar.get();
    }
}

void GameLayer::buildSkillBar() {
    auto* data = GameData::shareGameData();
    auto gauge = ProgressTimer::create(Sprite::create("pugong.png").get());
    gauge->setType(ProgressTimerType::Bar);
    gauge->setMidpoint({0, 0.5f});
    gauge->setBarChangeRate({1, 0});
    gauge->setAnchorPoint({0, 0.5f});
    gauge->setPosition(0, kH / 2 + 110);
    gauge->setPercentage(0);
    addChild(gauge.get(), -20);
    // Must be set before the spark is placed, because gaugeWidth reads this pointer and returns 0
    // while it is null.
    pugongBar = gauge.get();
    auto spark = Node::create();
    spark->setPosition(-gaugeWidth() / 2, 0);
    spark->setScaleX(3.1f);
    spark->setScaleY(1.5f);
    gauge->addChild(spark.get());
    pugongParticle = spark.get();
    addParticle(spark.get(), "pugong1.plist", Color4F{}, 0);

    auto menu = Menu::create();
    addChild(menu.get(), -1);
    // Builds one skill button and returns a plain pointer. The menu keeps the item alive, so the
    // pointer is good only as long as the item stays in the menu.
    auto button = [&](const std::string& icon, Vec2 at, std::function<void()> fn) {
        auto item = MenuSkillItem::create(
            "smask.png", icon, "sdone.png", this, [fn = std::move(fn)](MenuItem*) { fn(); }, true);
        item->setPosition(at);
        menu->addChild(item.get());
        return item.get();
    };
    const int petSkills[3] = {data->petdata.skills1, data->petdata.skills2, data->petdata.skills3};
    const Vec2 petPlaces[3] = {{61, kH / 2 + 163}, {141, kH / 2 + 223}, {223, kH / 2 + 163}};
    // These are addresses of the members, so the loop below can store each new button straight
    // into petSkillItem1 to petSkillItem3.
    MenuSkillItem** petItems[3] = {&petSkillItem1, &petSkillItem2, &petSkillItem3};
    std::function<void()> petCalls[3] = {[this] { s1Callback(); }, [this] { s2Callback(); }, [this] { s3Callback(); }};
    for (int i = 0; i < 3; ++i) {
        *petItems[i] = button(formatInt("pets%d.png", petSkills[i]), petPlaces[i], petCalls[i]);
        (*petItems[i])->skillClickCallBack();
        // An empty slot still gets a button, only hidden, so the member pointer is set for code
        // that addresses the button by slot.
        if (petSkills[i] == 0) (*petItems[i])->setVisible(false);
    }
    const char* heroKeys[3] = {profile::SKILL1, profile::SKILL2, profile::SKILL3};
    const Vec2 heroPlaces[3] = {{401, kH / 2 + 163}, {486, kH / 2 + 223}, {567, kH / 2 + 163}};
    MenuSkillItem** heroItems[3] = {&heroSkillItem1, &heroSkillItem2, &heroSkillItem3};
    std::function<void()> heroCalls[3] = {[this] { sr1Callback(); }, [this] { sr2Callback(); },
                                          [this] { sr3Callback(); }};
    for (int i = 0; i < 3; ++i) {
        const int skill = store().getInt(heroKeys[i], 0);
        *heroItems[i] = button(formatInt("s%d.png", skill), heroPlaces[i], heroCalls[i]);
        if (skill == 0) (*heroItems[i])->setVisible(false);
    }
    catchItem = button(formatInt("catch_s_%d.png", data->g_catchRate), {316, kH / 2 + 223}, [this] { bzCallback(); });

    // One plate per button, each 4 to the right of and 3 below it: the button at x 61 has its
    // plate at 65. Plates are drawn for hidden buttons too, so an empty slot remains visible as a
    // place.
    const Vec2 plates[7] = {{65, kH / 2 + 160},  {145, kH / 2 + 220}, {227, kH / 2 + 160}, {405, kH / 2 + 160},
                            {490, kH / 2 + 220}, {571, kH / 2 + 160}, {320, kH / 2 + 220}};
    for (const Vec2& at : plates) {
        auto plate = Sprite::create("petsk.png");
        plate->setPosition(at);
        addChild(plate.get(), -10);
    }
}

float GameLayer::gaugeWidth() const { return pugongBar ? pugongBar->getContentSize().width : 0; }

// A missing holder or an effect that cannot be created is passed over silently: the fight goes on
// without the particles.
void GameLayer::addParticle(Node* holder, const char* file, Color4F startColor, int z) {
    if (!holder) return;
    auto particles = ParticleSystem::create(file);
    if (!particles) return;
    // An alpha of 0 means no colour was chosen, and the effect keeps the start colour from its own
    // file.
    if (startColor.a > 0) particles->setStartColor(startColor);
    particles->setPosition(0, 0);
    holder->addChild(particles.get(), z);
}

void GameLayer::addStoneParticle(Node* holder, const char* file, int stoneType, int z) {
    addParticle(holder, file, Effect::setMyParticleColor(stoneType), z);
}

// --- Fighters ---------------------------------------------------------------------

void GameLayer::initAttackData() {
    auto* data = GameData::shareGameData();
    data->readPetJson(store().getInt(profile::PETTYPE, 0));
    data->readEnemyJson();
    // Seeds the 48-bit generator behind the fight's draws. The seed has whole-second resolution,
    // so two battles set up within the same second start from the same seed.
    srand48(long(wallClock().seconds()));
    if (store().getInt(profile::STARTNUM, 0) == 0) {
        // The scripted first battle always meets the same enemy.
        data->g_enemyId = 28;
        data->readEnemyJson();
        // These values have to be written after readEnemyJson, which fills the same record. Fields
        // not listed, such as the speed that times the attacks, stay as the read left them.
        auto& e = data->enemydata;
        e.picture = 1, e.level = 1, e.type = 4;
        e.skills1 = 1, e.skills2 = 3, e.skills3 = 5;
        e.hp = 1220, e.ap = 66, e.mp = 71, e.exp = 9;
    } else {
        data->randEnemyData();
    }
    // Raised only after the test above, otherwise the first battle would not be recognised. It
    // counts battles set up, whatever their outcome.
    store().setInt(profile::STARTNUM, store().getInt(profile::STARTNUM, 0) + 1);

    petRole = buildFighter(formatInt("pet%d.png", data->petdata.picture), {120, 915}, true);
    // An enemy with the pet's own picture gets a separate image so the two can be told apart: if
    // both have picture 1, the enemy uses pet_same_2.png.
    const std::string enemyFile = data->enemydata.picture == data->petdata.picture
                                      ? formatInt("pet_same_%d.png", data->enemydata.picture + 1)
                                      : formatInt("pet%d.png", data->enemydata.picture);
    enemyRole = buildFighter(enemyFile, {520, 915}, false);
    buildPlate(true);
    buildPlate(false);
    // Puts the shadows and plates at their fighters now, so they do not sit at the origin until
    // the first frame.
    update(0);

    // The maximum is taken from the same record as the current value and has to be set before the
    // call below, which works out the bars from both.
    petHp = petHpMax = data->petdata.hp;
    enemyHp = enemyHpMax = data->enemydata.hp;
    // Kind 0 takes one point from both sides and sets both bars going: the scripted enemy drops
    // from 1220 to 1219.
    healthBarLogic(0, 1);
}

void GameLayer::fighterAttack(role* fighter, int gesture) {
    if (fighter) fighter->attackRole(gesture);
}

void GameLayer::fighterHurt(role* fighter, int effect, int value, Vec2 from, Vec2 to, int myType) {
    if (fighter) fighter->hurtRole(effect, value, from, to, myType);
}

void GameLayer::fighterOverDefense(role* fighter, int skillType) {
    if (fighter) fighter->overDefense(skillType);
}

// --- Play ---------------------------------------------------------------------------

void GameLayer::onTouch() {
    // A clear, a failed capture or an entrance that ends after the fight was
    // decided leaves input locked and the enemy's timer stopped.
    if (fightDecided()) return;
    // The blocker goes first and canTouch is set last, after the tutorial hook has run. Both
    // happen before the shop check, so a shop open at this moment holds back only the enemy's
    // timer.
    removeChildByTag(kTouchBlockerTag);
    newbieStartHook();
    canTouch = true;
    // A shop opened during the entrance holds the fight until it closes; its
    // close starts the enemy's timer (overPause).
    for (const auto& child : getChildren())
        if (Navigation::isOpen(Screen::Shop, child.get())) return;
    // speed is the time between attacks, so a larger value means a slower enemy. Pausing, the
    // shop, decideFight and fightOver all stop this timer by its name, so the key must be the same
    // everywhere.
    schedule(
        "EnemyAttack", [this](float) { EnemyAttack(); }, GameData::shareGameData()->enemydata.speed);
}

// Carries out one skill for either side: works out the value, changes the hit points, then starts
// the gesture, number and sounds. Id 0 is an empty slot and leaves before any random draw is made.
void GameLayer::petSkill(int id, bool byPlayer) {
    glen::log("type %d", id);
    if (id == 0) return;
    auto* data = GameData::shareGameData();
    // Only the enemy's stat is raised by the endless run's bonuses; the pet's extra comes in as
    // comboBonus below. Example: the scripted enemy's skill 1 uses ap 66, and a draw of 0.75 adds
    // (2 x 0.75 - 1) x 10 = 5, giving 71.
    const int stat =
        byPlayer ? fightrules::attackStat(id, data->petdata.ap, data->petdata.mp)
                 : fightrules::attackStat(id, data->enemydata.ap + enemyApBonus, data->enemydata.mp + enemyMpBonus);
    const fightrules::Attack hit = fightrules::attack(id, byPlayer, stat, byPlayer ? comboBonus : 0,
                                                      fightrules::uniformLrand48, fightrules::drawLrand48, log_);
    const int damage = hit.value;
    if (byPlayer) addGameScore(hit.score);

    role* attacker = byPlayer ? petRole : enemyRole;
    role* target = byPlayer ? enemyRole : petRole;
    fighterAttack(attacker, fightrules::gesture(id, byPlayer));
    const Vec2 a = attacker ? attacker->getPosition() : Vec2{};
    const Vec2 t = target ? target->getPosition() : Vec2{};
    // The cases differ in who is changed and where the effect runs: 1 and 2 travel from attacker
    // to target, 3 and 4 appear on the target, 5 heals the attacker and rises 50 above it, and 6
    // changes no hit points. The attacker's role plays each of them; the last argument tells the
    // sides apart.
    switch (id) {
    case 1:
    case 2:
        healthBarLogic(byPlayer ? 1 : 2, damage);
        fighterHurt(attacker, id, damage, a, t, byPlayer ? 1 : 2);
        break;
    case 3:
    case 4:
        healthBarLogic(byPlayer ? 1 : 2, damage);
        fighterHurt(attacker, id, damage, t, t, byPlayer ? 1 : 2);
        break;
    case 5:
        healthBarLogic(byPlayer ? 3 : 4, damage);
        fighterHurt(attacker, 5, damage, a, {a.x, a.y + 50}, byPlayer ? 3 : 4);
        break;
    case 6: fighterHurt(attacker, 6, damage, a, a, byPlayer ? 5 : 6); break;
    default: break;
    }
    // Runs for every skill, also for a heal or a defense. healthBarLogic has read the defense
    // flags by this point, so moving the call up could change which bars run.
    fighterOverDefense(target, id);
    // Indexed by skill id, with slot 0 as filler. The range test below keeps any other id from
    // reading outside the table.
    static const char* sounds[7] = {nullptr,
                                    "Sound/fight_nearhit.mp3",
                                    "Sound/fight_farhit.wav",
                                    "Sound/fight_magic.wav",
                                    "Sound/fight_magic.wav",
                                    "Sound/fight_heal.wav",
                                    "Sound/soundDefense.wav"};
    if (id >= 1 && id <= 6) playSound(sounds[id]);
    // Only the four damaging skills get the impact sound, 0.6 s after the attack starts.
    if (id >= 1 && id <= 4)
        runAction(
            Sequence::create(Delay::create(0.6), CallFunc::create([this] { playSound("Sound/fight_behit.wav"); })));
}

// Called by the timer at every interval. A level-1 enemy uses only its first skill, so the
// scripted one, holding 1, 3 and 5, always attacks with 1.
void GameLayer::EnemyAttack() {
    if (!fightActive) return;
    const auto& e = GameData::shareGameData()->enemydata;
    petSkill(fightrules::enemySkill(e.level, e.skills1, e.skills2, e.skills3, fightrules::uniformLrand48), false);
}

// The hit points change whatever the defense flags say; a raised flag only holds back that side's
// bar. Since runBar also leads to the check for a knock-out, a held-back bar does not trigger that
// check either.
void GameLayer::healthBarLogic(int myType, int amount) {
    if (!fightrules::applyHp(fight, myType, amount, log_)) return;
    auto* data = GameData::shareGameData();
    if (!data->g_petDefense) runBar(true);
    if (!data->g_enemyDefense) runBar(false);
}

// Percent and figure are fixed at the moment of the hit but shown later: the number changes after
// 0.5 s, the bar slides for 0.3 s, and then addOverLayer looks for a knock-out. That is 0.8 s
// after the hit, and it judges the hit points as they are by then.
void GameLayer::runBar(bool pet) {
    ProgressTimer* bar = pet ? petHpBar : enemyHpBar;
    const int hp = pet ? petHp : enemyHp;
    const int max = pet ? petHpMax : enemyHpMax;
    const float percent = float(fightrules::barPercent(hp, max));
    auto done = CallFunc::create([this] { addOverLayer(); });
    Sprite* plate = pet ? petPlate : enemyPlate;
    if (auto* value = plate ? dynamic_cast<LabelAtlas*>(plate->getChildByTag(kHpValueTag)) : nullptr) {
        // Hit points can fall below zero, but the figures' atlas starts at '0' and has no minus
        // sign, so the display stops at 0.
        const int shown = std::max(hp, 0);
        value->runAction(Sequence::create(Delay::create(0.5), CallFunc::create([value, shown] {
                                              value->setString(formatInt("%d", shown));
                                          }))
                             .get());
    }
    // Without a bar the layer waits the same 0.5 + 0.3 s itself, so the fight can still be
    // decided.
    if (bar)
        bar->runAction(Sequence::create(Delay::create(0.5), ProgressTo::create(0.3, percent), done));
    else
        runAction(Sequence::create(Delay::create(0.8), done));
}

void GameLayer::flyOff(role* fighter, float dx, float degrees) {
    if (!fighter) return;
    fighter->knockOut();
    fighter->runAction(
        Spawn::create(MoveBy::create(0.5, {0, 200}), MoveBy::create(0.5, {dx, 0}), RotateBy::create(0.5, degrees)));
}

// Every outcome in this file passes through here, and only the first call gets true. Callers start
// their screens and effects inside that result, so a later outcome has no effect. The countdown is
// left running; fightOver stops it.
bool GameLayer::decideFight(FightEnd how) {
    if (!fightrules::decide(fight, how, log_)) return false;
    unschedule("EnemyAttack");
    offTouch();
    return true;
}

bool GameLayer::reopenFight() { return fightrules::reopen(fight); }

// Reached after each bar movement, so often twice for one exchange of hits. The hit points are
// tested first, and decideFight then lets only one call through.
void GameLayer::addOverLayer() {
    const bool endless = GameData::shareGameData()->g_wjms;
    if (enemyHp <= 0 && decideFight(FightEnd::EnemyDown)) {
        flyOff(enemyRole, 200, 360);
        // The countdown stops at 0.5 s, when the fighter has finished flying off, and the win
        // screen follows at 1.0 s. In the endless run no screen is scheduled; its handler is
        // called at once.
        scheduleOnce(
            "fightOver", [this](float) { fightOver(); }, 0.5f);
        if (!endless)
            scheduleOnce(
                "getWinLayer", [this](float) { getWinLayer(); }, 1.0f);
        else
            fightWjmsWin();
        playSound("Sound/pet_voice_die.mp3");
        if (enemyShadow) enemyShadow->setVisible(false);
        if (enemyPlate) enemyPlate->setVisible(false);
        logEvent("enemy down");
    }
    // Checked second, so a double knock-out is a win.
    if (petHp <= 0 && decideFight(FightEnd::PetDown)) {
        flyOff(petRole, -200, -360);
        scheduleOnce(
            "fightOver", [this](float) { fightOver(); }, 0.5f);
        if (!endless)
            scheduleOnce(
                "getLostLayer", [this](float) { getLostLayer(); }, 1.0f);
        else
            fightWjmsLost();
        playSound("Sound/pet_voice_die.mp3");
        if (petShadow) petShadow->setVisible(false);
        if (petPlate) petPlate->setVisible(false);
        logEvent("pet down");
    }
}

void GameLayer::runTime() {
    // Pause and shop clear this flag, which freezes the time and its label while the schedule
    // itself stays in place.
    if (!timerRunning) return;
    const fightrules::Tick tick = fightrules::tick(fight);
    if (tick.lowTime) {
        scheduleOnce(
            "lowTimeMusic", [](float) { Audio::sharedAudio()->playBackgourndMusic("Sound/fight_runtime.wav"); }, 0.01f);
    }
    if (tick.atZero) {
        // Once, and only while the fight is open: a knock-out or a capture
        // that came first keeps its outcome, and the countdown keeps ticking
        // at 0 until fightOver stops it.
        if (decideFight(FightEnd::TimeUp)) {
            logEvent("time up");
            // fightOver comes first, at 0.1 s, and sends the enemy walking off for 2 s; the loss
            // screen appears at 1.5 s, while it is still on its way.
            scheduleOnce(
                "timeUpLost", [this](float) { getLostLayer(); }, 1.5f);
            scheduleOnce(
                "timeUpOver", [this](float) { fightOver(); }, 0.1f);
        }
    }
    if (timeLabel) {
        // As "%0.2f" prints it, a hundred times a second without printf's cost.
        char text[32];
#if defined(__EMSCRIPTEN__)
        // The browser build's C++ library has no floating-point to_chars.
        char* end = text + std::snprintf(text, sizeof text, "%0.2f", double(timeLeft));
#else
        // to_chars writes no terminating zero, so the end pointer is kept and marks where the
        // string below stops.
        const auto end = std::to_chars(text, text + sizeof text, timeLeft, std::chars_format::fixed, 2).ptr;
#endif
        timeLabel->setString(std::string(text, end));
    }
}

void GameLayer::fightOver() {
    unschedule("EnemyAttack");
    unschedule("runTime");
    // Only with the clock at zero does the enemy leave, ending 250 beyond the right edge: x 890 on
    // a window 640 wide.
    if (timeLeft <= 0 && enemyRole) {
        const float w = Director::getInstance()->getWinSize().width;
        enemyRole->runAction(MoveTo::create(2.0, {w + 250, enemyRole->getPositionY()}));
    }
}

// Reads the hero's level from the store on every call, so a new level counts from the next use.
int GameLayer::heroCooldownSeconds() const {
    return fightrules::heroCooldownSeconds(KeyValueStore::shared().getInt(profile::HEROLV, 0));
}

// Plays the effect of a hero skill, then starts its button's cooldown. An id above 8 is dropped
// before any score is added. button may be null: the effect still happens, only without a
// cooldown.
void GameLayer::heroSkill(int id, MenuSkillItem* button) {
    if (id > 8) return;
    addGameScore(fightrules::heroSkillScore(fightrules::drawLrand48));
    const float cooldown = float(heroCooldownSeconds());
    auto* data = GameData::shareGameData();
    logEvent("hero skill " + std::to_string(id));
    switch (id) {
    case 0:
        // Only the capture animation: no number, and neither side's guard moves.
        if (enemyRole) enemyRole->hurtEffect(0, enemyRole->getPosition(), enemyRole->getPosition());
        break;
    case 1: {
        fillPetButton(fightrules::heroFillSlot(data->petdata.skills2, fightrules::drawLrand48), 0.5f);
        break;
    }
    case 2:
        // The flag switches the board into its colour-clearing mode, and every star pulses in a
        // 0.4 s loop to show it. The loops do not end by themselves. Each entry of starArray is
        // used without a null check, so the board must be full.
        isColorClear = true;
        for (auto& col : starArray)
            for (auto& star : col)
                star->runAction(RepeatForever::create(
                    Sequence::create(ScaleTo::create(0.1, 1.1f, 0.9f), ScaleTo::create(0.1, 0.9f, 1.2f),
                                     ScaleTo::create(0.1, 1.1f, 0.9f), ScaleTo::create(0.1, 1.0f))));
        break;
    // There is no upper limit: used at 118, it leaves 128 on the clock, above the starting 120.
    case 3: timeLeft += 10; break;
    case 4:
        if (button) button->CDTimeskillClickCallBack(cooldown);
        // The old stars have to go before the new board is dealt. Input is then locked for a
        // second until isCantouchFunc runs.
        removeAllStars();
        reSetStarArray();
        offTouch();
        scheduleOnce(
            "isCantouchFunc", [this](float) { isCantouchFunc(); }, 1.0f);
        // Leaves early because the cooldown was already started above; falling through to the end
        // would start it a second time.
        return;
    // Damages the enemy and heals the pet in one go, with fixed amounts free of spread and combo
    // bonus: ap 66 and mp 71 give 3 x 66 = 198 damage and 2 x 71 = 142 healing.
    case 5: {
        fighterOverDefense(enemyRole, 1);
        playSound("Sound/xixue.wav");
        const Vec2 e = enemyRole ? enemyRole->getPosition() : Vec2{};
        const Vec2 p = petRole ? petRole->getPosition() : Vec2{};
        fighterHurt(enemyRole, 8, 3 * data->petdata.ap, e, e, 1);
        fighterHurt(petRole, 7, 2 * data->petdata.mp, {p.x, p.y + 50}, {p.x, p.y + 50}, 0);
        healthBarLogic(1, 3 * data->petdata.ap);
        healthBarLogic(3, 2 * data->petdata.mp);
        fighterAttack(petRole, 2);
        break;
    }
    case 6:
        fillPetButton(1, 0.5f);
        fillPetButton(2, 1.5f);
        fillPetButton(3, 2.5f);
        break;
    default: break;
    }
    if (button) button->CDTimeskillClickCallBack(cooldown);
}

// --- Pause, shop, resume --------------------------------------------------------------

void GameLayer::menuPauseCallback() {
    // A decided fight has nothing left to hold up; its outcome is on its way.
    if (fightDecided()) return;
    Audio::sharedAudio()->playEffect("Button.mp3");
    // Holding the fight takes two steps, stopping the ticks and removing the enemy's timer.
    // overPause undoes both, so a new way to pause needs the same pair.
    timerRunning = false;
    addPauseLayer();
    unschedule("EnemyAttack");
}

// Pauses like the button but without its click, and only while g_noPopup is set and the fight is
// still open.
void GameLayer::keyBackClicked() {
    if (!GameData::shareGameData()->g_noPopup || fightDecided()) return;
    timerRunning = false;
    addPauseLayer();
    unschedule("EnemyAttack");
}

void GameLayer::topCallback1() {
    // Held up only while a shop covers the board; it resumes through overPause.
    if (fightDecided() || !addBattleShop()) return;
    // Set only once the shop is really open. If it had not opened, no closing shop would call
    // overPause and the fight would stay frozen.
    timerRunning = false;
    unschedule("EnemyAttack");
}

// Brings the fight back after a pause or the shop. The normal battle music is started again even
// if the low-time track was playing before.
void GameLayer::overPause() {
    Audio::sharedAudio()->pauseAllAudio(true);
    Audio::sharedAudio()->playBackgourndMusic("Sound/GameBG2.mp3");
    // A fight decided while the game was held up stays stopped.
    if (fightDecided()) return;
    timerRunning = true;
    // The timer starts afresh, so the enemy needs a full interval before its next attack, however
    // close it was when the fight was held up.
    schedule(
        "EnemyAttack", [this](float) { EnemyAttack(); }, GameData::shareGameData()->enemydata.speed);
}

// --- Per frame ----------------------------------------------------------------------

void GameLayer::countUp(const char* key, int& shown, LabelAtlas* label) {
    const int before = shown;
    // Moves the shown number one step towards the stored balance and writes it back through the
    // reference, so a purchase or reward counts up over several frames.
    shown = countup::step(shown, countup::shownBalance(key));
    // The text is rebuilt only when the shown value moved (it is drawn every frame).
    if (label && (shown != before || label->text().empty())) label->setString(formatInt("%d", shown));
}

void GameLayer::update(float) {
    // Shadows and plates follow their fighters by fixed offsets, 55 below for a shadow and 20
    // right and 100 above for a plate. They take over the position only, so they stay upright
    // while the fighter turns.
    if (petRole && petShadow) petShadow->setPosition(petRole->getPositionX(), petRole->getPositionY() - 55);
    if (enemyRole && enemyShadow) enemyShadow->setPosition(enemyRole->getPositionX(), enemyRole->getPositionY() - 55);
    if (petRole && petPlate) petPlate->setPosition(petRole->getPositionX() + 20, petRole->getPositionY() + 100);
    if (enemyRole && enemyPlate)
        enemyPlate->setPosition(enemyRole->getPositionX() + 20, enemyRole->getPositionY() + 100);
    countUp(profile::MYDIAMOND, shownDiamonds, diamondLabel);
    countUp(profile::MYZOBEAN, shownBeans, beanLabel);
}

// --- Observation --------------------------------------------------------------------

void GameLayer::playSound(const std::string& path) {
    // Noted before it is played, so the list holds what was asked for, even if the audio layer
    // plays nothing. With a limit of 400, the 401st entry would drop the oldest 100 and leave 301.
    sounds_.push_back(path);
    // Drops the oldest quarter once over the limit, as the event log does.
    if (sounds_.size() > kObservationLimit)
        sounds_.erase(sounds_.begin(), sounds_.begin() + std::ptrdiff_t(kObservationLimit / 4));
    Audio::sharedAudio()->playEffect(path.c_str());
}

void GameLayer::logEvent(std::string text) { log_.add(std::move(text)); }

// --- Result screens, prompts, the endless run and the tutorial pages ----------------

void GameLayer::getWinLayer() {
    playSound("Sound/over_good.wav");
    logEvent("win screen");
    BattleScreens::getWinLayer(*this);
}
void GameLayer::getLostLayer() {
    logEvent("loss screen");
    BattleScreens::getLostLayer(*this);
}
void GameLayer::getCatchLayer() {
    if (enemyShadow) enemyShadow->setVisible(false);
    if (enemyPlate) enemyPlate->setVisible(false);
    playSound("Sound/over_good.wav");
    logEvent("capture screen");
    // The capture's price and the caught pet, which the screen stores, are one commit.
    auto capture = glen::KeyValueStore::shared().transaction();
    // Taken out of the member before the screen is built, so no later call can charge the same
    // price again. It is used up even when the screen fails.
    const std::function<void()> price = std::exchange(capturePrice_, {});
    if (!BattleScreens::getCatchLayer(*this)) return; // rolls back: no pet, no price
    // The price may be empty, for a capture that costs nothing at this point. It has to be paid
    // before the commit, so that pet and payment are stored together or not at all.
    if (price) price();
    capture.commit();
}
void GameLayer::addNotEnoughDiamondsPrompt() {
    logEvent("prompt 9");
    BattleScreens::addNotEnoughDiamondsPrompt(*this);
}
void GameLayer::addPauseLayer() {
    logEvent("pause screen");
    BattleScreens::addPauseLayer(*this);
}
bool GameLayer::addBattleShop() {
    // The battle's shop resumes the fight (overPause) when it closes.
    logEvent("battle shop");
    // The result tells topCallback1 whether a shop really opened. The log line above is written
    // either way.
    return Navigation::openPopup(Screen::Shop, this, 999, kShopBattle);
}
void GameLayer::addNewbie2() { BattleTutorial::addNewbie2(*this); }
void GameLayer::addNewbie3() { BattleTutorial::addNewbie3(*this); }
void GameLayer::newbieHeroSkillHook(int slot) { BattleTutorial::onHeroButton(*this, slot); }
void GameLayer::newbieStartHook() { BattleTutorial::onPlayStart(*this); }
// Takes the place of the win screen in the endless run. addOverLayer calls it once the fight is
// decided, with the enemy's timer already stopped and input locked.
void GameLayer::fightWjmsWin() {
    logEvent("endless enemy down");
    EndlessRun::onEnemyDown(*this);
}
void GameLayer::fightWjmsLost() {
    logEvent("endless pet down");
    EndlessRun::onPetDown(*this);
}
void GameLayer::fightWjmsCatch() {
    logEvent("endless capture");
    EndlessRun::fightWjmsCatch(*this);
}
