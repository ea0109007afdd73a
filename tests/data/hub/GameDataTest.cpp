/*
 * Checks the starting state and the enemy draws of the shared GameData hub, and that GlobalInfo
 * hands out its wheel list by value. The RandEnemy fixture puts an enemy with known base values
 * into the hub, calls randEnemyData and reads the strengthened record back. Expected values come
 * from reseeding lrand48 and making the same draws by hand, so the number and the order of the
 * draws are part of what is held fixed. The hub is one instance for the whole process, so the
 * fixture clears what it touched after each test.
 */
#include "data/GameData.h"
#include "data/GlobalInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// Reads the shared instance as it stands, so it holds only while nothing run earlier in the
// process has left these members changed.
TEST(GameData, StartsZeroedExceptTheFontTime) {
    GameData* d = GameData::shareGameData();
    EXPECT_EQ(d, GameData::shareGameData());
    EXPECT_EQ(d->g_fontTime, 3);
    EXPECT_EQ(d->petdata, PetRecord{});
    EXPECT_EQ(d->enemydata, EnemyRecord{});
    EXPECT_EQ(d->itemdata, ItemRecord{});
    EXPECT_EQ(d->g_area + d->g_enemyId + d->g_petType + d->g_petNum + d->g_configTab + d->g_score + d->g_killCount +
                  d->g_myScore + d->g_catchRate + d->g_catchRoll + d->g_skill1 + d->g_skill2 + d->g_skill3,
              0);
    EXPECT_FALSE(d->g_nextPlay || d->g_wjms || d->g_enemyDefense || d->g_petDefense || d->g_showBulletin ||
                 d->g_noPopup || d->g_meiriLibao || d->g_jieriLibao || d->g_huodongLibao);
    EXPECT_TRUE(d->bulletinStr.empty() && d->pid_meiri.empty() && d->pid_jieri.empty() && d->pid_huodong.empty());
    for (int v : d->g_drawOdds) EXPECT_EQ(v, 0);
    for (int v : d->g_meiriItem) EXPECT_EQ(v, 0);
    for (int v : d->g_huodongNum) EXPECT_EQ(v, 0);
}

class RandEnemy : public ::testing::Test {
protected:
    // The base values are fixed, so a bonus shows as the difference from 100, 10 and 20. The rest
    // of the record is blank, skills included.
    void load(int area, int type) {
        d->g_area = area;
        d->enemydata = EnemyRecord{};
        d->enemydata.type = type;
        d->enemydata.hp = 100;
        d->enemydata.ap = 10;
        d->enemydata.mp = 20;
    }
    void TearDown() override {
        d->enemydata = EnemyRecord{};
        d->g_area = 0;
    }
    GameData* d = GameData::shareGameData();
};

TEST_F(RandEnemy, DrawsInTheStatedOrder) {
    struct Row {
        int area, type, h, a;
    };
    // h is the modulus of the hp bonus, a that of both the ap and the mp bonus. For area 1, type 4
    // the bonuses are 0..509 and 0..24, which gives hp 100..609, ap 10..34 and mp 20..44.
    for (Row r : {Row{1, 1, 300, 15}, Row{1, 4, 510, 25}, Row{2, 2, 730, 37}, Row{2, 3, 880, 45}, Row{3, 3, 1830, 93},
                  Row{3, 4, 2190, 112}}) {
        load(r.area, r.type);
        srand48(1234 + r.area * 10 + r.type);
        d->randEnemyData();

        // The same seed starts the same sequence again; it is then used up in the order hp, ap,
        // mp, first, second, third skill. Swapping two draws in randEnemyData would change the
        // numbers even though the ranges stayed right.
        srand48(1234 + r.area * 10 + r.type);
        int hp = 100 + static_cast<int>(lrand48() % r.h);
        int ap = 10 + static_cast<int>(lrand48() % r.a);
        int mp = 20 + static_cast<int>(lrand48() % r.a);
        int s1 = static_cast<int>(lrand48() % 4) + 1;
        int s2 = 0, s3 = 0;
        // A repeated skill is drawn again, and each rejected draw uses up a number too. A
        // different way of avoiding duplicates would shift the draws after it.
        if (r.type >= 2) do
                s2 = static_cast<int>(lrand48() % 6) + 1;
            while (s2 == s1);
        if (r.type >= 3) do
                s3 = static_cast<int>(lrand48() % 6) + 1;
            while (s3 == s1 || s3 == s2);
        SCOPED_TRACE(testing::Message() << "area " << r.area << " type " << r.type);
        EXPECT_EQ(d->enemydata.hp, hp);
        EXPECT_EQ(d->enemydata.ap, ap);
        EXPECT_EQ(d->enemydata.mp, mp);
        EXPECT_EQ(d->enemydata.skills1, s1);
        EXPECT_EQ(d->enemydata.skills2, s2);
        EXPECT_EQ(d->enemydata.skills3, s3);
    }
}

