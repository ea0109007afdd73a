/*
 * Checks a label that draws text from a picture cut into equal cells, one character per cell,
 * counted from a start character in reading order. The fixture paints a sheet of six plain
 * colours, so a single pixel tells which cell was drawn. The tests go from the mapping alone to
 * drawn text, then to a shifted start character and a refused cell size.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include "scene/LabelAtlas.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {
constexpr int kCellW = 10, kCellH = 12;
// Cell colours of the 3 x 2 digit picture "digits.png" ('0' to '5').
constexpr uint32_t kCellColor[6] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFF00FF, 0x00FFFFFF, 0xFF00FFFF};

class LabelAtlasTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3 * kCellW, 2 * kCellH, 32, SDL_PIXELFORMAT_RGBA32);
        for (int i = 0; i < 6; ++i) {
            const uint32_t c = kCellColor[i];
            // Column is i % 3 and row is i / 3: cell 5 lies at (20, 12).
            SDL_Rect r{i % 3 * kCellW, i / 3 * kCellH, kCellW, kCellH};
            SDL_FillRect(s, &r, SDL_MapRGBA(s->format, c >> 24, c >> 16 & 0xFF, c >> 8 & 0xFF, 0xFF));
        }
        IMG_SavePNG(s, path("digits.png").c_str());
        SDL_FreeSurface(s);
    }
};

TEST_F(LabelAtlasTest, CharactersMapToTheirCellsInReadingOrder) {
    auto label = LabelAtlas::create("", "digits.png", kCellW, kCellH, '0');
    ASSERT_TRUE(label);
    const struct {
        char c;
        bool inMap;
        Rect cell;
    } cases[] = {
        {'0', true, {0, 0, 10, 12}},
        {'2', true, {20, 0, 10, 12}},
        {'3', true, {0, 12, 10, 12}},
        {'5', true, {20, 12, 10, 12}},
        {'6', false, {}},
        {'/', false, {}},
        {'\xE4', false, {}}, // a byte of a multi-byte character
    };
    for (auto& c : cases) {
        Rect cell;
        // '6' falls one past the six cells and '/' one before the first, so both ends of the range
        // are probed.
        EXPECT_EQ(label->cellFor(c.c, cell), c.inMap) << c.c;
        if (c.inMap) {
            EXPECT_EQ(cell, c.cell) << c.c;
        }
    }
}

TEST_F(LabelAtlasTest, DrawsEachCharacterSideBySideAndLeavesGapsForUnknownOnes) {
    auto label = LabelAtlas::create("501", "digits.png", kCellW, kCellH, '0');
    label->setPosition(100, 200);
    scene()->addChild(label.get());
    EXPECT_EQ(label->getContentSize(), Size(30, 12));
    EXPECT_EQ(label->text(), "501");
    EXPECT_EQ(label->textureName(), "digits.png");
    host().renderNow();
    for (int i : {0, 1, 2}) {
        const uint32_t expected = kCellColor["501"[i] - '0'];
        // Probes the middle of each 10-pixel cell: x = 105, 115 and 125.
        EXPECT_EQ(host().pixelAt({100.f + kCellW * i + 5, 206}), expected) << i;
    }

    label->setString("1x3");
    EXPECT_EQ(label->getContentSize(), Size(30, 12));
    host().renderNow();
    EXPECT_EQ(host().pixelAt({105, 206}), kCellColor[1]);
    EXPECT_EQ(host().pixelAt({115, 206}), 0x000000FFu) << "'x' is not in the picture";
    EXPECT_EQ(host().pixelAt({125, 206}), kCellColor[3]);
}

TEST_F(LabelAtlasTest, StartCharacterShiftsTheMapAndBadCellsAreRefused) {
    // "./0123" style pictures start before the digits.
    auto label = LabelAtlas::create("", "digits.png", kCellW, kCellH, '.');
    Rect cell;
    // '0' comes two after '.', so it takes the third cell, at x = 20.
    ASSERT_TRUE(label->cellFor('0', cell));
    EXPECT_EQ(cell, Rect(20, 0, 10, 12));
    // A cell width of zero cannot divide the picture into columns, so create returns null.
    EXPECT_FALSE(LabelAtlas::create("1", "digits.png", 0, kCellH, '0'));
}

} // namespace
} // namespace glen::test
