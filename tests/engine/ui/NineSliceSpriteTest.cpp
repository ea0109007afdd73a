/*
 * Draws a picture with differently coloured corners, edges and centre, stretches it through a
 * nine-slice sprite and reads back pixels to see where each part landed. The setup writes the
 * picture to the resource folder first, and each test then loads it by name.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "scene/NineSliceSprite.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {
// Colours are 0xRRGGBBAA, the form in which pixels are read back.
constexpr uint32_t kCorner = 0xFF0000FF, kEdge = 0x00FF00FF, kCentre = 0x0000FFFF;

class NineSliceSpriteTest : public EngineFixture {
protected:
    // A 30 x 30 picture cut in 10-pixel thirds: red corners, green edges, blue centre.
    void SetUp() override {
        EngineFixture::SetUp();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_RGBA32);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // Counts the axes on which the cell is in the middle: row 0, column 1 gives 1, an
                // edge; row 1, column 1 gives 2, the centre.
                const int edges = (row == 1) + (col == 1);
                const uint32_t c = edges == 0 ? kCorner : edges == 1 ? kEdge : kCentre;
                SDL_Rect r{col * 10, row * 10, 10, 10};
                // Shifts bind tighter than the mask, so each channel is moved down and then cut to
                // eight bits.
                SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c >> 24, c >> 16 & 0xFF, c >> 8 & 0xFF, 0xFF));
            }
        IMG_SavePNG(s, path("frame.png").c_str());
        SDL_FreeSurface(s);
    }
};

TEST_F(NineSliceSpriteTest, CornersKeepTheirSizeWhileEdgesAndCentreStretch) {
    // A third of 30 is 10, so the default insets must give the same result as the explicit ones.
    for (Rect insets : {Rect(10, 10, 10, 10), Rect()}) { // explicit, and the middle-third default
        auto box = NineSliceSprite::create("frame.png", insets);
        box->setAnchorPoint({0, 0});
        box->setPosition(100, 100);
        // The box covers x 100..300 and y 100..200, with borders still 10 wide. Probes such as
        // (109, 191) and (111, 111) sit one unit to either side of a border line.
        box->setPreferredSize({200, 100});
        scene()->addChild(box.get());
        EXPECT_EQ(box->getContentSize(), Size(200, 100));
        host().renderNow();
        const struct {
            Vec2 at;
            uint32_t color;
        } probes[] = {
            {{105, 105}, kCorner}, {{295, 195}, kCorner}, {{109, 191}, kCorner}, {{291, 109}, kCorner},
            {{105, 150}, kEdge},   {{200, 105}, kEdge},   {{200, 195}, kEdge},   {{295, 150}, kEdge},
            {{111, 111}, kCentre}, {{200, 150}, kCentre}, {{289, 189}, kCentre},
        };
        for (auto& p : probes) EXPECT_EQ(host().pixelAt(p.at), p.color) << p.at.x << "," << p.at.y;
        // Removed so that the next pass is not drawn over this one.
        box->removeFromParent();
    }
}

TEST_F(NineSliceSpriteTest, ASizeBelowTheCornersShrinksThem) {
    auto box = NineSliceSprite::create("frame.png", {10, 10, 10, 10});
    box->setAnchorPoint({0, 0});
    box->setPosition(100, 100);
    // Two corners side by side need 20 units but have 10, so they must narrow, leaving no room for
    // the blue centre. The probe at x 112 checks that nothing spills past the right side at 110.
    box->setPreferredSize({10, 40});
    scene()->addChild(box.get());
    host().renderNow();
    EXPECT_EQ(host().pixelAt({102, 102}), kCorner);
    EXPECT_EQ(host().pixelAt({108, 138}), kCorner);
    EXPECT_EQ(host().pixelAt({105, 120}), kEdge);
    EXPECT_EQ(host().pixelAt({112, 120}), 0x000000FFu);
}

} // namespace
} // namespace glen::test
