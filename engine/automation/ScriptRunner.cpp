/*
 * Plays a script against a host one frame at a time. run() calls begin() and loops on frame()
 * until it returns false; an outside driver makes the same calls itself. frame() keeps the place
 * in next_ and commandFrame_, and playFrame() sends the input, steps the host and tells whether
 * the command needs another frame. A non-empty error_ ends playback and makes run() return false.
 */
#include "automation/ScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "automation/TreeDump.h"
#include "backend/Host.h"
#include "core/Log.h"
#include "director/Director.h"

namespace glen {

int ScriptRunner::framesFor(double seconds) const {
    const double interval = Director::getInstance()->getAnimationInterval();
    // Rounds to the nearest whole frame: at an interval of 1/60, 0.01 seconds is 0.6 frames and
    // becomes 1, while 0.005 seconds becomes 0.
    return int(std::lround(seconds / interval));
}

bool ScriptRunner::step() {
    stepped_ = true;
    if (host_.step()) return true;
    error_ = "the game ended before the script did";
    return false;
}

std::string ScriptRunner::outputPath(const std::string& name) const {
    std::filesystem::path p(name);
    if (p.is_absolute() || outputDir_.empty()) return name;
    return (std::filesystem::path(outputDir_) / p).string();
}

bool ScriptRunner::run(const Script& script) {
    begin(script);
    while (frame()) {}
    return error_.empty();
}

void ScriptRunner::begin(Script script) {
    script_ = std::move(script);
    next_ = 0;
    commandFrame_ = 0;
    playing_ = true;
    error_.clear();
}

bool ScriptRunner::frame() {
    while (playing_ && next_ < script_.commands().size()) {
        const ScriptCommand& cmd = script_.commands()[next_];
        if (cmd.kind == ScriptCommand::Kind::Quit) {
            Director::getInstance()->end();
            break;
        }
        const int played = commandFrame_;
        const bool more = playFrame(cmd, played);
        // Checked before `more`, because a failed step also makes playFrame() return false and
        // would pass for a finished command.
        if (!error_.empty()) break;
        if (more) {
            ++commandFrame_;
            return true;
        }
        ++next_;
        commandFrame_ = 0;
        // A command that stepped the host has used this frame.
        if (stepped_) {
            // Returning here keeps a call to one host step; a command that did not step, such as a
            // dump, lets the loop go on to the next one.
            stepped_ = false;
            return true;
        }
    }
    playing_ = false;
    return false;
}

bool ScriptRunner::playFrame(const ScriptCommand& cmd, int frame) {
    using Kind = ScriptCommand::Kind;
    const auto& n = cmd.numbers;
    stepped_ = false;
    switch (cmd.kind) {
    case Kind::Tap:
        if (frame == 0)
            host_.touchDown({n[0], n[1]});
        else
            host_.touchUp({n[0], n[1]});
        return step() && frame == 0;
    case Kind::Drag: {
        // Down, then a move each frame along the line, the last with the lift.
        const int frames = std::max(1, framesFor(n[4]));
        if (frame == 0) {
            host_.touchDown({n[0], n[1]});
        } else {
            // Half a second at 1/60 gives 30 frames: frame 15 is halfway, and frame 30 reaches t =
            // 1 and lifts.
            const float t = float(frame) / float(frames);
            host_.touchMove({n[0] + (n[2] - n[0]) * t, n[1] + (n[3] - n[1]) * t});
            if (frame == frames) host_.touchUp({n[2], n[3]});
        }
        return step() && frame < frames;
    }
    case Kind::Wheel:
        host_.wheel({n[0], n[1]}, n[2]);
        step();
        return false;
    case Kind::Key:
        host_.backKey();
        step();
        return false;
    case Kind::Text:
        host_.typeText(cmd.text);
        step();
        return false;
    case Kind::Wait: {
        const int frames = framesFor(n[0]);
        // Without this return a wait that rounds to no frames would still step once.
        if (frames <= 0) return false;
        return step() && frame + 1 < frames;
    }
    case Kind::Screenshot: {
        const std::string path = outputPath(cmd.text);
        if (!host_.screenshot(path)) error_ = "line " + std::to_string(cmd.line) + ": cannot write " + path;
        return false;
    }
    case Kind::Dump: {
        const std::string path = outputPath(cmd.text);
        if (!TreeDump::writeFile(path)) error_ = "line " + std::to_string(cmd.line) + ": cannot write " + path;
        return false;
    }
    case Kind::Quit: return false;
    }
    return false;
}

} // namespace glen