TEST_F(RandEnemy, SkillCountsFollowTheGrade) {
    srand48(7);
    for (int i = 0; i < 300; ++i) {
        int type = 1 + i % 4;
        // The two cycles of 3 areas and 4 types meet every 12 rounds, so 300 rounds give each pair
        // 25 times.
        load(1 + i % 3, type);
        // 9 is no value a draw can give, so a slot that the grade should clear but that was merely
        // skipped would show.
        d->enemydata.skills2 = d->enemydata.skills3 = 9;
        d->randEnemyData();
        const auto& e = d->enemydata;
        // Every enemy can hurt: the first skill, the only one of a level-1
        // enemy, is a hit or a magic, never the heal (5) or the guard (6).
        ASSERT_GE(e.skills1, 1);
        ASSERT_LE(e.skills1, 4);
        if (type == 1) {
            ASSERT_EQ(e.skills2, 0);
            ASSERT_EQ(e.skills3, 0);
        } else if (type == 2) {
            ASSERT_NE(e.skills2, e.skills1);
            ASSERT_EQ(e.skills3, 0);
        } else {
            ASSERT_EQ((std::set<int>{e.skills1, e.skills2, e.skills3}).size(), 3u);
            ASSERT_GE(std::min(e.skills2, e.skills3), 1);
            ASSERT_LE(std::max(e.skills2, e.skills3), 6);
        }
    }
}

TEST_F(RandEnemy, OutOfTableChangesNothingAndTwiceAddsTwice) {
    // Each pair steps just outside one side of the table: area 0 and 4, then type 0 and 5.
    for (auto [area, type] : {std::pair{0, 1}, {4, 2}, {1, 0}, {2, 5}}) {
        load(area, type);
        EnemyRecord before = d->enemydata;
        d->randEnemyData();
        EXPECT_EQ(d->enemydata, before);
    }
    // The second call's bonuses are the draws that follow the first call's,
    // added on top of the already strengthened values.
    load(3, 4);
    srand48(99);
    d->randEnemyData();
    const EnemyRecord once = d->enemydata;
    // The sequence now stands behind everything the first call drew, redraws included, so these
    // are the first two numbers a second call would get.
    const int nextHp = static_cast<int>(lrand48() % 2190);
    const int nextAp = static_cast<int>(lrand48() % 112);
    srand48(99);
    EXPECT_EQ(once.hp, 100 + static_cast<int>(lrand48() % 2190));

    load(3, 4);
    srand48(99);
    d->randEnemyData();
    d->randEnemyData();
    EXPECT_EQ(d->enemydata.hp, once.hp + nextHp);
    EXPECT_EQ(d->enemydata.ap, once.ap + nextAp);
}

TEST(GlobalInfo, HandsOutCopiesOfTheWheelList) {
    GlobalInfo* g = GlobalInfo::getInstance();
    EXPECT_EQ(g, GlobalInfo::getInstance());
    g->set_gizilist({3, 1, 4});
    auto copy = g->get_gizilist();
    copy.push_back(1);
    EXPECT_EQ(g->get_gizilist(), (std::vector<int>{3, 1, 4}));
}

} // namespace
