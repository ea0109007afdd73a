// Balance of the generated enemies: plays many seeded normal-mode battles per
// area with the starting pet on the headless host, with two simple players,
// and prints how the fights end and how long they last.
//
//   random  a new player: taps a random stone every 0.5 s and, when that
//           framed a group, taps it again to clear it
//   greedy  clears the largest group every second
//
// "hurt" is the share of battles in which the enemy took hit points from the
// pet. Usage: balance_battles [battles per area, default 60] [first seed].
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/GameLayer.h"
#include "board/GameMain.h"
#include "combat/EndlessRun.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "resources/FileUtils.h"
#include "scene/Scene.h"
#include "storage/KeyValueStore.h"

namespace fs = std::filesystem;
using FightEnd = GameLayer::FightEnd;

namespace {

struct Result {
    FightEnd end = FightEnd::None;
    double seconds = 0; // from the start of play to the decision
    bool hurt = false;
};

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

Result play(int area, int seed, bool greedy) {
    glen::Engine::current().setClock(std::make_unique<glen::PinnedClock>(1700000000 + seed));
    glen::HeadlessHost host(false);
    auto* data = GameData::shareGameData();
    srand48(seed);
    data->g_area = area;
    data->g_enemyId = EndlessRun::enemyIdFor(area, double(lrand48()) / 2147483648.0);
    data->g_wjms = false;
    data->g_catchRate = 1;
    auto scene = GameMain::scene();
    auto* main = dynamic_cast<GameMain*>(scene->getChildren().front().get());
    GameLayer* layer = main->battleLayer();
    glen::Director::getInstance()->runWithScene(scene.get());
    host.advance(2.6);
    const int petMax = layer->petHpMax;
    // The player's own taps come from a generator of their own, so the
    // battle's random numbers stay those of the seed.
    unsigned short tapSeed[3] = {uint16_t(seed), uint16_t(seed >> 16), 7};
    Result r;
    Location last{0, 0};
    double t = 0;
    const double step = greedy ? 1.0 : 0.5;
    while (!layer->fightDecided() && t < 260) {
        if (layer->canTouch) {
            if (greedy) {
                const Location at = largestGroup(*layer);
                host.tap(layer->cellCentre(at.column, at.row));
                host.tap(layer->cellCentre(at.column, at.row));
            } else {
                // A framed group is tapped again; otherwise a new stone.
                if (layer->selectedArray.size() < 2 || !layer->checkInSelectedArray(last.column, last.row))
                    last = {int(nrand48(tapSeed) % 7), int(nrand48(tapSeed) % 6)};
                host.tap(layer->cellCentre(last.column, last.row));
            }
        }
        host.advance(step);
        t += step;
        if (layer->petHp < petMax - 1) r.hurt = true;
    }
    r.end = layer->fightEnd;
    r.seconds = t;
    scene.reset();
    return r;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv) {
    const int battles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int firstSeed = argc > 2 ? std::atoi(argv[2]) : 1;
    glen::Engine engine;
    const fs::path dir = fs::temp_directory_path() / ("marbleglen-balance-" + std::to_string(firstSeed));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> search{dir.string()};
#ifdef MARBLEGLEN_RESOURCE_DIR
    search.push_back(MARBLEGLEN_RESOURCE_DIR);
#endif
    glen::FileUtils::instance().setSearchPaths(search);
    glen::FileUtils::instance().setWritablePath(dir.string() + "/");
    glen::setLogSink([](const std::string&) {});
    if (!RecordFiles::copyOnFirstRun()) {
        std::fprintf(stderr, "balance_battles: the record files of the resource pack cannot be read\n");
        return 1;
    }
    auto& store = glen::KeyValueStore::shared();

    std::printf("%-6s %-6s %4s %5s %5s %7s %5s %6s %6s %6s\n", "player", "area", "n", "won", "lost", "timeout", "hurt",
                "p10 s", "p50 s", "p90 s");
    for (const bool greedy : {false, true}) {
        for (int area = 1; area <= 3; ++area) {
            int won = 0, lost = 0, timeout = 0, hurt = 0;
            std::vector<double> wins;
            for (int i = 0; i < battles; ++i) {
                store.setInt(profile::STARTNUM, 1);
                store.setInt(profile::PETTYPE, 0);
                for (int k = 0; k < 7; ++k) store.setBool(profile::Newbie_guide[k], true);
                const Result r = play(area, firstSeed + i, greedy);
                hurt += r.hurt;
                if (r.end == FightEnd::EnemyDown) {
                    ++won;
                    wins.push_back(r.seconds);
                } else if (r.end == FightEnd::PetDown) {
                    ++lost;
                } else {
                    ++timeout;
                }
            }
            std::printf("%-6s %-6d %4d %5d %5d %7d %4d%% %6.1f %6.1f %6.1f\n", greedy ? "greedy" : "random", area,
                        battles, won, lost, timeout, hurt * 100 / battles, percentile(wins, 0.1), percentile(wins, 0.5),
                        percentile(wins, 0.9));
            std::fflush(stdout);
        }
    }
    std::printf("(p10/p50/p90: seconds of play until the enemy fell, over the battles won)\n");
    fs::remove_all(dir);
    return 0;
}
