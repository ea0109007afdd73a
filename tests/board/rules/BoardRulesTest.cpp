// The board's rules on plain grids: where the cells are, which stones a touch
// selects, the order and score of a clear, the gauge and the pet charge.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardRules.h"

using namespace boardrules;

namespace {

// A board from rows written top row first, one digit a stone.
TypeGrid board(const std::vector<std::string>& rowsFromTop) {
    TypeGrid types(rowsFromTop.front().size());
    for (size_t r = rowsFromTop.size(); r-- > 0;)
        for (size_t c = 0; c < types.size(); ++c) types[c].push_back(rowsFromTop[r][c] - '0');
    return types;
}

MarkGrid unmarked(const TypeGrid& types) {
    MarkGrid marks;
    for (const auto& column : types) marks.emplace_back(column.size(), false);
    return marks;
}

// Draws that replay a fixed list, then fail loudly.
Draw replay(std::vector<int> values) {
    auto next = std::make_shared<size_t>(0);
    return [values = std::move(values), next](int) {
        if (*next >= values.size()) ADD_FAILURE() << "a rule drew more than expected";
        return *next < values.size() ? values[(*next)++] : 0;
    };
}

TEST(BoardGeometry, CellsAndTouchesMeetOnEveryCell) {
    const Geometry g;
    EXPECT_FLOAT_EQ(g.centre(0, 0).x, 57);
    EXPECT_FLOAT_EQ(g.centre(0, 0).y, 72);
    EXPECT_FLOAT_EQ(g.centre(1, 0).y, 121); // odd columns stand 49 higher
    EXPECT_FLOAT_EQ(g.centre(6, 5).x, 573);
    EXPECT_FLOAT_EQ(g.centre(6, 5).y, 567);
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) EXPECT_EQ(g.cellAt(g.centre(c, r)), (Location{c, r})) << c << "," << r;
}

TEST(BoardGeometry, TouchesTruncateTowardZeroAndOddColumnsLiftBy80) {
    const Geometry g;
    struct Case {
        Point at;
        Location cell;
    } cases[] = {
        {{10, 50}, {0, 0}},   // left of the board still reads column 0
        {{-20, -30}, {0, 0}}, // below and left: truncation, not floor
        {{640, 50}, {7, 0}},  // right of the board: column 7, off the board
        {{60, 170}, {0, 1}},  // even column: rows start at the origin
        {{143, 170}, {1, 0}}, // odd column: rows start 80 up, not 49
        {{143, 180}, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(g.cellAt(c.at), c.cell) << c.at.x << "," << c.at.y;
}

TEST(BoardGeometry, FreshStonesStart800AboveAndRefillsIgnoreTheOddLift) {
    const Geometry g;
    EXPECT_FLOAT_EQ(g.dropStart(1, 0, true).y, 121 + 800);
    EXPECT_FLOAT_EQ(g.dropStart(1, 0, false).y, 72 + 800);
    EXPECT_FLOAT_EQ(g.dropStart(2, 3, true).y, g.centre(2, 3).y + 800);
    EXPECT_FLOAT_EQ(g.dropStart(4, 2, false).x, g.centre(4, 2).x);
}

TEST(BoardFill, TheTutorialBoardHasOneColourARowAndOtherwiseDraws) {
    const Draw never = [](int) {
        ADD_FAILURE() << "the tutorial board draws nothing";
        return 0;
    };
    const int expected[kRows] = {0, 1, 2, 3, 4, 0};
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(freshType(false, r, never), expected[r]);
    int asked = 0;
    EXPECT_EQ(freshType(true, 5,
                        [&](int n) {
                            asked = n;
                            return 3;
                        }),
              3);
    EXPECT_EQ(asked, kStoneTypes);
}

TEST(BoardGroups, AStoneReachesItsSixHexNeighbours) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Location touch;
        int expected;
    } cases[] = {
        {"lone stone", {"0000000", "0000000", "0000000", "0000000", "1000000", "0000000"}, {0, 1}, 1},
        {"a row of one colour", {"1111111", "2222222", "3333333", "4444444", "0000000", "1111111"}, {3, 0}, 7},
        // Column 2 (even) meets columns 1 and 3 one row down, not one row up.
        {"even column reaches down", {"0000000", "0000000", "0000000", "0000000", "0010000", "0101000"}, {2, 1}, 3},
        {"even column misses up", {"0000000", "0000000", "0000000", "0101000", "0010000", "0000000"}, {2, 1}, 1},
        // Column 1 (odd) meets columns 0 and 2 one row up.
        {"odd column reaches up", {"0000000", "0000000", "0000000", "1010000", "0100000", "0000000"}, {1, 1}, 3},
        {"odd column misses down", {"0000000", "0000000", "0000000", "0000000", "0100000", "1010000"}, {1, 1}, 1},
        {"a winding chain", {"3000000", "3000000", "3000000", "3330000", "0030000", "0033333"}, {6, 0}, 12},
        {"off the board", {"1111111", "1111111", "1111111", "1111111", "1111111", "1111111"}, {7, 0}, 0},
        {"below the board", {"1111111", "1111111", "1111111", "1111111", "1111111", "1111111"}, {0, -1}, 0},
    };
    for (const Case& c : cases) {
        const TypeGrid types = board(c.rows);
        MarkGrid marks = unmarked(types);
        std::vector<Location> visited;
        EXPECT_EQ(collectGroup(types, marks, c.touch.column, c.touch.row, visited), c.expected) << c.name;
        ASSERT_EQ(int(visited.size()), c.expected) << c.name;
        if (c.expected > 0) {
            EXPECT_EQ(visited.front(), c.touch) << c.name;
        }
        for (const Location& at : visited) {
            EXPECT_TRUE(marks[size_t(at.column)][size_t(at.row)]) << c.name;
            EXPECT_EQ(types[size_t(at.column)][size_t(at.row)], types[size_t(c.touch.column)][size_t(c.touch.row)]);
        }
    }
}

