// Plays a script on a host: taps and drags become touch events in design
// units, waits become frames, screenshots and dumps are written as they come.
// run() plays it to the end at once; a host whose frames are driven from
// outside (the browser's) calls begin() and then frame() once a frame.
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

    // Plays `script` from its first command, one frame per frame() call: each
    // plays the input of one frame and steps the host once (commands that
    // need no frame run in the same call). False once the script has ended,
    // failed (error() says why) or the game ended.
    void begin(Script script);
    bool frame();
    bool playing() const { return playing_; }
    void setOutputDir(std::string dir) { outputDir_ = std::move(dir); }
    const std::string& error() const { return error_; }

private:
    int framesFor(double seconds) const;
    bool step();
    std::string outputPath(const std::string& name) const;

    // What the current command does in its `frame`-th frame (from 0); false
    // when it needs no further frame.
    bool playFrame(const ScriptCommand& cmd, int frame);

    Host& host_;
    Script script_;
    size_t next_ = 0;
    int commandFrame_ = 0;
    bool playing_ = false;
    bool stepped_ = false; // the last playFrame() stepped the host
    std::string outputDir_;
    std::string error_;
};

} // namespace glen
