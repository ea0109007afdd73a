/*
 * Plays the parsed commands in order against a host, turning each into input events and frames.
 * Input is followed by step(), which lets the game run a frame and detects that it has ended.
 * Times are converted to a number of frames, so the length of a drag or wait follows the
 * director's animation interval. The first failure stops the run and leaves its reason in error_.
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

// Rounds to the nearest frame: at an interval of 0.02, 0.5 seconds is 25 frames, and 0.005 seconds
// is none.
int ScriptRunner::framesFor(double seconds) const {
    const double interval = Director::getInstance()->getAnimationInterval();
    return int(std::lround(seconds / interval));
}

bool ScriptRunner::step() {
    if (host_.step()) return true;
    error_ = "the game ended before the script did";
    return false;
}

// An absolute name, or any name while outputDir_ is empty, is used unchanged.
std::string ScriptRunner::outputPath(const std::string& name) const {
    std::filesystem::path p(name);
    if (p.is_absolute() || outputDir_.empty()) return name;
    return (std::filesystem::path(outputDir_) / p).string();
}

bool ScriptRunner::run(const Script& script) {
    using Kind = ScriptCommand::Kind;
    for (const auto& cmd : script.commands()) {
        const auto& n = cmd.numbers;
        switch (cmd.kind) {
        case Kind::Tap:
            host_.touchDown({n[0], n[1]});
            // The frame between down and up lets the game see the touch held before it is
            // released.
            if (!step()) return false;
            host_.touchUp({n[0], n[1]});
            if (!step()) return false;
            break;
        case Kind::Drag: {
            // At least one frame, so a drag of zero seconds still moves to its end point and the
            // division below is valid.
            const int frames = std::max(1, framesFor(n[4]));
            host_.touchDown({n[0], n[1]});
            for (int i = 1; i <= frames; ++i) {
                // Stepping before each move gives the touch down a frame of its own. With 4 frames
                // the moves fall at 0.25, 0.5, 0.75 and 1; the last one and the release share the
                // final step.
                if (!step()) return false;
                const float t = float(i) / float(frames);
                host_.touchMove({n[0] + (n[2] - n[0]) * t, n[1] + (n[3] - n[1]) * t});
            }
            host_.touchUp({n[2], n[3]});
            if (!step()) return false;
            break;
        }
        case Kind::Wheel:
            host_.wheel({n[0], n[1]}, n[2]);
            if (!step()) return false;
            break;
        case Kind::Key:
            // The parser accepts no key but "back", so the text is not looked at.
            host_.backKey();
            if (!step()) return false;
            break;
        case Kind::Text:
            host_.typeText(cmd.text);
            if (!step()) return false;
            break;
        case Kind::Wait:
            for (int i = framesFor(n[0]); i > 0; --i)
                if (!step()) return false;
            break;
        case Kind::Screenshot: {
            const std::string path = outputPath(cmd.text);
            // No frame is stepped first, so the picture shows the state the previous command left.
            if (!host_.screenshot(path)) {
                error_ = "line " + std::to_string(cmd.line) + ": cannot write " + path;
                return false;
            }
            break;
        }
        case Kind::Dump: {
            const std::string path = outputPath(cmd.text);
            if (!TreeDump::writeFile(path)) {
                error_ = "line " + std::to_string(cmd.line) + ": cannot write " + path;
                return false;
            }
            break;
        }
        // Commands after quit are not run, and ending this way counts as success.
        case Kind::Quit:
            Director::getInstance()->end();
            return true;
        }
    }
    return true;
}

} // namespace glen
