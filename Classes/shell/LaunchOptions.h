// How the program was asked to start: which host, which data directory, and
// which first scene (the title, or a battle or the lucky wheel opened directly
// for playing and testing one).
#pragma once

#include <optional>
#include <string>

#include "core/Ref.h"
#include "scene/Scene.h"

struct LaunchOptions {
    enum class Start { Title, Battle, Wheel };

    bool headless = false;
    std::string script;      // automation script (headless or window)
    std::string outputDir;   // where a script's screenshots and dumps go (default: current directory)
    std::string dataDir;     // the writable directory
    std::string resourceDir; // the resources
    Start start = Start::Title;
    int area = 1;
    bool endless = false;
    // When set, the wall clock the game seeds its random numbers from is pinned
    // to this many seconds since the epoch, so a scripted run repeats exactly.
    std::optional<long long> pinnedClock;

    // None with a message for a command line that does not parse.
    static std::optional<LaunchOptions> parse(int argc, const char* const* argv, std::string* error);
    static std::string usage();
    // $XDG_DATA_HOME/marbleglen, else ~/.local/share/marbleglen.
    static std::string defaultDataDir();

    // The options the program runs with.
    static LaunchOptions& current();

    // The first scene for these options.
    glen::Ptr<glen::Scene> firstScene() const;
};