TEST(BoardGroups, MarkedStonesAreNotFoundAgainAndHolesEndAColumn) {
    TypeGrid types = board({"2222222", "2222222", "2222222", "2222222", "2222222", "2222222"});
    MarkGrid marks = unmarked(types);
    for (int r = 0; r < kRows; ++r) marks[3][size_t(r)] = true; // a marked wall in column 3
    std::vector<Location> visited;
    EXPECT_EQ(collectGroup(types, marks, 0, 0, visited), 18);
    // A column short of stones (between a clear and its refill).
    types = board({"1111111", "1111111", "1111111", "1111111", "1111111", "1111111"});
    types[1].resize(2);
    marks = unmarked(types);
    visited.clear();
    EXPECT_EQ(collectGroup(types, marks, 1, 1, visited), 38);
}

TEST(BoardGroups, TheColourWipeTakesEveryStoneOfAType) {
    const TypeGrid types = board({"0100000", "0000000", "0000000", "0000000", "1000000", "0000001"});
    const std::vector<Location> expected{{0, 1}, {1, 5}, {6, 0}};
    EXPECT_EQ(cellsOfType(types, 1), expected);
    EXPECT_TRUE(cellsOfType(types, 4).empty());
}

TEST(BoardClear, HigherRowsGoFirstAndErasingKeepsTheRest) {
    std::vector<Location> cells{{0, 0}, {1, 3}, {0, 2}, {2, 3}, {0, 5}};
    sortForClear(cells);
    const std::vector<Location> order{{0, 5}, {2, 3}, {1, 3}, {0, 2}, {0, 0}};
    EXPECT_EQ(cells, order);
    std::vector<std::vector<int>> columns{{10, 11, 12, 13, 14, 15}, {20, 21, 22, 23, 24, 25}, {30, 31, 32, 33, 34, 35}};
    cells.push_back({9, 0}); // off the board: ignored
    eraseCleared(columns, cells);
    EXPECT_EQ(columns[0], (std::vector<int>{11, 13, 14}));
    EXPECT_EQ(columns[1], (std::vector<int>{20, 21, 22, 24, 25}));
    EXPECT_EQ(columns[2], (std::vector<int>{30, 31, 32, 34, 35}));
}

