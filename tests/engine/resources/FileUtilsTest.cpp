/*
 * Checks file lookup through ordered search paths, creation of the writable directory, and atomic
 * file replacement with its failure cases. Each test works in its own temporary tree with
 * subdirectories a and b. FileUtils is a shared instance, so changed paths are put back
 * afterwards.
 */
#include "resources/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using glen::FileUtils;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart; the removal that follows clears leftovers of
        // an earlier process with the same id.
        root = fs::temp_directory_path() / ("glen_fileutils_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        saved = FileUtils::instance().searchPaths();
    }
    void TearDown() override {
        FileUtils::instance().setSearchPaths(saved);
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next step reads it.
    void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path root;
    std::vector<std::string> saved;
};

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrder) {
    put(root / "b" / "x.txt", "from b");
    put(root / "b" / "y.txt", "only b");
    put(root / "a" / "x.txt", "from a");
    auto& fu = FileUtils::instance();
    fu.setSearchPaths({(root / "a").string(), (root / "b").string()});

    EXPECT_EQ(fu.fullPathForFilename("x.txt"), (root / "a" / "x.txt").string());
    // The fallback "?" tells a file that was not found from one that is empty.
    EXPECT_EQ(fu.getFileData("y.txt").value_or("?"), "only b");
    EXPECT_FALSE(fu.isFileExist("missing.txt"));
    EXPECT_FALSE(fu.getFileData("missing.txt").has_value());
    // Absolute paths bypass the search.
    EXPECT_TRUE(fu.isFileExist((root / "b" / "y.txt").string()));
    // A directory is not a file.
    EXPECT_FALSE(fu.isFileExist("."));
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAndEndsWithSlash) {
    auto& fu = FileUtils::instance();
    std::string before = fu.writablePath();
    fs::path dir = root / "deep" / "er";
    ASSERT_TRUE(fu.setWritablePath(dir.string()));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(fu.writablePath(), dir.string() + "/");
    // TearDown restores just the search paths, so the writable path is put back here, before its
    // directory is deleted.
    fu.setWritablePath(before);
}

TEST_F(FileUtilsTest, AtomicWriteReplacesContentAndLeavesNoTemporary) {
    fs::path target = root / "record.xml";
    put(target, "old content");
    std::string big(1 << 20, 'z');
    ASSERT_TRUE(FileUtils::writeFileAtomically(target.string(), big));
    EXPECT_EQ(slurp(target), big);
    // Going from a mebibyte to nothing shows that the old content is replaced as a whole, not
    // overwritten from its start.
    ASSERT_TRUE(FileUtils::writeFileAtomically(target.string(), ""));
    EXPECT_EQ(slurp(target), "");
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(root)) ++entries;
    EXPECT_EQ(entries, 3u); // a, b, record.xml
}

TEST_F(FileUtilsTest, FailedAtomicWriteKeepsTheOldFile) {
    fs::path target = root / "a" / "keep.xml";
    put(target, "precious");
    EXPECT_FALSE(FileUtils::writeFileAtomically((root / "nodir" / "x").string(), "new"));
    // The rename fails when a non-empty directory sits at the target: the
    // temporary must be cleaned up and the directory's content kept.
    fs::path blocker = root / "b" / "blocked.xml";
    fs::create_directories(blocker);
    put(blocker / "inside", "kept");
    EXPECT_FALSE(FileUtils::writeFileAtomically(blocker.string(), "new"));
    EXPECT_EQ(slurp(blocker / "inside"), "kept");
    // One entry means blocked.xml alone; a second would be a temporary left behind by the failed
    // rename.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "b"), fs::directory_iterator()), 1);
    // The skip stands this late so that the checks above still run as root.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    ::chmod((root / "a").c_str(), 0555);
    // Mode 0555 forbids creating or renaming entries in the directory, although keep.xml itself
    // stays writable. The mode is restored afterwards so that TearDown can delete the tree.
    EXPECT_FALSE(FileUtils::writeFileAtomically(target.string(), "new"));
    ::chmod((root / "a").c_str(), 0755);
    EXPECT_EQ(slurp(target), "precious");
}

} // namespace
