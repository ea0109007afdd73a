// The title's peak memory: how far the process's peak resident size (VmHWM)
// grows from its size just before loading (the host and its window made) to
// the play button, against the decoded pixels of the pictures the title
// loaded (goal: at most 1.6 times); the absolute peak is printed beside it.
// Peak memory belongs to a whole process, so each measurement is a child
// process of its own, started before this one makes any thread; each
// allocator setting is measured that way, the program's own
// (tuneMemoryForPictures) against glibc's defaults. The title is loaded in the
// headless host and in the window host: a real X11 window with its renderer,
// whose frames are drawn and shown as the program's are. Without a display
// (DISPLAY unset) the bench starts Xvfb on a display of its own when it is
// installed (apt-get install xvfb), and skips the window cases when not.
//
//   bench_title_memory [--runs=N] [--threads=N] [--smoke]
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/CompletionQueue.h"
#include "core/EngineContext.h"
#include "core/Log.h"
#include "desktop/HeadlessHost.h"
#include "desktop/MemoryTuning.h"
#include "desktop/WindowHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "shell/MenuGameScene.h"
#include "support/RatioReporter.h"
#include "support/Turns.h"

extern char** environ;
#include <csignal>
#include <poll.h>
#include <spawn.h>

namespace {

// Decode-buffer reuse, measured against the allocator setting: every SDL
// allocation of 128 KiB or more (decoded pictures, and the software
// renderer's texture surfaces) comes from a pool of freed large blocks when
// one fits (at most twice the size asked), so a block freed after an upload
// serves the next decode without being mapped and faulted in again. The pool
// keeps at most 16 MiB of freed blocks; beyond that they go back to malloc.
namespace reuse {

constexpr size_t kLarge = 128 * 1024;
constexpr size_t kKeep = 16u << 20;
constexpr size_t kHeader = 16; // keeps malloc's 16-byte alignment
std::mutex mutex;
std::multimap<size_t, void*> freeBlocks; // capacity -> block (header included)
size_t kept = 0;

size_t& capacityOf(void* block) { return *static_cast<size_t*>(block); }

constexpr double kFit = 2.0; // a pooled block serves a request of at least half its size
// A pooled block that fits n, or none.
void* takePooled(size_t n) {
    if (n < kLarge) return nullptr;
    std::lock_guard lock(mutex);
    auto it = freeBlocks.lower_bound(n);
    if (it == freeBlocks.end() || double(it->first) > kFit * double(n)) return nullptr;
    void* block = it->second;
    kept -= it->first;
    freeBlocks.erase(it);
    return static_cast<char*>(block) + kHeader;
}

void* allocate(size_t n) {
    if (void* p = takePooled(n)) return p;
    void* block = std::malloc(n + kHeader);
    if (!block) return nullptr;
    capacityOf(block) = n;
    return static_cast<char*>(block) + kHeader;
}

void release(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    const size_t capacity = capacityOf(block);
    if (capacity >= kLarge) {
        std::lock_guard lock(mutex);
        if (kept + capacity <= kKeep) {
            freeBlocks.emplace(capacity, block);
            kept += capacity;
            return;
        }
    }
    std::free(block);
}

void* SDLCALL sdlMalloc(size_t n) { return allocate(n); }
void* SDLCALL sdlCalloc(size_t count, size_t size) {
    const size_t n = count * size;
    if (size && n / size != count) return nullptr;
    if (void* p = takePooled(n)) {
        std::memset(p, 0, n);
        return p;
    }
    // Zeroed by calloc itself, which leaves fresh pages untouched.
    void* block = std::calloc(1, n + kHeader);
    if (!block) return nullptr;
    capacityOf(block) = n;
    return static_cast<char*>(block) + kHeader;
}
void* SDLCALL sdlRealloc(void* p, size_t n) {
    if (!p) return allocate(n);
    const size_t capacity = capacityOf(static_cast<char*>(p) - kHeader);
    if (n <= capacity && (capacity < kLarge || n >= capacity / 2)) return p;
    void* q = allocate(n);
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(n, capacity));
    release(p);
    return q;
}
void SDLCALL sdlFree(void* p) { release(p); }

void install() { SDL_SetMemoryFunctions(sdlMalloc, sdlCalloc, sdlRealloc, sdlFree); }

} // namespace reuse

