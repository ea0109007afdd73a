/*
 * Moves a switch and a slider by touch and by direct calls, then checks their values, callbacks
 * and rendered pixels. Each fixture writes its pictures before creating the control and records
 * callback values in a vector, so a test can tell a player's change from one made in code, which
 * is not reported. The switch also needs frames to pass before an animated thumb reaches its
 * place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/EngineFixture.h"
#include "ui/Slider.h"
#include "ui/Switch.h"

namespace glen::test {
namespace {
constexpr uint32_t kBlack = 0x000000FF, kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kWhite = 0xFFFFFFFF,
                   kGrey = 0x808080FF;

class SwitchTest : public EngineFixture {
protected:
    // The thumb is 30 wide in an 80-wide mask, so its centre rests at x 345 when on and at 295
    // when off, a travel of 50.
    void SetUp() override {
        EngineFixture::SetUp();
        writePicture("mask.png", 80, 30, {0, 0, 0, 255});
        writePicture("on.png", 80, 30, {0, 255, 0, 255});
        writePicture("off.png", 80, 30, {255, 0, 0, 255});
        writePicture("thumb.png", 30, 30, {255, 255, 255, 255});
        sw_ = Switch::create("mask.png", "on.png", "off.png", "thumb.png");
        sw_->setPosition(320, 500); // covers x 280..360
        sw_->setValueChangedCallback([this](Switch*, bool on) { changes_.push_back(on); });
        scene()->addChild(sw_.get());
    }
    // Renders first so that the pixel reflects the current state, then reads along the switch's
    // middle row.
    uint32_t at(float x) {
        host().renderNow();
        return host().pixelAt({x, 500});
    }
    Ptr<Switch> sw_;
    std::vector<bool> changes_;
};

TEST_F(SwitchTest, PicturesSlideWithTheThumbInsideTheMask) {
    ASSERT_TRUE(sw_->isOn());
    EXPECT_EQ(at(300), kGreen);
    EXPECT_EQ(at(345), kWhite);
    EXPECT_EQ(at(270), kBlack) << "the on picture is cut at the mask's edge";
    // Without the animation argument the thumb jumps, so the new layout can be read with no frames
    // in between.
    sw_->setOn(false);
    EXPECT_EQ(at(340), kRed);
    EXPECT_EQ(at(295), kWhite);
    EXPECT_EQ(at(370), kBlack);
    EXPECT_TRUE(changes_.empty()) << "setOn is not a player's change";
}

// The rows build on each other: one switch keeps its state, and the change list grows. A tap
// toggles wherever it lands on the switch. The short drag moves the thumb 15 of its 50 units, less
// than half, so it returns and reports nothing.
TEST_F(SwitchTest, TapsAndDragsChangeTheValue) {
    const struct {
        const char* name;
        std::vector<Vec2> points; // down, moves..., up
        bool on;
        std::vector<bool> changes;
    } cases[] = {
        {"tap turns off", {{320, 500}, {320, 500}}, false, {false}},
        {"tap turns on", {{300, 500}, {300, 500}}, true, {false, true}},
        {"drag the thumb to the off side",
         {{345, 500}, {320, 500}, {290, 500}, {290, 500}},
         false,
         {false, true, false}},
        {"short drag springs back", {{295, 500}, {310, 500}, {310, 500}}, false, {false, true, false}},
        {"touch outside", {{400, 500}, {400, 500}}, false, {false, true, false}},
    };
    for (auto& c : cases) {
        host().touchDown(c.points.front());
        for (size_t i = 1; i + 1 < c.points.size(); ++i) host().touchMove(c.points[i]);
        host().touchUp(c.points.back());
        // Twenty frames are more than the twelve that a slide takes.
        frames(20); // the slide is over
        EXPECT_EQ(sw_->isOn(), c.on) << c.name;
        EXPECT_EQ(changes_, c.changes) << c.name;
        EXPECT_FLOAT_EQ(sw_->thumbPosition(), c.on ? 1 : 0) << c.name;
    }
    sw_->setEnabled(false);
    // The switch is off at this point, so a tap that got through would turn it on.
    host().tap({320, 500});
    EXPECT_FALSE(sw_->isOn());
}

TEST_F(SwitchTest, AnimatedChangeSlidesOverAFifthOfASecond) {
    sw_->setOn(false, true);
    EXPECT_FALSE(sw_->isOn()) << "the value changes at once";
    // Six frames are half of a fifth of a second at 60 frames a second, so the thumb is midway
    // from 1 to 0.
    frames(6);
    EXPECT_NEAR(sw_->thumbPosition(), 0.5f, 0.01f);
    frames(6);
    EXPECT_FLOAT_EQ(sw_->thumbPosition(), 0);
}

class SliderTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        writePicture("track.png", 200, 20, {128, 128, 128, 255});
        writePicture("progress.png", 200, 20, {0, 0, 255, 255});
        writePicture("knob.png", 20, 40, {255, 255, 255, 255});
        slider_ = Slider::create("track.png", "progress.png", "knob.png");
        // With the track on x 220..420, a value v between 0 and 1 stands at x = 220 + 200v.
        slider_->setPosition(320, 300); // track x 220..420
        slider_->setValueChangedCallback([this](Slider*, float v) { values_.push_back(v); });
        scene()->addChild(slider_.get());
    }
    Ptr<Slider> slider_;
    std::vector<float> values_;
};

TEST_F(SliderTest, ProgressAndThumbFollowTheValue) {
    // The thumb's centre moves to 270 and covers 260..280, so 240 shows progress and 300 bare
    // track.
    slider_->setValue(0.25f);
    host().renderNow();
    EXPECT_EQ(host().pixelAt({240, 300}), kBlue);
    EXPECT_EQ(host().pixelAt({300, 300}), kGrey);
    // At y 315 the 20-high track has already ended at 310, while the 40-high thumb reaches 320.
    EXPECT_EQ(host().pixelAt({270, 315}), kWhite) << "the thumb stands at a quarter";
    EXPECT_TRUE(values_.empty());

    const struct {
        float min, max, set, expected;
    } ranges[] = {{0, 1, 2, 1}, {0, 1, -1, 0}, {10, 20, 5, 10}, {10, 20, 15, 15}, {10, 20, 100, 20}};
    // Limits carry over between rows, and going from 0..1 to 10..20 puts the minimum above the
    // maximum for a moment. The value is therefore set last, once both limits are in place.
    for (auto& r : ranges) {
        slider_->setMinimumValue(r.min);
        slider_->setMaximumValue(r.max);
        slider_->setValue(r.set);
        EXPECT_FLOAT_EQ(slider_->getValue(), r.expected) << r.min << ".." << r.max << " set " << r.set;
    }
}

TEST_F(SliderTest, TapOnTheTrackAndDragSetTheValue) {
    // (370 - 220) / 200 is 0.75.
    host().tap({370, 300});
    EXPECT_FLOAT_EQ(slider_->getValue(), 0.75f);
    values_.clear();
    // Pressing the thumb at its own centre leaves the value at 0.75, so nothing is logged until
    // the moves.
    host().touchDown({370, 315}); // on the thumb, above the track
    host().touchMove({320, 300});
    host().touchMove({100, 300}); // past the end
    host().touchUp({100, 300});
    // x 320 gives 0.5; x 100 would give -0.6 and is held at 0. The release at the same place adds
    // no entry.
    EXPECT_EQ(values_, (std::vector<float>{0.5f, 0.f}));
    EXPECT_FLOAT_EQ(slider_->getValue(), 0);

    host().tap({320, 400}); // well off the slider
    slider_->setEnabled(false);
    // On an enabled slider this tap at the right end would set 1.
    host().tap({420, 300});
    EXPECT_FLOAT_EQ(slider_->getValue(), 0);
    EXPECT_EQ(values_.size(), 2u);
}

} // namespace
} // namespace glen::test
