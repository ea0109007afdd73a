/*
 * Small readers that turn the files of the resource directory into lines, bytes and frame names. A
 * plist counts as a sprite sheet when its root has a "frames" entry; sheetFiles finds those by
 * walking the directory tree, and allSheetFrames parses each one again to merge their frame names
 * into one set.
 */
#include "ResourceDir.h"

#include <fstream>
#include <regex>

#include "resources/Plist.h"

namespace restest {

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    // A file that does not open gives an empty list, not an error.
    return out;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> expandRange(const std::string& pattern) {
    static const std::regex range(R"(\{(\d+)\.\.(\d+)\})");
    std::smatch m;
    if (!std::regex_search(pattern, m, range)) return {pattern};
    std::string first = m[1];
    // Zero means no padding: "{08..11}" has width 2 and gives 08, 09, 10, 11, while "{0..3}" stays
    // unpadded because a lone 0 is no leading zero.
    size_t width = first.size() > 1 && first[0] == '0' ? first.size() : 0;
    std::vector<std::string> out;
    for (int i = std::stoi(first); i <= std::stoi(m[2].str()); ++i) {
        std::string n = std::to_string(i);
        if (n.size() < width) n = std::string(width - n.size(), '0') + n;
        out.push_back(m.prefix().str() + n + m.suffix().str());
    }
    return out;
}

std::vector<std::string> sheetFiles() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(resourceDir())) {
        if (e.path().extension() != ".plist") continue;
        auto root = glen::Plist::readFile(e.path().string());
        if (root.count("frames")) out.push_back(std::filesystem::relative(e.path(), resourceDir()).string());
    }
    return out;
}

std::set<std::string> allSheetFrames() {
    std::set<std::string> frames;
    for (auto& sheet : sheetFiles()) {
        auto root = glen::Plist::readFile(resourcePath(sheet));
        for (auto& [name, v] : root["frames"].asDictionary()) frames.insert(name);
    }
    return frames;
}

} // namespace restest
