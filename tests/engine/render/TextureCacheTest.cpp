/*
 * Drives the texture and sprite frame caches with pictures written on the spot. Asynchronous
 * requests are answered when the host runs a frame, in the order they were made, whereas a
 * synchronous load returns its texture at once. A missing picture is answered with a placeholder
 * and not with null, so callers can draw whatever they get.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CompletionQueue.h"
#include "render/SpriteFrameCache.h"
#include "render/TextureCache.h"
#include "resources/Plist.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

using TextureCacheTest = EngineFixture;

TEST_F(TextureCacheTest, EveryAsyncRequestCompletesOnceInRequestOrder) {
    std::vector<std::string> requested;
    for (int i = 0; i < 12; ++i)
        requested.push_back(writePicture("p" + std::to_string(i) + ".png", 64, 64, {1, 2, 3, 255}));
    // Duplicates (one already loaded synchronously) and a missing file are answered too.
    requested.push_back("p3.png");
    TextureCache::instance().addImage("p5.png");
    requested.push_back("p5.png");
    requested.push_back("missing.png");

    std::vector<std::string> completed;
    for (const auto& name : requested) {
        // The name is copied into the callback, which runs after the loop, when the loop's own
        // reference is gone.
        TextureCache::instance().addImageAsync(name, [&, name](Texture* t) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->isPlaceholder(), name == "missing.png");
            completed.push_back(name);
        });
    }
    EXPECT_TRUE(completed.empty()); // never inside the request
    frames(1);                      // the headless host waits for the decodes before the frame
    // Fifteen answers for fifteen requests: repeated names are not merged, so p3.png and p5.png
    // appear twice.
    EXPECT_EQ(completed, requested);
    EXPECT_EQ(CompletionQueue::instance().outstanding(), 0u);
    EXPECT_EQ(TextureCache::instance().textureForKey("p3.png")->pixelsWide(), 64);
}

TEST_F(TextureCacheTest, ReloadKeepsTextureObjects) {
    writePicture("a.png", 8, 8, {255, 0, 0, 255});
    Texture* t = TextureCache::instance().addImage("a.png");
    // Same name, but twice as wide, so the width tells whether the reload read the file again.
    writePicture("a.png", 16, 8, {0, 255, 0, 255});
    TextureCache::instance().reloadAllTextures();
    // The object is refilled in place, so pointers held elsewhere stay valid.
    EXPECT_EQ(TextureCache::instance().textureForKey("a.png"), t);
    EXPECT_EQ(t->pixelsWide(), 16);
}

TEST_F(TextureCacheTest, SheetFramesAreRectanglesOfTheirTexture) {
    writePicture("sheet.png", 100, 50, {9, 9, 9, 255});
    PlistValue::Dictionary frame{{"x", 10}, {"y", 5}, {"w", 20}, {"h", 30}};
    // Here "a.png" is only the key of a frame within the sheet; no file of that name is written.
    PlistValue::Dictionary frames{{"a.png", frame}};
    PlistValue::Dictionary root{{"texture", "sheet.png"}, {"frames", frames}};
    ASSERT_TRUE(Plist::writeFile(root, path("sheet.plist")));
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile("sheet.plist"));
    SpriteFrame* f = SpriteFrameCache::instance().spriteFrameByName("a.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->rect(), Rect(10, 5, 20, 30));
    EXPECT_EQ(f->texture()->name(), "sheet.png");
    EXPECT_FALSE(SpriteFrameCache::instance().addSpriteFramesWithFile("absent.plist"));
}

} // namespace
} // namespace glen::test