unsigned threads = 0; // 0: the texture cache's default

// Kibibytes on a "Name:   123 kB" line of /proc/self/status.
double statusKiB(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(name);
    while (std::getline(status, line))
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':') return std::atof(line.c_str() + n + 1);
    return 0;
}

struct Measurement {
    double peakMiB = 0, pixelsMiB = 0, loadMs = 0, startMiB = 0;
    char renderer[32] = {}; // the SDL renderer the window host drew with
};

// One load of the title to its play button, in this (fresh) process.
Measurement measureTitle(const std::filesystem::path& dataDir, bool window) {
    Measurement m;
    glen::Engine engine;
    glen::setLogSink([](const std::string&) {});
    auto& files = glen::FileUtils::instance();
    files.setSearchPaths({MARBLEGLEN_RESOURCE_DIR});
    files.setWritablePath(dataDir.string());
    std::unique_ptr<glen::HeadlessHost> headless;
    std::unique_ptr<glen::WindowHost> windowed;
    if (window) {
        windowed = std::make_unique<glen::WindowHost>();
        if (!windowed->open("title memory")) return m;
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(glen::EngineContext::current().renderer->sdl(), &info) == 0 && info.name)
            std::snprintf(m.renderer, sizeof m.renderer, "%s", info.name);
    } else {
        headless = std::make_unique<glen::HeadlessHost>(false);
    }
    if (threads) glen::TextureCache::instance().setWorkerCount(threads);
    auto title = MenuGameScene::create();
    auto scene = glen::Scene::create();
    scene->addChild(title.get());
    auto* director = glen::Director::getInstance();
    director->runWithScene(scene.get());
    m.startMiB = statusKiB("VmRSS") / 1024;
    const auto start = std::chrono::steady_clock::now();
    title->addload();
    while (!title->playButtonShown()) {
        if (windowed) {
            // Events, finished loads, a drawn and shown frame, then the wait for the next.
            if (!windowed->step()) return m;
            continue;
        }
        if (glen::CompletionQueue::instance().deliverReady() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        director->frame(1.0 / 60, false);
    }
    m.loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    m.peakMiB = statusKiB("VmHWM") / 1024;
    // The pixels the title holds: each loaded picture once, four bytes a pixel.
    std::set<std::string> seen;
    double bytes = 0;
    for (const auto& name : MenuGameScene::readLoadList())
        if (seen.insert(name).second)
            if (glen::Texture* t = glen::TextureCache::instance().textureForKey(name))
                bytes += 4.0 * t->pixelsWide() * t->pixelsHigh();
    m.pixelsMiB = bytes / (1024 * 1024);
    auto& queue = glen::CompletionQueue::instance();
    while (queue.outstanding() || queue.deliverReady()) queue.drainInOrder();
    return m;
}

