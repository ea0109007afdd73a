// The outcome flows as a player meets them: every screen here is opened by the
// battle itself (a knock-out by a real attack, the countdown, the capture
// button, the hero buttons, a clear), never by calling a screen directly.
#include "support/OutcomeFixture.h"

#include <filesystem>
#include <string>

#include "board/MenuSkillItem.h"
#include "board/Star.h"
#include "combat/CatchLayer.h"
#include "combat/LostLayer.h"
#include "combat/PauseLayer.h"
#include "combat/WinLayer.h"
#include "combat/WinLayerNext.h"
#include "combat/WinLayerNext_wjms.h"
#include "combat/ZsbzLayer.h"
#include "combat/role.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "map/HelpLayer.h"
#include "storage/KeyValueStore.h"
#include "ui/MenuItemToggle.h"
#include "widgets/MenuScale.h"

using namespace glen;

namespace {

KeyValueStore& store() { return KeyValueStore::shared(); }
GameData* data() { return GameData::shareGameData(); }

int count(GameLayer* battle, const std::string& text) {
    int n = 0;
    for (const auto& e : battle->events()) n += e.text == text;
    return n;
}

} // namespace

class HookFlowTest : public OutcomeFixture {};

TEST_F(HookFlowTest, AKnockOutLeadsThroughTheCardDrawToTheScoreScreenWithItsRewardsWritten) {
    startBattle(2, false);
    untilPlay();
    data()->g_score = 2500;
    const int exp = store().getInt(profile::MYEXP, 0);
    knockOutEnemy();
    host().advance(0.8 + 1.1); // bar, then the win screen 1 s after the check
    EXPECT_FALSE(battle()->fightActive);
    auto* win = child<WinLayer>(battle());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->getZOrder(), 10);
    EXPECT_EQ(count(battle(), "win screen"), 1);
    host().advance(1.0);
    host().tap(win->faceDownCard(0)->getPosition());
    EXPECT_TRUE(win->picked());
    host().advance(1.2);
    const int diamonds = store().getInt(profile::MYDIAMOND, 0);
    tapButton(win, "jieshu/shouc.png");
    auto* score = child<WinLayerNext>(battle());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(child<WinLayer>(battle()), nullptr);
    // Area 2: 50..99 diamonds, granted as the screen opens.
    EXPECT_GE(score->reward(), 50);
    EXPECT_LE(score->reward(), 99);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds + score->reward());
    EXPECT_EQ(store().getInt(profile::MYEXP, 0), exp + 1);
    EXPECT_EQ(store().getInt(profile::MYSCORE, 0), data()->g_score);
    // Back before the score screen takes it (1.2 s) does nothing, and the
    // finished battle's own Back key does not pause it either.
    host().backKey();
    host().stepFrames(1);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
    EXPECT_EQ(child<WinLayerNext>(battle()), score);
    // The late countdown tick of a finished fight stacks nothing on top.
    host().advance(3.0);
    EXPECT_EQ(child<LostLayer>(battle()), nullptr);
}

TEST_F(HookFlowTest, APetKnockOutAndATimeOutOpenTheLossScreen) {
    for (const bool timeOut : {false, true}) {
        SCOPED_TRACE(timeOut ? "time-out" : "knock-out");
        startBattle(1, false);
        untilPlay();
        data()->g_score = 900;
        store().setInt(profile::MYSCORE, 100);
        const int diamonds = store().getInt(profile::MYDIAMOND, 0);
        if (timeOut)
            battle()->timeLeft = 0.02f;
        else
            knockOutPet();
        host().advance(1.5);
        EXPECT_EQ(child<LostLayer>(battle()), nullptr) << "too early";
        host().advance(0.4);
        auto* lost = child<LostLayer>(battle());
        ASSERT_NE(lost, nullptr);
        EXPECT_EQ(lost->getZOrder(), 10);
        EXPECT_EQ(store().getInt(profile::MYSCORE, 0), 900);
        EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds);
        EXPECT_FALSE(battle()->isScheduled("EnemyAttack"));
    }
}

