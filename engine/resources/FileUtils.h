// Where the game's files live: read-only resources found through an ordered
// list of search paths, and one writable directory for the player's own data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glen {

class FileUtils {
public:
    static FileUtils& instance();

    // Resource folders, searched in order. An empty list means the current directory.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(std::string path, bool front = false);
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    // The writable directory, always ending in '/'. It comes from the
    // MARBLEGLEN_WRITABLE_DIR environment setting, else the platform's
    // per-user application folder; setWritablePath points it anywhere (tests).
    // The directory is created when missing.
    std::string writablePath();
    bool setWritablePath(std::string dir);

    // The first existing file for a name: an absolute path as it stands, a
    // relative one under each search path in turn. Empty when none exists.
    std::string fullPathForFilename(std::string_view name) const;
    bool isFileExist(std::string_view name) const;

    // The whole content of a file found through fullPathForFilename; none when
    // it is missing or unreadable (logged).
    std::optional<std::string> getFileData(std::string_view name) const;

    // Replaces the file at path (used as given, not searched) so that a crash
    // at any moment leaves either the old or the new content: a temporary file
    // in the same directory is written and flushed to disk, renamed over the
    // old one, and the directory entry flushed. False (and a log line) on failure;
    // the old file is then untouched.
    static bool writeFileAtomically(const std::string& path, std::string_view data);

private:
    friend class Engine;
    FileUtils() = default;
    static bool ensureDirectory(const std::string& dir);

    std::vector<std::string> searchPaths_;
    std::string writablePath_;
};

} // namespace glen
