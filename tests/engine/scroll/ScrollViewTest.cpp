/*
 * Drives a scroll view with simulated touches and wheel turns, then checks its offset, the
 * delegate calls and the drawn pixels. The fixture opens a ten-item list at its top, which is the
 * minimum offset of -700, and scrolling towards the bottom raises the offset to 0. Input goes in
 * through the host, and frames() lets time pass for drags, bounces, glides and animations. Tests
 * that need an exact offset after a release switch deceleration off first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "director/Director.h"
#include "input/TouchDispatcher.h"
#include "scene/Layer.h"
#include "support/EngineFixture.h"
#include "ui/ScrollView.h"

namespace glen::test {
namespace {

// Counts delegate calls. Assigning {} resets the counts in place, so the pointer given to the view
// stays valid.
struct Recorder : ScrollViewDelegate {
    int scrolls = 0, zooms = 0;
    std::vector<int> clickedTags;
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    void scrollViewDidClick(ScrollView*, Node* child) override { clickedTags.push_back(child->getTag()); }
};

// A 400 x 300 view at (100, 200) over a 400 x 1000 container of ten 100-high
// items (tag i at container y = 100 i), opened at its top: items 9, 8 and 7
// show at world y 400-500, 300-400 and 200-300.
class ScrollViewTest : public EngineFixture {
protected:
    void SetUp() override {
        // The base set-up runs first because scene() and host() come from the base fixture.
        EngineFixture::SetUp();
        auto container = Node::create();
        container->setContentSize({400, 1000});
        for (int i = 0; i < 10; ++i) {
            auto item = Node::create();
            item->setContentSize({400, 100});
            item->setPosition(0, 100.f * i);
            // The last argument is the tag, which is how a click is later traced back to its item.
            container->addChild(item.get(), 0, i);
        }
        view_ = ScrollView::create({400, 300}, container.get());
        view_->setPosition(100, 200);
        view_->setDelegate(&recorder_);
        // The minimum is 300 - 1000 = -700. Item 9 then starts at world y 200 - 700 + 900 = 400,
        // the topmost slot in the view.
        view_->setContentOffset(view_->minContainerOffset());
        scene()->addChild(view_.get());
        // The delegate was already attached when the opening offset was set, so the counts are
        // cleared for the tests to start from zero.
        recorder_ = {};
        frames(1);
    }

    // Down at `from`, `steps` moves a frame apart ending at `to`, up at `to`.
    void drag(Vec2 from, Vec2 to, int steps = 5) {
        host().touchDown(from);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            host().touchMove(from + (to - from) * (float(i) / steps));
            frames(1);
        }
        // No frame runs after the release, so a caller can read the offset at that moment or run
        // frames itself.
        host().touchUp(to);
    }
    float offsetY() const { return view_->getContentOffset().y; }

    Ptr<ScrollView> view_;
    Recorder recorder_;
};

TEST_F(ScrollViewTest, TapClicksTheChildButDragsAndStrayTouchesClickNothing) {
    struct Case {
        const char* name;
        Vec2 from, to;
        std::vector<int> clicked;
        float offsetChange;
    };
    // The wobble covers exactly 10 units (6 across, 8 up) and still counts as a tap. The sideways
    // drag clicks nothing and moves nothing, as the content is no wider than the view. The last
    // point lies over item 6, at world y 100 to 200, below the view's lower edge.
    const Case cases[] = {
        {"tap on the top item", {300, 450}, {300, 450}, {9}, 0},
        {"tap on the third item", {150, 250}, {150, 250}, {7}, 0},
        {"wobble within the slop", {300, 350}, {306, 358}, {8}, 0},
        {"drag of 50 units", {300, 350}, {300, 400}, {}, 50},
        {"sideways drag of 50 units", {200, 350}, {250, 350}, {}, 0},
        {"outside the view", {50, 350}, {50, 350}, {}, 0},
        {"on an item scrolled out of view", {300, 150}, {300, 150}, {}, 0},
    };
    // Otherwise the speed at release would carry the content on and change the expected offsets.
    view_->setDecelerationEnabled(false);
    for (const Case& c : cases) {
        view_->setContentOffset(view_->minContainerOffset());
        recorder_ = {};
        drag(c.from, c.to);
        frames(1);
        EXPECT_EQ(recorder_.clickedTags, c.clicked) << c.name;
        EXPECT_FLOAT_EQ(offsetY(), -700 + c.offsetChange) << c.name;
        EXPECT_EQ(view_->getContentOffset().x, 0) << c.name;
    }
}

TEST_F(ScrollViewTest, TheMouseWheelScrollsTheViewUnderItWithinTheLimits) {
    struct Case {
        const char* name;
        Vec2 at;
        float lines;
        float offset; // from the top (-700)
    };
    // Negative lines scroll towards the bottom and raise the offset, which stays between -700 and
    // 0.
    const Case cases[] = {
        {"two notches down", {300, 350}, -2, -700 + 2 * ScrollView::kDefaultWheelStep},
        {"up at the top stays", {300, 350}, 3, -700},
        {"far down stops at the bottom", {300, 350}, -100, 0},
        {"outside the view", {50, 350}, -2, -700},
    };
    for (const Case& c : cases) {
        view_->setContentOffset(view_->minContainerOffset());
        recorder_ = {};
        host().wheel(c.at, c.lines);
        frames(1);
        EXPECT_FLOAT_EQ(offsetY(), c.offset) << c.name;
        // A wheel turn that the limits cancel completely is not reported, while one that moves the
        // content is reported once.
        EXPECT_EQ(recorder_.scrolls, offsetY() == -700 ? 0 : 1) << c.name;
        EXPECT_TRUE(recorder_.clickedTags.empty()) << c.name;
    }
    // While a finger holds the content the wheel waits.
    view_->setContentOffset(view_->minContainerOffset());
    host().touchDown({300, 350});
    frames(1);
    host().wheel({300, 350}, -2);
    EXPECT_FLOAT_EQ(offsetY(), -700);
    host().touchUp({300, 350});
    frames(1);
    // A view scrolled away from its step size.
    view_->setWheelStep(25);
    host().wheel({300, 350}, -1);
    // One line at a step of 25 gives -700 + 25. No frame runs in between, so the wheel acts at
    // once, and the unchanged offset checked under the finger above was not merely a delay.
    EXPECT_FLOAT_EQ(offsetY(), -675);
    // Held input (a scene change) drops the wheel too.
    Director::getInstance()->getTouchDispatcher().hold();
    host().wheel({300, 350}, -1);
    EXPECT_FLOAT_EQ(offsetY(), -675);
    // The dispatcher is reached through the Director singleton, so the hold is paired with a
    // release here.
    Director::getInstance()->getTouchDispatcher().release();
}

TEST_F(ScrollViewTest, DragPastAnEndFollowsAtHalfSpeedAndBouncesBack) {
    view_->setDecelerationEnabled(false);
    host().touchDown({300, 450});
    frames(1);
    host().touchMove({300, 350}); // 100 down, past the top
    frames(1);
    // Past the limit the content follows at half the finger's distance: -700 - 100 / 2 = -750.
    EXPECT_FLOAT_EQ(offsetY(), -750);
    host().touchUp({300, 350});
    frames(1);
    EXPECT_TRUE(view_->isScrolling());
    // The bounce time is converted at 60 frames a second, and the extra frame makes up for the
    // fraction that int() cuts off.
    frames(int(ScrollView::kBounceSeconds * 60) + 1);
    EXPECT_FLOAT_EQ(offsetY(), -700);
    EXPECT_FALSE(view_->isScrolling());

    view_->setBounceable(false);
    // The finger travels 750 units, which would take the offset from -700 to 50. Without bouncing
    // it stops at 0.
    drag({300, 250}, {300, 1000}); // far past the bottom end
    EXPECT_FLOAT_EQ(offsetY(), 0);
    EXPECT_TRUE(recorder_.clickedTags.empty());
}

TEST_F(ScrollViewTest, OffsetIsClampedToTheLimitsAndReportedOncePerChange) {
    EXPECT_EQ(view_->minContainerOffset(), Vec2(0, -700));
    EXPECT_EQ(view_->maxContainerOffset(), Vec2(0, 0));
    view_->setContentOffset({0, 300});
    EXPECT_FLOAT_EQ(offsetY(), 0);
    view_->setContentOffset({0, -5000});
    EXPECT_FLOAT_EQ(offsetY(), -700);
    // The offset went from -700 to 0 and back again. Both requests lay outside the limits, and
    // each was reported once, with the clamped value.
    EXPECT_EQ(recorder_.scrolls, 2);
    view_->setContentOffset({0, -700}); // no change, no call
    EXPECT_EQ(recorder_.scrolls, 2);

    view_->setContentOffset({0, -200}, true);
    frames(2);
    EXPECT_GT(offsetY(), -700);
    EXPECT_LT(offsetY(), -200);
    frames(int(ScrollView::kAnimationSeconds * 60));
    EXPECT_FLOAT_EQ(offsetY(), -200);
    // Two reports came before the animation, so it must have added at least three: its
    // intermediate steps are reported too.
    EXPECT_GT(recorder_.scrolls, 4);

    // Content shorter than the view sits at the top and cannot move.
    view_->setContainerSize({400, 100});
    // The offset is 300 - 100 = 200, and with both limits equal there is no room to scroll.
    EXPECT_EQ(view_->minContainerOffset(), Vec2(0, 200));
    EXPECT_EQ(view_->maxContainerOffset(), Vec2(0, 200));
}

TEST_F(ScrollViewTest, FlickDeceleratesAndStopsInsideTheLimits) {
    for (bool decelerates : {true, false}) {
        view_->setDecelerationEnabled(decelerates);
        view_->setContentOffset({0, -700});
        drag({300, 210}, {300, 290}, 2); // 40 units a frame
        // Read before another frame runs, so it holds the offset at release: -700 + 80 = -620.
        const float atRelease = offsetY();
        EXPECT_FLOAT_EQ(atRelease, -620);
        frames(120);
        EXPECT_FALSE(view_->isScrolling());
        if (decelerates) {
            // The glide must add more than 100 units to the drag and still end within the limits.
            EXPECT_GT(offsetY(), atRelease + 100);
            EXPECT_LE(offsetY(), 0);
        } else {
            EXPECT_FLOAT_EQ(offsetY(), atRelease);
        }
    }
    // A finger that rests before lifting does not flick.
    view_->setDecelerationEnabled(true);
    host().touchDown({300, 210});
    frames(1);
    host().touchMove({300, 290});
    // Twenty frames without a move let the speed of the 80-unit jump fade before the finger lifts.
    frames(20);
    const float rested = offsetY();
    host().touchUp({300, 290});
    frames(30);
    EXPECT_FLOAT_EQ(offsetY(), rested);
}

TEST_F(ScrollViewTest, ScrollBarShowsTheVisibleFractionAndPosition) {
    view_->setScrollBarColor({255, 255, 255, 255}, 20);
    Node* bar = view_->getScrollBar();
    ASSERT_NE(bar, nullptr);
    frames(1);
    EXPECT_TRUE(bar->isVisible());
    // The bar takes the share of the view's height that the view shows of the content: 300 * 300 /
    // 1000 = 90. It sits flush right at 400 - 20 = 380, and at the top its lower edge is at 300 -
    // 90 = 210.
    EXPECT_FLOAT_EQ(bar->getContentSize().height, 90); // 300 of 1000 seen
    EXPECT_FLOAT_EQ(bar->getContentSize().width, 20);
    EXPECT_FLOAT_EQ(bar->getPositionX(), 380);
    EXPECT_FLOAT_EQ(bar->getPositionY(), 210); // at the top
    EXPECT_EQ(host().pixelAt({490, 495}), 0xffffffffu);
    EXPECT_EQ(host().pixelAt({490, 205}), 0x000000ffu);

    view_->setContentOffset({0, -350}); // half way
    frames(1);
    // Half of the 700-unit range puts the bar half way along its own 210-unit travel.
    EXPECT_FLOAT_EQ(bar->getPositionY(), 105);
    view_->setContentOffset({0, 0});
    frames(1);
    EXPECT_FLOAT_EQ(bar->getPositionY(), 0);
    // At the bottom the bar covers world y 200 to 290, so the pixel that was black before is now
    // white.
    EXPECT_EQ(host().pixelAt({490, 205}), 0xffffffffu);

    view_->setContainerSize({400, 200}); // everything fits
    frames(1);
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(ScrollViewTest, ContentIsClippedToTheViewRectangle) {
    // At the opening offset this layer spans world y -500 to 500, so at y 195 there is content
    // that only the clipping keeps from showing.
    view_->getContainer()->addChild(ColorLayer::create({0, 0, 255, 255}, 400, 1000).get());
    frames(1);
    EXPECT_EQ(host().pixelAt({300, 350}), 0x0000ffffu);
    EXPECT_EQ(host().pixelAt({300, 505}), 0x000000ffu); // content above the view
    EXPECT_EQ(host().pixelAt({300, 195}), 0x000000ffu); // and below it
    EXPECT_EQ(host().pixelAt({95, 350}), 0x000000ffu);
}

TEST_F(ScrollViewTest, TouchPriorityDecidesWhoGetsTheTouchFirst) {
    int stolen = 0;
    auto thief = Node::create();
    scene()->addChild(thief.get());
    TouchHandler h;
    // Counts the touch, then returns true to claim it, so the scroll view below gets no click from
    // it.
    h.began = [&](const Touch&) { return ++stolen, true; };
    Director::getInstance()->getTouchDispatcher().addHandler(thief.get(), 0, true, h);
    host().tap({300, 450});
    EXPECT_EQ(stolen, 1);
    EXPECT_TRUE(recorder_.clickedTags.empty());
    // Lower numbers are asked first: at -1 the view comes before the handler at 0 and keeps the
    // touch, so the count stays at 1.
    view_->setTouchPriority(-1);
    host().tap({300, 450});
    EXPECT_EQ(stolen, 1);
    EXPECT_EQ(recorder_.clickedTags, std::vector<int>{9});
}

TEST_F(ScrollViewTest, ZoomScalesTheContainerWithinLimitsAndTellsTheDelegate) {
    view_->setZoomLimits(0.5f, 1.5f);
    view_->setZoomScale(3);
    EXPECT_FLOAT_EQ(view_->getZoomScale(), 1.5f);
    // The request for 3 is cut to 1.5 and reported once, while asking for 1.5 again below changes
    // nothing and is not reported.
    EXPECT_EQ(recorder_.zooms, 1);
    // The container now measures 600 x 1500, so the limits are 400 - 600 = -200 and 300 - 1500 =
    // -1200.
    EXPECT_EQ(view_->minContainerOffset(), Vec2(-200, -1200));
    view_->setZoomScale(1.5f);
    EXPECT_EQ(recorder_.zooms, 1);
}

} // namespace
} // namespace glen::test
