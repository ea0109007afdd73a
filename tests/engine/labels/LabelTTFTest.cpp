/*
 * Lays out and draws real text, then reads pixels back from the host to see where glyphs landed.
 * Sizes and line breaks are checked from the layout alone, while positions and colours come from
 * scanning the world rectangle of the label's bounding box. A label must be placed in the scene
 * before its pixels are counted, and both pixel helpers render first so that they see the current
 * scene. The font cache is checked through links to the system font, without which no test body
 * runs.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "scene/LabelFontCache.h"
#include "scene/LabelTTF.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {
// Packed as red, green, blue, alpha from the high byte down, so this is opaque black. Text drawn
// in the same colour would count as unlit.
constexpr uint32_t kBackground = 0x000000FF;

class LabelTTFTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A fatal failure during set-up keeps the test body from running, so a machine without the
        // font reports this line and not a string of odd pixel counts.
        ASSERT_TRUE(std::filesystem::exists(LabelFontCache::kSystemFont));
    }
    // A resource font: the system's Chinese font under another name.
    void installFont(const std::string& name) {
        // A name such as "fonts/Arial.ttf" brings its own folder, which has to exist before the
        // link is made. Creating a link that already exists throws, so a name can be installed
        // once per directory.
        std::filesystem::create_directories((dir_ / name).parent_path());
        std::filesystem::create_symlink(LabelFontCache::kSystemFont, dir_ / name);
    }
    // Pixels in a world rectangle that differ from the background.
    int litPixels(const Rect& r, int step = 1) {
        host().renderNow();
        int n = 0;
        // The half offset aims at pixel centres when the rectangle starts on whole coordinates. A
        // step of 2 visits about a quarter of the pixels, so counts taken with different steps
        // cannot be compared.
        for (float y = r.minY() + 0.5f; y < r.maxY(); y += step)
            for (float x = r.minX() + 0.5f; x < r.maxX(); x += step)
                if (host().pixelAt({x, y}) != kBackground) ++n;
        return n;
    }
    // Scans column by column from the left, so the first hit has the smallest x. The result is a
    // sample point in world coordinates, not an offset into the rectangle; -1 means that nothing
    // was lit.
    float leftmostLit(const Rect& r) {
        host().renderNow();
        for (float x = r.minX() + 0.5f; x < r.maxX(); x += 1)
            for (float y = r.minY() + 0.5f; y < r.maxY(); y += 1)
                if (host().pixelAt({x, y}) != kBackground) return x;
        return -1;
    }
    Ptr<LabelTTF> place(Ptr<LabelTTF> label, Vec2 at) {
        label->setPosition(at);
        scene()->addChild(label.get());
        return label;
    }
};

TEST_F(LabelTTFTest, FontNamesResolveToResourcesThenTheDefaultThenTheSystemFont) {
    auto& fonts = LabelFontCache::instance();
    // Nothing installed: the system font stands in for everything.
    EXPECT_EQ(fonts.resolve("Arial"), LabelFontCache::kSystemFont);
    EXPECT_EQ(fonts.resolve("own.ttf"), LabelFontCache::kSystemFont);

    // The same names are resolved again once the files exist, so a fallback given earlier must not
    // stick.
    installFont("fonts/Arial.ttf");
    installFont("bb1519.ttf");
    installFont("own.ttf");
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"Arial", path("fonts/Arial.ttf")},  // a family with its file
        {"Thonburi", path("bb1519.ttf")},    // a family without one: the default font
        {"own.ttf", path("own.ttf")},        // a file name
        {"missing.ttf", path("bb1519.ttf")}, // a missing file: the default font
    };
    for (auto& c : cases) EXPECT_EQ(fonts.resolve(c.name), c.expected) << c.name;
    // One opened font per file and size.
    EXPECT_EQ(fonts.font("Thonburi", 20), fonts.font("bb1519.ttf", 20));
    // The size belongs to the key: the same file one size larger has to be a separate font.
    EXPECT_NE(fonts.font("Thonburi", 20), fonts.font("Thonburi", 21));
}

TEST_F(LabelTTFTest, ChineseTextDrawsInsideItsBoxOnly) {
    auto label = place(LabelTTF::create("你好，世界", "Arial", 40), {320, 568});
    const Size s = label->getContentSize();
    EXPECT_GT(s.width, 4 * 30.f); // five wide glyphs
    EXPECT_GE(s.height, 40.f);
    const Rect box = label->boundingBox();
    EXPECT_GT(litPixels(box), 200);
    // Grows the box by 40 on each side, hence 80 on width and height. Shifting by a whole number
    // keeps the sample points aligned with those of the box, so equal counts mean that the margin
    // holds no lit pixel.
    const Rect around{box.minX() - 40, box.minY() - 40, box.size.width + 80, box.size.height + 80};
    EXPECT_EQ(litPixels(around), litPixels(box)) << "nothing is drawn outside the box";
    EXPECT_EQ(label->text(), "你好，世界");
}

TEST_F(LabelTTFTest, WrapsAtTheBoxWidthAndGrowsDownwards) {
    const std::string text = "今天天气很好我们一起去公园散步吧然后回家吃饭";
    // Without a box the text stays on one line. If each of the 22 characters advanced by the font
    // size, that line would be 660 wide; six characters (180) fit into 200, which makes four lines
    // in the box.
    auto one = LabelTTF::create(text, "Arial", 30);
    // A height of 0 leaves the height to the text, while the width stays exactly 200 even when the
    // lines are shorter.
    auto boxed = place(LabelTTF::create(text, "Arial", 30, {200, 0}), {320, 568});
    ASSERT_GT(one->getContentSize().width, 200.f);
    EXPECT_EQ(boxed->getContentSize().width, 200.f);
    ASSERT_GE(boxed->lines().size(), 3u);
    EXPECT_GT(boxed->getContentSize().height, 2.5f * one->getContentSize().height);
    std::string joined;
    for (auto& line : boxed->lines()) {
        // Each line is measured again by itself, without a box. Joining the lines with no
        // separator then shows that wrapping neither lost nor repeated a character.
        EXPECT_LE(LabelTTF::create(line, "Arial", 30)->getContentSize().width, 200.f) << line;
        joined += line;
    }
    EXPECT_EQ(joined, text);
    // The lines below the first are drawn too.
    const Rect box = boxed->boundingBox();
    // World y points up, so the third starting at minY is the bottom one, where the last lines
    // lie. The low threshold suits the coarser step.
    EXPECT_GT(litPixels({box.minX(), box.minY(), box.size.width, box.size.height / 3}, 2), 20);
}

TEST_F(LabelTTFTest, LatinTextBreaksBetweenWordsAndAtNewLines) {
    auto label = LabelTTF::create("alpha beta gamma delta\nepsilon", "Arial", 30, {260, 0});
    std::string rebuilt;
    for (auto& line : label->lines()) {
        // Fatal, because front() and back() on an empty string are undefined.
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.front(), ' ');
        EXPECT_NE(line.back(), ' ');
        // The space or new line at a break belongs to neither line, so joining with single spaces
        // gives the words back in order.
        rebuilt += (rebuilt.empty() ? "" : " ") + line;
    }
    // The new line accounts for one break; the box width has to cause at least one more.
    EXPECT_GE(label->lines().size(), 3u);
    EXPECT_EQ(label->lines().back(), "epsilon");
    EXPECT_EQ(rebuilt, "alpha beta gamma delta epsilon");
}

TEST_F(LabelTTFTest, AlignmentPlacesTheTextInsideTheBox) {
    const float textWidth = LabelTTF::create("你好", "Arial", 40)->getContentSize().width;
    const struct {
        TextAlignment align;
        float share; // of the free width left of the text
    } cases[] = {{TextAlignment::Left, 0}, {TextAlignment::Center, 0.5f}, {TextAlignment::Right, 1}};
    for (auto& c : cases) {
        auto label = place(LabelTTF::create("你好", "Arial", 40, {400, 0}, c.align), {320, 568});
        const Rect box = label->boundingBox();
        // With text 80 wide, 320 would be free, and the first ink would be expected at 0, 160 and
        // 320 from the left edge.
        const float expected = (400 - textWidth) * c.share;
        // The tolerance absorbs the blank strip a glyph may have at its left and the half pixel of
        // the sample point.
        EXPECT_NEAR(leftmostLit(box) - box.minX(), expected, 6) << int(c.align);
        // Without this, the left-aligned label would still be lit when the next case looks for its
        // leftmost pixel.
        label->removeFromParent();
    }
}

TEST_F(LabelTTFTest, RendersWhenDrawnAndOnlyAfterAChange) {
    auto label = LabelTTF::create("12", "Arial", 30);
    // Asking for the texture brings the pixels up to date, so the count read next is a settled
    // base.
    ASSERT_NE(label->getTexture(), nullptr);
    const unsigned base = label->renderCount();
    // Setting a value the label already has must not cost another rendering, nor must asking for
    // an up-to-date texture.
    label->setString("12");
    label->setColor(label->getColor());
    label->setFontSize(30);
    label->getTexture();
    EXPECT_EQ(label->renderCount(), base);
    // The layout follows each change at once; the pixels wait until they are needed.
    const float narrow = label->getContentSize().width;
    label->setString("1234");
    EXPECT_GT(label->getContentSize().width, narrow);
    EXPECT_EQ(label->renderCount(), base);
    label->setColor({255, 0, 0});
    label->setFontSize(40);
    label->setDimensions({300, 0});
    EXPECT_EQ(label->getContentSize().width, 300.f);
    EXPECT_EQ(label->renderCount(), base);
    place(label, {320, 568});
    host().renderNow();
    host().renderNow();
    EXPECT_EQ(label->renderCount(), base + 1); // once for all the changes, however often drawn
    EXPECT_EQ(label->getTexture()->pixelsWide(), 300);
    // Empty text has no height and no texture, even with the box width of 300 still set.
    label->setString("");
    EXPECT_EQ(label->getContentSize().height, 0.f);
    EXPECT_EQ(label->getTexture(), nullptr);
}

TEST_F(LabelTTFTest, ColourAndOutlineShowInThePixels) {
    auto label = place(LabelTTF::create("中", "Arial", 60), {320, 568});
    label->setColor({255, 0, 0});
    const float plainWidth = label->getContentSize().width;
    label->enableOutline({0, 0, 255, 255}, 3);
    // An outline of 3 widens the text on both sides, which makes 6.
    EXPECT_EQ(label->getContentSize().width, plainWidth + 6);
    host().renderNow();
    bool red = false, blue = false;
    const Rect box = label->boundingBox();
    for (float y = box.minY(); y < box.maxY(); y += 1)
        for (float x = box.minX(); x < box.maxX(); x += 1) {
            // Only fully covered pixels match a colour exactly, since blended edge pixels equal
            // neither. One hit of each colour is enough.
            const uint32_t p = host().pixelAt({x + 0.5f, y + 0.5f});
            red |= p == 0xFF0000FF;
            blue |= p == 0x0000FFFF;
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

} // namespace
} // namespace glen::test
