/*
 * Checks how command-line arguments become a LaunchOptions value: a full set of options, the
 * defaults of an empty line, and the lines that are refused. A refusal shows as an empty optional
 * plus an error text containing the usage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/LaunchOptions.h"

namespace {

// Puts a program name in front, as in a real argv, so tests list only the options. The vector is
// taken by value, which leaves the caller's list unchanged.
std::optional<LaunchOptions> parse(std::vector<const char*> args, std::string* error = nullptr) {
    args.insert(args.begin(), "marbleglen");
    return LaunchOptions::parse(int(args.size()), args.data(), error);
}

TEST(LaunchOptions, ReadsEveryOption) {
    auto o = parse({"--headless", "--script", "s.txt", "--output", "out", "--data-dir", "d", "--resources", "r",
                    "--start", "battle", "--area", "3", "--endless", "--clock", "1700000000"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_EQ(o->outputDir, "out");
    EXPECT_EQ(o->dataDir, "d");
    EXPECT_EQ(o->resourceDir, "r");
    EXPECT_EQ(o->start, LaunchOptions::Start::Battle);
    EXPECT_EQ(o->area, 3);
    EXPECT_TRUE(o->endless);
    EXPECT_EQ(o->pinnedClock, 1700000000LL);

    auto plain = parse({});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->start, LaunchOptions::Start::Title);
    EXPECT_FALSE(plain->pinnedClock);
    EXPECT_EQ(plain->dataDir, LaunchOptions::defaultDataDir());

    auto wheel = parse({"--start", "wheel"});
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->start, LaunchOptions::Start::Wheel);
}

TEST(LaunchOptions, RefusesWhatItCannotUse) {
    // Covers --headless on its own, options lacking their value, an unknown start or option, an
    // area past the range, and clocks that are negative or only begin with digits.
    const std::vector<std::vector<const char*>> bad{{"--headless"},      {"--script"},     {"--start", "map"},
                                                    {"--area", "4"},     {"--area", "x"},  {"--clock", "-5"},
                                                    {"--clock", "12ab"}, {"--frobnicate"}, {"--data-dir"}};
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parse(args, &error)) << args[0];
        EXPECT_NE(error.find("usage:"), std::string::npos) << args[0];
    }
}

} // namespace
