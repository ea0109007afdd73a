#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>

#include "squad/SquadRules.h"

using namespace squadrules;

namespace {
// Draws that return the listed values in turn (each modulo its n) and
// remember which n each draw was asked for.
struct Scripted {
    explicit Scripted(std::deque<int> v) : values(std::move(v)) {}
    std::deque<int> values;
    std::vector<int> asked{};
    Draw draw() {
        // The lambda keeps a pointer to this object, so a Scripted has to outlive the Draw it
        // hands out and must not be moved meanwhile.
        return [this](int n) {
            asked.push_back(n);
            // Once the list is used up, further draws give 0 but are still recorded in asked.
            int v = values.empty() ? 0 : values.front();
            if (!values.empty()) values.pop_front();
            return v % n;
        };
    }
};
// The type argument is the pet's grade. Picture and the second and third skills keep their
// defaults, so a test that levels a pet sets the picture itself.
PetRecord pet(int type, int level, int hp, int ap, int mp, int exp) {
    PetRecord p;
    p.type = type;
    p.level = level;
    p.hp = hp;
    p.ap = ap;
    p.mp = mp;
    p.exp = exp;
    p.skills1 = 4;
    return p;
}
} // namespace

TEST(HeroRules, CostIsTheEmptyShareOfTheBarTimesTheLevelsBase) {
    struct Case {
        int level, exp, cost;
    } cases[] = {
        {0, 0, 10000},                                   // a new hero
        {0, 37, 6300},                                   // 63 % of the base
        {0, 99, 100},   {0, 100, 0},                     // a full bar is free
        {0, 250, 0},                                     // never below 0
        {1, 0, 100000}, {1, 250, 50000}, {1, 499, 1000}, // 499 * 100 / 500 = 99 (whole percent): 1 % due
        {2, 0, 0},                                       // the top level has no price
    };
    for (const Case& c : cases) EXPECT_EQ(heroLevelCost(c.level, c.exp), c.cost) << c.level << "/" << c.exp;
    EXPECT_EQ(heroMaxExp(0), 100);
    EXPECT_EQ(heroMaxExp(1), 500);
    EXPECT_EQ(heroMaxExp(2), 1000);
    EXPECT_EQ(heroMaxExp(4), 4000);
}

// Out-of-range levels and experience (an edited profile, a broken download)
// give a price and a bar without overflowing.
TEST(HeroRules, LevelsAndExperienceOutsidePlayGiveNoOverflow) {
    struct Case {
        int level, exp, max, cost;
    } cases[] = {
        {INT_MAX, 0, INT_MAX, 0}, // the bar is held to the int range
        {INT_MIN, 0, INT_MIN, 0}, {3000000, 5, INT_MAX, 0},
        {0, INT_MIN, 100, 10000},                     // experience below 0: the whole price, never more
        {1, INT_MAX, 500, 0},     {-1, 50, -1000, 0}, // no bar: nothing to pay for
    };
    for (const Case& c : cases) {
        EXPECT_EQ(heroMaxExp(c.level), c.max) << c.level;
        EXPECT_EQ(heroLevelCost(c.level, c.exp), c.cost) << c.level << "/" << c.exp;
    }
}

TEST(PetRules, LevelCostByGradeAndLevel) {
    struct Case {
        int grade, level, cost;
    } cases[] = {{1, 1, 1000},  {2, 1, 2000},  {3, 1, 3500}, {4, 1, 5000}, {1, 2, 10000},
                 {3, 2, 35000}, {4, 2, 50000}, {2, 3, 0},    {0, 1, 0}};
    for (const Case& c : cases) {
        PetRecord p = pet(c.grade, c.level, 1, 1, 1, 0);
        EXPECT_EQ(petLevelCost(p), c.cost) << c.grade << "/" << c.level;
    }
}

TEST(PetRules, LevelUpGrowsByTheLevelBeforeWithDrawsInOrder) {
    Scripted s({7, 50, 109});
    PetRecord up = petLevelledUp(
        [] {
            PetRecord p = pet(1, 1, 500, 20, 30, 0);
            p.picture = 4;
            return p;
        }(),
        s.draw());
    EXPECT_EQ(s.asked, (std::vector<int>{100, 110, 110}));
    EXPECT_EQ(up.hp, 500 + 1000 + 7);
    EXPECT_EQ(up.ap, 20 + 20 + 50);
    EXPECT_EQ(up.mp, 30 + 20 + 109);
    EXPECT_EQ(up.picture, 13);
    EXPECT_EQ(up.level, 2);

    Scripted s2({399, 0, 219});
    PetRecord p2 = pet(3, 2, 2000, 100, 100, 6);
    p2.picture = 12;
    PetRecord up2 = petLevelledUp(p2, s2.draw());
    EXPECT_EQ(s2.asked, (std::vector<int>{400, 220, 220}));
    EXPECT_EQ(up2.hp, 2000 + 2000 + 399);
    EXPECT_EQ(up2.ap, 150);
    EXPECT_EQ(up2.mp, 100 + 50 + 219);
    EXPECT_EQ(up2.picture, 21);
    EXPECT_EQ(up2.level, 3);

    // A pet without a next-level picture, or at the top, cannot take a level.
    PetRecord top = pet(1, 3, 1, 1, 1, 0);
    top.picture = 20;
    EXPECT_FALSE(petCanLevelUp(top));
    PetRecord odd = pet(1, 1, 1, 1, 1, 0);
    odd.picture = 40;
    EXPECT_FALSE(petCanLevelUp(odd));
    odd.picture = 17;
    EXPECT_TRUE(petCanLevelUp(odd));
}

