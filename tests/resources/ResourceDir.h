// Where the generated resources live, and small readers the resource tests share.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace restest {

inline std::filesystem::path resourceDir() { return MARBLEGLEN_RESOURCE_DIR; }
inline std::string resourcePath(const std::string& name) { return (resourceDir() / name).string(); }

std::vector<std::string> readLines(const std::string& path); // keeps blank lines out
std::vector<uint8_t> readBytes(const std::string& path);
// "name{a..b}rest" -> one name per number; a leading zero in a fixes the width.
std::vector<std::string> expandRange(const std::string& pattern);
// Every frame name of every sprite sheet in the resource directory.
std::set<std::string> allSheetFrames();
std::vector<std::string> sheetFiles();

} // namespace restest
