// Pictures: every file decodes, fixed sizes hold, the stone atlas cuts are exact,
// and the title scene's load list matches the pictures on disk.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "ResourceDir.h"

using namespace restest;

namespace {
using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr loadRgba(const std::string& name) {
    SDL_Surface* raw = IMG_Load(resourcePath(name).c_str());
    if (!raw) return {nullptr, SDL_FreeSurface};
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return {conv, SDL_FreeSurface};
}

SDL_Color at(SDL_Surface* s, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::vector<std::string> allPictures() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(resourceDir()))
        if (e.path().extension() == ".png") out.push_back(std::filesystem::relative(e.path(), resourceDir()).string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Rect {
    int x, y, w, h;
};
const Rect kStoneCuts[5] = {
    {2, 183, 100, 90}, {2, 92, 100, 90}, {103, 92, 100, 90}, {103, 2, 100, 90}, {103, 184, 100, 90}};
const Rect kFrameCut{2, 2, 100, 89};
} // namespace

TEST(Pictures, EveryPictureDecodesWithContent) {
    auto pictures = allPictures();
    ASSERT_GT(pictures.size(), 400u);
    for (auto& name : pictures) {
        SurfacePtr s = loadRgba(name);
        ASSERT_TRUE(s) << name << ": " << IMG_GetError();
        // A picture that is wholly transparent would be a painter that drew nothing.
        int opaque = 0;
        for (int y = 0; y < s->h; y += 2)
            for (int x = 0; x < s->w; x += 2) opaque += at(s.get(), x, y).a > 32;
        EXPECT_GT(opaque, 0) << name << " is empty";
    }
}

TEST(Pictures, FixedSizes) {
    struct Case {
        const char* name;
        int w, h;
    };
    // Digit atlases: cell size times the number of characters from the first one.
    const Case cases[] = {
        {"fonts.png", 42 * 10, 60},
        {"fonts_heal.png", 42 * 10, 60},
        {"fonts_time.png", 36 * 12, 40},
        {"fonts_dengji.png", 17 * 13, 25},
        {"fonts_diamond.png", 19 * 10, 24},
        {"fonts_hp.png", 12 * 10, 20},
        {"jieshu/Round_2.png", 56 * 10, 62},
        {"jieshu/fonts_jiesdasuz.png", 47 * 10, 60},
        {"jieshu/fonts_xiao.png", 22 * 10, 28},
        {"config/fonts_LV.png", 19 * 10, 19},
        {"config/renwushuzi.png", 18 * 13, 25},
        {"jieshu/rank_one.png", 545, 101},
        {"jieshu/rank_two.png", 545, 101},
        {"config/jspz_jn_bar.png", 145, 160},
        {"config/jspz_jn_tiao.png", 12, 67},
        {"titleBG.png", 640, 1136},
        {"levelBG.png", 640, 1136},
    };
    for (const Case& c : cases) {
        SurfacePtr s = loadRgba(c.name);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->w, c.w) << c.name;
        EXPECT_EQ(s->h, c.h) << c.name;
    }
}

TEST(Pictures, BattleBackgroundsCoverTheScreen) {
    // The board picture sits at the bottom and the area picture from half height + 200 up.
    for (int area = 1; area <= 3; ++area) {
        SurfacePtr top = loadRgba("gameBG_changj" + std::to_string(area) + ".png");
        ASSERT_TRUE(top);
        EXPECT_EQ(top->w, 640);
        EXPECT_GE(top->h, 1136 - (1136 / 2 + 200));
    }
    SurfacePtr board = loadRgba("gameBG.png");
    ASSERT_TRUE(board);
    EXPECT_GE(board->h, 1136 / 2 + 200);
}

TEST(Pictures, StoneAtlasCutsHoldExactlyTheStones) {
    SurfacePtr atlas = loadRgba("StarsAtlas.png");
    ASSERT_TRUE(atlas);
    ASSERT_GE(atlas->w, 203);
    ASSERT_GE(atlas->h, 274);
    auto inside = [](const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; };
    // Nothing is drawn outside the six cuts, so no cut shows a neighbour's edge.
    for (int y = 0; y < atlas->h; ++y)
        for (int x = 0; x < atlas->w; ++x) {
            bool inCut = inside(kFrameCut, x, y);
            for (const Rect& r : kStoneCuts) inCut = inCut || inside(r, x, y);
            if (!inCut) {
                ASSERT_EQ(at(atlas.get(), x, y).a, 0) << "ink outside the cuts at " << x << "," << y;
            }
        }
    // Each stone fills its cut's centre and the five differ in colour.
    std::vector<SDL_Color> centres;
    for (const Rect& r : kStoneCuts) {
        SDL_Color c = at(atlas.get(), r.x + r.w / 2, r.y + r.h / 2 + 12);
        EXPECT_EQ(c.a, 255);
        centres.push_back(c);
    }
    for (size_t i = 0; i < centres.size(); ++i)
        for (size_t j = i + 1; j < centres.size(); ++j) {
            int d = std::abs(centres[i].r - centres[j].r) + std::abs(centres[i].g - centres[j].g) +
                    std::abs(centres[i].b - centres[j].b);
            EXPECT_GT(d, 90) << "stones " << i << " and " << j << " look alike";
        }
    // The selection frame is a border: see-through in the middle, solid at the edge.
    EXPECT_LT(at(atlas.get(), kFrameCut.x + 50, kFrameCut.y + 44).a, 64);
    EXPECT_EQ(at(atlas.get(), kFrameCut.x + 50, kFrameCut.y + 5).a, 255);
}

