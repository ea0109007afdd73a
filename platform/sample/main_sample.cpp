// glen-sample: the engine's sample scene in a window, or with
// --headless --script FILE on the headless host.
#include <cstdio>
#include <cstring>
#include <memory>

#include "SampleScene.h"
#include "automation/Script.h"
#include "automation/ScriptRunner.h"
#include "desktop/HeadlessHost.h"
#include "desktop/WindowHost.h"
#include "director/Application.h"
#include "director/Director.h"
#include "director/Engine.h"

namespace {
// Supplies the launch step: the host's launch() is given this object, and the scene starts when
// applicationDidFinishLaunching() is called.
struct SampleApp : glen::Application {
    bool applicationDidFinishLaunching() override {
        glen::Director::getInstance()->runWithScene(glen::SampleLayer::scene().get());
        return true;
    }
};
} // namespace

// Exit codes: 2 for bad arguments or a script that does not load, 1 when the window, the launch or
// the script run fails, 0 otherwise. The engine is declared first so that it is destroyed last,
// after the app and the host.
int main(int argc, char** argv) {
    glen::Engine engine(std::make_unique<glen::SystemClock>());
    bool headless = false;
    const char* script = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc) {
            // Takes the next argument as the file name and skips it; a trailing --script with no
            // value falls through to the usage message.
            script = argv[++i];
        } else {
            std::fprintf(stderr, "usage: glen-sample [--headless --script FILE]\n");
            return 2;
        }
    }
    std::unique_ptr<glen::Host> host;
    if (headless) {
        // Checked after the whole argument loop, so the two options may come in either order.
        if (!script) {
            std::fprintf(stderr, "--headless needs --script FILE\n");
            return 2;
        }
        host = std::make_unique<glen::HeadlessHost>();
    } else {
        auto window = std::make_unique<glen::WindowHost>();
        if (!window->open("glen sample")) return 1;
        host = std::move(window);
    }
    SampleApp app;
    if (!host->launch(app)) return 1;
    // A script also plays in the window when --headless is absent, and the program then ends
    // without entering the loop below.
    if (script) {
        std::string error;
        auto parsed = glen::Script::load(script, &error);
        if (!parsed) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        glen::ScriptRunner runner(*host);
        if (!runner.run(*parsed)) {
            std::fprintf(stderr, "%s\n", runner.error().c_str());
            return 1;
        }
        return 0;
    }
    while (host->step()) {}
    return 0;
}
