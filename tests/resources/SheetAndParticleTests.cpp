// Sprite sheets hold their frames inside their textures; the effect sheets have
// the frames the effects play; particle descriptions use the engine's keys.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "ResourceDir.h"
#include "resources/Plist.h"

using namespace restest;
using glen::PlistValue;

namespace {
PlistValue::Dictionary sheet(const std::string& name) { return glen::Plist::readFile(resourcePath(name)); }

// Joins the prefix, the zero-padded number and ".png": ("catch_", 3, 2) gives "catch_03.png". The
// digits are a minimum width, so a longer number is not cut to fit.
std::string numbered(const std::string& prefix, int i, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", digits, i);
    return prefix + buf + ".png";
}
} // namespace

TEST(Sheets, FramesLieInsideTheirTextures) {
    auto sheets = sheetFiles();
    // Guards the loop below, which would pass without checking anything if the directory walk
    // found no sheets.
    ASSERT_GE(sheets.size(), 14u);
    for (auto& name : sheets) {
        auto root = sheet(name);
        std::string texture = root["texture"].asString();
        SDL_Surface* s = IMG_Load(resourcePath(texture).c_str());
        // An ASSERT leaves the test at once, so the frame checks below do not read the size of a
        // null surface.
        ASSERT_TRUE(s) << name << ": texture " << texture << " does not load";
        ASSERT_FALSE(root["frames"].asDictionary().empty()) << name;
        for (auto& [frame, r] : root["frames"].asDictionary()) {
            // The fallbacks lie outside the accepted ranges, so a value that falls back to -1 or 0
            // fails the check below. A frame may touch the right or bottom edge: x + w equal to
            // the texture's width still fits.
            int64_t x = r["x"].asInt(-1), y = r["y"].asInt(-1), w = r["w"].asInt(0), h = r["h"].asInt(0);
            EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= s->w && y + h <= s->h) << name << ": " << frame;
        }
        SDL_FreeSurface(s);
    }
}

TEST(Sheets, EffectKindsHaveTheirFirstFrameAndAnimation) {
    // One effect sheet: the frame it starts from, and an animation whose names are the prefix plus
    // a two-digit number counted from 1 up to and including frames. The prefix carries any fixed
    // leading digits: "10" with 5 frames means 1001.png to 1005.png, and "water_000" with 23 means
    // water_00001.png to water_00023.png.
    struct Kind {
        const char* sheet;
        const char* first;
        const char* prefix;
        int frames;
    };
    const Kind kinds[] = {
        {"effect0.plist", "catch_00.png", "catch_", 10},
        {"effect1.plist", "1000.png", "10", 5},
        {"effect2.plist", "2000.png", "20", 4},
        {"effect3.plist", "light_00.png", "light_", 7},
        {"effect4.plist", "water_00000.png", "water_000", 23},
        {"effect5.plist", "heal_00.png", "heal_", 19},
        {"effect6.plist", "defense_00.png", "defense_", 10},
        {"effect7.plist", "vampire_00.png", "vampire_", 11},
        {"effect8.plist", "dargonball_00.png", "dargonball_", 8},
    };
    for (const Kind& k : kinds) {
        auto root = sheet(k.sheet);
        const auto& frames = root["frames"].asDictionary();
        // The loop below starts at 1, so frame 0 needs this check of its own.
        EXPECT_TRUE(frames.count(k.first)) << k.sheet << " lacks " << k.first;
        for (int i = 1; i <= k.frames; ++i)
            EXPECT_TRUE(frames.count(numbered(k.prefix, i, 2))) << k.sheet << " lacks frame " << i;
    }
    // Single frames the fighters and the capture ending show on their own.
    auto capture = sheet("effect0.plist"), drain = sheet("effect7.plist");
    // The table's effect0 row stops at catch_10.png, so the loop above does not reach
    // catch_11.png. For effect7, vampire_11.png is also the last frame of its animation.
    EXPECT_TRUE(capture["frames"].asDictionary().count("catch_11.png"));
    EXPECT_TRUE(drain["frames"].asDictionary().count("vampire_11.png"));
}