TEST_F(HookFlowTest, TheCaptureButtonOpensTheCaptureScreenWhoseCollectLeadsToTheScore) {
    startBattle(1, false);
    untilPlay();
    data()->g_catchRate = 100; // always caught; paid with beans
    store().setInt(profile::MYZOBEAN, 10000);
    const int petNum = store().getInt(profile::PETNUM, 0);
    host().tap(centreOf(battle()->catchItem));
    host().advance(2.7);
    EXPECT_EQ(child<CatchLayer>(battle()), nullptr);
    host().advance(0.2);
    auto* capture = child<CatchLayer>(battle());
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->getZOrder(), 10);
    EXPECT_EQ(store().getInt(profile::PETNUM, 0), petNum + 1);
    EXPECT_FALSE(battle()->enemyPlate->isVisible());
    host().advance(1.0);
    tapButton(capture, "jieshu/shouc.png");
    host().stepFrames(1);
    EXPECT_EQ(child<CatchLayer>(battle()), nullptr);
    auto* score = child<WinLayerNext>(battle());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getZOrder(), 99);
}

// A capture whose pet record cannot be written (here the pet file's name is
// taken by a folder, which defeats the rename even for root) keeps the pet
// count: a count that names a missing pet would break every later pet number.
TEST_F(HookFlowTest, ACaptureWhoseRecordCannotBeWrittenKeepsThePetCount) {
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "normal");
        startBattle(1, endless);
        untilPlay();
        data()->g_catchRate = 100;
        store().setInt(profile::MYZOBEAN, 10000);
        const int petNum = store().getInt(profile::PETNUM, 0);
        const std::filesystem::path pets = RecordFiles::writablePath(RecordFiles::kPetFile);
        std::filesystem::rename(pets, pets.string() + ".kept");
        std::filesystem::create_directory(pets);
        host().tap(centreOf(battle()->catchItem));
        host().advance(3.0);
        EXPECT_EQ(store().getInt(profile::PETNUM, 0), petNum);
        std::filesystem::remove(pets);
        std::filesystem::rename(pets.string() + ".kept", pets);
    }
}

TEST_F(HookFlowTest, AnEndlessCaptureBringsTheNextEnemyAndCountsItTwice) {
    startBattle(1, true);
    untilPlay();
    data()->g_catchRate = 100;
    store().setInt(profile::MYZOBEAN, 10000);
    const int petNum = store().getInt(profile::PETNUM, 0);
    const int value = data()->enemydata.level * data()->enemydata.type;
    host().tap(centreOf(battle()->catchItem));
    host().stepFrames(1);
    EXPECT_EQ(store().getInt(profile::PETNUM, 0), petNum + 1);
    EXPECT_EQ(data()->g_myScore, value);
    host().advance(1.1);
    EXPECT_EQ(data()->g_killCount, 1);
    EXPECT_EQ(data()->g_myScore, 2 * value);
    EXPECT_EQ(child<CatchLayer>(battle()), nullptr);
    EXPECT_TRUE(battle()->fightActive);
    // The next enemy walks in and play resumes 2.6 s after the hand-over.
    host().advance(2.8);
    EXPECT_TRUE(battle()->canTouch);
    EXPECT_EQ(battle()->enemyRole->getOpacity(), 255);
}