TEST(BoardClear, APlanBreaksTheCellsInOrderAndLogsTheClearAndItsTier) {
    uint64_t frame = 7;
    BattleLog log([&frame] { return frame; });
    const TypeGrid types = board({"3333333", "1111111", "2222222", "2222222", "2222222", "2222222"});
    // Six cells of the top row: a Good clear, with draws 0..5 for the scores.
    std::vector<Location> cells;
    for (int c = 0; c < 6; ++c) cells.push_back({c, 5});
    ClearPlan plan = planClear(types, cells, 0, 100, 60, 0.5f, replay({0, 1, 2, 3, 4, 5}), log);
    EXPECT_EQ(plan.cells.front(), (Location{5, 5}));
    EXPECT_EQ(plan.cells.back(), (Location{0, 5}));
    EXPECT_EQ(plan.scores, (std::vector<int>{100, 202, 306, 412, 520, 630}));
    EXPECT_EQ(plan.broken, 6);
    EXPECT_EQ(plan.lastType, 3);
    EXPECT_EQ(plan.tier, 2);
    EXPECT_EQ(plan.bonus, 40);
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].text, "clear 6 type 3");
    EXPECT_EQ(log.entries()[1].text, "tier 2 bonus 40");
    EXPECT_EQ(log.entries()[1].frame, 7u);

    // Cells without stones score but break nothing, and keep the last type.
    plan = planClear(types, {{9, 0}, {0, 9}}, 4, 100, 60, 0.5f, replay({0, 0}), log);
    EXPECT_EQ(plan.broken, 0);
    EXPECT_EQ(plan.lastType, 4);
    EXPECT_EQ(plan.tier, 0);
    EXPECT_EQ(plan.scores.size(), 2u);
    EXPECT_EQ(log.entries().back().text, "clear 2 type 4");
}

TEST(BoardClear, EachStoneScoresItsDrawTimesItsPlace) {
    EXPECT_EQ(clearScores(3, replay({0, 99, 50})), (std::vector<int>{100, 398, 450}));
    EXPECT_TRUE(clearScores(0, replay({})).empty());
}

TEST(BoardClear, TiersAndTheirBonus) {
    const int tiers[][2] = {{2, 0}, {5, 0}, {6, 2}, {8, 2}, {9, 3}, {11, 3}, {12, 5}, {42, 5}};
    for (const auto& t : tiers) EXPECT_EQ(comboTier(t[0]), t[1]) << t[0];
    // ap 100, mp 60: an average of 80, at the game's scale 0.5.
    EXPECT_EQ(comboBonus(100, 60, 6, 2, 0.5f), 40);
    EXPECT_EQ(comboBonus(100, 60, 12, 5, 0.5f), 16);
    EXPECT_EQ(comboBonus(100, 60, 8, 2, 0.5f), 80);
    EXPECT_EQ(comboBonus(100, 60, 5, 0, 0.5f), 0);
}

TEST(BoardGauge, FiresOnlyPastItsMaximumAndOnceAClear) {
    struct Case {
        int start, added;
        bool fires;
        int count, percent;
    } cases[] = {
        {10, 3, true, 1, 8},     // past 12: one near hit, one left over
        {10, 2, false, 12, 100}, // exactly 12 is full, not fired
        {0, 25, true, 13, 108},  // one attack a clear, however large
        {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Gauge g{c.start, 0};
        EXPECT_EQ(feedGauge(g, 12, c.added), c.fires) << c.start << "+" << c.added;
        EXPECT_EQ(g.count, c.count) << c.start << "+" << c.added;
        EXPECT_EQ(g.percent, c.percent) << c.start << "+" << c.added;
    }
}

TEST(BoardGauge, PetSkillsChargeFromTheirColourAndTheGuardFromTheFarHit) {
    EXPECT_TRUE(charges(2, 2));
    EXPECT_TRUE(charges(6, 2));
    EXPECT_FALSE(charges(1, 2));
    EXPECT_FALSE(charges(0, 1)); // an empty slot never charges
    EXPECT_EQ(chargedCount(4, 1, 6), 5);
    EXPECT_EQ(chargedCount(4, 7, 6), 6);
}

TEST(BoardTimings, RainRefillAndClearDelays) {
    EXPECT_DOUBLE_EQ(rainSeconds(0, 0), 0.2);
    EXPECT_NEAR(rainSeconds(6, 5), 0.64, 1e-9);
    EXPECT_DOUBLE_EQ(refillSeconds(0, 0), 0.08);
    EXPECT_NEAR(breakDelay(3), 0.15, 1e-12);
    EXPECT_FLOAT_EQ(gravityDelay(7), 0.7f);
    EXPECT_FLOAT_EQ(unlockDelay(7), 0.9f);
}

} // namespace
