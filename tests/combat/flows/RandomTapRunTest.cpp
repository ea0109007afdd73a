// Random taps as a new player makes them, on fresh and returning
// installations in both modes: taps on stones, on whatever button is on
// screen, anywhere, and the Back key, at a human pace, battle after battle.
// After every step the run checks that the game is not frozen (the director
// stays paused only while a page can still be closed), that no screen holds
// for good, and that a fighter standing still in an open fight stands on its
// place.
//
// The suite plays a short run (one seed, 300 steps a run). A long one sets
// MARBLEGLEN_TAP_RUN_SEEDS and MARBLEGLEN_TAP_RUN_STEPS for this filter, as
// scripts/random_tap_run.sh does.
#include "support/OutcomeFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/GameMain.h"
#include "combat/CatchLayer.h"
#include "combat/LostLayer.h"
#include "combat/PauseLayer.h"
#include "combat/ScoreScreen.h"
#include "combat/WinLayer.h"
#include "combat/ZsbzLayer.h"
#include "combat/role.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "map/HelpLayer.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

using namespace glen;

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

struct RunConfig {
    int seed;
    bool fresh;
    bool endless;
};

void PrintTo(const RunConfig& c, std::ostream* os) {
    *os << "seed " << c.seed << (c.fresh ? " fresh" : " returning") << (c.endless ? " endless" : " normal");
}

std::vector<RunConfig> configs() {
    std::vector<RunConfig> out;
    const int seeds = envInt("MARBLEGLEN_TAP_RUN_SEEDS", 1);
    for (int s = 1; s <= seeds; ++s)
        for (bool fresh : {true, false})
            for (bool endless : {false, true}) out.push_back({s, fresh, endless});
    return out;
}

bool shown(const Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible() || !n->isRunning()) return false;
    return true;
}

void collectButtons(Node* n, std::vector<Vec2>& out) {
    if (!n || !n->isVisible()) return;
    if (auto* item = dynamic_cast<MenuItem*>(n)) {
        auto* menu = dynamic_cast<Menu*>(item->getParent());
        if (item->isEnabled() && (!menu || menu->isEnabled()) && shown(item)) {
            const Size s = item->getContentSize();
            out.push_back(item->convertToWorldSpace({s.width / 2, s.height / 2}));
        }
    }
    for (const auto& c : n->getChildren()) collectButtons(c.get(), out);
}

bool isScreen(Node* n) {
    return dynamic_cast<HelpLayer*>(n) || dynamic_cast<PauseLayer*>(n) || dynamic_cast<ZsbzLayer*>(n) ||
           dynamic_cast<WinLayer*>(n) || dynamic_cast<LostLayer*>(n) || dynamic_cast<CatchLayer*>(n) ||
           dynamic_cast<ScoreScreen*>(n);
}

// The modal screen on top (the highest z-order among the battle's and the
// battle scene's), or the whole running scene when none is open.
Node* topScreen(Scene* running, GameLayer* battle) {
    Node* top = nullptr;
    for (Node* parent : {static_cast<Node*>(battle), battle ? battle->getParent() : nullptr}) {
        if (!parent) continue;
        for (const auto& c : parent->getChildren())
            if (isScreen(c.get()) && c->isVisible() && (!top || c->getZOrder() >= top->getZOrder())) top = c.get();
    }
    return top ? top : running;
}

// What the player sees: the scene and the screens open on it.
std::string screenOf(Scene* running, GameLayer* battle) {
    std::ostringstream s;
    s << static_cast<const void*>(running);
    auto note = [&](Node* parent) {
        if (!parent) return;
        for (const auto& c : parent->getChildren()) {
            if (isScreen(c.get())) s << ' ' << c->typeName();
        }
    };
    if (battle && battle->isRunning()) {
        note(battle);
        note(battle->getParent());
        s << " kills " << GameData::shareGameData()->g_killCount << " end " << int(battle->fightEnd);
    }
    return s.str();
}

} // namespace

// What the run went through, from the battles' own event logs.
struct Tally {
    int taps = 0, decided[5] = {0, 0, 0, 0, 0}, pages = 0, pauses = 0, handOvers = 0, revives = 0;
    void add(const GameLayer* battle) {
        if (!battle) return;
        static const char* ends[5] = {"", "enemy down", "pet down", "captured", "time up"};
        for (const auto& e : battle->events()) {
            for (int i = 1; i < 5; ++i) decided[i] += e.text == std::string("fight decided: ") + ends[i];
            pages += e.text.rfind("tutorial page", 0) == 0;
            pauses += e.text == "pause screen";
            handOvers += e.text.rfind("endless round", 0) == 0;
            revives += e.text == "revive";
        }
    }
};

class RandomTaps : public OutcomeFixture, public ::testing::WithParamInterface<RunConfig> {};

