// A fight is decided once: a knock-out, a capture roll or the end of the
// countdown, whichever comes first. Each test plays the race with real attacks,
// taps and the countdown on the frame-stepped host: the second event of the
// pair lands within a second or two of the first and must change nothing.
#include "support/OutcomeFixture.h"

#include <cmath>
#include <string>

#include "board/MenuSkillItem.h"
#include "combat/CatchLayer.h"
#include "combat/LostLayer.h"
#include "combat/PauseLayer.h"
#include "combat/WinLayer.h"
#include "combat/ZsbzLayer.h"
#include "combat/role.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelAtlas.h"
#include "storage/KeyValueStore.h"
#include "widgets/MenuScale.h"

using namespace glen;
using FightEnd = GameLayer::FightEnd;

namespace {

KeyValueStore& store() { return KeyValueStore::shared(); }
GameData* data() { return GameData::shareGameData(); }

template <class T>
int countOf(Node* parent) {
    int n = 0;
    if (parent)
        for (const auto& c : parent->getChildren()) n += dynamic_cast<T*>(c.get()) != nullptr;
    return n;
}

int scrolls(int heroSkill) {
    data()->readWplJson(heroSkill + 20);
    return data()->itemdata.amount;
}

} // namespace

class DecidedFightTest : public OutcomeFixture {
protected:
    // Lets a fighter finish what it is doing (an attack gesture, an entrance).
    void settle(Node* fighter) {
        for (int i = 0; i < 240 && fighter->numberOfRunningActions() > 0; ++i) host().stepFrames(1);
    }
    void expectInPlace(Node* fighter, Vec2 place, const char* who) {
        settle(fighter);
        EXPECT_NEAR(fighter->getPositionX(), place.x, 0.5) << who;
        EXPECT_NEAR(fighter->getPositionY(), place.y, 0.5) << who;
        EXPECT_NEAR(std::fmod(std::fabs(fighter->getRotation()), 360.0f), 0, 0.5) << who;
    }
    void newBattle(int area, bool endless) {
        data()->g_noPopup = true; // as the world map leaves it
        startBattle(area, endless);
        untilPlay();
    }
};

TEST_F(DecidedFightTest, AfterAKnockOutTheCaptureAndTheHeroSkillsTakeNothing) {
    store().setInt(profile::SKILL1, 3);
    newBattle(1, false);
    data()->g_catchRate = 100;
    store().setInt(profile::MYZOBEAN, 100);
    store().setInt(profile::MYDIAMOND, 1000);
    const int petNum = store().getInt(profile::PETNUM, 0);
    const int scrollsHeld = scrolls(3);
    data()->readWplJson(20);
    const int cards = data()->itemdata.amount;

    knockOutEnemy();
    host().advance(0.9);
    ASSERT_EQ(battle()->fightEnd, FightEnd::EnemyDown);
    // In the second before the card draw: taps on the capture and hero
    // buttons, and the handlers themselves.
    host().tap(centreOf(battle()->catchItem));
    host().tap(centreOf(battle()->heroSkillItem1));
    battle()->bzCallback();
    battle()->sr1Callback();
    EXPECT_EQ(store().getInt(profile::MYZOBEAN, 0), 100);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 1000);
    EXPECT_EQ(scrolls(3), scrollsHeld);
    data()->readWplJson(20);
    EXPECT_EQ(data()->itemdata.amount, cards);

    host().advance(4.0);
    EXPECT_EQ(countOf<WinLayer>(battle()), 1);
    EXPECT_EQ(countOf<CatchLayer>(battle()), 0);
    EXPECT_EQ(store().getInt(profile::PETNUM, 0), petNum);
}

TEST_F(DecidedFightTest, ACaptureRollBeforeTheKnockOutStoresThePetAndShowsItsScreenInsteadOfTheCardDraw) {
    // Hero skill 6 fills the pet buttons; the first releases 0.5 s later and
    // knocks out the weakened enemy after the capture roll has succeeded.
    store().setInt(profile::SKILL1, 6);
    newBattle(1, false);
    data()->g_catchRate = 100;
    store().setInt(profile::MYZOBEAN, 100);
    store().setInt(profile::MYDIAMOND, 1000);
    const int petNum = store().getInt(profile::PETNUM, 0);
    battle()->enemyHp = 1;
    host().tap(centreOf(battle()->heroSkillItem1));
    host().tap(centreOf(battle()->catchItem));
    EXPECT_EQ(battle()->fightEnd, FightEnd::Captured);
    host().advance(1.5);
    EXPECT_LE(battle()->enemyHp, 0); // the release did land
    host().advance(2.0);
    EXPECT_EQ(countOf<CatchLayer>(battle()), 1);
    EXPECT_EQ(countOf<WinLayer>(battle()), 0);
    EXPECT_EQ(store().getInt(profile::PETNUM, 0), petNum + 1);
    host().advance(3.0);
    EXPECT_EQ(countOf<WinLayer>(battle()), 0);
}

