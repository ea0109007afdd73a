// Actions that move along a path, turn the picture or change its frames.
#include <SDL.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ActionTestFixture.h"
#include "actions/Animate.h"
#include "actions/CardinalSpline.h"
#include "actions/Delay.h"
#include "actions/InstantActions.h"
#include "actions/OrbitCamera.h"
#include "actions/Repeat.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
#include "render/Animation.h"
#include "render/Renderer.h"
#include "render/SpriteFrame.h"
#include "render/Texture.h"
#include "scene/Sprite.h"

using namespace glen;

namespace {

class PathAndPictureTest : public ActionTest {};

// The face-down card: the back turns edge-on over the first half and hides;
// the front shows edge-on and turns flat over the second half.
TEST_F(PathAndPictureTest, CardFlipShowsOnlyTheEdgeHalfwayAndTheFlatFrontAtTheEnd) {
    // Both sides run for one second in step: 30 frames for the back's turn, then 30 for the
    // front's. The checks fall at the middle and the end of each half.
    auto card = addNode();
    auto front = Node::create();
    auto back = Node::create();
    front->setVisible(false);
    card->addChild(front, 0, 1);
    card->addChild(back, 0, 2);
    const double half = 0.5;
    // The back turns from 0 to 90 degrees, and its width factor falls from 1 to 0. Hide runs in
    // the frame the turn ends; the closing delay changes nothing visible and only makes this run
    // as long as the front's.
    back->runAction(
        Sequence::create(OrbitCamera::create(half, 1, 0, 0, 90, 0, 0), Hide::create(), Delay::create(half)));
    // Starting at 270 degrees lets the cosine rise from 0 to 1 on the way to 360. A turn from 90
    // to 180 would also start edge-on but would end at -1, showing the front mirrored.
    front->runAction(
        Sequence::create(Delay::create(half), Show::create(), OrbitCamera::create(half, 1, 0, 270, 90, 0, 0)));

    step(15);
    // Fifteen frames are 0.25 s, half of the turn, so the angle is 45 degrees and the factor about
    // 0.707.
    EXPECT_NEAR(back->getTurnScaleX(), std::cos(M_PI / 4), 1e-3);
    EXPECT_FALSE(front->isVisible());
    step(15);
    EXPECT_EQ(back->getTurnScaleX(), 0.0f);
    EXPECT_FALSE(back->isVisible());
    EXPECT_TRUE(front->isVisible());
    // The front's turn has just begun with whatever time its delay left over, so it may be a hair
    // past edge-on. The back has reached its end value and is compared exactly.
    EXPECT_NEAR(front->getTurnScaleX(), 0, 1e-4);
    step(15);
    // At frame 45 the front stands at 270 + 45 = 315 degrees, whose cosine is again about 0.707.
    EXPECT_NEAR(front->getTurnScaleX(), std::cos(M_PI / 4), 1e-3);
    step(15);
    EXPECT_EQ(front->getTurnScaleX(), 1.0f);
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(front->numberOfRunningActions() + back->numberOfRunningActions(), 0u);
}

// A plain std::cos of the rounded value of pi/2 gives about 6e-17, not 0, so the exact comparisons
// hold only if quarter turns come out as whole numbers. Angles below 0 and above 360 have to be
// covered as well: -270 equals 90, and 720 is two full turns.
TEST_F(PathAndPictureTest, OrbitTurnFactorIsExactAtQuarterTurnsAndMirrorsBeyondThem) {
    EXPECT_EQ(OrbitCamera::turnFactor(0), 1.0f);
    EXPECT_EQ(OrbitCamera::turnFactor(90), 0.0f);
    EXPECT_EQ(OrbitCamera::turnFactor(180), -1.0f);
    EXPECT_EQ(OrbitCamera::turnFactor(-270), 0.0f);
    EXPECT_EQ(OrbitCamera::turnFactor(720), 1.0f);
    EXPECT_NEAR(OrbitCamera::turnFactor(120), -0.5f, 1e-6);
}

// One round takes 480 frames. Frame 240 is at 180 degrees, frame 480 at 360, and frame 600 is 90
// degrees into the second round. The last tolerance is wider because the cosine is steepest at 90
// degrees, where a small error in the angle passes straight into the factor.
TEST_F(PathAndPictureTest, EndlessOrbitTurnsThePictureRoundAndRound) {
    node->runAction(RepeatForever::create(OrbitCamera::create(8, 1, 0, 0, 360, 45, 0)));
    step(240);
    EXPECT_NEAR(node->getTurnScaleX(), -1, 1e-4);
    step(240);
    EXPECT_NEAR(node->getTurnScaleX(), 1, 1e-4);
    step(120);
    EXPECT_NEAR(node->getTurnScaleX(), 0, 1e-3);
}

// Five points make four segments of 0.25 s, 15 frames each, so the loop starts at the second
// point. The points are absolute, and the last one must be met exactly, not just closely.
TEST_F(PathAndPictureTest, CardinalSplinePassesThroughEveryPointAtItsShareOfTheTime) {
    const std::vector<Vec2> points = {{320, 518}, {370, 568}, {320, 618}, {270, 568}, {320, 518}};
    node->runAction(CardinalSplineTo::create(1, points, 0));
    for (size_t i = 1; i < points.size(); ++i) {
        step(15);
        SCOPED_TRACE(i);
        EXPECT_NEAR(node->getPositionX(), points[i].x, 1e-2);
        EXPECT_NEAR(node->getPositionY(), points[i].y, 1e-2);
    }
    EXPECT_EQ(node->getPosition(), points.back());
}

// Two segments share the time, so 0.25 and 0.75 are their midpoints. With tension 0 the tangent at
// the corner is half the way from first to last point, (50, 50), and at the ends half the
// neighbouring segment, (50, 0) and (0, 50). A midpoint is the chord's middle plus an eighth of
// the difference of its tangents: y = 0 + (0 - 50) / 8 = -6.25 on the first segment, x = 100 + (50
// - 0) / 8 = 106.25 on the second.
TEST_F(PathAndPictureTest, SplineTensionBendsTheSegmentsBetweenThePoints) {
    const std::vector<Vec2> points = {{0, 0}, {100, 0}, {100, 100}};
    auto straight = CardinalSplineTo::create(1, points, 1);
    auto curved = CardinalSplineTo::create(1, points, 0);
    // Tension 1 draws straight chords; tension 0 bulges past the corner.
    EXPECT_NEAR(straight->pointAt(0.25).x, 50, 1e-3);
    EXPECT_NEAR(straight->pointAt(0.25).y, 0, 1e-3);
    EXPECT_NEAR(straight->pointAt(0.75).x, 100, 1e-3);
    EXPECT_NEAR(curved->pointAt(0.75).x, 106.25, 1e-3);
    EXPECT_NEAR(curved->pointAt(0.25).y, -6.25, 1e-3);
}

TEST_F(PathAndPictureTest, RelativeSplineStartsFromTheNodeAndItsReverseBringsItBack) {
    node->setPosition(200, 300);
    // The points are offsets from where the node stands when the run starts. The way out ends at
    // 200 + 100 = 300; the way back passes the middle point, (250, 350), after 15 of its 30
    // frames.
    auto path = CardinalSplineBy::create(0.5, {{0, 0}, {50, 50}, {100, 0}}, 0.5f);
    node->runAction(Sequence::create(path, path->reverse()));
    step(30);
    EXPECT_EQ(node->getPosition(), Vec2(300, 300));
    step(15);
    EXPECT_NEAR(node->getPositionX(), 250, 1e-2);
    EXPECT_NEAR(node->getPositionY(), 350, 1e-2);
    step(15);
    EXPECT_EQ(node->getPosition(), Vec2(200, 300));
}

// Sprite frames need real textures, hence a software renderer.
class AnimateTest : public ActionTest {
protected:
    // The software renderer draws into surface_, so the surface comes first. The Director gets
    // only a raw pointer, while renderer_ keeps the ownership. createFromSurface is not passed a
    // renderer, so the Director has its renderer before the texture is made. A failed ASSERT here
    // skips the test body, but TearDown still runs and must cope with members left empty.
    void SetUp() override {
        ActionTest::SetUp();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface_, nullptr);
        renderer_ = std::make_unique<Renderer>(SDL_CreateSoftwareRenderer(surface_), true);
        Director::getInstance()->setRenderer(renderer_.get());
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 64, 16, 32, SDL_PIXELFORMAT_RGBA32);
        texture_ = Texture::createFromSurface(picture, "strip.png");
        SDL_FreeSurface(picture);
        ASSERT_TRUE(texture_);
        // Cuts the 64-pixel strip into four frames of 16 pixels, at x = 0, 16, 32 and 48.
        for (int i = 0; i < 4; ++i)
            frames_.push_back(SpriteFrame::create(texture_.get(), Rect(i * 16.0f, 0, 16, 16), "f" + std::to_string(i)));
    }
    // Frames and texture go before the renderer, since SDL destroys a renderer's textures along
    // with it. The surface goes last because the renderer draws into it.
    void TearDown() override {
        frames_.clear();
        texture_.reset();
        ActionTest::TearDown();
        renderer_.reset();
        SDL_FreeSurface(surface_);
    }

    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    Ptr<Texture> texture_;
    std::vector<Ptr<SpriteFrame>> frames_;
};

