// A whole battle simulated headless without drawing: a scripted player
// clears the largest group every second while the enemy attacks on its
// interval, from the entrance to a knock-out. Reports simulated seconds per
// real second ("sim_s_per_s") and per second of CPU ("sim_s_per_cpu_s").
//
// Only the battle is timed: the data folder and the profile are set up once.
// The warm run keeps one host (and its caches) for all its battles; the cold
// run builds a host per battle inside the clock. Warm and cold runs take
// turns; each run's simulated seconds per processor second is held to the
// goal of 3000, the median of the runs with their spread. The battle's own profile writes stay
// durable (each a synced commit); "kv_writes" counts them per battle and
// "fsync_share" estimates the part of the wall time they take, from the cost
// of one durable write measured in the same run.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "BattleBenchSetup.h"
#include "board/GameLayer.h"
#include "board/GameMain.h"
#include "board/Star.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "scene/Scene.h"
#include "storage/KeyValueStore.h"
#include "support/RatioReporter.h"
#include "support/Turns.h"

namespace fs = std::filesystem;

namespace {

// The scripted player's eye: the largest group by the board's own neighbour
// rule, read off the stones' types. Probing through the game's selection
// (checkOn, then selectedStars to undo it) would play the selection sound and
// restart the stones' actions 84 times a simulated second, which is the
// bench's cost, not the game's; the taps that follow go through the game.
Location largestGroup(GameLayer& layer) {
    constexpr int kColumns = 7, kRows = 6;
    int type[kColumns][kRows];
    int rows[kColumns];
    for (int c = 0; c < kColumns; ++c) {
        rows[c] = c < int(layer.starArray.size()) ? int(layer.starArray[size_t(c)].size()) : 0;
        for (int r = 0; r < kRows; ++r) {
            const Star* star = r < rows[c] ? layer.getStarInArray(c, r) : nullptr;
            type[c][r] = star ? star->starType : -1;
        }
    }
    const int columns = int(layer.starArray.size());
    bool seen[kColumns][kRows] = {};
    Location best{0, 0};
    int bestSize = 0;
    for (int c0 = 0; c0 < columns && c0 < kColumns; ++c0)
        for (int r0 = 0; r0 < rows[c0]; ++r0) {
            if (seen[c0][r0] || type[c0][r0] < 0) continue;
            const int want = type[c0][r0];
            int size = 0;
            std::vector<Location> frontier{{c0, r0}};
            seen[c0][r0] = true;
            while (!frontier.empty()) {
                const Location at = frontier.back();
                frontier.pop_back();
                ++size;
                const int c = at.column, r = at.row, lastRow = rows[c] - 1;
                auto visit = [&](int nc, int nr) {
                    if (nc < 0 || nc >= columns || nr < 0 || nr >= rows[nc] || nr >= kRows) return;
                    if (seen[nc][nr] || type[nc][nr] != want) return;
                    seen[nc][nr] = true;
                    frontier.push_back({nc, nr});
                };
                if (c > 0) visit(c - 1, r);
                if (r > 0) visit(c, r - 1);
                if (c < columns - 1) visit(c + 1, r);
                if (r < lastRow) visit(c, r + 1);
                if (c % 2 != 0) {
                    if (c > 0 && r < lastRow) visit(c - 1, r + 1);
                    if (c < columns - 1 && r < lastRow) visit(c + 1, r + 1);
                } else {
                    if (c > 0 && r > 0) visit(c - 1, r - 1);
                    if (c < columns - 1 && r > 0) visit(c + 1, r - 1);
                }
            }
            if (size > bestSize) bestSize = size, best = {c0, r0};
        }
    return best;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Mean wall time of one durable profile write on this disk.
double durableWriteSeconds(glen::KeyValueStore& store) {
    constexpr int kWrites = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i) store.setInt("benchProbe", i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kWrites;
}

// One battle from the entrance to a knock-out; returns the simulated seconds.
double playBattle(glen::HeadlessHost& host) {
    glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000000));
    auto* data = GameData::shareGameData();
    data->g_area = 1, data->g_enemyId = 3, data->g_wjms = false, data->g_catchRate = 1;
    auto scene = GameMain::scene();
    GameLayer* layer = dynamic_cast<GameMain*>(scene->getChildren().front().get())->battleLayer();
    glen::Director::getInstance()->runWithScene(scene.get());
    host.advance(2.6);
    double seconds = 2.6;
    while (layer->fightActive && seconds < 400) {
        if (layer->canTouch) {
            const Location at = largestGroup(*layer);
            host.tap(layer->cellCentre(at.column, at.row));
            host.tap(layer->cellCentre(at.column, at.row));
        }
        host.advance(1.0);
        seconds += 1.0;
    }
    return seconds;
}

