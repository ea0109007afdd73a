// A whole battle played on the rules alone, from a fixed seed: the pet clears
// the first group it finds once a second; the gauge, the tiers and the pet
// buttons charged by the cleared colours feed its attacks; the enemy strikes
// on its interval and the countdown runs, until a side falls or time is out.
// Its event log hashes to a fixed value, so any change to what a rule decides
// (a draw taken in another order, a rounding, a bound) shows here, in every
// build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/BoardRules.h"
#include "combat/FightRules.h"

namespace {

// The battle's own 48-bit generator, seeded by the test.
struct Seeded {
    unsigned short state[3];
    explicit Seeded(unsigned short seed) : state{0x330E, seed, 0} {}
    int draw(int n) { return int(nrand48(state) % n); }
    double uniform() { return double(nrand48(state)) * (1.0 / 2147483648.0); }
};

constexpr int kFramesPerSecond = 60;

struct SeededBattle {
    Seeded random;
    uint64_t frame = 0;
    BattleLog log{[this] { return frame; }};
    boardrules::Draw draw = [this](int n) { return random.draw(n); };
    fightrules::Uniform uniform = [this] { return random.uniform(); };
    boardrules::TypeGrid board;
    boardrules::Gauge gauge;
    fightrules::FightState fight;
    int score = 0;
    int comboBonus = 0;
    // The pet and the enemy: ap, mp, and the enemy's skills and level.
    int petAp = 95, petMp = 70;
    int enemyAp = 80, enemyMp = 60, enemyLevel = 2;
    int enemySkills[3] = {1, 3, 5};
    int petSkills[3] = {3, 5, 6};
    int charge[3] = {0, 0, 0};
    static constexpr int kFullCharge = 6;
    int enemyEveryFrames = 90;

    explicit SeededBattle(unsigned short seed) : random(seed) {
        for (int c = 0; c < boardrules::kColumns; ++c) {
            board.emplace_back();
            for (int r = 0; r < boardrules::kRows; ++r) board.back().push_back(boardrules::freshType(true, r, draw));
        }
        fight.petHp = fight.petHpMax = 900;
        fight.enemyHp = fight.enemyHpMax = 3000;
        fight.timerRunning = true;
        fightrules::applyHp(fight, 0, 1, log);
    }

    void attack(int id, bool byPlayer) {
        const int stat =
            byPlayer ? fightrules::attackStat(id, petAp, petMp) : fightrules::attackStat(id, enemyAp, enemyMp);
        const fightrules::Attack hit =
            fightrules::attack(id, byPlayer, stat, byPlayer ? comboBonus : 0, uniform, draw, log);
        const int value = hit.value;
        score += hit.score;
        if (id <= 4) fightrules::applyHp(fight, byPlayer ? 1 : 2, value, log);
        if (id == 5) fightrules::applyHp(fight, byPlayer ? 3 : 4, value, log);
    }

    // The first group of two or more, scanning from the bottom left.
    std::vector<Location> firstGroup() const {
        for (int c = 0; c < int(board.size()); ++c)
            for (int r = 0; r < int(board[size_t(c)].size()); ++r) {
                boardrules::MarkGrid marks;
                for (const auto& column : board) marks.emplace_back(column.size(), false);
                std::vector<Location> group;
                if (boardrules::collectGroup(board, marks, c, r, group) >= 2) return group;
            }
        return {};
    }

    void clear() {
        std::vector<Location> group = firstGroup();
        if (group.empty()) return;
        const boardrules::ClearPlan plan =
            boardrules::planClear(board, std::move(group), 0, petAp, petMp, 0.5f, draw, log);
        const int n = int(plan.cells.size());
        for (int s : plan.scores) score += s;
        const int type = plan.lastType;
        if (plan.tier) comboBonus = plan.bonus;
        if (boardrules::feedGauge(gauge, 12, n)) attack(1, true);
        // The pet's buttons charge from their colours and fire once full.
        for (int slot = 0; slot < 3; ++slot) {
            if (!boardrules::charges(petSkills[slot], type + 1)) continue;
            charge[slot] = boardrules::chargedCount(charge[slot], n, kFullCharge);
            if (charge[slot] == kFullCharge) {
                attack(petSkills[slot], true);
                charge[slot] = 0;
            }
        }
        boardrules::eraseCleared(board, plan.cells);
        for (auto& column : board)
            while (int(column.size()) < boardrules::kRows) column.push_back(boardrules::randomType(draw));
    }

    void checkKnockOuts() {
        if (fight.enemyHp <= 0) fightrules::decide(fight, fightrules::FightEnd::EnemyDown, log);
        if (fight.petHp <= 0) fightrules::decide(fight, fightrules::FightEnd::PetDown, log);
    }

    void play() {
        while (!fight.decided() && frame < 200 * kFramesPerSecond) {
            ++frame;
            if (fightrules::tick(fight).atZero) fightrules::decide(fight, fightrules::FightEnd::TimeUp, log);
            if (frame % kFramesPerSecond == 0) clear();
            if (frame % enemyEveryFrames == 0)
                attack(fightrules::enemySkill(enemyLevel, enemySkills[0], enemySkills[1], enemySkills[2], uniform),
                       false);
            checkKnockOuts();
        }
        log.add("score " + std::to_string(score));
    }
};

TEST(SeededBattle, ItsEventLogHashesToTheFixedValue) {
    SeededBattle battle(2027);
    battle.play();
    ASSERT_TRUE(battle.fight.decided());
    // The log reads as a battle: clears, both sides' attacks, hit points, the end.
    std::string text;
    for (const auto& e : battle.log.entries()) text += std::to_string(e.frame) + " " + e.text + "\n";
    EXPECT_NE(text.find("clear "), std::string::npos);
    EXPECT_NE(text.find("enemy skill "), std::string::npos);
    EXPECT_NE(text.find("pet skill "), std::string::npos);
    EXPECT_NE(text.find("fight decided: "), std::string::npos);
    // When a rule changes on purpose, print the new value (run this test with
    // MARBLEGLEN_PRINT_LOG=1 for the log and its hash) and write it here.
    if (std::getenv("MARBLEGLEN_PRINT_LOG"))
        std::printf("%s%llu\n", text.c_str(), (unsigned long long)battle.log.hash());
    EXPECT_EQ(battle.log.hash(), 13223918718812412041ull);
}

} // namespace
