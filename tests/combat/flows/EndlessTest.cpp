// The endless run: areas and bosses by kill count, compounding boss bonuses,
// the hand-overs after a win and a capture, the revive prompt and its
// countdown, and the end of the run.
#include "support/OutcomeFixture.h"

#include "board/MenuSkillItem.h"
#include "combat/EndlessRun.h"
#include "combat/WinLayer.h"
#include "combat/WinLayerNext_wjms.h"
#include "combat/ZsbzLayer.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "storage/KeyValueStore.h"

using namespace glen;

// These checks call the rules directly with no battle running, so a wrong threshold shows up here
// before it blurs the played rounds below.
TEST(EndlessRules, AreasAndBossesFollowTheStartArea) {
    struct Case {
        int startArea, kills, area;
        bool boss;
    };
    // Rows sit on either side of each step: from area 1 the area changes at 6 and 11 kills and
    // bosses begin at 15. Starting in area 2 moves the steps to 1, 6 and 10, and starting in area
    // 3 brings bosses at 5.
    const Case cases[] = {{1, 5, 1, false},  {1, 6, 2, false}, {1, 10, 2, false}, {1, 11, 3, false},
                          {1, 14, 3, false}, {1, 15, 3, true}, {2, 0, 1, false},  {2, 1, 2, false},
                          {2, 6, 3, false},  {2, 10, 3, true}, {3, 1, 3, false},  {3, 5, 3, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(EndlessRun::areaFor(c.startArea, c.kills), c.area) << c.startArea << " " << c.kills;
        EXPECT_EQ(c.kills >= EndlessRun::bossFrom(c.startArea), c.boss) << c.startArea << " " << c.kills;
    }
    // The second argument is a draw from 0 up to but not including 1, spread over the area's ids.
    // Area 1 runs from 0 to 34 and area 2 from 36 to 70, so 0.99999 must still land on the last id
    // and not one past it.
    EXPECT_EQ(EndlessRun::enemyIdFor(1, 0.0), 0);
    EXPECT_EQ(EndlessRun::enemyIdFor(1, 0.99999), 34);
    EXPECT_EQ(EndlessRun::enemyIdFor(2, 0.0), 36);
    EXPECT_EQ(EndlessRun::enemyIdFor(2, 0.99999), 70);
    EXPECT_EQ(EndlessRun::enemyIdFor(3, 0.99999), 106);
    // The new bonus is the held one plus a tenth of it plus the record: 1000 + 100 + 1000 = 2100.
    // With nothing held, only the record counts.
    EXPECT_EQ(EndlessRun::grownBonus(0, 1000), 1000);
    EXPECT_EQ(EndlessRun::grownBonus(1000, 1000), 2100);
}

class EndlessTest : public OutcomeFixture {
protected:
    GameData* data() { return GameData::shareGameData(); }
    // One beaten enemy, as the battle rules hand it over.
    void winRound() {
        // Calls the hand-over directly, without an attack. The 1.1 s let it finish, so calls can
        // follow one another and each starts on a fresh enemy.
        battle()->enemyHp = 0;
        EndlessRun::onEnemyDown(*battle());
        host().advance(1.1);
    }
};

TEST_F(EndlessTest, AWinBringsTheNextEnemyWithFullTimeAndScore) {
    startBattle(3, true);
    untilPlay();
    // Set well below full, so that a value above 119 afterwards can only come from a refill and
    // not from time left over.
    battle()->timeLeft = 50;
    winRound();
    EXPECT_EQ(data()->g_killCount, 1);
    EXPECT_GT(data()->g_myScore, 0);
    EXPECT_TRUE(battle()->fightActive);
    EXPECT_TRUE(battle()->timerRunning);
    EXPECT_GT(battle()->timeLeft, 119);
    EXPECT_TRUE(battle()->isScheduled("EnemyAttack"));
    // Started in area 3: the next enemy is already drawn from 72..106.
    EXPECT_GE(data()->g_enemyId, 72);
    EXPECT_LE(data()->g_enemyId, 106);
    EXPECT_EQ(battle()->enemyHpBonus, 0);
    EXPECT_TRUE(battle()->catchItem->isVisible());
}

TEST_F(EndlessTest, BossesStartAtTheThresholdAndTheirBonusesCompound) {
    startBattle(3, true);
    untilPlay();
    // Four wins stay one short of the threshold of 5 for a start in area 3, so the next win must
    // bring the first boss.
    for (int i = 0; i < 4; ++i) winRound();
    EXPECT_EQ(battle()->enemyHpBonus, 0);
    winRound();
    EXPECT_EQ(data()->g_killCount, 5);
    const int first = battle()->enemyHpBonus;
    EXPECT_GT(first, 0);
    EXPECT_FALSE(battle()->catchItem->isVisible());
    EXPECT_TRUE(battle()->enemySkull->isVisible());
    winRound();
    // The second boss adds its record plus a tenth of what was there.
    EXPECT_GE(battle()->enemyHpBonus, first + first / 10);
    // The bonus has to be part of the HP the boss fights with, not just a number kept beside it.
    EXPECT_GT(battle()->enemyHp, battle()->enemyHpBonus - 2);
}

TEST_F(EndlessTest, ACaptureCountsTheEnemyTwiceInTheRunScore) {
    startBattle(1, true);
    untilPlay();
    // Taken before the hand-over, which replaces the enemy these values describe. With level 3 and
    // type 2 the run score goes from 6 to 12.
    const int score = data()->enemydata.level * data()->enemydata.type;
    data()->g_myScore += score; // as the capture itself adds it
    EndlessRun::fightWjmsCatch(*battle());
    EXPECT_EQ(data()->g_killCount, 1);
    EXPECT_EQ(data()->g_myScore, 2 * score);
    host().advance(2.7);
    EXPECT_TRUE(battle()->canTouch);
}

TEST_F(EndlessTest, ReviveRestoresThePetAndTheFight) {
    startBattle(1, true);
    untilPlay();
    // A hit can take HP below zero, so the revive must set the HP outright; adding to it would end
    // 5 short.
    battle()->petHp = -5;
    battle()->fightActive = false;
    EndlessRun::onPetDown(*battle());
    auto* prompt = child<ZsbzLayer>(battle());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->getZOrder(), 1000);
    EXPECT_EQ(prompt->countdown, 3);
    prompt->confirmCallback();
    EXPECT_EQ(battle()->petHp, data()->petdata.hp - 1);
    EXPECT_TRUE(battle()->fightActive);
    host().advance(0.3);
    EXPECT_EQ(child<ZsbzLayer>(battle()), nullptr);
    // The countdown of the closed prompt does not end the run later.
    host().advance(13);
    // By now 13.3 s have passed since the revive, more than the 4 x 3.1 = 12.4 s an open prompt
    // lasts, so a countdown still running would have ended the run.
    EXPECT_EQ(child<WinLayer>(battle()), nullptr);
    EXPECT_EQ(child<WinLayerNext_wjms>(battle()->getParent()), nullptr);
}

