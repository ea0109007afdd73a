// The title's texture loading: the time from its first request to the play
// button, against the bound set by decoding the same files on the same number
// of threads with nothing else to do (goal: at most 1.2 times that bound).
//
//   bench_title_loading [--threads=N] [benchmark options]
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/CompletionQueue.h"
#include "desktop/HeadlessHost.h"
#include "desktop/MemoryTuning.h"
#include "director/Director.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "shell/MenuGameScene.h"
#include "support/RatioReporter.h"
#include "director/Engine.h"

namespace {

unsigned threads = std::max(2u, std::thread::hardware_concurrency());
std::filesystem::path dataDir;

void pointAtResources() {
    auto& files = glen::FileUtils::instance();
    files.setSearchPaths({MARBLEGLEN_RESOURCE_DIR});
    files.setWritablePath(dataDir.string());
}

// The list's files once each, in the order the title requests them.
std::vector<std::string> distinctFiles() {
    pointAtResources();
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (auto& name : MenuGameScene::readLoadList())
        if (seen.insert(name).second) files.push_back(name);
    return files;
}

void BM_TitleLoadToPlayButton(benchmark::State& state) {
    for (auto _ : state) {
        pointAtResources();
        auto host = std::make_unique<glen::HeadlessHost>(false);
        glen::TextureCache::instance().setWorkerCount(threads);
        auto title = MenuGameScene::create();
        auto scene = glen::Scene::create();
        scene->addChild(title.get());
        glen::Director::getInstance()->runWithScene(scene.get());
        const auto start = std::chrono::steady_clock::now();
        title->addload();
        const auto requested = std::chrono::steady_clock::now();
        // As the window host runs: each frame delivers whatever has arrived,
        // so uploads overlap the decodes still in flight.
        auto* director = glen::Director::getInstance();
        while (!title->playButtonShown()) {
            // A frame with nothing arrived leaves the core to the decoders, as
            // a window's wait for the display does.
            if (glen::CompletionQueue::instance().deliverReady() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            director->frame(1.0 / 60, false);
        }
        const auto end = std::chrono::steady_clock::now();
        // The repeated names are still being answered: let them land before
        // the engine is torn down under them.
        auto& queue = glen::CompletionQueue::instance();
        while (queue.outstanding() || queue.deliverReady()) queue.drainInOrder();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["files"] = title->getLoadTotal();
        state.counters["request_ms"] = std::chrono::duration<double, std::milli>(requested - start).count();
        title.reset();
        scene.reset();
        host.reset();
    }
}

void BM_PlainDecodeSameFiles(benchmark::State& state) {
    const std::vector<std::string> files = distinctFiles();
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (size_t i; (i = next++) < files.size();)
                    if (SDL_Surface* s = glen::TextureCache::decode(files[i])) SDL_FreeSurface(s);
            });
        for (auto& t : pool) t.join();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["files"] = static_cast<double>(files.size());
    }
}

} // namespace

BENCHMARK(BM_PlainDecodeSameFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TitleLoadToPlayButton)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    glen::tuneMemoryForPictures(); // as the program starts
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--threads=", 10) == 0) threads = std::max(1, std::atoi(argv[i] + 10));
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    dataDir = std::filesystem::temp_directory_path() / ("marbleglen-title-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir);
    std::printf("decode threads: %u\n", threads);
    bench::RatioReporter reporter({{"BM_TitleLoadToPlayButton", "BM_PlainDecodeSameFiles", 1.2}});
    glen::Engine engine;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    return 0;
}
