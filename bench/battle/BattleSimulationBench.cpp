// A whole battle simulated headless without drawing: a scripted player
// clears the largest group every second while the enemy attacks on its
// interval, from the entrance to a knock-out. Reports simulated seconds per
// real second ("sim_s_per_s") and per second of CPU ("sim_s_per_cpu_s").
//
// Only the battle is timed: the data folder and the profile are set up once
// and each battle's engine host and scene outside the clock. The battle's own profile writes stay
// durable (each a synced commit); "kv_writes" counts them per battle and
// "fsync_share" estimates the part of the wall time they take, from the cost
// of one durable write measured in the same run.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "board/GameLayer.h"
#include "board/GameMain.h"
#include "board/Star.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "scene/Scene.h"
#include "storage/KeyValueStore.h"
#include "BattleBenchSetup.h"
#include "director/Engine.h"

namespace fs = std::filesystem;

namespace {

Location largestGroup(GameLayer& layer) {
    Location best{0, 0};
    size_t bestSize = 0;
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 6; ++r) {
            layer.selectedStars(false);
            layer.removeArray.clear();
            const size_t n = size_t(layer.checkOn(c, r));
            if (n > bestSize) bestSize = n, best = {c, r};
        }
    layer.selectedStars(false);
    layer.removeArray.clear();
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

void BM_WholeBattleSimulated(benchmark::State& state) {
    const fs::path dir = bench::prepareBattleData("marbleglen-bench-battle");
    auto& store = glen::KeyValueStore::shared();
    const double writeCost = durableWriteSeconds(store);
    double simulated = 0, real = 0, cpu = 0;
    uint64_t writes = 0;
    for (auto _ : state) {
        glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000000));
        glen::HeadlessHost host(false);
        auto* data = GameData::shareGameData();
        data->g_area = 1, data->g_enemyId = 3, data->g_wjms = false, data->g_catchRate = 1;
        auto scene = GameMain::scene();
        GameLayer* layer = dynamic_cast<GameMain*>(scene->getChildren().front().get())->battleLayer();
        const uint64_t writes0 = store.writeCount();
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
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
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += cpuSeconds() - cpu0;
        writes += store.writeCount() - writes0;
        simulated += seconds;
        scene.reset();
    }
    glen::setLogSink({});
    const double battles = double(state.iterations());
    state.counters["sim_s_per_s"] = simulated / real;
    state.counters["sim_s_per_cpu_s"] = simulated / cpu;
    state.counters["kv_writes"] = double(writes) / battles;
    state.counters["fsync_share"] = double(writes) * writeCost / real;
    state.counters["write_ms"] = writeCost * 1e3;
    fs::remove_all(dir);
}
BENCHMARK(BM_WholeBattleSimulated)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    glen::Engine engine;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
