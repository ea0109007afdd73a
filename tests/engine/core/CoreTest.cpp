/*
 * Draws small scenes in memory and reads single pixels back, then checks node transforms and
 * reference counts without drawing. In the drawing tests a picture or layer goes into the
 * fixture's scene, a render call paints it, and the pixel read gives red, green, blue and alpha
 * from the high byte down, so a shift by 8 leaves colour alone. The letterbox test swaps in a
 * renderer and frame size of its own on the shared director and puts the former ones back at its
 * end.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "director/Director.h"
#include "render/Renderer.h"
#include "scene/ClippingNode.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

using SpriteDrawing = EngineFixture;

TEST_F(SpriteDrawing, HeadlessRenderShowsTintedMirroredSpritesAndBars) {
    // Left half red, right half blue: mirroring must swap them.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, 20, 20}, right{20, 0, 20, 20};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    // The file has to exist before the sprites are created, since they ask for it by name.
    IMG_SavePNG(s, path("halves.png").c_str());
    SDL_FreeSurface(s);

    auto plain = Sprite::create("halves.png");
    plain->setPosition(100, 100);
    auto mirrored = Sprite::create("halves.png");
    mirrored->setPosition(300, 100);
    mirrored->setFlipX(true);
    auto scaled = Sprite::create("halves.png");
    scaled->setPosition(500, 500);
    // At scale 2 the 40 unit picture covers x 460 to 540, so 465 and 535 below sample its two
    // halves.
    scaled->setScale(2);
    scaled->setColor({0, 255, 255}); // tint removes the red channel
    scene()->addChild(plain);
    scene()->addChild(mirrored);
    scene()->addChild(scaled);
    host().renderNow();

    // The picture is centred on its position, so the plain one spans x 80 to 120: 90 lies in the
    // left half and 110 in the right.
    EXPECT_EQ(host().pixelAt({90, 100}), 0xff0000ffu);
    EXPECT_EQ(host().pixelAt({110, 100}), 0x0000ffffu);
    EXPECT_EQ(host().pixelAt({290, 100}), 0x0000ffffu);
    EXPECT_EQ(host().pixelAt({310, 100}), 0xff0000ffu);
    EXPECT_EQ(host().pixelAt({465, 500}), 0x000000ffu); // red * tint (0, 255, 255)
    EXPECT_EQ(host().pixelAt({535, 500}), 0x0000ffffu);
    EXPECT_EQ(host().pixelAt({600, 1000}), 0x000000ffu); // nothing drawn there
}

// On a window of another shape the show-all fit leaves bars beside the design
// area; whatever lies outside the design area (a panel sliding in from off
// screen) must not show in them, also inside a clipped node.
TEST_F(SpriteDrawing, NothingIsDrawnInTheLetterboxBars) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(target, nullptr);
    Renderer wide(SDL_CreateSoftwareRenderer(target), true);
    Director* director = Director::getInstance();
    // The director is shared with other code, so its own renderer is kept here to be put back at
    // the end.
    Renderer* own = director->getRenderer();
    director->setRenderer(&wide);
    director->setFrameSize({1024, 768});
    const ScreenFit fit = director->screenFit();
    // The scale is 768 / 1136, about 0.676, so the 640 wide design area takes about 433 pixels and
    // leaves a bar of about 296 on either side.
    ASSERT_GT(fit.offset.x, 100); // bars left and right

    // Covers x -700 to 1300 and y -400 to 1600, so it overhangs the design area on all four sides.
    auto wider = ColorLayer::create({255, 255, 255, 255}, 2000, 2000);
    wider->setPosition(-700, -400);
    scene()->addChild(wider);
    // The clip shape spans x -300 to 900, wider than the design area, so the clip alone would let
    // red into the bars.
    auto clip = ClippingNode::create(ColorLayer::create({0, 0, 0, 255}, 1200, 200).get());
    clip->setPosition(-300, 100);
    clip->addChild(ColorLayer::create({255, 0, 0, 255}, 1200, 200));
    scene()->addChild(clip);
    director->render(false);

    auto pixel = [&](int x, int y) {
        uint8_t r, g, b, a;
        // The pitch is a row's length in bytes and may include padding, so the row step is pitch /
        // 4 and not the width.
        SDL_GetRGBA(static_cast<uint32_t*>(target->pixels)[y * (target->pitch / 4) + x], target->format, &r, &g, &b,
                    &a);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    };
    // These come to 295 and 728. Pixel 728 is partly covered by the design area, so the check
    // outside the right edge starts at 729.
    const int left = int(fit.offset.x), right = int(fit.offset.x + 640 * fit.scale);
    const int white = int(fit.designToPixel({320, 900}).y), red = int(fit.designToPixel({320, 200}).y);
    EXPECT_EQ(pixel(left + 2, white), 0xffffffu);
    EXPECT_EQ(pixel(right - 2, red), 0xff0000u);
    // Both rows are sampled close to the design area's edges and again near the window's own
    // edges, 10 and 1013.
    for (int y : {white, red}) {
        EXPECT_EQ(pixel(left - 2, y), 0u) << y;
        EXPECT_EQ(pixel(10, y), 0u) << y;
        EXPECT_EQ(pixel(right + 1, y), 0u) << y;
        EXPECT_EQ(pixel(1013, y), 0u) << y;
    }

    // The director holds a pointer to the local renderer, so it must get its own back before this
    // function returns.
    director->setRenderer(own);
    director->setFrameSize({640, 1136});
    SDL_FreeSurface(target);
}

TEST_F(SpriteDrawing, OpacityCascadesExceptFromColourLayers) {
    writePicture("white.png", 10, 10, {255, 255, 255, 255});
    // The layer's alpha of 128 belongs to its own fill: the child panel still shows at 255, while
    // the plain node below passes its opacity of 0 on.
    auto dim = ColorLayer::create({0, 0, 0, 128});
    auto panel = Sprite::create("white.png");
    panel->setPosition(320, 568);
    dim->addChild(panel);
    scene()->addChild(dim);
    auto faded = Node::create();
    faded->setOpacity(0);
    auto hidden = Sprite::create("white.png");
    hidden->setPosition(100, 100);
    faded->addChild(hidden);
    scene()->addChild(faded);
    host().renderNow();
    // Compare colour only: the software blender rounds the target's alpha.
    EXPECT_EQ(host().pixelAt({320, 568}) >> 8, 0xffffffu);
    EXPECT_EQ(host().pixelAt({100, 100}) >> 8, 0x000000u);
    EXPECT_EQ(hidden->displayedOpacity(), 0);
    EXPECT_EQ(panel->displayedOpacity(), 255);
}

TEST_F(SpriteDrawing, MissingPictureDrawsPlaceholder) {
    auto s = Sprite::create("nowhere.png");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->getTexture());
    EXPECT_TRUE(s->getTexture()->isPlaceholder());
    s->setPosition(320, 568);
    scene()->addChild(s);
    host().renderNow();
    // A checker of magenta and black cells 8 units wide.
    EXPECT_EQ(host().pixelAt({308, 556}) >> 8, 0xff00ffu);
    EXPECT_EQ(host().pixelAt({316, 556}) >> 8, 0x000000u);
    // A missing frame name gives a null handle, unlike a missing file, which gives a sprite with a
    // placeholder texture.
    EXPECT_FALSE(Sprite::createWithSpriteFrameName("no-such-frame.png"));
}

TEST(Transforms, WorldAndNodeSpaceRoundTrip) {
    auto parent = Node::create();
    parent->setPosition(100, 50);
    parent->setRotation(90);
    parent->setScale(2);
    auto child = Node::create();
    child->setContentSize({10, 10});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 0);
    parent->addChild(child);
    // Rotating 90 degrees clockwise turns +x into -y.
    Vec2 w = parent->convertToWorldSpace({10, 0});
    // The point (10, 0) is scaled to (20, 0), turned to (0, -20) and moved by (100, 50), which
    // gives (100, 30).
    EXPECT_NEAR(w.x, 100, 1e-4);
    EXPECT_NEAR(w.y, 30, 1e-4);
    Vec2 back = parent->convertToNodeSpace(w);
    EXPECT_NEAR(back.x, 10, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    Rect box = child->boundingBox();
    // The box is in the parent's space, so the parent's scale of 2 does not count: the width stays
    // 10, centred on x = 10.
    EXPECT_FLOAT_EQ(box.size.width, 10);
    EXPECT_FLOAT_EQ(box.midX(), 10);
}

TEST(Refs, CreateReturnsNoneWhenInitFails) {
    struct Failing : Ref {
        bool init(bool ok) { return ok; }
    };
    // The arguments of makeRef reach init, and a false result comes back as an empty handle.
    EXPECT_FALSE(makeRef<Failing>(false));
    auto ok = makeRef<Failing>(true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->referenceCount(), 1u);
    Ptr<Failing> copy = ok;
    EXPECT_EQ(ok->referenceCount(), 2u);
}

} // namespace
} // namespace glen::test