TEST(PetRules, LevelUpOfAPetWithAttributesAtTheIntLimitHoldsThem) {
    PetRecord p = pet(1, 1, INT_MAX, INT_MAX - 5, 30, 0);
    p.picture = 4;
    Scripted s({99, 109, 0});
    const PetRecord up = petLevelledUp(p, s.draw());
    EXPECT_EQ(up.hp, INT_MAX);
    EXPECT_EQ(up.ap, INT_MAX);
    EXPECT_EQ(up.mp, 50);
    EXPECT_EQ(up.level, 2);
}

TEST(EvolutionRules, CapsByLevelAsRealNumbers) {
    EXPECT_DOUBLE_EQ(capsFor(1).hp, 2249.0);
    // The fraction matters: an attack of 111 still fits under this cap and 112 does not.
    EXPECT_DOUBLE_EQ(capsFor(1).attack, 111.8);
    EXPECT_DOUBLE_EQ(capsFor(2).hp, 5026.0);
    EXPECT_DOUBLE_EQ(capsFor(2).attack, 252.0);
    EXPECT_DOUBLE_EQ(capsFor(3).hp, 14880.0);
    EXPECT_DOUBLE_EQ(capsFor(3).attack, 744.0);
    // Outside 1-3: the nearest level's caps.
    EXPECT_DOUBLE_EQ(capsFor(0).hp, capsFor(1).hp);
    EXPECT_DOUBLE_EQ(capsFor(-2).attack, capsFor(1).attack);
    EXPECT_DOUBLE_EQ(capsFor(5).hp, capsFor(3).hp);
    EXPECT_DOUBLE_EQ(capsFor(9).attack, capsFor(3).attack);
}

TEST(EvolutionRules, GradeFourLevelThreeDevouredByALevelOneTarget) {
    // 1500 hit points minus up to 299, 90 to each attack minus up to 29, 4 points.
    const PetRecord target = pet(1, 1, 700, 20, 21, 0);
    // The eaten pet's own 9 points are not handed on; the target gains 4, one for each grade of
    // the eaten pet.
    const PetRecord eaten = pet(4, 3, 1, 1, 1, 9);
    Scripted s({299, 29, 0});
    EvolutionResult r = evolve(target, eaten, s.draw());
    ASSERT_FALSE(r.refused);
    EXPECT_EQ(s.asked[0], 300);
    EXPECT_EQ(s.asked[1], 30);
    EXPECT_EQ(s.asked[2], 30);
    // Draws are taken off the full gain, so the largest draw gives the smallest growth: 700 + 1201
    // = 1901. The mp draw of 0 gives the full 90 and ends at 111, just inside the level 1 cap of
    // 111.8.
    EXPECT_EQ(r.target.hp, 700 + 1500 - 299);
    EXPECT_EQ(r.target.ap, 20 + 90 - 29);
    EXPECT_EQ(r.target.mp, 21 + 90);
    EXPECT_EQ(r.target.exp, 4);
    EXPECT_EQ(r.target.type, 2);
}

TEST(EvolutionRules, PointsStopAtNineAndGradesFollowThem) {
    struct Case {
        int exp, devouredGrade, points, type;
    } cases[] = {
        {7, 3, 9, 4}, // gains 2 of 3
        {9, 4, 9, 4}, // gains none
        {2, 4, 6, 3}, // grade 3 with new second and third skills
        {0, 1, 1, 1}, {5, 1, 6, 3},
    };
    for (const Case& c : cases) {
        PetRecord target = pet(c.exp > 2 ? 2 : 1, 2, 1000, 50, 50, c.exp);
        EvolutionResult r = evolve(target, pet(c.devouredGrade, 1, 1, 1, 1, 0), drawLrand48);
        ASSERT_FALSE(r.refused) << c.exp;
        EXPECT_EQ(r.target.exp, c.points) << c.exp;
        EXPECT_EQ(r.target.type, c.type) << c.exp;
        // Even at 9 points the attributes still grow.
        EXPECT_GT(r.target.hp, 1000) << c.exp;
        if (c.points > 5) {
            EXPECT_NE(r.target.skills2, r.target.skills1);
            EXPECT_NE(r.target.skills3, r.target.skills1);
            EXPECT_NE(r.target.skills3, r.target.skills2);
        }
    }
}