struct Totals {
    double simulated = 0, real = 0, cpu = 0;
    uint64_t writes = 0;
};

// Simulated seconds per processor second, one value a run.
std::vector<double> warmRates, coldRates;

void report(benchmark::State& state, const Totals& t, double writeCost) {
    const double battles = double(state.iterations());
    state.counters["sim_s_per_s"] = t.simulated / t.real;
    state.counters["sim_s_per_cpu_s"] = t.simulated / t.cpu;
    state.counters["kv_writes"] = double(t.writes) / battles;
    state.counters["fsync_share"] = double(t.writes) * writeCost / t.real;
    state.counters["write_ms"] = writeCost * 1e3;
}

// Times one battle into the totals and the benchmark's clock.
template <class Play>
void timeBattle(benchmark::State& state, Totals& t, Play&& play) {
    auto& store = glen::KeyValueStore::shared();
    const uint64_t writes0 = store.writeCount();
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    t.simulated += play();
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(real);
    t.real += real;
    t.cpu += cpuSeconds() - cpu0;
    t.writes += store.writeCount() - writes0;
}

// As a player's process plays: one host for the run, so the pictures, sheets
// and particle files decoded by the first battle serve every later one. The
// first battle (which decodes them) is played before the clock starts.
void BM_WholeBattleSimulated(benchmark::State& state) {
    const fs::path dir = bench::prepareBattleData("marbleglen-bench-battle");
    const double writeCost = durableWriteSeconds(glen::KeyValueStore::shared());
    Totals t;
    {
        glen::HeadlessHost host(false);
        playBattle(host);
        state.counters["textures"] = double(glen::TextureCache::instance().count());
        for (auto _ : state) timeBattle(state, t, [&] { return playBattle(host); });
        glen::Director::getInstance()->runWithScene(glen::Scene::create().get());
    }
    glen::setLogSink({});
    report(state, t, writeCost);
    warmRates.push_back(t.simulated / t.cpu);
    fs::remove_all(dir);
}

// The same battle in a fresh host each time: every picture is decoded again.
// Its excess over the warm battle is the decoding a cold start pays.
void BM_WholeBattleColdCaches(benchmark::State& state) {
    const fs::path dir = bench::prepareBattleData("marbleglen-bench-battle");
    const double writeCost = durableWriteSeconds(glen::KeyValueStore::shared());
    Totals t;
    for (auto _ : state) {
        timeBattle(state, t, [&] {
            glen::HeadlessHost host(false);
            const double s = playBattle(host);
            glen::Director::getInstance()->runWithScene(glen::Scene::create().get());
            return s;
        });
    }
    glen::setLogSink({});
    report(state, t, writeCost);
    coldRates.push_back(t.simulated / t.cpu);
    fs::remove_all(dir);
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    glen::Engine engine;
    bench::takeRunMode(argc, argv);
    auto battles = [](int n) {
        return [n](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(n);
        };
    };
    bench::registerInTurns({{"BM_WholeBattleSimulated", BM_WholeBattleSimulated, battles(10)},
                            {"BM_WholeBattleColdCaches", BM_WholeBattleColdCaches, battles(3)}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::printRatio("warm battle simulated s", "processor s", warmRates, 3000, bench::Goal::AtLeast);
    bench::printRatio("cold battle simulated s", "processor s", coldRates, 3000, bench::Goal::AtLeast);
    return 0;
}
