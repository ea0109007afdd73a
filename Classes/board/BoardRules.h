// The rules of the board of magic stones, apart from anything drawn: where a
// cell is, which stones a touch selects, in which order a clear takes them and
// what it scores, how the normal-attack gauge and the pet buttons charge, and
// the timings the board's animations keep to. The battle layer draws the
// stones and asks these rules; a test can ask them without an engine.
#pragma once

#include <functional>
#include <vector>

#include "board/BattleLog.h"

// A board cell: column 0 at the left, row 0 at the bottom.
struct Location {
    int column = 0;
    int row = 0;
    bool operator==(const Location&) const = default;
};

namespace boardrules {

// R(n): a fresh draw modulo n, in the order a rule asks for them.
using Draw = std::function<int(int)>;
// The process-wide 48-bit generator, as every draw of the game.
int drawLrand48(int n);

constexpr int kColumns = 7;
constexpr int kRows = 6;
constexpr int kStoneTypes = 5;
// A fresh stone starts this far above its cell and falls in.
constexpr int kDropHeight = 800;

struct Point {
    float x = 0;
    float y = 0;
};

// The board's placement in the layer. Odd columns stand half a cell higher.
struct Geometry {
    int cellWidth = 86;
    int cellHeight = 99;
    int oddOffset = 49;
    int originX = 30;
    int originY = 0;

    Point centre(int column, int row) const;
    // Where a stone of the cell starts its fall; refilled stones start at one
    // height in every column, a fresh board keeps the odd columns' lift.
    Point dropStart(int column, int row, bool oddLift) const;
    // The cell under a point: a candidate only, it may lie off the board.
    Location cellAt(Point p) const;
};

// The stone types of the board by column, row 0 first.
using TypeGrid = std::vector<std::vector<int>>;
// The group search's visited marks, shaped like the board.
using MarkGrid = std::vector<std::vector<bool>>;

// A random stone type.
int randomType(const Draw& draw);
// The type of a stone of a fresh board: random once the first battle's
// tutorial has been seen, one colour a row before that.
int freshType(bool tutorialSeen, int row, const Draw& draw);

// The group of same-type stones connected to (column, row) that are not
// marked yet: each is marked and appended to `visited` in the order found.
// Returns how many were found (0 off the board).
int collectGroup(const TypeGrid& types, MarkGrid& checked, int column, int row, std::vector<Location>& visited);
// Every stone of one type, column by column, each column from the top down
// (the colour wipe).
std::vector<Location> cellsOfType(const TypeGrid& types, int type);

// The order of a clear: higher rows first, then the right before the left,
// so the cells still to be taken out of a column keep their index.
bool greaterMark(const Location& a, const Location& b);
void sortForClear(std::vector<Location>& cells);
// Takes sorted cells out of their columns.
template <typename Stone>
void eraseCleared(std::vector<std::vector<Stone>>& columns, const std::vector<Location>& sorted) {
    for (const Location& at : sorted) {
        if (unsigned(at.column) >= columns.size()) continue;
        auto& column = columns[size_t(at.column)];
        if (unsigned(at.row) < column.size()) column.erase(column.begin() + at.row);
    }
}

// The score of each stone of a clear of n, the k-th worth (R(100) + 100) x k.
std::vector<int> clearScores(int n, const Draw& draw);
// The Good / Great / Perfect tier of a clear of n stones: 2, 3, 5, or 0 for none.
int comboTier(int n);
// The extra damage a tiered clear gives every later attack of the pet.
int comboBonus(int petAp, int petMp, int n, int tier, float scale);

// A clear of selected cells, as the board's rules decide it.
struct ClearPlan {
    std::vector<Location> cells; // in the order they break (sortForClear)
    std::vector<int> scores;     // one a cell, in that order
    int broken = 0;              // cells that held a stone
    int lastType = 0;            // type of the last stone broken
    int tier = 0;                // 2, 3, 5, or 0 for none
    int bonus = 0;               // the tier's bonus; only with a tier
};
// Plans the clear of `cells` on the board and logs "clear <n> type <t>" and,
// for a tier, "tier <tier> bonus <bonus>". With no stone among the cells the
// type stays `previousType`.
ClearPlan planClear(const TypeGrid& types, std::vector<Location> cells, int previousType, int petAp, int petMp,
                    float bonusScale, const Draw& draw, BattleLog& log);

// The normal-attack gauge after a clear of `added` stones. True when it
// fired (it passed `maximum`): the count keeps what was over.
struct Gauge {
    int count = 0;
    int percent = 0;
};
bool feedGauge(Gauge& gauge, int maximum, int added);
// Whether a stone of value (type + 1) charges a pet skill: its own colour,
// and the guard charges from the far hit's colour.
bool charges(int skillId, int stoneValue);
// A pet button's charge after `added` stones, held to `maximum`.
int chargedCount(int count, int added, int maximum);

// --- Timings, in seconds ------------------------------------------------------
// A fresh board's stone falls to its cell, the bottom left one fastest.
double rainSeconds(int column, int row);
// A refilled stone falls to its cell.
double refillSeconds(int column, int row);
// The k-th stone of a clear (from 1) breaks.
double breakDelay(int k);
// The stones above the holes fall and new ones come in.
float gravityDelay(int cleared);
// The board takes touches again and a tier's sound plays.
float unlockDelay(int cleared);

} // namespace boardrules
