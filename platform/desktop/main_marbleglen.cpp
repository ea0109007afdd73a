// marbleglen: the game on the desktop. By default a window; with --headless
// and --script it plays an automation script on the headless host.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "automation/Script.h"
#include "automation/ScriptRunner.h"
#include "core/Clock.h"
#include "core/DurableWrites.h"
#include "core/Log.h"
#include "desktop/HeadlessHost.h"
#include "desktop/MemoryTuning.h"
#include "desktop/WindowHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "resources/FileUtils.h"
#include "shell/DesktopHostBridge.h"
#include "shell/LaunchOptions.h"
#include "shell/SurfaceLifecycle.h"

#ifndef MARBLEGLEN_DEFAULT_RESOURCES
// Used when the build does not define its own default folder.
#define MARBLEGLEN_DEFAULT_RESOURCES "resources"
#endif

namespace {

// Absolute, because a path found through the search paths is read again by
// name: a relative folder would be looked up inside itself.
std::string resourceDir(const LaunchOptions& o) {
    std::string dir = MARBLEGLEN_DEFAULT_RESOURCES;
    // The first match wins: the launch option, then MARBLEGLEN_RESOURCE_DIR when it is set and not
    // empty, then the built-in default.
    if (!o.resourceDir.empty())
        dir = o.resourceDir;
    else if (const char* env = std::getenv("MARBLEGLEN_RESOURCE_DIR"); env && *env)
        dir = env;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(dir, error);
    // If the absolute path cannot be worked out, the folder is used as given. Otherwise, started
    // in /opt/game, ../data becomes /opt/data; the normalising works on the text alone.
    return error ? dir : absolute.lexically_normal().string();
}

// Turns the outcome into the exit status: 2 when the script cannot be loaded, 1 when it loads but
// its run fails, 0 otherwise.
int runScript(glen::Host& host, const LaunchOptions& o) {
    std::string error;
    auto script = glen::Script::load(o.script, &error);
    if (!script) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    glen::ScriptRunner runner(host);
    runner.setOutputDir(o.outputDir);
    if (!runner.run(*script)) {
        std::fprintf(stderr, "%s: %s\n", o.script.c_str(), runner.error().c_str());
        return 1;
    }
    return 0;
}

// Crash tests stop the game right after its n-th durable write
// (MARBLEGLEN_STOP_AFTER_WRITE=n) and read the numbered writes from the log
// (MARBLEGLEN_TRACE_WRITES=1).
void armDurableWriteSwitches() {
    if (const char* n = std::getenv("MARBLEGLEN_STOP_AFTER_WRITE"); n && *n)
        glen::durable::stopAfter(std::strtoull(n, nullptr, 10));
    if (const char* t = std::getenv("MARBLEGLEN_TRACE_WRITES"); t && *t && *t != '0') glen::durable::setTrace(true);
}

} // namespace

int main(int argc, char** argv) {
    armDurableWriteSwitches();
    glen::tuneMemoryForPictures();
    std::string error;
    auto parsed = LaunchOptions::parse(argc, argv, &error);
    if (!parsed) {
        std::fprintf(stderr, "%s", error.c_str());
        return 2;
    }
    LaunchOptions& options = LaunchOptions::current();
    options = *parsed;
    // The host is the one reader of the real clock; --clock stands it still.
    std::unique_ptr<glen::WallClock> clock;
    if (options.pinnedClock)
        clock = std::make_unique<glen::PinnedClock>(*options.pinnedClock);
    else
        clock = std::make_unique<glen::SystemClock>();
    glen::Engine engine(std::move(clock));

    const std::string resources = resourceDir(options);
    if (!std::filesystem::is_directory(resources)) {
        std::fprintf(stderr, "resources not found at %s (build the project, or pass --resources DIR)\n",
                     resources.c_str());
        return 2;
    }
    auto& files = glen::FileUtils::instance();
    files.setSearchPaths({resources});
    if (!files.setWritablePath(options.dataDir)) {
        std::fprintf(stderr, "cannot use the data directory %s\n", options.dataDir.c_str());
        return 2;
    }
    glen::log("resources: %s; player data: %s", resources.c_str(), files.writablePath().c_str());

    std::unique_ptr<glen::Host> host;
    if (options.headless) {
        host = std::make_unique<glen::HeadlessHost>();
    } else {
        auto window = std::make_unique<glen::WindowHost>();
        if (!window->open("Marbleglen")) return 1;
        host = std::move(window);
    }
    DesktopHostBridge::installFor(*host);
    const auto launch = [&](glen::Application& app) { return host->launch(app); };
    const auto first = [&] { return options.firstScene(); };
    host->setSurfaceRecreatedHandler([&] { SurfaceLifecycle::rendererInit(0, 0, launch, first); });
    const glen::Size frame = glen::Director::getInstance()->screenFit().frame;
    SurfaceLifecycle::rendererInit(int(frame.width), int(frame.height), launch, first);

    int status = 0;
    if (!options.script.empty()) {
        status = runScript(*host, options);
    } else {
        while (host->step()) {}
    }
    SurfaceLifecycle::shutdown();
    host.reset();
    return status;
}