TEST(LoadList, ListsEveryPictureOnceAndTheTwoAtlasesTwice) {
    auto lines = readLines(resourcePath("textures.txt"));
    std::map<std::string, int> seen;
    for (auto& l : lines) ++seen[l];
    EXPECT_EQ(seen["GameAtlas_EN.png"], 2);
    EXPECT_EQ(seen["StarsAtlas.png"], 2);
    for (auto& [name, n] : seen)
        if (name != "GameAtlas_EN.png" && name != "StarsAtlas.png") {
            EXPECT_EQ(n, 1) << name;
        }
    EXPECT_EQ(lines.size(), seen.size() + 2);
    // The list and the folder agree: every picture is loaded, and nothing missing is requested.
    auto pictures = allPictures();
    std::set<std::string> listed;
    for (auto& [name, n] : seen) listed.insert(name);
    EXPECT_EQ(listed, std::set<std::string>(pictures.begin(), pictures.end()));
}

// Labels put the characters before '0' to use as marks: the level font's "-./"
// reads "LV." before the level ("-." alone beside a boss's skull), the hero
// panel's "-." marks experience. Those cells hold letters, reaching into the
// top of the cell, where a hyphen or a full stop never would.
TEST(Pictures, DigitAtlasMarksAreLettersNotPunctuation) {
    struct Case {
        const char* name;
        int cell;
    };
    const Case cases[] = {{"fonts_dengji.png", 17}, {"config/renwushuzi.png", 18}};
    for (const Case& c : cases) {
        SurfacePtr s = loadRgba(c.name);
        ASSERT_TRUE(s) << c.name;
        for (int cellIndex = 0; cellIndex < 2; ++cellIndex) {
            int topInk = 0;
            for (int y = 0; y < s->h / 3; ++y)
                for (int x = cellIndex * c.cell; x < (cellIndex + 1) * c.cell; ++x) topInk += at(s.get(), x, y).a > 128;
            EXPECT_GT(topInk, 4) << c.name << " cell " << cellIndex << " draws punctuation";
        }
    }
}

// The battle's tutorial pages say what the moment they open at is about:
// page 1 at the start of play (select, then tap again to clear), page 2 after
// the first clear or a hero skill that fills the pet buttons (what clearing
// charged), page 3 after the first automatic release, page 4 once play goes on
// after that (the capture button), page 5 when a hero button is pressed,
// page 6 at the next free tap (the countdown).
TEST(Pictures, TutorialPagesMatchTheirMoment) {
    std::ifstream table(std::string(RESGEN_DATA_DIR) + "/pictures.tsv");
    ASSERT_TRUE(table);
    std::string line, captions;
    while (std::getline(table, line))
        if (line.rfind("config/Newbie_guide_", 0) == 0) captions = line.substr(line.rfind('\t') + 1);
    ASSERT_FALSE(captions.empty());
    std::vector<std::string> page;
    for (size_t from = 0;;) {
        const size_t bar = captions.find('|', from);
        page.push_back(captions.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    ASSERT_GE(page.size(), 6u);
    auto says = [](const std::string& text, const char* word) { return text.find(word) != std::string::npos; };
    EXPECT_TRUE(says(page[0], "选中") && says(page[0], "再点")) << page[0];
    EXPECT_TRUE(says(page[1], "充能")) << page[1];
    EXPECT_FALSE(says(page[1], "再点")) << page[1];
    EXPECT_TRUE(says(page[2], "自动释放")) << page[2];
    EXPECT_TRUE(says(page[3], "捕捉")) << page[3];
    EXPECT_TRUE(says(page[4], "英雄")) << page[4];
    EXPECT_FALSE(says(page[4], "捕捉")) << page[4];
    EXPECT_TRUE(says(page[5], "倒计时")) << page[5];
}
