/*
 * Works out the board's decisions from the grid, counts and draw source the caller passes in,
 * without changing the grid. collectGroup or cellsOfType turns a cell or a colour into a list of
 * cells, and planClear sorts, scores and rates such a list. The marks, the gauge and the log
 * belong to the caller and are updated in place. Draws are taken in a fixed order, so the same
 * draws give the same plan.
 */
#include "board/BoardRules.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace boardrules {

int drawLrand48(int n) { return n > 0 ? static_cast<int>(lrand48() % n) : 0; }

Point Geometry::centre(int column, int row) const {
    Point p{float(column * cellWidth + originX + 27), float((row + 1) * cellHeight + originY - 27)};
    if (column % 2 != 0) p.y += float(oddOffset);
    return p;
}

Point Geometry::dropStart(int column, int row, bool oddLift) const {
    Point p{float(column * cellWidth + originX + 27), float((row + 1) * cellHeight + originY - 27 + kDropHeight)};
    if (oddLift && column % 2 != 0) p.y += float(oddOffset);
    return p;
}

// The casts cut toward zero, so a point less than one cell left of the origin still gives column
// 0. With the default sizes (143, 121) gives 113 / 86, column 1, then 41 / 99, row 0.
Location Geometry::cellAt(Point p) const {
    Location at;
    at.column = int((p.x - float(originX)) / float(cellWidth));
    // Odd columns stand higher; their rows start 80 above the origin.
    const float lift = (at.column % 2 != 0) ? 80.0f : 0.0f;
    at.row = int((p.y - float(originY) - lift) / float(cellHeight));
    return at;
}

int randomType(const Draw& draw) { return draw(kStoneTypes); }

int freshType(bool tutorialSeen, int row, const Draw& draw) {
    // The first battle's board has one colour a row.
    return tutorialSeen ? randomType(draw) : row % kStoneTypes;
}

namespace {
bool onBoard(const TypeGrid& types, int column, int row) {
    return unsigned(column) < types.size() && unsigned(row) < types[size_t(column)].size();
}
} // namespace

// Searches depth first; marking a stone before visiting its neighbours stops two stones from
// calling each other forever. The starting cell's own mark is not tested, only those of its
// neighbours.
int collectGroup(const TypeGrid& types, MarkGrid& checked, int c, int r, std::vector<Location>& visited) {
    if (!onBoard(types, c, r)) return 0;
    checked[size_t(c)][size_t(r)] = true;
    visited.push_back({c, r});
    const int type = types[size_t(c)][size_t(r)];
    int count = 1;

    // The bounds of the touched stone's column serve every neighbour; a
    // shorter neighbouring column is caught by the board check.
    const unsigned lastColumn = unsigned(types.size()) - 1;
    const unsigned lastRow = unsigned(types[size_t(c)].size()) - 1;
    auto visit = [&](int nc, int nr) {
        if (onBoard(types, nc, nr) && types[size_t(nc)][size_t(nr)] == type && !checked[size_t(nc)][size_t(nr)])
            count += collectGroup(types, checked, nc, nr, visited);
    };
    if (c > 0) visit(c - 1, r);
    if (r > 0) visit(c, r - 1);
    if (unsigned(c) < lastColumn) visit(c + 1, r);
    if (unsigned(r) < lastRow) visit(c, r + 1);
    // Odd columns stand higher, so their diagonal neighbours are one row up and those of even
    // columns one row down: (3, 2) reaches (2, 3), and (2, 3) reaches (3, 2).
    if (c % 2 != 0) {
        if (c > 0 && unsigned(r) < lastRow) visit(c - 1, r + 1);
        if (unsigned(c) < lastColumn && unsigned(r) < lastRow) visit(c + 1, r + 1);
    } else {
        if (c > 0 && r > 0) visit(c - 1, r - 1);
        if (unsigned(c) < lastColumn && r > 0) visit(c + 1, r - 1);
    }
    return count;
}

std::vector<Location> cellsOfType(const TypeGrid& types, int type) {
    std::vector<Location> cells;
    for (int c = 0; c < int(types.size()); ++c)
        for (int r = int(types[size_t(c)].size()) - 1; r >= 0; --r)
            if (types[size_t(c)][size_t(r)] == type) cells.push_back({c, r});
    return cells;
}

bool greaterMark(const Location& a, const Location& b) {
    if (a.row != b.row) return a.row > b.row;
    return a.column > b.column;
}

void sortForClear(std::vector<Location>& cells) { std::sort(cells.begin(), cells.end(), greaterMark); }

std::vector<int> clearScores(int n, const Draw& draw) {
    std::vector<int> scores;
    float k = 0;
    for (int i = 0; i < n; ++i) {
        k += 1;
        scores.push_back(int(float(draw(100) + 100) * k));
    }
    return scores;
}

int comboTier(int n) {
    if (n >= 12) return 5;
    if (n >= 9) return 3;
    if (n >= 6) return 2;
    return 0;
}

// The early return keeps tier 0 out of the division. With 100 and 50 the average is 75, and six
// stones at tier 2 and scale 1 give 75 x 6 / 2 - 75 = 150.
int comboBonus(int petAp, int petMp, int n, int tier, float scale) {
    if (tier <= 0) return 0;
    const int average = (petAp + petMp) / 2;
    return int(float(average) * scale * float(n) / float(tier) - float(average));
}

ClearPlan planClear(const TypeGrid& types, std::vector<Location> cells, int previousType, int petAp, int petMp,
                    float bonusScale, const Draw& draw, BattleLog& log) {
    ClearPlan plan;
    sortForClear(cells);
    plan.cells = std::move(cells);
    const int n = int(plan.cells.size());
    plan.scores = clearScores(n, draw);
    plan.lastType = previousType;
    // Cells off the board still count in n, and so in the scores and the tier, but not in broken.
    for (const Location& at : plan.cells) {
        if (!onBoard(types, at.column, at.row)) continue;
        plan.lastType = types[size_t(at.column)][size_t(at.row)];
        ++plan.broken;
    }
    log.add("clear " + std::to_string(n) + " type " + std::to_string(plan.lastType));
    plan.tier = comboTier(n);
    if (plan.tier) {
        plan.bonus = comboBonus(petAp, petMp, n, plan.tier, bonusScale);
        log.add("tier " + std::to_string(plan.tier) + " bonus " + std::to_string(plan.bonus));
    }
    return plan;
}

// Fires only above the maximum, which must not be 0: with 30, 25 + 8 fires and leaves 3, or 10
// percent, while exactly 30 shows 100 percent without firing.
bool feedGauge(Gauge& gauge, int maximum, int added) {
    gauge.count += added;
    const bool fired = gauge.count > maximum;
    if (fired) gauge.count -= maximum;
    gauge.percent = gauge.count * 100 / maximum;
    return fired;
}

bool charges(int skillId, int stoneValue) { return stoneValue == skillId || (skillId == 6 && stoneValue == 2); }

int chargedCount(int count, int added, int maximum) { return std::min(count + added, maximum); }

double rainSeconds(int column, int row) { return (column * 0.2 + row * 0.2 + 1) * 0.2; }
double refillSeconds(int column, int row) { return (column * 0.2 + row * 0.2 + 1) * 0.08; }
double breakDelay(int k) { return k * 0.05; }
// For ten stones the last breaks at 0.5 s, the fall starts at 1.0 s and touches return at 1.2 s.
float gravityDelay(int cleared) { return float(cleared * 0.1); }
float unlockDelay(int cleared) { return float(cleared * 0.1 + 0.2); }

} // namespace boardrules
