// Plays short_battle.txt through the game program on the headless host and
// checks, in the node dumps it saves, that the stones, fighters, bars, skill
// buttons and numbers are where the battle screen puts them.
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Seen {
    std::string type, texture, text;
    float x = 0, y = 0;
    bool visible = true;
};

// Walks the tree depth first, adding a node before its children, so the flat list keeps the dump's
// order. Members missing from a node read as null in jsoncpp and turn into an empty string, 0 or
// false; a node without children ends the recursion.
void collect(const Json::Value& node, std::vector<Seen>& out) {
    out.push_back({node["type"].asString(), node["texture"].asString(), node["text"].asString(), node["x"].asFloat(),
                   node["y"].asFloat(), node["visible"].asBool()});
    for (const auto& child : node["children"]) collect(child, out);
}

std::vector<Seen> nodesOf(const fs::path& file) {
    std::ifstream in(file);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string error;
    // EXPECT is needed because gtest's ASSERT macros work in void functions only. After a failed
    // parse the walk still goes on with whatever root holds, so further failures can follow from
    // this one.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &error)) << file << ": " << error;
    std::vector<Seen> out;
    collect(root, out);
    return out;
}

std::vector<Seen> having(const std::vector<Seen>& nodes, const std::string& type, const std::string& texture) {
    std::vector<Seen> out;
    for (const auto& n : nodes)
        if (n.type == type && n.texture == texture) out.push_back(n);
    return out;
}

// Both axes must be less than 1.5 units off: for a target of 120, 915 a node at 121, 914 passes
// and one at 121.5, 915 does not.
bool near(const Seen& n, float x, float y) { return std::fabs(n.x - x) < 1.5f && std::fabs(n.y - y) < 1.5f; }

class ScriptedBattleTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one play-through and only read its files.
    // The folders must exist before the command, because the shell opens log.txt there before the
    // program starts; the random number in the name keeps runs apart.
    static void SetUpTestSuite() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("marbleglen-script-" + std::to_string(rd()));
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "data");
        const std::string command = std::string("\"") + MARBLEGLEN_BINARY + "\" --headless --script \"" +
                                    MARBLEGLEN_SCRIPT_DIR + "/short_battle.txt\" --output \"" + (dir / "out").string() +
                                    "\" --data-dir \"" + (dir / "data").string() + "\" --start battle > \"" +
                                    (dir / "log.txt").string() + "\" 2>&1";
        status = std::system(command.c_str());
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static fs::path out(const char* name) { return dir / "out" / name; }
    static inline fs::path dir;
    // Starts non-zero so that the tests' opening assertion holds only once the command has
    // returned 0.
    static inline int status = -1;
};

TEST_F(ScriptedBattleTest, TheScriptRunsToItsEndAndSavesEveryPicture) {
    ASSERT_EQ(status, 0) << "see " << (dir / "log.txt");
    for (const char* name :
         {"start.png", "clear1.png", "end.png", "start.json", "clear1.json", "clear2.json", "end.json"})
        EXPECT_TRUE(fs::exists(out(name))) << name;
}

TEST_F(ScriptedBattleTest, StonesFillEveryCellBeforeAndAfterClears) {
    ASSERT_EQ(status, 0);
    std::set<std::pair<int, int>> cells;
    // Columns are 86 apart and rows 99, with odd columns raised by 49. Column 0 row 0 gives 57,
    // 72; column 1 row 0 gives 143, 121; column 6 row 5 gives 573, 567. That makes 42 distinct
    // cells.
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < 6; ++r) cells.insert({c * 86 + 57, (r + 1) * 99 - 27 + (c % 2 ? 49 : 0)});
    for (const char* dump : {"start.json", "clear1.json", "clear2.json"}) {
        std::set<std::pair<int, int>> seen;
        for (const auto& star : having(nodesOf(out(dump)), "Star", "StarsAtlas.png"))
            seen.insert({int(std::lround(star.x)), int(std::lround(star.y))});
        // Equality works both ways: an empty cell leaves a pair out, and a stone still between
        // cells adds one that is not on the grid.
        EXPECT_EQ(seen, cells) << dump;
    }
}

