// The generator itself: the same tables give the same bytes, and a broken table
// is reported with its line instead of producing a partial directory silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ResourceDir.h"

using namespace restest;
namespace fs = std::filesystem;

namespace {
class Generator : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("resgen-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the generator; returns its exit status, stderr goes to `log`.
    int run(const fs::path& out, const std::string& data, const std::string& only) {
        std::string cmd = std::string("\"") + RESGEN_BINARY + "\" --out \"" + out.string() + "\" --data \"" + data +
                          "\" --font \"" + RESGEN_FONT + "\" --jobs 2" + (only.empty() ? "" : " --only " + only) +
                          " >\"" + (dir_ / "log").string() + "\" 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() {
        std::ifstream in(dir_ / "log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path dir_;
};

// A slice with every kind of output: pictures, a sheet, particles, each sound format, records, the list.
const char* kSlice =
    "StarsAtlas,pet13.png,config/ji5,effect4,particle_fire.,pang07,countdownSnd,ReadyGo,GameBG2,enemydata,textures";
} // namespace

TEST_F(Generator, TwoRunsGiveIdenticalBytesAndMatchTheBuild) {
    ASSERT_EQ(run(dir_ / "a", RESGEN_DATA_DIR, kSlice), 0) << log();
    ASSERT_EQ(run(dir_ / "b", RESGEN_DATA_DIR, kSlice), 0) << log();
    size_t compared = 0;
    for (auto& e : fs::recursive_directory_iterator(dir_ / "a")) {
        if (!e.is_regular_file()) continue;
        fs::path rel = fs::relative(e.path(), dir_ / "a");
        auto a = readBytes(e.path().string());
        EXPECT_EQ(a, readBytes((dir_ / "b" / rel).string())) << rel << " differs between runs";
        // Fewer threads, same bytes as the build's full run.
        EXPECT_EQ(a, readBytes(resourcePath(rel.string()))) << rel << " differs from the build's copy";
        ++compared;
    }
    EXPECT_GE(compared, 12u);
}

TEST_F(Generator, BrokenTableIsReportedWithItsLine) {
    fs::path data = dir_ / "data";
    fs::copy(RESGEN_DATA_DIR, data, fs::copy_options::recursive);
    {
        std::ofstream bad(data / "pictures.tsv", std::ios::app);
        bad << "broken.png\tnot-a-number\t10\tbutton\t-\t-\n";
    }
    EXPECT_NE(run(dir_ / "out", data.string(), "StarsAtlas"), 0);
    EXPECT_NE(log().find("pictures.tsv:"), std::string::npos) << log();
    EXPECT_FALSE(fs::exists(dir_ / "out" / "StarsAtlas.png")) << "nothing is written from a broken table";
}

TEST_F(Generator, UnknownPainterFailsTheRun) {
    fs::path data = dir_ / "data";
    fs::copy(RESGEN_DATA_DIR, data, fs::copy_options::recursive);
    {
        std::ofstream bad(data / "pictures.tsv", std::ios::app);
        bad << "mystery.png\t10\t10\tno-such-style\t-\t-\n";
    }
    EXPECT_NE(run(dir_ / "out", data.string(), "mystery"), 0);
    EXPECT_NE(log().find("no-such-style"), std::string::npos) << log();
}

namespace {
// A copy of the tables with every line ending in CRLF, as a checkout on a
// CRLF platform would have them.
void copyWithCrlf(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (auto& e : fs::directory_iterator(from)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ofstream out(to / e.path().filename(), std::ios::binary);
        for (std::string line; std::getline(in, line);) out << line << "\r\n";
    }
}

size_t lineCount(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}
} // namespace

TEST_F(Generator, CrlfTablesGiveTheSameBytesAsTheBuild) {
    copyWithCrlf(RESGEN_DATA_DIR, dir_ / "crlf");
    ASSERT_EQ(run(dir_ / "out", (dir_ / "crlf").string(), kSlice), 0) << log();
    size_t compared = 0;
    for (auto& e : fs::recursive_directory_iterator(dir_ / "out")) {
        if (!e.is_regular_file()) continue;
        fs::path rel = fs::relative(e.path(), dir_ / "out");
        EXPECT_EQ(readBytes(e.path().string()), readBytes(resourcePath(rel.string())))
            << rel << " differs from the build's copy";
        ++compared;
    }
    EXPECT_GE(compared, 12u);
}

// A bad line at the end of each table, in a CRLF copy: the run fails and names the file and the line.
TEST_F(Generator, EveryTableNamesItsBadLineWithCrlfEndings) {
    // The record tables are read only when a record file is asked for.
    const struct {
        const char* table;
        const char* bad;
        const char* only;
    } cases[] = {{"pictures.tsv", "broken.png\t10", "StarsAtlas"},
                 {"sheets.tsv", "broken.plist\tx", "StarsAtlas"},
                 {"particles.txt", "bogusKey 1", "StarsAtlas"},
                 {"music.txt", "bogusSetting 1", "StarsAtlas"},
                 {"sounds.tsv", "onlyOneField", "StarsAtlas"},
                 {"items.tsv", "1\t2", "enemydata"},
                 {"pets.tsv", "1", "enemydata"},
                 {"creatures.tsv", "1", "enemydata"},
                 {"enemy_strength.tsv", "1", "enemydata"}};
    for (auto [table, bad, only] : cases) {
        SCOPED_TRACE(table);
        fs::path data = dir_ / table;
        copyWithCrlf(RESGEN_DATA_DIR, data);
        const size_t badLine = lineCount(data / table) + 1;
        {
            std::ofstream out(data / table, std::ios::binary | std::ios::app);
            out << bad << "\r\n";
        }
        EXPECT_NE(run(dir_ / "out", data.string(), only), 0);
        const std::string where = std::string(table) + ":" + std::to_string(badLine) + ":";
        EXPECT_NE(log().find(where), std::string::npos) << log();
    }
}
