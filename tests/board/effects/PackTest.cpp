// The effect, capture, guard and drain pictures the fighters ask for by name
// exist in the generated resource pack.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "board/Effect.h"
#include "desktop/HeadlessHost.h"
#include "render/SpriteFrameCache.h"
#include "resources/FileUtils.h"

using namespace glen;

namespace {

#ifdef MARBLEGLEN_RESOURCE_DIR
// Compiled only when the build defines a resource folder; without it this file contributes no
// tests.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One sheet stands for the whole pack: if it is absent the test is skipped rather than
        // failed. The host is then still null, and resetting it in TearDown does nothing.
        if (!std::filesystem::exists(std::filesystem::path(MARBLEGLEN_RESOURCE_DIR) / "effect0.plist"))
            GTEST_SKIP() << "resource pack not generated";
        // The pack is the single search path, so a frame found by a test comes from there.
        FileUtils::instance().setSearchPaths({MARBLEGLEN_RESOURCE_DIR});
        host = std::make_unique<HeadlessHost>(false);
    }
    void TearDown() override { host.reset(); }
    static std::string numbered(const char* prefix, int i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%02d.png", prefix, i);
        return buf;
    }
    std::unique_ptr<HeadlessHost> host;
};

// Loops to kKindCount, so a new kind is covered without a change here. init loads each kind's
// sheet, and the later lookups of catch, defense and vampire frames rely on that.
TEST_F(PackTest, EveryEffectFrameIsInItsSheet) {
    auto& cache = SpriteFrameCache::instance();
    for (int kind = 0; kind < Effect::kKindCount; ++kind) {
        auto e = Effect::create();
        ASSERT_TRUE(e->init(kind));
        EXPECT_TRUE(cache.hasFrame(e->firstFrame)) << e->firstFrame;
        auto anim = Effect::animationWithSingleFrames(e->framePrefix, e->frameCount, e->frameDelay);
        EXPECT_EQ(anim->frames().size(), size_t(e->frameCount)) << "kind " << kind;
    }
    for (const char* name : {"catch_11.png", "defense_00.png", "vampire_11.png"})
        EXPECT_TRUE(cache.hasFrame(name)) << name;
    // These two sheets are loaded explicitly before their frames are looked up. Success frames run
    // from 1 to 5, miss frames from 0 to 8.
    ASSERT_TRUE(cache.addSpriteFramesWithFile("catchdone.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("catchover.plist"));
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(cache.hasFrame(numbered("catchdone_", i))) << i;
    for (int i = 0; i <= 8; ++i) EXPECT_TRUE(cache.hasFrame(numbered("catchover_", i))) << i;
    // These are checked as plain files on disk, not as frames of a sheet.
    for (const char* file : {"fonts.png", "fonts_heal.png", "tipbg.png", "jieshu/pai_b.png", "particle_ghost.plist"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(MARBLEGLEN_RESOURCE_DIR) / file)) << file;
}
#endif

} // namespace