TEST_F(HookFlowTest, AFallenPetIsOfferedTheReviveAndTheRunEndsWhenItIsDeclined) {
    struct Case {
        const char* name;
        int wins;
        bool revive;
        double answerAfter; // seconds between the prompt opening and the answer
        bool byBackKey;     // declined with the Back key rather than the cancel button
    };
    // A revive answered at once lands before the fallen fight's own stop (0.5 s
    // after the knock-out): the revived fight must keep its countdown and enemy.
    for (const Case c : {Case{"revive", 0, true, 0.7, false}, Case{"revive at once", 0, true, 0.1, false},
                         Case{"decline, none beaten", 0, false, 0.7, false},
                         Case{"decline, two beaten, Back key", 2, false, 0.7, true}}) {
        SCOPED_TRACE(c.name);
        data()->g_noPopup = true; // as the world map leaves it (a case may end paused)
        startBattle(1, true);
        untilPlay();
        for (int i = 0; i < c.wins; ++i) {
            knockOutEnemy();
            host().advance(0.9 + 1.2 + 2.0); // knock-out, hand-over, walk-in
        }
        ASSERT_EQ(data()->g_killCount, c.wins);
        knockOutPet();
        host().advance(0.9);
        auto* prompt = child<ZsbzLayer>(battle());
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->getZOrder(), 1000);
        host().advance(c.answerAfter);
        if (c.revive) {
            tapButton(prompt, "jieshu/shouc.png");
            host().advance(1.0);
            EXPECT_EQ(child<ZsbzLayer>(battle()), nullptr);
            EXPECT_EQ(battle()->petHp, data()->petdata.hp - 1);
            EXPECT_TRUE(battle()->fightActive);
            EXPECT_TRUE(battle()->isScheduled("runTime"));
            EXPECT_TRUE(battle()->isScheduled("EnemyAttack"));
            const float time = battle()->timeLeft;
            host().advance(0.5);
            EXPECT_LT(battle()->timeLeft, time);
            // The fight goes on, and so does its Back key: it pauses.
            host().backKey();
            host().stepFrames(1);
            EXPECT_NE(child<PauseLayer>(battle()), nullptr);
            continue;
        }
        if (c.byBackKey) {
            host().backKey();
            host().stepFrames(1);
        } else {
            tapButton(prompt, "jieshu/shouc_quxiao.png");
        }
        host().advance(0.5);
        // The run is over: no pause screen over its result, then or later.
        EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
        host().backKey();
        host().stepFrames(1);
        EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
        if (c.wins == 0) {
            EXPECT_EQ(child<WinLayer>(battle()), nullptr);
            EXPECT_NE(child<WinLayerNext_wjms>(battle()->getParent()), nullptr);
        } else {
            auto* win = child<WinLayer>(battle());
            ASSERT_NE(win, nullptr);
            EXPECT_EQ(win->amount(), c.wins);
        }
    }
}

TEST_F(HookFlowTest, ThePauseScreenHoldsTheFightSwitchesMusicResumesOnceAndFleesWithoutAResult) {
    startBattle(1, false);
    untilPlay();
    store().setBool(profile::isSound, true);
    const int diamonds = store().getInt(profile::MYDIAMOND, 0);
    const int best = store().getInt(profile::MYSCORE, 0);
    data()->g_score = best + 5000;

    tapButton(battle(), "pauseBtnNormal.png");
    auto* pause = child<PauseLayer>(battle());
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->getZOrder(), 19990);
    EXPECT_FALSE(data()->g_noPopup);
    EXPECT_FALSE(battle()->isScheduled("EnemyAttack"));
    const float held = battle()->timeLeft;
    host().advance(1.0);
    EXPECT_EQ(battle()->timeLeft, held);

    // The music switch is stored at once, both ways.
    host().tap(centreOf(pause->musicToggle()));
    host().stepFrames(1);
    EXPECT_FALSE(store().getBool(profile::isSound, true));
    EXPECT_EQ(pause->musicToggle()->getSelectedIndex(), 1u);
    host().tap(centreOf(pause->musicToggle()));
    host().stepFrames(1);
    EXPECT_TRUE(store().getBool(profile::isSound, false));

    // Resume pressed twice in quick succession: one resume, the screen goes.
    Node* resume = buttonWith(pause, "jieshu/jixu.png");
    ASSERT_NE(resume, nullptr);
    host().tap(centreOf(resume));
    host().tap(centreOf(resume));
    host().advance(0.2);
    EXPECT_EQ(child<PauseLayer>(battle()), nullptr);
    EXPECT_TRUE(data()->g_noPopup);
    EXPECT_TRUE(battle()->isScheduled("EnemyAttack"));
    EXPECT_LT(battle()->timeLeft, held);

    // The Back key pauses again (it came back with the resume); flee leaves
    // for the world map with nothing granted or stored.
    host().backKey();
    host().stepFrames(1);
    pause = child<PauseLayer>(battle());
    ASSERT_NE(pause, nullptr);
    tapButton(pause, "jieshu/taopao.png");
    host().advance(1.2);
    EXPECT_NE(Director::getInstance()->getRunningScene(), battleScene());
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), diamonds);
    EXPECT_EQ(store().getInt(profile::MYSCORE, 0), best);
}