TEST(Sheets, CaptureEndingsBreaksAndComic) {
    auto doneSheet = sheet("catchdone.plist"), overSheet = sheet("catchover.plist"),
         atlasSheet = sheet("GameAtlas_EN.plist"), comicSheet = sheet("comic.plist"),
         flashSheet = sheet("effect_comic.plist");
    // The sheets are kept in named variables because these references point into them while the
    // frames are looked up.
    const auto& done = doneSheet["frames"].asDictionary();
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(done.count(numbered("catchdone_", i, 2)));
    const auto& over = overSheet["frames"].asDictionary();
    for (int i = 0; i <= 8; ++i) EXPECT_TRUE(over.count(numbered("catchover_", i, 2)));
    const auto& atlas = atlasSheet["frames"].asDictionary();
    // Five sets of four frames, with the set number in front and four digits at the end:
    // 0destroyStar0001.png up to 4destroyStar0004.png.
    for (int t = 0; t < 5; ++t)
        for (int i = 1; i <= 4; ++i) EXPECT_TRUE(atlas.count(numbered(std::to_string(t) + "destroyStar", i, 4)));
    EXPECT_EQ(comicSheet["texture"].asString(), "comic.png");
    const auto& comic = comicSheet["frames"].asDictionary();
    for (const char* f : {"comic1.png", "comic2.png", "comic3.png", "comic4.png", "comic_b.png", "comic_p.png",
                          "comic_t.png", "comic_j.png", "comic_bxl.png", "comic_bxr.png"})
        EXPECT_TRUE(comic.count(f)) << f;
    const auto& flash = flashSheet["frames"].asDictionary();
    for (int i = 0; i <= 5; ++i) EXPECT_TRUE(flash.count(numbered("flash_", i, 2)));
}

TEST(Particles, DescriptionsParseWithTheEngineKeys) {
    // The whole vocabulary a description may use. A key outside it fails the test, so a misspelt
    // name is reported here; a new key has to be added to this set along with the file that uses
    // it.
    const std::set<std::string> known{"texture",
                                      "capacity",
                                      "emitDuration",
                                      "rate",
                                      "life",
                                      "lifeVar",
                                      "direction",
                                      "directionVar",
                                      "speed",
                                      "speedVar",
                                      "gravity",
                                      "radialAccel",
                                      "radialAccelVar",
                                      "tangentialAccel",
                                      "tangentialAccelVar",
                                      "spread",
                                      "sizeStart",
                                      "sizeStartVar",
                                      "sizeEnd",
                                      "sizeEndVar",
                                      "spinStart",
                                      "spinStartVar",
                                      "spinEnd",
                                      "spinEndVar",
                                      "colorStart",
                                      "colorStartVar",
                                      "colorEnd",
                                      "colorEndVar",
                                      "additive"};
    for (const char* name : {"particle_circle.plist", "particle_fire.plist", "particle_fire1.plist",
                             "particle_water.plist", "particle_eye.plist", "particle_ghost.plist",
                             "particle_uplevel.plist", "feijidaodan01.plist", "blue_ipad-hd.plist", "pugong1.plist"}) {
        auto root = glen::Plist::readFile(resourcePath(name));
        // An empty dictionary is taken as a failed parse, and stopping here keeps the checks below
        // from reporting every value as wrong.
        ASSERT_FALSE(root.empty()) << name << " does not parse";
        for (auto& [key, v] : root) EXPECT_TRUE(known.count(key)) << name << ": unknown key " << key;
        EXPECT_GT(root["capacity"].asInt(), 0) << name;
        EXPECT_GT(root["life"].asReal(), 0) << name;
        for (const char* colour : {"colorStart", "colorEnd"}) {
            // A colour is four channels, each from 0 to 1. The size is asserted first so a short
            // array cannot pass the channel loop, and the fallback of -1 makes a channel that is
            // not a number fail the range.
            const auto& c = root[colour].asArray();
            ASSERT_EQ(c.size(), 4u) << name << " " << colour;
            for (auto& ch : c) EXPECT_TRUE(ch.asReal(-1) >= 0 && ch.asReal(-1) <= 1) << name << " " << colour;
        }
    }
    // The bursts end on their own; the level-up one too, so it can remove itself.
    EXPECT_GT(glen::Plist::readFile(resourcePath("blue_ipad-hd.plist"))["emitDuration"].asReal(-1), 0);
    EXPECT_GT(glen::Plist::readFile(resourcePath("particle_uplevel.plist"))["emitDuration"].asReal(-1), 0);
}
