// The fight's rules on a plain state: hit points, the decision of a fight,
// the countdown, what attacks are worth, the hero skills' and the capture's
// terms and the endless run's growth, with draws and ticks given by the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "combat/FightRules.h"

using namespace fightrules;

namespace {

// Draws that replay a fixed list, then fail loudly.
Draw replay(std::vector<int> values) {
    // The position is shared, so copies of the returned Draw continue one list instead of each
    // restarting it. The bound passed to a draw is ignored: values come back as listed, even
    // outside the range a rule asked for. Past the end the test fails but gets 0, so the rule can
    // still finish. Values left over are not reported.
    auto next = std::make_shared<size_t>(0);
    return [values = std::move(values), next](int) {
        if (*next >= values.size()) ADD_FAILURE() << "a rule drew more than expected";
        return *next < values.size() ? values[(*next)++] : 0;
    };
}

// For rules that must decide without chance. It returns 0 after recording the failure, so the
// remaining checks still run.
const Draw noDraw = [](int) {
    ADD_FAILURE() << "no draw expected";
    return 0;
};

class FightRulesTest : public ::testing::Test {
protected:
    uint64_t frame = 0;
    // The log asks this function for the frame whenever an entry is added, so a test sets frame
    // before the call it wants stamped.
    BattleLog log{[this] { return frame; }};
    FightState fight;

    void SetUp() override {
        // Pet and enemy get different maximums, so a rule that capped one side by the other's
        // limit would show.
        fight.petHp = fight.petHpMax = 1000;
        fight.enemyHp = fight.enemyHpMax = 800;
    }
    std::string lastEntry() const { return log.entries().empty() ? "" : log.entries().back().text; }
};

// Types 1 and 2 take the amount from the enemy and the pet; types 3 and 4 heal them by 15 % of
// what they have left. 500 becomes 575, but 990 would become 1138 and stops at 999. Both sides are
// reset for each case, so the cases do not depend on their order.
TEST_F(FightRulesTest, HitPointsChangeByKindAndHealsStopShortOfFull) {
    struct Case {
        int type, amount, petBefore, enemyBefore, petAfter, enemyAfter;
    } cases[] = {
        {0, 1, 1000, 800, 999, 799}, // the opening tick takes one from both
        {1, 90, 1000, 800, 1000, 710}, {2, 90, 1000, 800, 910, 800},
        {3, 5, 500, 800, 575, 800}, // 15 % of what the pet has, whatever the amount
        {3, 5, 990, 800, 999, 800}, // never to full: max - 1
        {4, 5, 1000, 100, 1000, 115},  {4, 5, 1000, 799, 1000, 799},
    };
    for (const Case& c : cases) {
        fight.petHp = c.petBefore;
        fight.enemyHp = c.enemyBefore;
        ASSERT_TRUE(applyHp(fight, c.type, c.amount, log)) << c.type;
        EXPECT_EQ(fight.petHp, c.petAfter) << c.type;
        EXPECT_EQ(fight.enemyHp, c.enemyAfter) << c.type;
        EXPECT_EQ(lastEntry(), "hp pet " + std::to_string(c.petAfter) + " enemy " + std::to_string(c.enemyAfter));
    }
    const size_t logged = log.entries().size();
    // A type that changes nothing returns false and adds no log entry, which keeps the log's hash
    // free of it.
    EXPECT_FALSE(applyHp(fight, 5, 100, log)); // a guard changes no hit points
    EXPECT_EQ(log.entries().size(), logged);
    // Percentages are truncated toward zero: 99.875 gives 99 and -2.5 gives -2. A maximum of 0
    // gives 0 instead of a division by zero.
    EXPECT_EQ(barPercent(799, 800), 99);
    EXPECT_EQ(barPercent(-20, 800), -2);
    EXPECT_EQ(barPercent(10, 0), 0);
}

// The first decision stands: a later one returns false and logs nothing. restart clears a
// knock-out and refills the clock, but after TimeUp both restart and reopen refuse and leave the
// state as it was.
TEST_F(FightRulesTest, AFightIsDecidedOnceAndATimeOutNeverReopens) {
    frame = 42;
    EXPECT_TRUE(decide(fight, FightEnd::EnemyDown, log));
    EXPECT_FALSE(fight.fightActive);
    EXPECT_FALSE(decide(fight, FightEnd::PetDown, log)); // a double knock-out stays a win
    EXPECT_EQ(fight.fightEnd, FightEnd::EnemyDown);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].frame, 42u);
    EXPECT_EQ(log.entries()[0].text, "fight decided: enemy down");

    fight.timeLeft = 3;
    EXPECT_TRUE(restart(fight));
    EXPECT_FALSE(fight.decided());
    EXPECT_TRUE(fight.fightActive);
    EXPECT_TRUE(fight.timerRunning);
    EXPECT_FLOAT_EQ(fight.timeLeft, kFightSeconds);

    // None is not an outcome, so it neither ends the fight nor blocks the real decision that
    // follows.
    EXPECT_FALSE(decide(fight, FightEnd::None, log));
    EXPECT_TRUE(decide(fight, FightEnd::TimeUp, log));
    EXPECT_FALSE(restart(fight));
    EXPECT_FALSE(reopen(fight));
    EXPECT_EQ(fight.fightEnd, FightEnd::TimeUp);
    EXPECT_FALSE(fight.fightActive);
}

