/*
 * Draws a two-coloured bar at various angles and reads single pixels to see which side landed
 * where. Expected points are computed from the angle: two along the bar, inside its halves, and
 * two across it, beyond its edges, where the background must show. Sprites are drawn one at a time
 * and removed before the next, so that each is judged by its own pixels.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <string>

#include "render/Animation.h"
#include "scene/Sprite.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

// Packed as red, green, blue, alpha; kBlack is the empty background.
constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0x0000FFFF, kBlack = 0x000000FF;

class TurningAnimationTest : public EngineFixture {
protected:
    // A bar, red on the left and blue on the right.
    std::string writeBar(int width = 40, int height = 20) {
        // The width is part of the name, so bars of different widths get files of their own.
        const std::string name = writePicture("bar" + std::to_string(width) + ".png", width, height, {255, 0, 0, 255});
        SDL_Surface* s = IMG_Load(path(name).c_str());
        // The right half of a bar 40 wide covers x from 20 to 39.
        const SDL_Rect right{width / 2, 0, width / 2, height};
        SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
        // Saved over the plain red picture, before the test loads it by name.
        IMG_SavePNG(s, path(name).c_str());
        SDL_FreeSurface(s);
        return name;
    }
};

TEST_F(TurningAnimationTest, EachFrameShowsThePictureTurnedClockwiseAsATurnedSpriteDoes) {
    const std::string name = writeBar();
    // Eight frames make a full turn, 45 degrees apart, and 2 s spread over them gives 0.25 s each.
    auto turning = Animation::createTurning(name, 8, 2.0f);
    ASSERT_NE(turning, nullptr);
    ASSERT_EQ(turning->frames().size(), 8u);
    EXPECT_FLOAT_EQ(turning->delayPerFrame(), 0.25f);
    // Turned once: a second animation of the same picture shares the sheet.
    EXPECT_EQ(Animation::createTurning(name, 8, 1.0f)->frames()[3]->texture(), turning->frames()[3]->texture());

    const Vec2 centre{320, 568};
    for (int k : {0, 2, 3, 6}) {
        // Clockwise on the screen, y up: the bar's right end goes down first.
        const float a = -float(k) * 45 * 3.14159265f / 180;
        // For frame 2 the angle is -90 degrees, so along is (0, -1) and the blue end is expected
        // 14 below the centre.
        const Vec2 along{std::cos(a), std::sin(a)}, across{-std::sin(a), std::cos(a)};
        // The bar is 40 by 20: 14 lies within its half length of 20, while 15 lies beyond its half
        // height of 10.
        const Vec2 points[] = {centre + along * 14, centre - along * 14, centre + across * 15, centre - across * 15};
        const uint32_t expected[] = {kBlue, kRed, kBlack, kBlack};

        auto upright = Sprite::createWithSpriteFrame(turning->frames()[k].get());
        upright->setPosition(centre);
        scene()->addChild(upright.get());
        host().renderNow();
        uint32_t framePixels[4];
        for (int i = 0; i < 4; ++i) framePixels[i] = host().pixelAt(points[i]);
        // Left in place, the frame could hide a turned sprite that failed to draw.
        upright->removeFromParent();

        auto turned = Sprite::create(name);
        turned->setPosition(centre);
        turned->setRotation(45.0f * float(k));
        scene()->addChild(turned.get());
        host().renderNow();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(framePixels[i], expected[i]) << "frame " << k << ", point " << i;
            EXPECT_EQ(host().pixelAt(points[i]), expected[i]) << "turned sprite " << k << ", point " << i;
        }
        turned->removeFromParent();
    }
}

// Large turned pictures take the software renderer's rotated copy rather
// than two triangles: the same sides must land in the same places, mirrored
// by a flip or by a negative scale alike.
TEST_F(TurningAnimationTest, ALargeTurnedSpriteShowsItsSidesWhereTheTurnPutsThem) {
    const std::string name = writeBar(160, 60);
    const Vec2 centre{320, 568};
    struct Case {
        float degrees;
        bool flipX;
        float scaleX;
    } cases[] = {{30, false, 1}, {135, false, 1}, {-60, false, 1}, {30, true, 1}, {210, false, -1}, {75, true, -1}};
    for (const Case& c : cases) {
        auto turned = Sprite::create(name);
        turned->setPosition(centre);
        turned->setRotation(c.degrees);
        turned->setFlipX(c.flipX);
        turned->setScaleX(c.scaleX);
        scene()->addChild(turned.get());
        host().renderNow();
        // Clockwise on the screen, y up.
        const float a = -c.degrees * 3.14159265f / 180;
        const Vec2 along{std::cos(a), std::sin(a)}, across{-std::sin(a), std::cos(a)};
        // Flip and negative scale cancel each other. The case {30, true, 1} swaps the colours,
        // while {75, true, -1} leaves blue on the right.
        const bool mirrored = c.flipX != (c.scaleX < 0);
        // For the bar of 160 by 60 the half sizes are 80 and 30, so 60 is inside and 45 outside.
        const Vec2 points[] = {centre + along * 60, centre - along * 60, centre + across * 45, centre - across * 45};
        const uint32_t expected[] = {mirrored ? kRed : kBlue, mirrored ? kBlue : kRed, kBlack, kBlack};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(host().pixelAt(points[i]), expected[i])
                << "turned " << c.degrees << ", flipped " << c.flipX << ", scale " << c.scaleX << ", point " << i;
        turned->removeFromParent();
    }
}

TEST_F(TurningAnimationTest, AnUnreadablePictureGivesNoAnimation) {
    // Null here, although an asynchronous texture request for a missing file is answered with a
    // placeholder, so callers have to check the result.
    EXPECT_EQ(Animation::createTurning("missing.png", 36, 0.65f), nullptr);
}

} // namespace
} // namespace glen::test
