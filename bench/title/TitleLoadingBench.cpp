// The title's loading as the player waits for it: from the start of a fresh
// process to the play button, in the window host, against a fresh process that only decodes the
// same pictures on as many threads (goal: at most 1.1 times that); and from
// the start of the process to the title's first drawn frame (a loading frame
// counts), against 100 ms. Each pair of processes is started in turn, the
// title's first; the clock runs from just before the process is started, so
// loading the program, the engine's start and the title's building count.
//
//   bench_title_loading [--rounds=N] [--smoke] [--threads=N]
//
// The decode threads are the texture cache's own default (the processors this
// process may run on) unless --threads says otherwise.
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/CompletionQueue.h"
#include "core/Log.h"
#include "desktop/MemoryTuning.h"
#include "desktop/WindowHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "shell/MenuGameScene.h"
#include "support/RatioLine.h"
#include "support/Turns.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;

unsigned threads = 0; // 0: the texture cache's default

// Nanoseconds on the monotonic clock, which every process of the machine shares.
long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

void pointAtResources(const std::filesystem::path& dataDir) {
    auto& files = glen::FileUtils::instance();
    files.setSearchPaths({MARBLEGLEN_RESOURCE_DIR});
    files.setWritablePath(dataDir.string());
}

std::filesystem::path scratchDir() {
    auto dir = std::filesystem::temp_directory_path() / ("marbleglen-title-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// What a child process reports: times on the shared clock.
struct Report {
    long long firstFrameNs = 0, readyNs = 0;
    double files = 0;
};

// The title as the program shows it: in the window host (on SDL's dummy
// video driver unless SDL_VIDEODRIVER names another), each frame delivering
// whatever has been decoded, drawn, shown and paced as the program's are.
Report runTitle() {
    Report r;
    glen::tuneMemoryForPictures(); // as the program starts
    glen::Engine engine;
    glen::setLogSink([](const std::string&) {});
    const auto dir = scratchDir();
    pointAtResources(dir);
    {
        glen::WindowHost host;
        if (!host.open("title loading")) return r;
        if (threads) glen::TextureCache::instance().setWorkerCount(threads);
        auto title = MenuGameScene::create();
        auto scene = glen::Scene::create();
        scene->addChild(title.get());
        glen::Director::getInstance()->runWithScene(scene.get());
        while (!title->playButtonShown()) {
            if (!host.step()) return r;
            if (!r.firstFrameNs) r.firstFrameNs = nowNs();
        }
        r.readyNs = nowNs();
        r.files = title->getLoadTotal();
        // The repeated names are still being answered: let them land before
        // the engine is torn down under them.
        auto& queue = glen::CompletionQueue::instance();
        while (queue.outstanding() || queue.deliverReady()) queue.drainInOrder();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

// The same pictures, each once, decoded on as many threads with nothing else to do.
Report runPlainDecode() {
    Report r;
    glen::tuneMemoryForPictures();
    glen::Engine engine;
    glen::setLogSink([](const std::string&) {});
    const auto dir = scratchDir();
    pointAtResources(dir);
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (auto& name : MenuGameScene::readLoadList())
        if (seen.insert(name).second) files.push_back(name);
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    const unsigned n = threads ? threads : glen::TextureCache::defaultWorkerCount();
    for (unsigned t = 0; t < n; ++t)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < files.size();)
                if (SDL_Surface* s = glen::TextureCache::decode(files[i])) SDL_FreeSurface(s);
        });
    for (auto& t : pool) t.join();
    r.readyNs = nowNs();
    r.files = double(files.size());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

// Starts this program again as the given child; its report, with the clock's
// start just before the process was started.
bool runChild(const char* role, Report& out, long long& startNs) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd = "--report-fd=" + std::to_string(fds[1]);
    const std::string threadArg = "--threads=" + std::to_string(threads);
    std::string roleArg = std::string("--child=") + role;
    char* args[] = {const_cast<char*>("/proc/self/exe"), roleArg.data(), const_cast<char*>(fd.c_str()),
                    const_cast<char*>(threadArg.c_str()), nullptr};
    pid_t pid = 0;
    startNs = nowNs();
    const int spawned = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    const ssize_t got = read(fds[0], &out, sizeof out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == ssize_t(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::takeRunMode(argc, argv);
    std::string child;
    int reportFd = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) threads = unsigned(std::max(0, std::atoi(argv[i] + 10)));
        if (std::strncmp(argv[i], "--child=", 8) == 0) child = argv[i] + 8;
        if (std::strncmp(argv[i], "--report-fd=", 12) == 0) reportFd = std::atoi(argv[i] + 12);
    }
    if (!child.empty()) {
        const Report r = child == "title" ? runTitle() : runPlainDecode();
        const ssize_t wrote = write(reportFd, &r, sizeof r);
        return wrote == ssize_t(sizeof r) ? 0 : 1;
    }
    std::printf("decode threads: %u, %d rounds\n", threads ? threads : glen::TextureCache::defaultWorkerCount(),
                bench::rounds());
    std::vector<double> loadRatios, firstFrames, loads, decodes;
    for (int round = 0; round < bench::rounds(); ++round) {
        Report title, plain;
        long long titleStart = 0, plainStart = 0;
        if (!runChild("title", title, titleStart) || !runChild("decode", plain, plainStart)) {
            std::printf("round %d failed\n", round + 1);
            continue;
        }
        const double loadMs = double(title.readyNs - titleStart) / 1e6;
        const double decodeMs = double(plain.readyNs - plainStart) / 1e6;
        const double firstMs = double(title.firstFrameNs - titleStart) / 1e6;
        std::printf("round %d: title first frame %6.1f ms, play button %6.1f ms (%g files); plain decode %6.1f ms\n",
                    round + 1, firstMs, loadMs, title.files, decodeMs);
        std::fflush(stdout);
        loadRatios.push_back(loadMs / decodeMs);
        firstFrames.push_back(firstMs / 100);
    }
    bench::printRatio("title load from process start", "plain decode from process start", loadRatios, 1.1);
    bench::printRatio("title first frame from process start", "100 ms", firstFrames, 1.0);
    return 0;
}