TEST_F(FightRulesTest, TheCountdownTicksToZeroAndStartsTheLowTimeMusicOnce) {
    fight.timeLeft = 6.02f;
    int lowTimes = 0, ticks = 0;
    Tick t;
    while (!(t = tick(fight)).atZero) {
        lowTimes += t.lowTime;
        // Ends the test if the clock stops falling, which would otherwise loop forever.
        ASSERT_LT(++ticks, 1000);
    }
    EXPECT_EQ(lowTimes, 1);
    EXPECT_FALSE(fight.lowTimeVoice);
    // A tick takes about 0.01 s, so 6.02 s is some 602 ticks. The range leaves one tick each way
    // for float rounding.
    EXPECT_GE(ticks, 601);
    EXPECT_LE(ticks, 603);
    EXPECT_EQ(fight.timeLeft, 0.0f);
    EXPECT_TRUE(tick(fight).atZero); // it stays at 0
    EXPECT_EQ(fight.timeLeft, 0.0f);
}

// Attacks 1 and 2 use the first stat and 3 to 6 the second. The value is stat - 10 + 20 * draw +
// bonus, cut to an integer: a draw of 0.99999 on 100 gives 109.9998, hence 109.
TEST_F(FightRulesTest, AttacksUseTheirStatASpreadOfTenAndTheBonus) {
    EXPECT_EQ(attackStat(1, 100, 60), 100);
    EXPECT_EQ(attackStat(2, 100, 60), 100);
    for (int id : {3, 4, 5, 6}) EXPECT_EQ(attackStat(id, 100, 60), 60) << id;
    EXPECT_EQ(attackValue(100, 0.0, 0), 90);
    EXPECT_EQ(attackValue(100, 0.5, 0), 100);
    EXPECT_EQ(attackValue(100, 0.99999, 0), 109);
    EXPECT_EQ(attackValue(100, 0.5, 40), 140);
    EXPECT_EQ(attackValue(5, 0.0, 0), -5); // truncated toward zero
    // 5 - 10 + 0.2 is -4.8, which becomes -4; rounding down would give -5. A weak stat can
    // therefore yield a negative value.
    EXPECT_EQ(attackValue(5, 0.01, 0), -4);
    EXPECT_EQ(attackScore(replay({0})), 100);
    EXPECT_EQ(attackScore(replay({499})), 599);
    // The pet's attack draws its spread, then its score; the enemy's scores nothing.
    const Attack pet = attack(
        2, true, 100, 40, [] { return 0.5; }, replay({7}), log);
    EXPECT_EQ(pet.value, 140);
    EXPECT_EQ(pet.score, 107);
    EXPECT_EQ(lastEntry(), "pet skill 2 value 140");
    // The enemy gets noDraw because an extra draw for a score it does not earn would shift the
    // later draws of a seeded battle.
    const Attack enemy = attack(
        3, false, 60, 0, [] { return 0.0; }, noDraw, log);
    EXPECT_EQ(enemy.value, 50);
    EXPECT_EQ(enemy.score, 0);
    EXPECT_EQ(lastEntry(), "enemy skill 3 value 50");
    // Columns are the attack id, whether the pet attacks, and the expected gesture. Attack 1 gives
    // 2 for the pet and 3 for the enemy; the other ids tried give 0 and 1.
    const int gestures[][3] = {{1, 1, 2}, {2, 1, 0}, {6, 1, 0}, {1, 0, 3}, {4, 0, 1}};
    for (const auto& g : gestures) EXPECT_EQ(gesture(g[0], g[1] != 0), g[2]) << g[0] << " " << g[1];
}

