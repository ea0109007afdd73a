// The squad screen's lists and evolution with many pets, each against the
// same work with few pets, measured in the same run:
//   opening the pet panel with 1000 pets against 10 (goal: at most 3 times),
//     with the pet file already parsed and, "cold", just replaced on disk;
//   an evolution (a pet devoured) with 500 pets against 10: the number of
//     file writes (goal: the same) and the time.
//
//   bench_squad [benchmark options]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"
#include "data/RecordFiles.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "scene/Scene.h"
#include "squad/CwjhLayer.h"
#include "squad/CwpzLayer.h"
#include "storage/KeyValueStore.h"
#include "support/RatioReporter.h"
#include "support/Turns.h"

namespace fs = std::filesystem;

namespace {

fs::path dataDir;

struct Engine {
    Engine() {
        auto& files = glen::FileUtils::instance();
        files.setSearchPaths({dataDir.string(), MARBLEGLEN_RESOURCE_DIR});
        files.setWritablePath(dataDir.string());
        host = std::make_unique<glen::HeadlessHost>(false);
        scene = glen::Scene::create();
        glen::Director::getInstance()->runWithScene(scene.get());
        host->stepFrames(1);
        auto& store = glen::KeyValueStore::shared();
        store.setBool(profile::first, true);
        store.setInt(profile::HEROLV, 2);
        store.setInt(profile::PETTYPE, 0);
    }
    ~Engine() {
        scene.reset();
        host.reset();
    }
    std::unique_ptr<glen::HeadlessHost> host;
    glen::Ptr<glen::Scene> scene;
};

void writePets(int count) {
    glen::PlistValue::Dictionary dict;
    for (int i = 0; i < count; ++i) {
        PetRecord pet;
        pet.name = "宠物" + std::to_string(i);
        pet.type = 1 + i % 4;
        pet.level = 1;
        pet.picture = pet.type;
        pet.hp = 300 + i % 100;
        pet.ap = 15 + i % 20;
        pet.mp = 15 + i % 30;
        pet.exp = 0;
        pet.skills1 = 1 + i % 6;
        dict[RecordFiles::petKey(i)] = RecordCodec::encode(pet);
    }
    glen::Plist::writeFile(dict, RecordFiles::writablePath(RecordFiles::kPetFile));
    glen::KeyValueStore::shared().setInt(profile::PETNUM, count - 1);
}

// Builds the pet panel and lets one frame pass, as a tab tap does.
void openPetPanel(Engine& engine) {
    auto panel = CwpzLayer::create();
    engine.scene->addChild(panel.get());
    engine.host->stepFrames(1);
    benchmark::DoNotOptimize(panel->builtCardCount());
    panel->removeFromParent();
}

void BM_OpenPetPanel(benchmark::State& state) {
    Engine engine;
    writePets(static_cast<int>(state.range(0)));
    openPetPanel(engine); // pictures in the texture cache, the file parsed
    for (auto _ : state) openPetPanel(engine);
}

void BM_OpenPetPanelCold(benchmark::State& state) {
    Engine engine;
    const int count = static_cast<int>(state.range(0));
    writePets(count);
    openPetPanel(engine);
    for (auto _ : state) {
        state.PauseTiming();
        writePets(count); // a new file: parsed again on the first read
        state.ResumeTiming();
        openPetPanel(engine);
    }
}

// Pet 1 devours pet 0 (the worst case: every other pet moves down).
uint64_t evolveOnce(Engine& engine) {
    auto panel = CwjhLayer::create();
    engine.scene->addChild(panel.get());
    glen::ScrollView* list = panel->getPetList();
    auto show = [&](int n) {
        const float centre = ConfigBasic::cardTopLeft(n).y - ConfigBasic::kCardHeight / 2;
        list->setContentOffset({0, list->getViewSize().height / 2 - centre});
        return panel->petCard(n);
    };
    panel->scrollViewDidClick(list, show(1));
    panel->scrollViewDidClick(list, show(0));
    const uint64_t before = RecordFiles::writeCount();
    panel->jinhuaCallback(nullptr);
    const uint64_t writes = RecordFiles::writeCount() - before;
    panel->removeFromParent();
    return writes;
}

void BM_Evolution(benchmark::State& state) {
    Engine engine;
    const int count = static_cast<int>(state.range(0));
    uint64_t writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writePets(count);
        state.ResumeTiming();
        writes = evolveOnce(engine);
    }
    state.counters["file_writes"] = static_cast<double>(writes);
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    glen::Engine context; // the engine's services, which the hosts and scenes below use
    bench::takeRunMode(argc, argv);
    // Pet counts: the test command's smoke run keeps them tiny.
    const int few = 10, many = bench::smoke() ? 20 : 1000, manyEvolve = bench::smoke() ? 20 : 500;
    dataDir = fs::temp_directory_path() / ("marbleglen-squad-bench-" + std::to_string(::getpid()));
    fs::create_directories(dataDir);

    // Writes are counted, not timed: the same evolution with 10 and 500 pets.
    uint64_t writes10 = 0, writes500 = 0;
    {
        Engine engine;
        writePets(few);
        writes10 = evolveOnce(engine);
        writePets(manyEvolve);
        writes500 = evolveOnce(engine);
    }
    std::printf("evolution file writes: %d pets %llu, %d pets %llu\n", few, static_cast<unsigned long long>(writes10),
                manyEvolve, static_cast<unsigned long long>(writes500));

    auto pets = [](int n) {
        return [n](benchmark::internal::Benchmark* b) { b->Arg(n)->Unit(benchmark::kMicrosecond); };
    };
    bench::registerInTurns({{"BM_OpenPetPanel", BM_OpenPetPanel, pets(few)},
                            {"BM_OpenPetPanel", BM_OpenPetPanel, pets(many)},
                            {"BM_OpenPetPanelCold", BM_OpenPetPanelCold, pets(few)},
                            {"BM_OpenPetPanelCold", BM_OpenPetPanelCold, pets(many)},
                            {"BM_Evolution", BM_Evolution, pets(few)},
                            {"BM_Evolution", BM_Evolution, pets(manyEvolve)}});
    const std::string f = "/" + std::to_string(few), m = "/" + std::to_string(many),
                      e = "/" + std::to_string(manyEvolve);
    bench::RatioReporter reporter({{"BM_OpenPetPanel" + m, "BM_OpenPetPanel" + f, 3.0},
                                   {"BM_OpenPetPanelCold" + m, "BM_OpenPetPanelCold" + f, 3.0},
                                   {"BM_Evolution" + e, "BM_Evolution" + f, 3.0}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Counted, not timed: one run gives the figure.
    bench::printRatio("evolution file writes with " + std::to_string(manyEvolve) + " pets",
                      "with " + std::to_string(few) + " pets", {writes10 ? double(writes500) / double(writes10) : 0.0},
                      1.0);
    std::error_code ec;
    fs::remove_all(dataDir, ec);
    return 0;
}