TEST(EvolutionRules, AnAttributePastItsCapRefusesAndDrawsNoFurther) {
    struct Case {
        int hp, ap, mp;
        // Attributes are drawn and checked one after another as hp, ap and mp, so the count tells
        // which of them stopped the evolution.
        size_t draws;
    } cases[] = {
        {2200, 20, 20, 1}, // 2200 + 100 - 0 > 2249
        {500, 102, 20, 2}, // 102 + 10 - 0 = 112 > 111.8
        {500, 20, 102, 3},
    };
    for (const Case& c : cases) {
        const PetRecord target = pet(1, 1, c.hp, c.ap, c.mp, 0);
        Scripted s({0, 0, 0});
        EvolutionResult r = evolve(target, pet(1, 1, 1, 1, 1, 0), s.draw());
        EXPECT_TRUE(r.refused) << c.hp << "/" << c.ap << "/" << c.mp;
        // The whole record is compared: growth that had already passed its own check must not stay
        // in a refused result.
        EXPECT_EQ(r.target, target);
        EXPECT_EQ(s.asked.size(), c.draws);
    }
}

// Records from outside: levels and points beyond play count as the nearest
// reachable ones, and attributes at the int limit are refused by their cap.
TEST(EvolutionRules, OutOfRangeRecordsEvolveWithoutOverflow) {
    struct Case {
        const char* what;
        PetRecord target, devoured;
        bool refused;
        std::vector<int> asked; // the first three draws' ranges
        int exp;
    } cases[] = {
        {"devoured level far above 3", pet(1, 1, 500, 20, 20, 0), pet(1, INT_MAX, 1, 1, 1, 0), false, {300, 30, 30}, 1},
        {"devoured level below 0", pet(1, 1, 500, 20, 20, 0), pet(1, INT_MIN, 1, 1, 1, 0), false, {}, 1},
        {"target hp at the limit", pet(1, 1, INT_MAX, 20, 20, 0), pet(1, 1, 1, 1, 1, 0), true, {100}, 0},
        {"target ap at the limit", pet(1, 1, 500, INT_MAX, 20, 0), pet(1, 1, 1, 1, 1, 0), true, {100, 10}, 0},
        {"target points far below 0", pet(1, 1, 500, 20, 20, INT_MIN), pet(2, 1, 1, 1, 1, 0), false, {100, 10, 10}, 2},
        {"target points far above 9", pet(1, 1, 500, 20, 20, INT_MAX), pet(2, 1, 1, 1, 1, 0), false, {100, 10, 10}, 9},
    };
    for (const Case& c : cases) {
        Scripted s({0, 0, 0, 0, 1}); // then skills 1 and 2, both new to the target
        const EvolutionResult r = evolve(c.target, c.devoured, s.draw());
        EXPECT_EQ(r.refused, c.refused) << c.what;
        const std::vector<int> first(s.asked.begin(), s.asked.begin() + std::min<size_t>(3, s.asked.size()));
        EXPECT_EQ(first, c.asked) << c.what;
        if (!c.refused) {
            EXPECT_EQ(r.target.exp, c.exp) << c.what;
            EXPECT_GE(r.target.hp, c.target.hp) << c.what;
        } else {
            EXPECT_EQ(r.target, c.target) << c.what;
        }
    }
}

TEST(EvolutionRules, DeployedNumberAfterARemoval) {
    struct Case {
        int deployed, devoured, after;
    } cases[] = {
        {5, 2, 4}, // the same pet, one number lower
        {2, 5, 2}, // above the deployed one: no change
        {3, 3, 2}, // the deployed pet itself: the one just below
        {0, 0, 0}, // pet 0 stays 0
        {0, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deployedAfterRemoval(c.deployed, c.devoured), c.after) << c.deployed << "/" << c.devoured;
}

TEST(ItemRules, EffectsAndMessagesByType) {
    struct Case {
        int type;
        ItemFamily family;
        int gain;
        const char* message;
    } cases[] = {
        {1, ItemFamily::LuckyWheel, 0, ""},
        {2, ItemFamily::Attack, 1, "出战宠物物攻+1"},
        {4, ItemFamily::Attack, 5, "出战宠物物攻+5"},
        {6, ItemFamily::Magic, 3, "出战宠物法攻+3"},
        {9, ItemFamily::HitPoints, 8, "出战宠物血量+8"},
        {11, ItemFamily::PetPoints, 1, "出战宠物经验+10"},
        {13, ItemFamily::PetPoints, 3, "出战宠物经验+50"},
        {15, ItemFamily::HeroExp, 30, "人物经验+30"},
        {17, ItemFamily::DoubleExp, 20, "双倍经验+20"},
        {18, ItemFamily::DoubleCoin, 20, "双倍钻石+20"},
        {19, ItemFamily::DoubleBoth, 20, "双倍经验+20\n双倍钻石+20"},
        {20, ItemFamily::None, 0, ""},
    };
    // The message is not always built from the gain. Pet point items show +10 for a gain of 1 and
    // +50 for a gain of 3, so both columns are checked separately.
    for (const Case& c : cases) {
        const ItemEffect e = itemEffect(c.type);
        EXPECT_EQ(e.family, c.family) << c.type;
        EXPECT_EQ(e.gain, c.gain) << c.type;
        EXPECT_EQ(itemMessage(e), c.message) << c.type;
    }
}