TEST_F(FightRulesTest, ALevelOneEnemyAlwaysUsesItsFirstSkill) {
    const Uniform never = [] {
        ADD_FAILURE() << "a level-1 enemy draws nothing";
        return 0.0;
    };
    EXPECT_EQ(enemySkill(1, 4, 5, 6, never), 4);
    EXPECT_EQ(enemySkill(2, 4, 5, 6, [] { return 0.0; }), 4);
    // From level 2 the draw is split into thirds: 0.34 lies just past the first, so it picks the
    // second skill.
    EXPECT_EQ(enemySkill(2, 4, 5, 6, [] { return 0.34; }), 5);
    EXPECT_EQ(enemySkill(3, 4, 5, 6, [] { return 0.99999; }), 6);
}

TEST_F(FightRulesTest, HeroSkillTerms) {
    // Levels 0 to 2 have their own waiting times; 3 and -1, outside that range, both fall to one
    // second.
    const int cooldowns[][2] = {{0, 10}, {1, 8}, {2, 5}, {3, 1}, {-1, 1}};
    for (const auto& c : cooldowns) EXPECT_EQ(heroCooldownSeconds(c[0]), c[1]) << c[0];
    EXPECT_EQ(heroSkillScore(replay({99})), 1099);
    EXPECT_EQ(heroFillSlot(0, noDraw), 1); // an empty second slot: no coin is tossed
    EXPECT_EQ(heroFillSlot(3, replay({1})), 2);
    EXPECT_EQ(heroFillSlot(3, replay({0})), 1);
    // A scroll is used before diamonds are looked at, so a balance of 0 does not matter. Without
    // one, exactly the price is enough.
    EXPECT_EQ(heroPayment(true, 0, 100), Payment::Scroll);
    EXPECT_EQ(heroPayment(false, 99, 100), Payment::Refused);
    EXPECT_EQ(heroPayment(false, 100, 100), Payment::Diamonds);
}

TEST_F(FightRulesTest, CaptureTerms) {
    // The arguments are whether a card is held, the beans owned and the price in beans. Without a
    // card or enough beans the answer is GiveCard, not a refusal.
    EXPECT_EQ(guaranteedCapturePayment(false, 1, 2), CapturePayment::GiveCard);
    EXPECT_EQ(guaranteedCapturePayment(false, 2, 2), CapturePayment::Beans);
    EXPECT_EQ(guaranteedCapturePayment(true, 0, 2), CapturePayment::Card);
    EXPECT_EQ(guaranteedCapturePayment(true, 50, 2), CapturePayment::Card); // a held card goes first
    EXPECT_EQ(diamondCapturePayment(4), CapturePayment::Refused);
    EXPECT_EQ(diamondCapturePayment(5), CapturePayment::Diamonds);
    EXPECT_EQ(captureRoll(40, replay({37}), log), 37);
    EXPECT_EQ(lastEntry(), "capture roll 37 rate 40");
    // The roll must be below the rate, so at rate 1 a roll of 0 succeeds and a roll of 1 does not.
    EXPECT_TRUE(captureSucceeds(0, 1));
    EXPECT_FALSE(captureSucceeds(1, 1));
    EXPECT_TRUE(captureSucceeds(99, 100));
}

