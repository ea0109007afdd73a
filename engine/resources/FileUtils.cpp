/*
 * Resolves resource names to paths, reads whole files, and replaces files through a temporary and
 * a rename. Reads go through fullPathForFilename, so existence checks and loading agree on which
 * file a name means. Writes bypass the search paths and use the path they are given. The writable
 * directory is settled on first use unless setWritablePath was called before.
 */
#include "resources/FileUtils.h"

#include "core/DurableWrites.h"
#include "core/EngineContext.h"
#include "core/Log.h"

#include <SDL.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace glen {

FileUtils& FileUtils::instance() { return *EngineContext::current().files; }

void FileUtils::setSearchPaths(std::vector<std::string> paths) { searchPaths_ = std::move(paths); }

// With `front` the folder is searched before the present ones, so its files hide files of the same
// name further down the list.
void FileUtils::addSearchPath(std::string path, bool front) {
    if (front)
        searchPaths_.insert(searchPaths_.begin(), std::move(path));
    else
        searchPaths_.push_back(std::move(path));
}

bool FileUtils::ensureDirectory(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories returns false for a directory that already exists, so its result is
    // ignored; the error code and a second look at the path decide.
    if (ec || !fs::is_directory(dir, ec)) {
        glen::log("FileUtils: cannot create the writable directory %s (%s)", dir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

std::string FileUtils::writablePath() {
    if (writablePath_.empty()) {
        std::string dir;
        // A variable that is set but empty counts as unset.
        if (const char* env = std::getenv("MARBLEGLEN_WRITABLE_DIR"); env && *env) {
            dir = env;
        } else if (char* pref = SDL_GetPrefPath("vorx", "Marbleglen")) {
            dir = pref;
            SDL_free(pref);
        } else {
            dir = "./userdata";
        }
        setWritablePath(dir);
    }
    return writablePath_;
}

bool FileUtils::setWritablePath(std::string dir) {
    if (dir.empty()) dir = ".";
    // Absolute, so that files in it are never looked up through the search paths.
    std::error_code ec;
    // From /home/p, "saves/../data" becomes "/home/p/data", and the next line adds the slash.
    if (auto abs = fs::absolute(dir, ec); !ec) dir = abs.lexically_normal().string();
    if (dir.back() != '/') dir.push_back('/');
    // Stored even if the directory cannot be created, so writablePath() returns this path from
    // then on and does not choose again.
    writablePath_ = dir;
    return ensureDirectory(dir);
}

std::string FileUtils::fullPathForFilename(std::string_view name) const {
    if (name.empty()) return {};
    std::error_code ec;
    fs::path p(name);
    if (p.is_absolute()) return fs::is_regular_file(p, ec) ? std::string(name) : std::string();
    if (searchPaths_.empty()) return fs::is_regular_file(p, ec) ? std::string(name) : std::string();
    // Order decides: with paths "mods" and "res", "a.png" comes from "mods" when both hold it.
    for (const auto& dir : searchPaths_) {
        fs::path candidate = fs::path(dir) / p;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

bool FileUtils::isFileExist(std::string_view name) const { return !fullPathForFilename(name).empty(); }

std::optional<std::string> FileUtils::getFileData(std::string_view name) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) {
        glen::log("FileUtils: file not found: %.*s", static_cast<int>(name.size()), name.data());
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    // An empty file sets the fail bit on `data`, not on `in`, so it is returned as an empty string
    // and not as an error.
    if (!in && !in.eof()) {
        glen::log("FileUtils: cannot read %s", path.c_str());
        return std::nullopt;
    }
    return std::move(data).str();
}

namespace {
bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at byte
        // 4 with 6 left. A call interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool FileUtils::writeFileAtomically(const std::string& path, std::string_view data) {
    static std::atomic<unsigned> counter{0};
    fs::path target(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // Same directory, so the rename never crosses file systems; pid and a
    // counter keep concurrent writers from sharing a temporary.
    std::string temp = (dir / ("." + target.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                               std::to_string(counter++)))
                           .string();

    // O_EXCL makes the open fail if the temporary's name is already taken, instead of writing into
    // that file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        glen::log("FileUtils: cannot write %s (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    // Flushed before the rename; otherwise the final name could point at content that had not
    // reached the disk.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // Saved now because close may overwrite errno.
    int err = errno;
    // close stands first in the expression so that the descriptor is released even after a failed
    // write.
    ok = (::close(fd) == 0) && ok;
    if (ok) durable::wrote("file", temp);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        if (ok) err = errno;
        ::unlink(temp.c_str());
        glen::log("FileUtils: cannot write %s (%s)", path.c_str(), std::strerror(err));
        return false;
    }
    // The rename itself is durable only once the directory is flushed.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so failing to open the directory does not turn the
    // result into false.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    durable::wrote("rename", path);
    return true;
}

} // namespace glen
