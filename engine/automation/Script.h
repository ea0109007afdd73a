// The automation language, one command a line ('#' starts a comment):
//   tap X Y                      touch down and up at a design point
//   drag X1 Y1 X2 Y2 SECONDS     touch down, move over SECONDS, release
//   wheel X Y LINES              the mouse wheel over a design point (positive: up)
//   key back                     the Back key
//   text "..."                   types into the focused edit box (\" and \\ escape)
//   wait SECONDS                 lets time pass
//   screenshot FILE.png          saves what is on screen
//   dump FILE.json               saves the node tree (see TreeDump)
//   quit                         ends the game
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glen {

struct ScriptCommand {
    enum class Kind { Tap, Drag, Wheel, Key, Text, Wait, Screenshot, Dump, Quit };
    Kind kind;
    std::vector<float> numbers;
    std::string text; // key name, typed text or file name
    int line = 0;
};

class Script {
public:
    // None, with `error` naming the line, when a line is not a command.
    static std::optional<Script> parse(const std::string& source, std::string* error);
    static std::optional<Script> load(const std::string& path, std::string* error);
    const std::vector<ScriptCommand>& commands() const { return commands_; }

private:
    std::vector<ScriptCommand> commands_;
};

} // namespace glen