// The area rises after each five kills: from area 1, kill 5 is still area 1, 6 is area 2 and 11 is
// area 3. Bosses are on at kill 15, 10 or 5 for starting areas 1, 2 and 3.
TEST_F(FightRulesTest, TheEndlessRunMovesOnAndItsBossesCompound) {
    struct Case {
        int startArea, kills, area;
        bool boss;
    } cases[] = {
        {1, 0, 1, false}, {1, 5, 1, false}, {1, 6, 2, false}, {1, 10, 2, false}, {1, 11, 3, false}, {1, 15, 3, true},
        {2, 1, 2, false}, {2, 6, 3, false}, {2, 10, 3, true}, {3, 1, 3, false},  {3, 5, 3, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(areaFor(c.startArea, c.kills), c.area) << c.startArea << " " << c.kills;
        EXPECT_EQ(c.kills >= bossFrom(c.startArea), c.boss) << c.startArea << " " << c.kills;
    }
    EXPECT_EQ(enemyIdFor(1, 0.0), 0);
    // An area's ids start 36 after the previous area's and the draw spans 35 of them: 0 to 34 in
    // area 1, and up to 72 + 34 = 106 in area 3.
    EXPECT_EQ(enemyIdFor(1, 0.99999), 34);
    EXPECT_EQ(enemyIdFor(2, 0.0), 36);
    EXPECT_EQ(enemyIdFor(3, 0.99999), 106);
    int bonus = grownBonus(0, 1000, 0.1f);
    EXPECT_EQ(bonus, 1000);
    // The old bonus grows by the rate before the base is added again: 1000 * 1.1 + 1000 = 2100.
    bonus = grownBonus(bonus, 1000, 0.1f);
    EXPECT_EQ(bonus, 2100);
    EXPECT_EQ(enemyWorth(3, 4), 12);
}

TEST(BattleLogTest, KeepsTheLatestEntriesAndHearsEveryOne) {
    uint64_t frame = 0;
    BattleLog log([&frame] { return frame; });
    size_t heard = 0;
    log.setListener([&heard](const BattleLog::Entry&) { ++heard; });
    // Adds kLimit + 1 entries, one too many. The log then drops its oldest quarter at once: with a
    // limit of 100, 101 entries would become 76 and the oldest left would be from frame 25. The
    // listener still hears each entry.
    for (size_t i = 0; i <= BattleLog::kLimit; ++i) {
        frame = i;
        log.add("entry " + std::to_string(i));
    }
    EXPECT_EQ(heard, BattleLog::kLimit + 1);
    EXPECT_EQ(log.entries().size(), BattleLog::kLimit + 1 - BattleLog::kLimit / 4);
    EXPECT_EQ(log.entries().back().text, "entry " + std::to_string(BattleLog::kLimit));
    EXPECT_EQ(log.entries().front().frame, BattleLog::kLimit / 4);
}

TEST(BattleLogTest, TheHashSeesFramesTextsAndOrder) {
    auto hashOf = [](std::vector<std::pair<uint64_t, std::string>> entries) {
        uint64_t frame = 0;
        BattleLog log([&frame] { return frame; });
        for (auto& [f, text] : entries) {
            // Set before add, because the log reads the frame at that moment.
            frame = f;
            log.add(text);
        }
        return log.hash();
    };
    const uint64_t base = hashOf({{1, "clear 3 type 1"}, {2, "hp pet 10 enemy 5"}});
    EXPECT_EQ(base, hashOf({{1, "clear 3 type 1"}, {2, "hp pet 10 enemy 5"}}));
    EXPECT_NE(base, hashOf({{1, "clear 3 type 1"}, {3, "hp pet 10 enemy 5"}}));
    EXPECT_NE(base, hashOf({{1, "clear 3 type 2"}, {2, "hp pet 10 enemy 5"}}));
    EXPECT_NE(base, hashOf({{2, "hp pet 10 enemy 5"}, {1, "clear 3 type 1"}}));
    // 64-bit FNV-1a of nothing is its offset basis.
    EXPECT_EQ(hashOf({}), 14695981039346656037ull);
}

} // namespace
