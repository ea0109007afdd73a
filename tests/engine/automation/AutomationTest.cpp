/*
 * Checks the script language by itself and then a whole run against the sample scene.
 * Script::parse turns text into a list of commands, or gives an empty result and an error naming
 * the line. ScriptRunner plays such a list on the fixture's host and writes its files to the
 * output directory, which has to be set before the run. The second test reads the results back
 * from there: the dump as JSON, searched with findType, and the screenshot as pixels.
 */
#include <gtest/gtest.h>

#include <json/reader.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include <SDL.h>
#include <SDL_image.h>

#include "SampleScene.h"
#include "automation/Script.h"
#include "automation/ScriptRunner.h"
#include "director/Director.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

TEST(ScriptParsing, CommandsAndTheirErrors) {
    std::string error;
    auto ok = Script::parse("# a comment\n"
                            "tap 10 20\n"
                            "drag 1 2 3 4 0.5\n"
                            "wheel 5 6 -2\n"
                            "key back\n"
                            "text \"你好 \\\"quoted\\\" # not a comment\"\n"
                            "wait 1.5  # trailing comment\n"
                            "screenshot a.png\n"
                            "dump b.json\n"
                            "quit\n",
                            &error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(ok->commands().size(), 9u);
    // The comment line yields no command, so the indices count from `tap` at 0: `wheel` is 2,
    // `text` is 4 and `wait` is 5.
    EXPECT_EQ(ok->commands()[2].kind, ScriptCommand::Kind::Wheel);
    EXPECT_EQ(ok->commands()[2].numbers, (std::vector<float>{5, 6, -2}));
    // Inside quotes a # belongs to the text and \" stands for a quote mark, while after the number
    // of `wait` a # starts a comment.
    EXPECT_EQ(ok->commands()[4].text, "你好 \"quoted\" # not a comment");
    EXPECT_EQ(ok->commands()[5].numbers, std::vector<float>{1.5f});

    for (const char* bad : {"tap 1", "tap 1 2 3", "drag 1 2 3 4 -1", "wheel 1 2", "key home", "text unquoted", "wait x",
                            "fly 1 2", "text \"open"}) {
        error.clear();
        EXPECT_FALSE(Script::parse(std::string("wait 1\n") + bad + "\n", &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

using SampleAutomation = EngineFixture;

// Finds the first node of a type in a dump.
const Json::Value* findType(const Json::Value& node, const std::string& type) {
    // Searches depth first, a node before its children. The pointer leads into the tree passed in
    // and is valid only as long as that tree is neither changed nor destroyed. A missing key reads
    // as a null value, so a node without children simply ends the search there.
    if (node["type"].asString() == type) return &node;
    for (const auto& c : node["children"])
        if (auto* f = findType(c, type)) return f;
    return nullptr;
}

TEST_F(SampleAutomation, AScriptTapsTheSceneAndSavesAScreenshotAndADump) {
    Director::getInstance()->replaceScene(SampleLayer::scene().get());
    const Vec2 gem = SampleLayer::gemHome(2);
    std::string error;
    // The tap goes to the home of gem 2, and the wait after it gives the scene time to react
    // before both files are written.
    auto script = Script::parse("wait 0.2\n"
                                "tap " +
                                    std::to_string(gem.x) + " " + std::to_string(gem.y) +
                                    "\n"
                                    "wait 0.1\n"
                                    "screenshot shot.png\n"
                                    "dump tree.json\n",
                                &error);
    ASSERT_TRUE(script) << error;
    ScriptRunner runner(host());
    runner.setOutputDir(dir_.string());
    ASSERT_TRUE(runner.run(*script)) << runner.error();

    std::ifstream in(path("tree.json"));
    Json::Value tree;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &tree, &error)) << error;
    EXPECT_EQ(tree["type"].asString(), "Scene");
    const Json::Value* layer = findType(tree, "SampleLayer");
    ASSERT_NE(layer, nullptr);
    const Json::Value* label = findType(tree, "LabelTTF");
    ASSERT_NE(label, nullptr);
    // The caption reports exactly one hit, so the tap was neither lost nor counted twice.
    EXPECT_EQ((*label)["text"].asString(), "点中了 1 次！");
    EXPECT_TRUE((*label)["visible"].asBool());
    int sprites = 0;
    for (const auto& c : (*layer)["children"])
        if (c["type"].asString() == "Sprite") ++sprites;
    EXPECT_EQ(sprites, 5);

    // The screenshot shows the gems (their colours) and the caption (light pixels near its place).
    SDL_Surface* shot = IMG_Load(path("shot.png").c_str());
    ASSERT_NE(shot, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
    auto pixel = [&](int x, int designY) {
        // The design's y axis points up and the picture's rows count down, so y = 850 is row 286.
        // This takes one pixel per design unit and a y from 1 to 1136.
        const int y = 1136 - designY;
        uint8_t r, g, b, a;
        SDL_GetRGBA(static_cast<uint32_t*>(rgba->pixels)[y * (rgba->pitch / 4) + x], rgba->format, &r, &g, &b, &a);
        return std::array<int, 3>{r, g, b};
    };
    // The height comes from the dump, so the sample is taken where the gem stood at that moment.
    // It relies on the first sprite found in the layer being gem 0.
    const auto red = pixel(int(SampleLayer::gemHome(0).x), int((*findType(*layer, "Sprite"))["y"].asFloat()));
    EXPECT_GT(red[0], 150);
    EXPECT_LT(red[2], 120);
    // Counts pixels with strong red and green in a field of 440 by 60. More than 200 of them are
    // needed, so a few stray light pixels do not pass for a caption.
    int bright = 0;
    for (int x = 100; x < 540; ++x)
        for (int y = 790; y < 850; ++y) {
            auto p = pixel(x, y);
            if (p[0] > 200 && p[1] > 200) ++bright;
        }
    EXPECT_GT(bright, 200); // the glyphs of the Chinese caption
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
}

} // namespace
} // namespace glen::test