TEST_F(DecidedFightTest, AClearRunningAtTimeUpLeavesTheEnemyTimerStopped) {
    newBattle(1, false);
    // A group of two or more, cleared just before the countdown runs out; its
    // end (n x 0.1 + 0.2 s later) comes after the time-up.
    Location group{-1, -1};
    for (int c = 0; c < 7 && group.column < 0; ++c)
        for (int r = 0; r < 6 && group.column < 0; ++r) {
            battle()->selectedStars(false);
            battle()->removeArray.clear();
            if (battle()->checkOn(c, r) >= 2) group = {c, r};
        }
    battle()->selectedStars(false);
    battle()->removeArray.clear();
    ASSERT_GE(group.column, 0);
    battle()->timeLeft = 0.05f;
    host().tap(battle()->cellCentre(group.column, group.row));
    host().tap(battle()->cellCentre(group.column, group.row));
    host().advance(0.2);
    ASSERT_EQ(battle()->fightEnd, FightEnd::TimeUp);
    const size_t eventsAtTimeUp = battle()->events().size();
    host().advance(10.0);
    EXPECT_FALSE(battle()->isScheduled("EnemyAttack"));
    EXPECT_FALSE(battle()->timerRunning && battle()->isScheduled("runTime"));
    for (size_t i = eventsAtTimeUp; i < battle()->events().size(); ++i)
        EXPECT_NE(battle()->events()[i].text.rfind("enemy skill", 0), 0u) << battle()->events()[i].text;
    EXPECT_EQ(countOf<LostLayer>(battle()), 1);
    EXPECT_FALSE(battle()->canTouch);
}

TEST_F(DecidedFightTest, EndlessTimeUpAndAKnockOutAroundItGiveOneOutcome) {
    // The countdown runs 0.6 units a second: 1.2 units left is time-up in 2 s.
    // The enemy's knock-out comes 0.8 s after the hit.
    for (double hitAt : {0.0, 0.8, 1.1, 1.5, 2.3, 3.0}) {
        SCOPED_TRACE(testing::Message() << "hit " << hitAt << " s after the countdown showed 1.2");
        newBattle(1, true);
        battle()->timeLeft = 1.2f;
        host().advance(hitAt);
        knockOutEnemy();
        host().advance(6.0);
        const bool handedOver = data()->g_killCount == 1;
        const bool lost = countOf<LostLayer>(battle()) == 1;
        EXPECT_NE(handedOver, lost);
        EXPECT_LE(data()->g_killCount, 1);
        EXPECT_LE(countOf<LostLayer>(battle()), 1);
        if (handedOver) {
            EXPECT_GT(battle()->timeLeft, 100);
            EXPECT_EQ(battle()->fightEnd, FightEnd::None);
            continue;
        }
        // Time-up ended the run: no countdown back to 120, and a pet that
        // falls under the loss screen is offered no revive and no card draw.
        EXPECT_EQ(battle()->fightEnd, FightEnd::TimeUp);
        EXPECT_FLOAT_EQ(battle()->timeLeft, 0);
        knockOutPet();
        host().advance(16.0);
        EXPECT_EQ(countOf<ZsbzLayer>(battle()), 0);
        EXPECT_EQ(countOf<WinLayer>(battle()), 0);
        EXPECT_EQ(data()->g_killCount, 0);
    }
}

TEST_F(DecidedFightTest, AKnockOutDuringThePauseKeepsTheBackKeyOffUnderTheCardDraw) {
    newBattle(1, false);
    knockOutEnemy();
    tapButton(battle(), "pauseBtnNormal.png");
    ASSERT_NE(child<PauseLayer>(battle()), nullptr);
    // The hit lands while the game is paused; the card draw opens below.
    host().advance(2.0);
    ASSERT_EQ(countOf<WinLayer>(battle()), 1);
    tapButton(child<PauseLayer>(battle()), "jieshu/jixu.png");
    host().advance(0.3);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
    EXPECT_FALSE(battle()->isScheduled("EnemyAttack"));
    host().backKey();
    host().stepFrames(2);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
    // The pause button, reached under the card draw, holds nothing either.
    battle()->menuPauseCallback();
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
    EXPECT_EQ(countOf<WinLayer>(battle()), 1);
}