TEST_P(RandomTaps, NoFreezeNoStuckScreenNoFighterOffItsPlace) {
    const RunConfig cfg = GetParam();
    const int steps = envInt("MARBLEGLEN_TAP_RUN_STEPS", 300);
    std::mt19937 rng(uint32_t(cfg.seed * 7919 + (cfg.fresh ? 1 : 0) * 31 + (cfg.endless ? 1 : 0)));
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };

    startBattle(1, cfg.endless, cfg.fresh);
    double now = 0, pausedSince = -1, sameSince = 0;
    std::string lastScreen;
    int battles = 1, backKeys = 0;
    Tally tally;
    Location lastCell{0, 0};
    for (int step = 0; step < steps; ++step) {
        Scene* running = Director::getInstance()->getRunningScene();
        GameLayer* battle = battle_;
        const bool inBattle = running && running == battleScene();
        if (!inBattle && running && !child<GameMain>(running)) {
            // The battle has led back to the world map: the next one starts
            // on the installation as it is now.
            host().advance(1.2);
            tally.add(battle_);
            startBattle(1, cfg.endless, false);
            ++battles;
            lastScreen.clear();
            continue;
        }
        const double roll = uniform(0, 1);
        if (roll < 0.5 && battle) {
            // A stone; a framed group is mostly tapped again to clear it.
            if (!battle->checkInSelectedArray(lastCell.column, lastCell.row) || uniform(0, 1) < 0.2)
                lastCell = {int(pick(7)), int(pick(6))};
            host().tap(battle->cellCentre(lastCell.column, lastCell.row));
        } else if (roll < 0.75) {
            // The buttons the player sees: those of the screen on top.
            std::vector<Vec2> buttons;
            collectButtons(topScreen(running, battle), buttons);
            // A player seldom flees: the pause screen's flee button is mostly passed over.
            if (child<PauseLayer>(battle) && uniform(0, 1) > 0.1)
                buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                             [](Vec2 b) { return std::fabs(b.y - (1136 / 2 - 100)) < 1; }),
                              buttons.end());
            // Nor does the player keep pausing: the top bar is mostly passed over too.
            if (!child<PauseLayer>(battle) && uniform(0, 1) > 0.2)
                buttons.erase(std::remove_if(buttons.begin(), buttons.end(), [](Vec2 b) { return b.y > 1000; }),
                              buttons.end());
            if (!buttons.empty()) {
                const Vec2 b = buttons[pick(buttons.size())];
                host().tap(b);
            }
        } else if (roll < 0.96) {
            host().tap({float(uniform(0, 640)), float(uniform(0, 1136))});
        } else if (roll < 0.985) {
            host().backKey();
            ++backKeys;
        } else {
            host().advance(3.0);
            now += 3.0;
        }
        const double wait = uniform(0.05, 0.6);
        host().advance(wait);
        now += wait + 2.0 / 60;

        std::ostringstream where;
        where << "seed " << cfg.seed << (cfg.fresh ? " fresh" : " returning") << (cfg.endless ? " endless" : " normal")
              << ", battle " << battles << ", step " << step << ", " << now << " s";
        // A freeze: the director paused and nothing the player does resumes it.
        if (Director::getInstance()->isPaused()) {
            if (pausedSince < 0) pausedSince = now;
            ASSERT_LT(now - pausedSince, 60) << "frozen: " << where.str();
        } else {
            pausedSince = -1;
        }
        // A stuck screen: the same screen, unchanged, for longer than any
        // fight (200 s of countdown) with its result.
        const std::string screen = screenOf(Director::getInstance()->getRunningScene(), battle_);
        if (screen != lastScreen) {
            lastScreen = screen;
            sameSince = now;
        }
        ASSERT_LT(now - sameSince, 320) << "stuck on \"" << screen << "\": " << where.str();
        // A fighter that has finished moving in an open fight stands on its place.
        if (battle_ && battle_->isRunning() && !battle_->fightDecided() && battle_->fightActive &&
            !Director::getInstance()->isPaused()) {
            for (auto [fighter, place, who] :
                 {std::tuple{static_cast<Node*>(battle_->petRole), Vec2{120, 915}, "pet"},
                  std::tuple{static_cast<Node*>(battle_->enemyRole), Vec2{520, 915}, "enemy"}}) {
                if (!fighter || fighter->numberOfRunningActions() > 0) continue;
                ASSERT_NEAR(fighter->getPositionX(), place.x, 0.5) << who << " off its place: " << where.str();
                ASSERT_NEAR(fighter->getPositionY(), place.y, 0.5) << who << " off its place: " << where.str();
            }
        }
    }
    tally.add(battle_);
    std::printf("tap run seed %d %s %s: %d steps, %.0f s, %d battles, won %d, lost %d, captured %d, timed out %d, "
                "%d hand-overs, %d revives, %d tutorial pages, %d pause screens, %d Back keys\n",
                cfg.seed, cfg.fresh ? "fresh" : "returning", cfg.endless ? "endless" : "normal", steps, now, battles,
                tally.decided[1], tally.decided[2], tally.decided[3], tally.decided[4], tally.handOvers, tally.revives,
                tally.pages, tally.pauses, backKeys);
    EXPECT_GE(battles, 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, RandomTaps, ::testing::ValuesIn(configs()), [](const auto& info) {
    const RunConfig& c = info.param;
    return "seed" + std::to_string(c.seed) + (c.fresh ? "Fresh" : "Returning") + (c.endless ? "Endless" : "Normal");
});
