#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "board/MenuSkillItem.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "input/TouchDispatcher.h"
#include "scene/LabelAtlas.h"
#include "storage/KeyValueStore.h"
#include "support/BattleFixture.h"

namespace {

class Fight : public BattleFixture {
protected:
    // Matches the whole text of an event, unlike count, which matches its beginning.
    bool logged(const std::string& text) const {
        const auto& ev = battle_->events();
        return std::any_of(ev.begin(), ev.end(), [&](const GameLayer::Event& e) { return e.text == text; });
    }
    int count(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 matches only at the start of the text. Callers end a prefix such
        // as "pet skill 1 " with a space so that the number is compared whole.
        for (auto& e : battle_->events()) n += e.text.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(Fight, HealNeverFillsTheBar) {
    startBattle();
    const struct { int hp, max, expected; } cases[] = {{990, 1000, 999}, {1000, 1000, 999}, {500, 1000, 575}};
    for (const auto& c : cases) {
        battle().petHp = c.hp;
        battle().petHpMax = c.max;
        battle().healthBarLogic(3, 12345);
        EXPECT_EQ(battle().petHp, c.expected) << c.hp;
    }
}

TEST_F(Fight, DoubleKnockOutIsAWin) {
    startBattle();
    // Both sides stand at 10 points and the blow is 10. Whatever falls, the log must name the
    // enemy alone and lead to the win screen.
    battle().petHp = 10;
    battle().enemyHp = 10;
    battle().healthBarLogic(0, 10);
    seconds(0.8 + 1.1);
    EXPECT_TRUE(logged("enemy down"));
    EXPECT_FALSE(logged("pet down"));
    EXPECT_TRUE(logged("win screen"));
    EXPECT_FALSE(battle().fightActive);
}

TEST_F(Fight, CountdownRunsOneHundredthAFrameAndStopsWhilePaused) {
    startBattle();
    const float before = battle().timeLeft;
    frames(60);
    // 60 frames of 0.01 take 0.6 off the clock, so it does not run in real seconds.
    EXPECT_NEAR(before - battle().timeLeft, 0.6f, 1e-3);
    battle().menuPauseCallback();
    const float paused = battle().timeLeft;
    frames(120);
    // Compared exactly: a paused clock must not move at all in 120 frames.
    EXPECT_EQ(battle().timeLeft, paused);
    EXPECT_TRUE(logged("pause screen"));
    battle().overPause();
    frames(10);
    EXPECT_LT(battle().timeLeft, paused);
}

TEST_F(Fight, TimeOutIsALoss) {
    startBattle();
    // 0.02 lasts two frames. The third shows that the clock stops at 0 instead of going negative,
    // and the later count shows that the loss is announced once.
    battle().timeLeft = 0.02f;
    frames(3);
    EXPECT_EQ(battle().timeLeft, 0);
    seconds(1.6);
    EXPECT_TRUE(logged("loss screen"));
    EXPECT_EQ(count("loss screen"), 1);
}

TEST_F(Fight, GaugeFiresOnlyAboveTwelve) {
    startBattle();
    const struct { int start, add, attacks, left; } cases[] = {{10, 3, 1, 1}, {10, 2, 0, 12}, {0, 30, 1, 18}};
    for (const auto& c : cases) {
        battle().pugongCount = c.start;
        const int before = count("pet skill 1 ");
        battle().setpugongCDTime(12, c.add);
        EXPECT_EQ(count("pet skill 1 ") - before, c.attacks) << c.start << "+" << c.add;
        EXPECT_EQ(battle().pugongCount, c.left);
    }
}

TEST_F(Fight, GuardSlotChargesFromTheFarHitColour) {
    startBattle();
    MenuSkillItem* item = battle().petSkillItem2;
    // Restarts the charge, so that the percentages below count from zero.
    item->skillClickCallBack();
    // Skill 6 charges from stones of colour 2: three of the six needed give 50 percent. Three
    // stones of colour 3 then change nothing.
    item->setCDTime(6, 2, 6, 3);
    EXPECT_EQ(item->cdPercent, 50);
    item->setCDTime(6, 3, 6, 3);
    EXPECT_EQ(item->cdPercent, 50);
    // 3 + 4 would be 7, but the charge is held at its full value of 6. The button is marked for
    // automatic release and becomes enabled on the next frame, which also clears the mark.
    item->setCDTime(6, 2, 6, 4);
    EXPECT_EQ(item->cdCount, 6);
    EXPECT_TRUE(item->isAutoplayFunc());
    frames(1);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isAutoplay);
}

TEST_F(Fight, SevenStonesOfThePetsColourReleaseWithExtraAttacks) {
    startBattle(false); // row 0 is seven stones of type 0, the pet's skill 1
    tapCell(3, 0);
    // Counted between the taps, so that just the attacks after the second one are compared.
    const int before = count("pet skill 1 ");
    tapCell(3, 0);
    seconds(1.6);
    // The gauge does not fire (7 <= 12); the Good tier adds one 0.3 s repeat, and the release after 1 s.
    EXPECT_EQ(count("pet skill 1 ") - before, 2);
    EXPECT_EQ(ko1, 0);
    EXPECT_FALSE(battle().petSkillItem1->isEnabled());
}

TEST_F(Fight, HeroSkillWithoutScrollNeedsDiamonds) {
    startBattle();
    auto& store = glen::KeyValueStore::shared();
    // The skill costs 100 diamonds. With 99 the prompt appears and the balance stays; with 150 the
    // skill goes through and leaves 50.
    store.setInt(profile::MYDIAMOND, 99);
    battle().setHeroSkillItem(5, battle().heroSkillItem2);
    EXPECT_TRUE(logged("prompt 9"));
    EXPECT_EQ(store.getInt(profile::MYDIAMOND, 0), 99);
    EXPECT_FALSE(logged("hero skill 5"));
    store.setInt(profile::MYDIAMOND, 150);
    store.setInt(profile::HEROLV, 3);
    battle().setHeroSkillItem(5, battle().heroSkillItem2);
    EXPECT_EQ(store.getInt(profile::MYDIAMOND, 0), 50);
    EXPECT_FALSE(battle().heroSkillItem2->isEnabled());
    seconds(1.05);
    EXPECT_TRUE(battle().heroSkillItem2->isEnabled()); // HEROLV 3 cools down in 1 s
    // Ids past the price table have no price: nothing is taken and nothing fires.
    for (int id : {7, 8}) {
        battle().setHeroSkillItem(id, battle().heroSkillItem2);
        EXPECT_FALSE(logged("hero skill " + std::to_string(id))) << id;
    }
    EXPECT_EQ(store.getInt(profile::MYDIAMOND, 0), 50);
    EXPECT_TRUE(battle().heroSkillItem2->isEnabled());
}

TEST_F(Fight, GuaranteedCaptureWithoutCardOrBeansGivesACard) {
    startBattle();
    GameData::shareGameData()->g_catchRate = 100;
    // With this one bean and no card the first press hands out a card instead of rolling. The
    // second press then makes the attempt.
    glen::KeyValueStore::shared().setInt(profile::MYZOBEAN, 1);
    battle().bzCallback();
    EXPECT_TRUE(logged("capture card given"));
    EXPECT_EQ(count("capture roll"), 0);
    // Reads item record 20 again, because itemdata holds whichever record was read last.
    GameData::shareGameData()->readWplJson(20);
    EXPECT_EQ(GameData::shareGameData()->itemdata.amount, 1);
    battle().bzCallback();
    EXPECT_EQ(count("capture roll"), 1);
    seconds(3.0);
    EXPECT_TRUE(logged("capture screen"));
}

TEST_F(Fight, HeroSkillThreeAddsTenSeconds) {
    startBattle();
    battle().timeLeft = 5;
    battle().heroSkill(3, battle().heroSkillItem1);
    EXPECT_FLOAT_EQ(battle().timeLeft, 15);
}

// Hero skills by id: a drain, filling every pet button with staggered
// releases, a reshuffle that holds the board for a second, the colour wipe
// armed, and ids past the catalogue that do nothing at all.
TEST_F(Fight, HeroSkillsActOnTheFight) {
    startBattle();
    auto& store = glen::KeyValueStore::shared();
    store.setInt(profile::HEROLV, 1); // 8 s cooldowns
    auto* data = GameData::shareGameData();
    MenuSkillItem* button = battle().heroSkillItem1;

    battle().petHp = 500;
    const int enemyHp = battle().enemyHp;
    // Calls the skill itself, not setHeroSkillItem, so no price is involved. With ap 100 the drain
    // takes 300 points from the enemy.
    battle().heroSkill(5, button);
    EXPECT_EQ(battle().enemyHp, enemyHp - 3 * data->petdata.ap);
    EXPECT_EQ(battle().petHp, 575); // the heal rule, not 2 x mp
    EXPECT_FALSE(button->isEnabled());
    // 7.9 s and then 8.1 s lie just before and just after the end of the 8 s cooldown.
    seconds(7.9);
    EXPECT_FALSE(button->isEnabled());
    seconds(0.2);
    EXPECT_TRUE(button->isEnabled());

    // Slots 1, 2 and 3 hold skills 1, 2 and 3: released 0.5, 1.5 and 2.5 s later.
    battle().heroSkill(6, button);
    const double releases[3] = {0.5, 1.5, 2.5};
    // Time since the skill was used. Each round stops 0.05 s before the release and again 0.05 s
    // after it; for slot 2 the first wait is 1.5 - 0.05 - 0.55 = 0.9 s.
    double now = 0;
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string attack = "pet skill " + std::to_string(slot) + " ";
        const int before = count(attack);
        seconds(releases[slot - 1] - 0.05 - now);
        EXPECT_EQ(count(attack), before) << slot;
        seconds(0.1);
        EXPECT_EQ(count(attack), before + 1) << slot;
        now = releases[slot - 1] + 0.05;
    }
    // Lets the button's cooldown run out before the next skill uses it.
    seconds(8);

