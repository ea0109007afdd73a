// marbleglen in a browser page. The browser calls frame() once per display
// frame; the game starts once the saved data has been read back from
// IndexedDB. The page (index.html) turns the browser's back gesture into the
// Back key and can play an automation script, the same commands the desktop's
// --script takes, through marbleglen_play_script().
//
// With frame clock (the page's "?clock=frames", for tests) every game frame
// passes exactly one frame interval, and each waits for the transfers in
// flight before it runs, as the headless host does; a script's frames then
// run as fast as the page can, drawing only the last of each browser frame.
// The same script then shows the same screens as on the headless host.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "WebStorage.h"
#include "automation/Script.h"
#include "automation/ScriptRunner.h"
#include "core/Clock.h"
#include "core/CompletionQueue.h"
#include "core/Log.h"
#include "desktop/WindowHost.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "resources/FileUtils.h"
#include "shell/DesktopHostBridge.h"
#include "shell/LaunchOptions.h"
#include "shell/SurfaceLifecycle.h"

namespace {

// The resources packed with the page (--preload-file).
constexpr const char* kResources = "/res";

struct Page {
    std::unique_ptr<glen::Engine> engine;
    std::unique_ptr<glen::WindowHost> host;
    std::unique_ptr<glen::ScriptRunner> script;
    std::string scriptError;
    bool started = false;
    bool ended = false;
    bool frameClock = false;
    double lastFrameMs = 0; // the work of the last browser frame, for the page's own measurements
};
Page page;

bool start() {
    // "?seed=N" pins the clock the game seeds its random numbers from, as the
    // desktop's --clock does, so a test's run repeats exactly.
    const double seed = EM_ASM_DOUBLE({ return Module.marbleglenSeed >= 0 ? Module.marbleglenSeed : -1; });
    std::unique_ptr<glen::WallClock> clock;
    if (seed >= 0)
        clock = std::make_unique<glen::PinnedClock>(static_cast<long long>(seed));
    else
        clock = std::make_unique<glen::SystemClock>();
    page.engine = std::make_unique<glen::Engine>(std::move(clock));
    auto& files = glen::FileUtils::instance();
    files.setSearchPaths({kResources});
    if (!files.setWritablePath(web::WebStorage::kFolder)) {
        glen::log("cannot use the page's data folder %s", web::WebStorage::kFolder);
        return false;
    }
    page.host = std::make_unique<glen::WindowHost>();
    if (!page.host->open("Marbleglen")) return false;
    page.host->setPaced(false);
    page.frameClock = EM_ASM_INT({ return Module.marbleglenFrameClock ? 1 : 0; }) != 0;
    if (page.frameClock) page.host->setFixedFrameTime(glen::Director::getInstance()->getAnimationInterval());
    DesktopHostBridge::installFor(*page.host);
    page.script = std::make_unique<glen::ScriptRunner>(*page.host);
    page.script->setOutputDir("/out");
    const auto launch = [](glen::Application& app) { return page.host->launch(app); };
    const auto first = [] { return LaunchOptions::current().firstScene(); };
    page.host->setSurfaceRecreatedHandler([launch, first] { SurfaceLifecycle::rendererInit(0, 0, launch, first); });
    const glen::Size frame = glen::Director::getInstance()->screenFit().frame;
    SurfaceLifecycle::rendererInit(int(frame.width), int(frame.height), launch, first);
    return true;
}

void frame() {
    if (page.ended) return;
    if (!page.started) {
        if (!web::WebStorage::ready()) return;
        page.started = true;
        if (!start()) {
            page.ended = true;
            emscripten_cancel_main_loop();
        }
        return;
    }
    const double began = emscripten_get_now();
    bool running = true;
    if (page.frameClock) {
        // Up to two seconds of game a browser frame, and none while an
        // answer is still on its way.
        for (int i = 0; i < 120 && running; ++i) {
            auto& completions = glen::CompletionQueue::instance();
            completions.deliverReady();
            if (completions.outstanding() > 0) break;
            const bool last = i == 119 || !page.script->playing();
            page.host->setDrawing(last);
            if (page.script->playing()) {
                page.script->frame();
                if (!page.script->playing()) page.scriptError = page.script->error();
                running = !glen::Director::getInstance()->hasEnded();
            } else {
                running = page.host->step();
                break;
            }
        }
        page.host->setDrawing(true);
    } else if (page.script->playing()) {
        page.script->frame();
        if (!page.script->playing()) page.scriptError = page.script->error();
        running = !glen::Director::getInstance()->hasEnded();
    } else {
        running = page.host->step();
    }
    web::WebStorage::persistIfWritten();
    page.lastFrameMs = emscripten_get_now() - began;
    if (!running) {
        // The player chose to leave: nothing more to draw, the data is saved.
        page.ended = true;
        emscripten_cancel_main_loop();
    }
}

} // namespace

extern "C" {

// The browser's back gesture.
EMSCRIPTEN_KEEPALIVE void marbleglen_back() {
    if (page.host) page.host->backKey();
}

// Starts playing a script (its text); 0 with marbleglen_script_error() when it
// does not parse or the game has not started.
EMSCRIPTEN_KEEPALIVE int marbleglen_play_script(const char* text) {
    if (!page.script) {
        page.scriptError = "the game has not started yet";
        return 0;
    }
    std::string error;
    auto script = glen::Script::parse(text, &error);
    if (!script) {
        page.scriptError = error;
        return 0;
    }
    page.scriptError.clear();
    page.script->begin(std::move(*script));
    return 1;
}

// 0 before the game starts, 1 while a script plays, 2 when none plays.
EMSCRIPTEN_KEEPALIVE int marbleglen_state() {
    if (!page.script) return 0;
    return page.script->playing() ? 1 : 2;
}

EMSCRIPTEN_KEEPALIVE const char* marbleglen_script_error() { return page.scriptError.c_str(); }

// Milliseconds the page's last frame took, drawing included (how heavy the
// game is on this browser).
EMSCRIPTEN_KEEPALIVE double marbleglen_frame_ms() { return page.lastFrameMs; }

// Write-backs of the player's data to IndexedDB finished so far.
EMSCRIPTEN_KEEPALIVE double marbleglen_saves() { return double(web::WebStorage::persisted()); }
}

int main() {
    web::WebStorage::load();
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
