/*
 * Turns script text into a list of checked commands, or into one error message. load() reads a
 * whole file and passes it to parse(), which takes the text line by line: the first word picks the
 * kind, the helpers read its arguments, and whatever is left over makes the line invalid. Argument
 * counts and ranges are settled here, so code that plays a script can index the numbers without
 * checking.
 */
#include "automation/Script.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace glen {
namespace {

// Appends to out the text between two quotes. A backslash takes the next character as it is, so \"
// gives a quote and \n gives the letter n. False when the opening or closing quote is missing.
bool readQuoted(std::istream& in, std::string& out) {
    in >> std::ws;
    if (in.get() != '"') return false;
    for (int c; (c = in.get()) != EOF;) {
        if (c == '"') return true;
        if (c == '\\') {
            c = in.get();
            if (c == EOF) return false;
        }
        out.push_back(char(c));
    }
    return false;
}

bool readNumbers(std::istream& in, size_t count, std::vector<float>& out) {
    for (size_t i = 0; i < count; ++i) {
        float v;
        // Infinite values and NaN are refused too, since they would spoil later positions and
        // frame counts.
        if (!(in >> v) || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return true;
}

// Catches surplus arguments: "tap 1 2 3" fails because the 3 is still unread. A trailing carriage
// return counts as space, so files with Windows line ends parse.
bool onlySpaceLeft(std::istream& in) {
    in >> std::ws;
    return in.peek() == EOF;
}

} // namespace

std::optional<Script> Script::parse(const std::string& source, std::string* error) {
    Script script;
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so the number matches the line in the file,
        // starting at 1.
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) {
            // A '#' inside a quoted text is part of the text.
            auto quote = line.find('"');
            if (quote == std::string::npos || hash < quote) line.erase(hash);
        }
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        // Quit is only a starting value; each accepted word sets its own kind.
        ScriptCommand cmd{ScriptCommand::Kind::Quit, {}, {}, number};
        bool ok = true;
        if (word == "tap") {
            cmd.kind = ScriptCommand::Kind::Tap;
            ok = readNumbers(in, 2, cmd.numbers);
        } else if (word == "drag") {
            cmd.kind = ScriptCommand::Kind::Drag;
            ok = readNumbers(in, 5, cmd.numbers) && cmd.numbers[4] >= 0;
        } else if (word == "wheel") {
            cmd.kind = ScriptCommand::Kind::Wheel;
            ok = readNumbers(in, 3, cmd.numbers);
        } else if (word == "key") {
            cmd.kind = ScriptCommand::Kind::Key;
            ok = bool(in >> cmd.text) && cmd.text == "back";
        } else if (word == "text") {
            cmd.kind = ScriptCommand::Kind::Text;
            ok = readQuoted(in, cmd.text);
        } else if (word == "wait") {
            cmd.kind = ScriptCommand::Kind::Wait;
            ok = readNumbers(in, 1, cmd.numbers) && cmd.numbers[0] >= 0;
        } else if (word == "screenshot" || word == "dump") {
            cmd.kind = word == "dump" ? ScriptCommand::Kind::Dump : ScriptCommand::Kind::Screenshot;
            // Read as a single word, so a file name cannot contain spaces.
            ok = bool(in >> cmd.text);
        } else if (word == "quit") {
            cmd.kind = ScriptCommand::Kind::Quit;
        } else {
            ok = false;
        }
        // One bad line rejects the whole script; no partial list is returned.
        if (!ok || !onlySpaceLeft(in)) {
            if (error) *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return std::nullopt;
        }
        script.commands_.push_back(std::move(cmd));
    }
    return script;
}

std::optional<Script> Script::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open script " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto script = parse(text.str(), error);
    if (!script && error) *error = path + ": " + *error;
    return script;
}

} // namespace glen