    std::vector<glen::Ptr<Star>> before; // held, so that their addresses are not reused
    for (auto& col : battle().starArray)
        for (auto& star : col) before.push_back(star);
    battle().heroSkill(4, button);
    EXPECT_FALSE(battle().canTouch);
    // A reshuffle replaces the stones instead of moving them: the old ones have left the scene,
    // and each of the 7 x 6 cells holds a new one in the batch.
    for (auto& star : before) EXPECT_EQ(star->getParent(), nullptr);
    ASSERT_EQ(battle().starArray.size(), 7u);
    for (auto& col : battle().starArray) {
        ASSERT_EQ(col.size(), 6u);
        for (auto& star : col) {
            EXPECT_EQ(star->getParent(), battle().starBatch);
            EXPECT_EQ(std::find(before.begin(), before.end(), star), before.end());
        }
    }
    seconds(0.95);
    EXPECT_FALSE(battle().canTouch);
    seconds(0.1);
    EXPECT_TRUE(battle().canTouch);
    seconds(8);

    battle().heroSkill(2, button);
    EXPECT_TRUE(battle().isColorClear);
    seconds(8);

    const int score = data->g_score;
    battle().heroSkill(9, button);
    // An unknown id must not start the cooldown either, so the button stays enabled.
    EXPECT_EQ(data->g_score, score);
    EXPECT_TRUE(button->isEnabled());
}

// A hero skill that fills a pet button whose release is already pending sets
// the release to its own time, 0.5 s after the skill, not the earlier one.
TEST_F(Fight, HeroSkillOneMovesAPendingReleaseToItsOwnTime) {
    startBattle();
    // Changed after startBattle, on the pet data the running battle uses.
    GameData::shareGameData()->petdata.skills2 = 0; // skill 1 always picks slot 1
    MenuSkillItem* button = battle().heroSkillItem1;
    battle().heroSkill(6, button); // slot 1 would go off 0.5 s from now
    seconds(0.1);
    const int before = count("pet skill 1 ");
    battle().heroSkill(1, button);
    // This is 0.55 s after the first skill but just 0.45 s after the second, so nothing may fire
    // yet. The release is due at 0.6 s.
    seconds(0.45); // past the first release time
    EXPECT_EQ(count("pet skill 1 "), before);
    seconds(0.1);
    EXPECT_EQ(count("pet skill 1 "), before + 1);
    seconds(1);
    // Still one more than before: the pending release was moved, not joined by a second one.
    EXPECT_EQ(count("pet skill 1 "), before + 1);
}

TEST_F(Fight, BackKeyPausesOnlyWhileNoPopupIsOpen) {
    startBattle();
    auto* data = GameData::shareGameData();
    // False stands for an open popup. The key is then ignored and the timer keeps running.
    data->g_noPopup = false;
    host_->backKey();
    // Gives the key press a frame to take effect before the log is read.
    frames(1);
    EXPECT_FALSE(logged("pause screen"));
    EXPECT_TRUE(battle().timerRunning);
    data->g_noPopup = true;
    host_->backKey();
    frames(1);
    EXPECT_TRUE(logged("pause screen"));
    EXPECT_FALSE(battle().timerRunning);
    // Pausing also takes the enemy's attack off the schedule, not just the countdown.
    EXPECT_FALSE(battle().isScheduled("EnemyAttack"));
}

// A seeded battle with a fixed tap sequence replays the same events, frame for frame.
std::string playScripted(BattleFixture& f, std::function<void(int, int)> tap, std::function<void(double)> wait,
                         GameLayer*& battle) {
    // Taps each chosen cell twice and then waits a second. The column moves on with each step
    // while the row switches between 0 and 3.
    for (int i = 0; i < 12; ++i) {
        tap(i % 7, (i * 3) % 6);
        tap(i % 7, (i * 3) % 6);
        wait(1.0);
    }
    wait(4.0);
    std::string log;
    // The frame number is part of each line, so the same events at other times give a different
    // log.
    for (auto& e : battle->events()) log += std::to_string(e.frame) + " " + e.text + "\n";
    return log;
}

class Determinism : public Fight {};

TEST_F(Determinism, SameSeedSameTapsSameEventLog) {
    size_t hashes[2];
    size_t sizes[2];
    for (int run = 0; run < 2; ++run) {
        // The second run needs a new folder, profile, clock and host, or it would start from what
        // the first one left behind. gtest itself calls the first SetUp and the last TearDown.
        if (run == 1) {
            TearDown();
            SetUp();
        }
        startBattle();
        const std::string log = playScripted(
            *this, [this](int c, int r) { tapCell(c, r); }, [this](double s) { seconds(s); }, battle_);
        hashes[run] = std::hash<std::string>{}(log);
        sizes[run] = battle().events().size();
        // Without these two checks, a pair of logs in which nothing happened would pass as equal.
        EXPECT_NE(log.find("clear"), std::string::npos);
        EXPECT_NE(log.find("hp pet"), std::string::npos);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_EQ(sizes[0], sizes[1]);
}

} // namespace
namespace {
TEST_F(Fight, EnemyAttacksOnItsInterval) {
    startBattle();
    // A level-1 enemy always uses its first slot.
    GameData::shareGameData()->enemydata.level = 1;
    GameData::shareGameData()->enemydata.skills1 = 1;
    const float speed = GameData::shareGameData()->enemydata.speed;
    ASSERT_GT(speed, 0);
    const int hp = battle().petHp;
    // The fixture's enemy has a speed of 3.0, so this waits 3.05 s. Exactly one attack by then
    // also shows that none was made during the entrance.
    seconds(speed + 0.05);
    EXPECT_EQ(count("enemy skill"), 1);
    // The blow lands some time after the attack is logged, so health is compared a second later.
    seconds(1.0);
    EXPECT_NE(battle().petHp, hp);
}
} // namespace

namespace {

// A seed whose first draw modulo 100 is `roll`.
long seedForRoll(int roll) {
    for (long seed = 0;; ++seed) {
        srand48(seed);
        if (lrand48() % 100 == roll) return seed;
    }
}

TEST_F(Fight, CaptureAtRateOneSucceedsOnlyOnARollOfZero) {
    const struct {
        int roll;
        bool caught;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        startBattle();
        ASSERT_EQ(GameData::shareGameData()->g_catchRate, 1);
        auto& store = glen::KeyValueStore::shared();
        const int diamonds = store.getInt(profile::MYDIAMOND);
        const int pets = store.getInt(profile::PETNUM);
        srand48(seedForRoll(c.roll));
        battle().bzCallback();
        EXPECT_EQ(GameData::shareGameData()->g_catchRoll, c.roll);
        // A miss pays at once; a catch pays in the commit that stores the pet.
        EXPECT_EQ(store.getInt(profile::MYDIAMOND), c.caught ? diamonds : diamonds - 5) << c.roll;
        EXPECT_FALSE(battle().canTouch);
        seconds(3.0);
        EXPECT_EQ(logged("capture screen"), c.caught) << c.roll;
        EXPECT_EQ(store.getInt(profile::MYDIAMOND), diamonds - 5) << c.roll;
        EXPECT_EQ(store.getInt(profile::PETNUM), pets + (c.caught ? 1 : 0)) << c.roll;
        // A miss gives the board back once the enemy has faded in again.
        EXPECT_EQ(battle().canTouch, !c.caught) << c.roll;
        EXPECT_EQ(battle().isScheduled("EnemyAttack"), !c.caught) << c.roll;
    }
}

// The capture attempt only shows its animation on the enemy: no damage number
// floats up, and the pet's raised guard is still up afterwards.
TEST_F(Fight, CaptureAttemptShowsNoNumberAndLeavesTheGuardUp) {
    startBattle();
    // Counts the floating numbers among the layer's direct children, recognised by their font
    // picture.
    auto numbers = [this] {
        int n = 0;
        for (const auto& c : battle().getChildren())
            if (auto* l = dynamic_cast<glen::LabelAtlas*>(c.get()); l && l->textureName() == "fonts.png") ++n;
        return n;
    };
    auto* data = GameData::shareGameData();
    data->g_petDefense = true;
    srand48(seedForRoll(50)); // a miss at rate 1
    battle().bzCallback();
    ASSERT_EQ(count("capture roll"), 1);
    seconds(0.7);
    EXPECT_TRUE(data->g_petDefense);
    EXPECT_EQ(numbers(), 0);
    // The second attempt runs with the guard down, so a missing number cannot be put down to the
    // guard.
    data->g_petDefense = false;
    // With the 0.7 s above this makes 2.7 s, enough for the miss to play out so that a new attempt
    // is accepted.
    seconds(2.0);
    battle().bzCallback();
    ASSERT_EQ(count("capture roll"), 2);
    seconds(0.7);
    EXPECT_EQ(numbers(), 0);
}

TEST_F(Fight, TheFirstBattleAlwaysMeetsTheScriptedEnemy) {
    // Overrides the fixture's value before the battle is created, when the first fight is
    // recognised.
    glen::KeyValueStore::shared().setInt(profile::STARTNUM, 0);
    GameData::shareGameData()->g_enemyId = 7;
    startBattle();
    const auto& e = GameData::shareGameData()->enemydata;
    EXPECT_EQ(GameData::shareGameData()->g_enemyId, 28);
    // The fixture's records give 900 points at level 2, so 1220 at level 1 shows that the scripted
    // values are in use and not the record.
    EXPECT_EQ(battle().enemyHpMax, 1220);
    EXPECT_EQ(battle().enemyHp, 1219); // the opening refresh takes one point
    EXPECT_EQ(std::vector<int>({e.picture, e.level, e.type, e.skills1, e.skills2, e.skills3, e.ap, e.mp, e.exp}),
              std::vector<int>({1, 1, 4, 1, 3, 5, 66, 71, 9}));
    // The battle counts itself, so the next one is no longer the first.
    EXPECT_EQ(glen::KeyValueStore::shared().getInt(profile::STARTNUM), 1);
}

} // namespace

// A finger on a ready pet button while its automatic release fires: the
// release restarts the charge, and lifting the finger shows no ready halo.
TEST_F(Fight, APetButtonReleasedUnderTheFingerShowsNoHaloAfterwards) {
    startBattle();
    struct Case {
        int slot;
        bool releaseWhileHeld;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot
                                        << (c.releaseWhileHeld ? " released while held" : " held"));
        MenuSkillItem* item = battle().petSkillButton(c.slot);
        const int skill = battle().petSlotSkill(c.slot);
        item->skillClickCallBack();
        item->setCDTime(skill, skill == 6 ? 2 : skill, 6, 6);
        frames(2);
        ASSERT_TRUE(item->isEnabled());
        const glen::Size s = item->getContentSize();
        const glen::Vec2 at = item->convertToWorldSpace({s.width / 2, s.height / 2});
        auto& touches = glen::Director::getInstance()->getTouchDispatcher();
        touches.touchBegan(1, at);
        frames(1);
        EXPECT_FALSE(item->doneSprite->isVisible());
        if (c.releaseWhileHeld) c.slot == 1 ? battle().getAutoplay1() : battle().getAutoplay2();
        frames(1);
        touches.touchEnded(1, {at.x, at.y + 300}); // lifted off the button: no press
        frames(1);
        EXPECT_EQ(item->doneSprite->isVisible(), !c.releaseWhileHeld);
        EXPECT_EQ(item->maskSprite->isVisible(), c.releaseWhileHeld);
    }
}
