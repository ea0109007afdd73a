// Pictures: every file decodes, fixed sizes hold, the stone atlas cuts are exact,
// and the title scene's load list matches the pictures on disk.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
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

struct Rect { int x, y, w, h; };
const Rect kStoneCuts[5] = {{2, 183, 100, 90}, {2, 92, 100, 90}, {103, 92, 100, 90}, {103, 2, 100, 90}, {103, 184, 100, 90}};
const Rect kFrameCut{2, 2, 100, 89};
}  // namespace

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
  struct Case { const char* name; int w, h; };
  // Digit atlases: cell size times the number of characters from the first one.
  const Case cases[] = {
      {"fonts.png", 42 * 10, 60},           {"fonts_heal.png", 42 * 10, 60},        {"fonts_time.png", 36 * 12, 40},
      {"fonts_dengji.png", 17 * 13, 25},    {"fonts_diamond.png", 19 * 10, 24},     {"jieshu/Round_2.png", 56 * 10, 62},
      {"jieshu/fonts_jiesdasuz.png", 47 * 10, 60}, {"jieshu/fonts_xiao.png", 22 * 10, 28}, {"config/fonts_LV.png", 19 * 10, 19},
      {"config/renwushuzi.png", 18 * 13, 25}, {"jieshu/rank_one.png", 545, 101},     {"jieshu/rank_two.png", 545, 101},
      {"config/jspz_jn_bar.png", 145, 160}, {"config/jspz_jn_tiao.png", 12, 67},   {"titleBG.png", 640, 1136},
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
      if (!inCut) { ASSERT_EQ(at(atlas.get(), x, y).a, 0) << "ink outside the cuts at " << x << "," << y; }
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
      int d = std::abs(centres[i].r - centres[j].r) + std::abs(centres[i].g - centres[j].g) + std::abs(centres[i].b - centres[j].b);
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
    if (name != "GameAtlas_EN.png" && name != "StarsAtlas.png") { EXPECT_EQ(n, 1) << name; }
  EXPECT_EQ(lines.size(), seen.size() + 2);
  // The list and the folder agree: every picture is loaded, and nothing missing is requested.
  auto pictures = allPictures();
  std::set<std::string> listed;
  for (auto& [name, n] : seen) listed.insert(name);
  EXPECT_EQ(listed, std::set<std::string>(pictures.begin(), pictures.end()));
}
