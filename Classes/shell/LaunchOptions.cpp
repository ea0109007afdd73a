/*
 * Turns the command line into a LaunchOptions value in one pass from left to right, starting from
 * the defaults. The first bad argument ends the pass with a reason and the usage text, and the
 * partly filled options are dropped. parse does not touch current(), which is separate storage for
 * the options in use.
 */
#include "shell/LaunchOptions.h"

#include <cstdlib>
#include <string_view>

namespace {

// Accepts only text that is a number to its end: "12" passes, "12x" and "abc" do not. The bounds
// make the narrowing to int lossless and also refuse the extreme values strtol returns on
// overflow. On failure out is unchanged.
bool parseInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const std::string s(text);
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < -1000000 || v > 1000000) return false;
    out = int(v);
    return true;
}

} // namespace

std::string LaunchOptions::usage() {
    return "usage: marbleglen [--headless] [--script FILE] [--output DIR] [--data-dir DIR] [--resources DIR]\n"
           "                  [--start battle [--area N] [--endless] | --start wheel] [--clock SECONDS]\n";
}

std::string LaunchOptions::defaultDataDir() {
    // A variable that is set but empty counts as unset. The last fallback is relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/marbleglen";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/marbleglen";
    return "marbleglen-data";
}

std::optional<LaunchOptions> LaunchOptions::parse(int argc, const char* const* argv, std::string* error) {
    LaunchOptions o;
    o.dataDir = defaultDataDir();
    auto fail = [&](const std::string& why) -> std::optional<LaunchOptions> {
        if (error) *error = why + "\n" + usage();
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advancing i here keeps the loop from reading the value as an option. The next argument
        // is taken as it stands, even with leading dashes; a missing or empty one fails.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return !out.empty();
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--script") {
            if (!value(o.script)) return fail("--script needs a file");
        } else if (arg == "--output") {
            if (!value(o.outputDir)) return fail("--output needs a directory");
        } else if (arg == "--data-dir") {
            if (!value(o.dataDir)) return fail("--data-dir needs a directory");
        } else if (arg == "--resources") {
            if (!value(o.resourceDir)) return fail("--resources needs a directory");
        } else if (arg == "--start") {
            std::string what;
            if (!value(what) || (what != "battle" && what != "wheel"))
                return fail("--start takes \"battle\" or \"wheel\"");
            o.start = what == "battle" ? Start::Battle : Start::Wheel;
        } else if (arg == "--area") {
            std::string n;
            if (!value(n) || !parseInt(n, o.area) || o.area < 1 || o.area > 3) return fail("--area takes 1, 2 or 3");
        } else if (arg == "--endless") {
            // Accepted with any start, but firstScene uses it, like the area, only for a battle.
            o.endless = true;
        } else if (arg == "--clock") {
            std::string n;
            char* end = nullptr;
            if (!value(n)) return fail("--clock needs seconds since the epoch");
            // parseInt would not do, since present-day epoch seconds exceed its limit of 1000000.
            // Zero is a valid pin, distinct from no pin.
            const long long v = std::strtoll(n.c_str(), &end, 10);
            if (*end != '\0' || v < 0) return fail("--clock needs seconds since the epoch");
            o.pinnedClock = v;
        } else if (arg == "--help" || arg == "-h") {
            // Help takes the failure path, so the caller gets no options and a message holding
            // just the usage.
            return fail("");
        } else {
            return fail("unknown option " + std::string(arg));
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (o.headless && o.script.empty()) return fail("--headless needs --script FILE");
    return o;
}

LaunchOptions& LaunchOptions::current() {
    static LaunchOptions options;
    return options;
}