TEST_F(HookFlowTest, KnockOutsFromTheBossThresholdBringBossesWithTheirAura) {
    startBattle(3, true);
    untilPlay();
    for (int i = 0; i < 5; ++i) {
        knockOutEnemy();
        host().advance(0.9 + 1.2 + 0.7);
    }
    EXPECT_EQ(data()->g_killCount, 5);
    EXPECT_TRUE(battle()->enemySkull->isVisible());
    EXPECT_FALSE(battle()->catchItem->isVisible());
    EXPECT_NE(battle()->enemyRole->getChildByTag(role::kBossAuraTag), nullptr);
    EXPECT_GT(battle()->enemyHpBonus, 0);
    EXPECT_EQ(battle()->enemyHpMax, battle()->enemyHp + 1);
    const int firstBonus = battle()->enemyHpBonus;
    knockOutEnemy();
    host().advance(0.9 + 1.2 + 0.7);
    EXPECT_GT(battle()->enemyHpBonus, firstBonus);
}

TEST_F(HookFlowTest, TheBattlesOwnTriggersOpenEachTutorialPageOnce) {
    startBattle(1, false);
    untilPlay();
    for (int i = 0; i < 6; ++i) store().setBool(profile::Newbie_guide[i], false);
    store().setInt(profile::SKILL1, 3);
    auto closePage = [&](bool resumes = true) {
        ASSERT_NE(child<HelpLayer>(battle()), nullptr);
        EXPECT_TRUE(Director::getInstance()->isPaused());
        host().tap({320, 568});
        host().stepFrames(1);
        if (resumes) {
            EXPECT_FALSE(Director::getInstance()->isPaused());
        }
    };
    // Page 1: the start of play.
    battle()->onTouch();
    EXPECT_EQ(count(battle(), "tutorial page 1"), 1);
    closePage();
    // Page 5: the first hero button, before the skill is paid.
    host().tap(centreOf(battle()->heroSkillItem1));
    host().stepFrames(1);
    EXPECT_EQ(count(battle(), "tutorial page 5"), 1);
    closePage();
    // Pages 2 and 3: a clear, and the automatic attack it sets off.
    host().advance(1.5);
    for (int c = 0; c < battle()->columnCount; ++c) battle()->getStarInArray(c, 0)->starType = 2;
    for (int r = 0; r < 2; ++r) {
        host().tap(battle()->cellCentre(3, 0));
        host().stepFrames(1);
    }
    host().advance(0.8);
    EXPECT_EQ(count(battle(), "tutorial page 2"), 1);
    closePage();
    host().advance(2.5);
    if (child<HelpLayer>(battle())) closePage();
    EXPECT_EQ(count(battle(), "tutorial page 3"), 1);
    // Page 4 from the next start of play, then page 6 from the next free tap.
    battle()->onTouch();
    host().advance(0.4);
    EXPECT_EQ(count(battle(), "tutorial page 4"), 1);
    // Page 4 does not swallow: the tap that closes it may already be the one
    // the catcher takes, and page 6 is up at once.
    closePage(false);
    host().stepFrames(1);
    if (count(battle(), "tutorial page 6") == 0) {
        host().tap({320, 990});
        host().stepFrames(2);
    }
    EXPECT_EQ(count(battle(), "tutorial page 6"), 1);
    closePage();
    // Nothing opens a second time.
    battle()->onTouch();
    host().advance(3.0);
    for (int step = 1; step <= 6; ++step)
        EXPECT_EQ(count(battle(), "tutorial page " + std::to_string(step)), 1) << step;
}