// Runs measureTitle in a child process with the given allocator setting.
bool measureInChild(const std::string& setting, bool window, Measurement& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        if (setting == "program") glen::tuneMemoryForPictures();
        if (setting == "reuse") reuse::install();
        if (setting == "program+reuse") {
            glen::tuneMemoryForPictures();
            reuse::install();
        }
#if defined(__GLIBC__)
        if (setting == "program+arenas") {
            glen::tuneMemoryForPictures();
            mallopt(M_ARENA_MAX, 2);
        }
#endif
        // A window is a real one on the X display; the headless host needs none.
        setenv("SDL_VIDEODRIVER", window ? "x11" : "dummy", 1);
        const auto dir =
            std::filesystem::temp_directory_path() / ("marbleglen-title-memory-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const Measurement m = measureTitle(dir, window);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        const ssize_t wrote = write(fds[1], &m, sizeof m);
        _exit(wrote == ssize_t(sizeof m) ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t got = read(fds[0], &out, sizeof out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == ssize_t(sizeof out) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An X server of this bench's own (Xvfb), when there is no display: its
// process, or 0 when none was started.
pid_t startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    const std::string fd = std::to_string(fds[1]);
    char* args[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"), const_cast<char*>(fd.c_str()),
                    const_cast<char*>("-screen"),   const_cast<char*>("0"),          const_cast<char*>("1280x1400x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),        nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, args, environ) != 0) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 0;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    bench::takeRunMode(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) threads = std::max(1, std::atoi(argv[i] + 10));
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (bench::smoke()) runs = 1;
    const char* display = std::getenv("DISPLAY");
    const pid_t xvfb = display && *display ? 0 : startXvfb();
    const bool haveDisplay = (display && *display) || xvfb;
    std::printf("decode threads: %u, %d runs a setting, %s\n",
                threads ? threads : glen::TextureCache::defaultWorkerCount(), runs,
                xvfb          ? "windows on an Xvfb display of the bench's own"
                : haveDisplay ? "windows on the display DISPLAY names"
                              : "no X display and no Xvfb: the window cases are skipped");
    struct Case {
        const char* setting;
        bool window;
        const char* label;
    };
    const Case cases[] = {
        {"glibc-defaults", false, "headless, glibc defaults"},
        {"program", false, "headless, as the program runs"},
        {"program+arenas", false, "headless, with two arenas"},
        {"reuse", false, "headless, decode-buffer reuse"},
        {"program+reuse", false, "headless, reuse and the setting"},
        {"glibc-defaults", true, "window, glibc defaults"},
        {"program", true, "window, as the program runs"},
    };
    constexpr size_t kCases = sizeof cases / sizeof cases[0];
    std::vector<double> ratios[kCases];
    for (int run = 0; run < runs; ++run)
        for (size_t c = 0; c < kCases; ++c) {
            if (cases[c].window && !haveDisplay) continue;
            // A smoke run measures the program's own setting only.
            if (bench::smoke() && std::strcmp(cases[c].setting, "program") != 0) continue;
            Measurement m;
            if (!measureInChild(cases[c].setting, cases[c].window, m) || m.pixelsMiB <= 0) {
                std::printf("%-30s run %d failed\n", cases[c].label, run);
                continue;
            }
            const double growth = (m.peakMiB - m.startMiB) / m.pixelsMiB;
            std::printf("%-30s run %d: peak %7.1f MiB, decoded pixels %6.1f MiB, before loading %6.1f MiB, "
                        "load %6.0f ms, peak/pixels %.3f, growth/pixels %.3f%s%s\n",
                        cases[c].label, run, m.peakMiB, m.pixelsMiB, m.startMiB, m.loadMs, m.peakMiB / m.pixelsMiB,
                        growth, m.renderer[0] ? ", renderer " : "", m.renderer);
            std::fflush(stdout);
            ratios[c].push_back(growth);
        }
    if (xvfb) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    bench::printRatio("title peak RSS growth (headless, glibc defaults)", "decoded pixels", ratios[0], 1.6);
    bench::printRatio("title peak RSS growth (headless, with two arenas)", "decoded pixels", ratios[2], 1.6);
    bench::printRatio("title peak RSS growth (headless, decode-buffer reuse)", "decoded pixels", ratios[3], 1.6);
    bench::printRatio("title peak RSS growth (headless, reuse and the setting)", "decoded pixels", ratios[4], 1.6);
    bench::printRatio("title peak RSS growth (window, glibc defaults)", "decoded pixels", ratios[5], 1.6);
    bench::printRatio("title peak RSS growth (window, as the program runs)", "decoded pixels", ratios[6], 1.6);
    bench::printRatio("title peak RSS growth (headless, as the program runs)", "decoded pixels", ratios[1], 1.6);
    return 0;
}
