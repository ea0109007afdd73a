// Every file or sprite frame that the game names exists: the names of the
// game's design (named_files.txt) and every resource name written in the
// game's sources. Pictures the code loads by name must be in the load list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ResourceDir.h"

using namespace restest;
namespace fs = std::filesystem;

namespace {
bool isFile(const std::string& name) { return fs::is_regular_file(resourceDir() / name); }

// The set drops repeated lines, so this answers only whether a name is listed, not how often.
std::set<std::string> loadList() {
    auto lines = readLines(resourcePath("textures.txt"));
    return {lines.begin(), lines.end()};
}

// Resource names in string literals of the game's sources; printf patterns kept.
std::set<std::string> namesInSources() {
    std::set<std::string> out;
    const char* src = MARBLEGLEN_SOURCE_DIR;
    // Group 1 is the name without its quotes. The closing quote must follow the extension
    // directly, so a literal with a space or with text after the extension is not taken. The
    // pattern itself contains a parenthesis followed by a quote, hence the `re` delimiter.
    static const std::regex literal(R"re("([A-Za-z0-9_%/.\-]+\.(png|plist|mp3|wav|ogg|ttf|xml))")re");
    for (const char* folder : {"Classes", "jni"}) {
        fs::path root = fs::path(src) / folder;
        if (!fs::exists(root)) continue;
        for (auto& e : fs::recursive_directory_iterator(root)) {
            auto ext = e.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(e.path());
            std::stringstream ss;
            ss << in.rdbuf();
            std::string text = ss.str();
            // The iterator refers into `text`, which therefore has to be a named string that
            // outlives the loop.
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) out.insert((*it)[1]);
        }
    }
    return out;
}

// Turns a printf pattern into a regex for the names it can produce: "Sound/pang%02d.mp3" becomes
// "Sound/pang[0-9]+\.mp3". Width digits are skipped, so the number of digits is not checked.
std::regex patternRegex(const std::string& printfPattern) {
    std::string re;
    for (size_t i = 0; i < printfPattern.size(); ++i) {
        char c = printfPattern[i];
        if (c == '%') {
            size_t j = i + 1;
            while (j < printfPattern.size() && std::isdigit(static_cast<unsigned char>(printfPattern[j]))) ++j;
            if (j < printfPattern.size() && (printfPattern[j] == 'd' || printfPattern[j] == 's')) {
                re += printfPattern[j] == 'd' ? "[0-9]+" : ".+";
                // Moves to the conversion letter; the loop's ++i then steps past it. For "%02d"
                // that is three characters on from the percent sign.
                i = j;
                continue;
            }
        }
        // Characters special to a regex are escaped, so the dot before an extension matches only a
        // dot. A percent sign without a %d or %s form lands here and is kept as it is.
        if (std::string(".[]()*+?^$\\|{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    return std::regex(re);
}
} // namespace

TEST(NamedFiles, EveryNameOfTheDesignExists) {
    auto frames = allSheetFrames();
    size_t checked = 0;
    for (auto& line : readLines(NAMED_FILES_LIST)) {
        if (line[0] == '#') continue;
        for (auto& name : expandRange(line)) {
            ++checked;
            EXPECT_TRUE(isFile(name) || frames.count(name)) << name << " is neither a file nor a sprite frame";
        }
    }
    // Keeps the test from passing on an empty or cut-off list, where the loop would check almost
    // nothing.
    EXPECT_GT(checked, 500u);
}

TEST(NamedFiles, EveryNameInTheGameSourcesExistsAndPicturesAreInTheLoadList) {
    auto frames = allSheetFrames();
    auto listed = loadList();
    // Paths relative to the resource folder, the same form as the names in the sources, so
    // patterns can be matched against them.
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(resourceDir()))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), resourceDir()).string());
    for (auto& name : namesInSources()) {
        if (name.find('%') == std::string::npos) {
            EXPECT_TRUE(isFile(name) || frames.count(name)) << name << " is named in the sources but not generated";
            // A picture that is also a sprite frame is exempt from the load list, since the name
            // can be served from its sheet.
            if (isFile(name) && name.size() > 4 && name.substr(name.size() - 4) == ".png" && !frames.count(name)) {
                EXPECT_TRUE(listed.count(name)) << name << " is taken by name but not in textures.txt";
            }
            continue;
        }
        std::regex re = patternRegex(name);
        bool any = false;
        // regex_match must cover the whole name, folder included. One match among files or frames
        // is enough, so a gap in a numbered series goes unnoticed here.
        for (auto& f : files) any = any || std::regex_match(f, re);
        for (auto& f : frames) any = any || std::regex_match(f, re);
        EXPECT_TRUE(any) << "nothing generated matches the pattern " << name;
    }
}