TEST_F(AnimateTest, EachFrameShowsFromItsStartTimeAndTheSpriteRemovesItselfAfterTheLast) {
    auto sprite = Sprite::create();
    scene->addChild(sprite);
    sprite->runAction(Sequence::create(Animate::create(Animation::create(frames_, 0.1f)), RemoveSelf::create()));
    // -1 marks a frame not seen yet, so only the first showing is recorded.
    std::vector<int> shownAt(frames_.size(), -1);
    for (int frame = 1; frame <= 30 && sprite->getParent(); ++frame) {
        step();
        for (size_t i = 0; i < frames_.size(); ++i)
            if (shownAt[i] < 0 && sprite->isFrameDisplayed(frames_[i].get())) shownAt[i] = frame;
    }
    // The start times 0, 0.1, 0.2 and 0.3 s fall in frames 1, 6, 12 and 18. Frame 24 ends the last
    // picture and removes the sprite, which also ends the loop before its limit of 30. The last
    // picture stays set on the removed sprite.
    EXPECT_EQ(shownAt, (std::vector<int>{1, 6, 12, 18}));
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames_.back().get()));
}

TEST_F(AnimateTest, ReverseAnimationAndEmptyAnimation) {
    auto sprite = Sprite::create();
    scene->addChild(sprite);
    auto forward = Animate::create(Animation::create(frames_, 0.05f));
    sprite->runAction(forward->reverse());
    step();
    EXPECT_TRUE(sprite->isFrameDisplayed(frames_.back().get()));
    // Four pictures of 0.05 s last 12 frames, one of which has already run. The reversed run
    // starts with the last picture and ends on the first.
    EXPECT_EQ(framesUntilIdle(*sprite), 11);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames_.front().get()));

    // No frames: nothing to show, and whatever follows still runs.
    bool after = false;
    sprite->runAction(
        Sequence::create(Animate::create(Animation::create({}, 0.1f)), CallFunc::create([&] { after = true; })));
    step();
    EXPECT_TRUE(after);
    // Without an animation create gives back an empty handle, unlike the animation without frames
    // above, which yields an action that ends at once.
    EXPECT_FALSE(Animate::create(nullptr));
}

} // namespace