TEST_F(ScriptedBattleTest, FightersBarsButtonsAndNumbersStandInPlace) {
    ASSERT_EQ(status, 0);
    const auto start = nodesOf(out("start.json"));
    const auto pet = having(start, "role", "pet0.png");
    ASSERT_EQ(pet.size(), 1u);
    EXPECT_TRUE(near(pet[0], 120, 915));
    int fighters = 0;
    for (const auto& n : start) {
        if (n.type != "role") continue;
        ++fighters;
        EXPECT_TRUE(near(n, 120, 915) || near(n, 520, 915)) << n.texture;
    }
    EXPECT_EQ(fighters, 2);

    // Hit-point bars ride on the plates above the fighters, one each side.
    const auto bars = having(start, "ProgressTimer", "xuetiao2.png");
    ASSERT_EQ(bars.size(), 2u);
    // The dump order of the two bars is not relied on: the smaller x must lie left of the centre
    // line at 320 and the larger right of it.
    EXPECT_LT(std::min(bars[0].x, bars[1].x), 320);
    EXPECT_GT(std::max(bars[0].x, bars[1].x), 320);
    for (const auto& bar : bars) EXPECT_NEAR(bar.y, 915 + 100, 10);

    // Skill bar: the first battle's pet has skills 1, 3 and 5; the hero slots hold 6, 5 and 4.
    const std::pair<const char*, std::pair<float, float>> icons[] = {
        {"pets1.png", {61, 731}}, {"pets3.png", {141, 791}}, {"pets5.png", {223, 731}},    {"s6.png", {401, 731}},
        {"s5.png", {486, 791}},   {"s4.png", {567, 731}},    {"catch_s_1.png", {316, 791}}};
    for (const auto& [icon, at] : icons) {
        const auto found = having(start, "Sprite", icon);
        ASSERT_EQ(found.size(), 1u) << icon;
        EXPECT_TRUE(near(found[0], at.first, at.second)) << icon << " at " << found[0].x << "," << found[0].y;
    }
    const auto gauge = having(start, "ProgressTimer", "pugong.png");
    ASSERT_EQ(gauge.size(), 1u);
    EXPECT_NEAR(gauge[0].y, 1136 / 2 + 110, 1);

    // The countdown at the top centre runs; the diamond counter shows the starting balance.
    const auto timeAt = [](const std::vector<Seen>& nodes) {
        const auto labels = having(nodes, "LabelAtlas", "fonts_time.png");
        EXPECT_EQ(labels.size(), 1u);
        // EXPECT does not leave the lambda, so an empty list has to return before labels[0] is
        // read. The missing label has already failed the test by then, whatever -1 does in the
        // comparisons below.
        if (labels.empty()) return -1.0;
        EXPECT_TRUE(near(labels[0], 320, 1136 - 40));
        return std::stod(labels[0].text);
    };
    const double t0 = timeAt(start), t1 = timeAt(nodesOf(out("clear1.json")));
    EXPECT_LE(t0, 120.0);
    EXPECT_LT(t1, t0);
    const auto diamonds = having(start, "LabelAtlas", "fonts_diamond.png");
    ASSERT_EQ(diamonds.size(), 2u);
    EXPECT_EQ(diamonds[0].text, "5000");
}

TEST_F(ScriptedBattleTest, TheFightEndsWithOneSideDown) {
    ASSERT_EQ(status, 0);
    const auto end = nodesOf(out("end.json"));
    // Exactly one hidden plate is wanted: 0 would mean that neither side went down, 2 that both
    // did.
    int hiddenPlates = 0;
    for (const auto& plate : having(end, "Sprite", "xuetiao1.png")) hiddenPlates += plate.visible ? 0 : 1;
    EXPECT_EQ(hiddenPlates, 1);
}

} // namespace
