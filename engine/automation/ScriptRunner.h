// Plays a script on a host: taps and drags become touch events in design
// units, waits become frames, screenshots and dumps are written as they come.
#pragma once

#include <string>

#include "automation/Script.h"

namespace glen {

class Host;

class ScriptRunner {
public:
    explicit ScriptRunner(Host& host) : host_(host) {}

    // Runs every command; false (with error()) when a file cannot be written
    // or the game ended before the script did. Relative file names are taken
    // under `outputDir` when it is set.
    bool run(const Script& script);
    void setOutputDir(std::string dir) { outputDir_ = std::move(dir); }
    const std::string& error() const { return error_; }

private:
    int framesFor(double seconds) const;
    bool step();
    std::string outputPath(const std::string& name) const;

    Host& host_;
    std::string outputDir_;
    std::string error_;
};

} // namespace glen
