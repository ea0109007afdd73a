// A whole battle simulated headless without drawing: a scripted player
// clears the largest group every second while the enemy attacks on its
// interval, from the entrance to a knock-out. Reports simulated seconds per
// real second ("sim_s_per_s").
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <filesystem>

#include "board/GameLayer.h"
#include "board/GameMain.h"
#include "board/Star.h"
#include "core/Clock.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "scene/Scene.h"
#include "storage/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

void writeRecords(const fs::path& file, const std::string& prefix, int count, const std::string& json) {
    glen::PlistValue::Dictionary dict;
    for (int i = 0; i < count; ++i) dict[prefix + std::to_string(i)] = json;
    glen::Plist::writeFile(dict, file.string());
}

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

void BM_WholeBattleSimulated(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "marbleglen-bench-battle";
    fs::remove_all(dir);
    fs::create_directories(dir);
    glen::FileUtils::instance().setSearchPaths({dir.string()});
    glen::FileUtils::instance().setWritablePath(dir.string());
    writeRecords(dir / "petdata.xml", "pet", 1,
                 "[{\"ap\":100,\"exp\":0,\"hp\":1000,\"level\":1,\"mp\":60,\"name\":\"p\",\"picture\":0,"
                 "\"skills1\":1,\"skills2\":2,\"skills3\":3,\"type\":2}]");
    writeRecords(dir / "enemydata.xml", "pet", 110,
                 "[{\"ap\":40,\"exp\":5,\"hp\":2500,\"level\":2,\"mp\":30,\"name\":\"e\",\"picture\":3,"
                 "\"skills1\":1,\"skills2\":2,\"skills3\":5,\"speed\":3.0,\"type\":1}]");
    auto& store = glen::KeyValueStore::shared();
    store.setInt(profile::STARTNUM, 1);
    for (int i = 0; i < 7; ++i) store.setBool(profile::Newbie_guide[i], true);
    double simulated = 0, real = 0;
    for (auto _ : state) {
        glen::WallClock::pin(1700000000);
        glen::HeadlessHost host(false);
        auto* data = GameData::shareGameData();
        data->g_area = 1, data->g_enemyId = 3, data->g_wjms = false, data->g_catchRate = 1;
        auto scene = GameMain::scene();
        GameLayer* layer = dynamic_cast<GameMain*>(scene->getChildren().front().get())->battleLayer();
        glen::Director::getInstance()->runWithScene(scene.get());
        const auto t0 = std::chrono::steady_clock::now();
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
        simulated += seconds;
        scene.reset();
    }
    state.counters["sim_s_per_s"] = simulated / real;
    fs::remove_all(dir);
}
BENCHMARK(BM_WholeBattleSimulated)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