TEST_F(DecidedFightTest, EndlessCaptureAndKnockOutInOneSecondHandOverOnce) {
    struct Case {
        const char* name;
        double captureAfter; // seconds after the knock-out hit
        bool captured;
    };
    for (const Case c : {Case{"roll before the knock-out", 0.3, true}, Case{"roll after the knock-out", 0.9, false}}) {
        SCOPED_TRACE(c.name);
        newBattle(1, true);
        data()->g_catchRate = 100;
        store().setInt(profile::MYZOBEAN, 100);
        const int petNum = store().getInt(profile::PETNUM, 0);
        const int value = data()->enemydata.level * data()->enemydata.type;
        data()->readWplJson(20);
        const int cards = data()->itemdata.amount;
        knockOutEnemy();
        host().advance(c.captureAfter);
        host().tap(centreOf(battle()->catchItem));
        host().advance(4.0);
        EXPECT_EQ(data()->g_killCount, 1);
        EXPECT_EQ(store().getInt(profile::PETNUM, 0), petNum + (c.captured ? 1 : 0));
        // Paid with a capture card when one is held, else with two beans.
        data()->readWplJson(20);
        const int paid = (100 - store().getInt(profile::MYZOBEAN, 0)) / 2 + (cards - data()->itemdata.amount);
        EXPECT_EQ(paid, c.captured ? 1 : 0);
        // A capture counts the enemy twice, a knock-out once; never more.
        EXPECT_EQ(data()->g_myScore, (c.captured ? 2 : 1) * value);
        EXPECT_EQ(battle()->fightEnd, FightEnd::None);
        EXPECT_TRUE(battle()->isScheduled("EnemyAttack"));
    }
}

TEST_F(DecidedFightTest, FightersComeBackToTheirPlacesAfterEveryHandOverAndRevive) {
    newBattle(1, true);
    const Vec2 petPlace{120, 915}, enemyPlace{520, 915};
    expectInPlace(battle()->petRole, petPlace, "pet at the start");
    expectInPlace(battle()->enemyRole, enemyPlace, "enemy at the start");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round + 1);
        // The knock-out's spawn of an upward and a sideways flight, then the
        // way back, while the pet lunges at the next enemy.
        knockOutEnemy();
        host().advance(0.85);
        battle()->petSkill(1, true);
        host().advance(3.0);
        expectInPlace(battle()->enemyRole, enemyPlace, "enemy after a knock-out");
        expectInPlace(battle()->petRole, petPlace, "pet after a knock-out");
    }
    data()->g_catchRate = 100;
    store().setInt(profile::MYZOBEAN, 100);
    host().tap(centreOf(battle()->catchItem));
    host().advance(4.0);
    expectInPlace(battle()->enemyRole, enemyPlace, "enemy after a capture");
    for (int revive = 0; revive < 2; ++revive) {
        knockOutPet();
        host().advance(0.9);
        auto* prompt = child<ZsbzLayer>(battle());
        ASSERT_NE(prompt, nullptr);
        host().advance(0.5);
        tapButton(prompt, "jieshu/shouc.png");
        host().advance(1.5);
        expectInPlace(battle()->petRole, petPlace, "pet after a revive");
        EXPECT_TRUE(battle()->canTouch);
    }
}

TEST_F(DecidedFightTest, OutcomeScreensCoverTheTopBar) {
    newBattle(1, false);
    battle()->timeLeft = 0.02f;
    host().advance(2.0);
    auto* lost = child<LostLayer>(battle());
    ASSERT_NE(lost, nullptr);
    // Drawn in z-order among the battle layer's children: the pause button,
    // the shop counters and the countdown lie under the dimmed screen.
    EXPECT_LT(battle()->topMenu->getZOrder(), lost->getZOrder());
    EXPECT_LT(static_cast<Node*>(battle()->timeLabel)->getZOrder(), lost->getZOrder());
    EXPECT_GT(battle()->topMenu->getZOrder(), battle()->petRole->getZOrder());
}