TEST_F(EndlessTest, DecliningWithNoEnemyBeatenShowsTheEndlessScoreOnTheScene) {
    startBattle(1, true);
    untilPlay();
    KeyValueStore::shared().setInt(profile::MYKILL, 0);
    EndlessRun::onPetDown(*battle());
    child<ZsbzLayer>(battle())->cancelCallback();
    EXPECT_EQ(child<WinLayer>(battle()), nullptr);
    // With no kills the card draw is skipped and the score hangs on the battle's parent, so a
    // search among the battle's own children would miss it.
    auto* score = child<WinLayerNext_wjms>(battle()->getParent());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getZOrder(), 99);
    EXPECT_EQ(score->reward(), 0);
}

TEST_F(EndlessTest, DecliningAfterTwoWinsOpensTheCardDrawWithTheKillCount) {
    startBattle(1, true);
    untilPlay();
    winRound();
    winRound();
    // The card is known only once the screen has opened and granted it, so the amounts of all ids
    // 0 to 26 are noted first. Each read overwrites the shared itemdata, hence the copy.
    std::vector<int> before(27);
    for (int id = 0; id <= 26; ++id) {
        data()->readWplJson(id);
        before[id] = data()->itemdata.amount;
    }
    EndlessRun::onPetDown(*battle());
    child<ZsbzLayer>(battle())->cancelCallback();
    auto* win = child<WinLayer>(battle());
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->amount(), 2);
    data()->readWplJson(win->cardId());
    EXPECT_EQ(data()->itemdata.amount, before[win->cardId()] + 2);
    // Read before resuming, because the score screen updates this stored best. It keeps the larger
    // value: 40 against a run of 55 becomes 55, while 70 stays 70.
    const int kills = KeyValueStore::shared().getInt(profile::MYKILL, 0);
    win->resumeCallback();
    auto* score = child<WinLayerNext_wjms>(battle());
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(KeyValueStore::shared().getInt(profile::MYKILL, 0), std::max(kills, data()->g_myScore));
}

TEST_F(EndlessTest, TheReviveOfferExpiresAfterFourNumbersOf3Point1Seconds) {
    startBattle(1, true);
    untilPlay();
    // One win makes the expiry lead to the card draw, which the last check looks for; with none
    // beaten there would be no card draw.
    winRound();
    EndlessRun::onPetDown(*battle());
    auto* prompt = child<ZsbzLayer>(battle());
    ASSERT_NE(prompt, nullptr);
    // The number drops every 3.1 s: to 2 at 3.1 s, 1 at 6.2 s and 0 at 9.3 s. Zero is shown for
    // its full turn too, so the prompt closes at 12.4 s, between the last two checks.
    host().advance(3.0);
    EXPECT_EQ(prompt->countdown, 3);
    host().advance(0.2);
    EXPECT_EQ(prompt->countdown, 2);
    host().advance(9.0); // 12.2 s
    EXPECT_EQ(prompt->countdown, 0);
    EXPECT_EQ(child<ZsbzLayer>(battle()), prompt);
    host().advance(0.3); // 12.5 s
    EXPECT_EQ(child<ZsbzLayer>(battle()), nullptr);
    EXPECT_NE(child<WinLayer>(battle()), nullptr);
}
