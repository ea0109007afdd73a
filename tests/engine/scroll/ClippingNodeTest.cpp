/*
 * Checks which pixels a clipping node lets through, both normally and inverted. Most tests put a
 * coloured layer under a clipper in the fixture's scene, run a frame so that it is drawn, and read
 * single pixels back from the host. Probe points half a unit to either side of an edge pin that
 * edge to an exact pixel. The last test reads no pixels and counts timer ticks while the clipper
 * enters and leaves the scene.
 */
#include <gtest/gtest.h>

#include "scene/ClippingNode.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

// Pixels read back as red, green, blue, alpha from the highest byte down. Opaque black is what
// shows where nothing was drawn.
constexpr uint32_t kBlack = 0x000000ff;
constexpr uint32_t kRed = 0xff0000ff;

class ClippingNodeTest : public EngineFixture {
protected:
    // A full-screen layer of `content` inside a clipping node whose stencil is
    // a 100 x 100 rectangle from (270, 518) to (370, 618).
    ClippingNode* build(bool inverted, Color4B content = {255, 0, 0, 255}, Vec2 nudge = {}) {
        auto stencil = Node::create();
        stencil->setContentSize({100, 100});
        stencil->setPosition(270 + nudge.x, 518 + nudge.y);
        auto clipper = ClippingNode::create(stencil.get());
        clipper->setInverted(inverted);
        clipper->setAlphaThreshold(1);
        clipper->addChild(ColorLayer::create(content).get());
        scene()->addChild(clipper.get());
        // The local pointer ends here, so the raw one returned stays valid because the scene holds
        // the node, until removeFromParent.
        return clipper.get();
    }
    uint32_t at(float x, float y) { return host().pixelAt({x, y}); }
};

struct Probe {
    bool inverted;
    Vec2 point;
    uint32_t expected;
};

TEST_F(ClippingNodeTest, DrawsInsideOrOutsideTheStencilRectangle) {
    // Half units are pixel centres: 270.5 is the first column inside the stencil, 269.5 the last
    // one outside it, and 369.5 and 370.5 do the same on the far side.
    const Probe probes[] = {
        {false, {320, 568}, kRed},        {false, {100, 100}, kBlack},      {false, {270.5f, 518.5f}, kRed},
        {false, {369.5f, 617.5f}, kRed},  {false, {269.5f, 568}, kBlack},   {false, {320, 618.5f}, kBlack},
        {true, {320, 568}, kBlack},       {true, {100, 100}, kRed},         {true, {600, 1100}, kRed},
        {true, {270.5f, 518.5f}, kBlack}, {true, {369.5f, 617.5f}, kBlack}, {true, {269.5f, 568}, kRed},
        {true, {370.5f, 568}, kRed},      {true, {320, 517.5f}, kRed},      {true, {320, 618.5f}, kRed},
    };
    for (bool inverted : {false, true}) {
        auto* clipper = build(inverted);
        frames(1);
        for (const Probe& p : probes) {
            if (p.inverted != inverted) continue;
            EXPECT_EQ(at(p.point.x, p.point.y), p.expected)
                << (inverted ? "inverted" : "normal") << " at " << p.point.x << "," << p.point.y;
        }
        // Without this the red square of the first pass would still show at (320, 568), where the
        // inverted pass expects black.
        clipper->removeFromParent();
    }
}

TEST_F(ClippingNodeTest, InvertedBandsMeetWithoutOverlapOrGap) {
    // Half-transparent content shows any pixel drawn twice (darker) or missed;
    // the hole's edges fall between pixels and are rounded to the nearest.
    build(true, {255, 0, 0, 128}, {0.4f, 0.4f});
    frames(1);
    // A pixel deep inside one band serves as the reference, so the test needs no blended value of
    // its own. The check against black keeps the comparison from passing when nothing is drawn at
    // all.
    const uint32_t far = at(50, 50);
    EXPECT_NE(far, kBlack);
    for (Vec2 p : {Vec2{269.5f, 517.5f}, Vec2{269.5f, 518.5f}, Vec2{269.5f, 617.5f}, Vec2{269.5f, 618.5f},
                   Vec2{370.5f, 517.5f}, Vec2{370.5f, 618.5f}, Vec2{320, 517.5f}, Vec2{320, 618.5f}})
        EXPECT_EQ(at(p.x, p.y), far) << p.x << "," << p.y;
}

TEST_F(ClippingNodeTest, StencilShapeIncludesScaledChildrenAndIsNeverDrawn) {
    // As a tutorial hole: a node at the hole's centre holding a scaled picture.
    writePicture("hole.png", 50, 20, {0, 255, 0, 255});
    auto stencil = Node::create();
    stencil->setPosition(320, 568);
    auto picture = Sprite::create("hole.png");
    picture->setScale(2); // 100 x 40 around the centre
    stencil->addChild(picture.get());
    auto clipper = ClippingNode::create(stencil.get());
    clipper->setInverted(true);
    clipper->addChild(ColorLayer::create({255, 0, 0, 255}).get());
    scene()->addChild(clipper.get());
    frames(1);
    EXPECT_EQ(at(320, 568), kBlack); // the green stencil picture is not drawn
    // The scaled picture spans x 270 to 370 and y 548 to 588, so these probes lie one unit inside
    // its corners and the later ones one unit outside its edges.
    EXPECT_EQ(at(271, 549), kBlack);
    EXPECT_EQ(at(369, 587), kBlack);
    EXPECT_EQ(at(269, 568), kRed);
    EXPECT_EQ(at(320, 589), kRed);
}

TEST_F(ClippingNodeTest, StencilWithoutAreaHidesOrShowsEverything) {
    for (bool inverted : {false, true}) {
        // A plain node without size or children gives an empty stencil: nothing passes it
        // normally, and inverted there is no hole.
        auto clipper = ClippingNode::create(Node::create().get());
        clipper->setInverted(inverted);
        clipper->addChild(ColorLayer::create({255, 0, 0, 255}).get());
        scene()->addChild(clipper.get());
        frames(1);
        EXPECT_EQ(at(320, 568), inverted ? kRed : kBlack) << inverted;
        clipper->removeFromParent();
    }
}

TEST_F(ClippingNodeTest, StencilActionsAndTimersFollowTheClippingNode) {
    auto stencil = Node::create();
    auto clipper = ClippingNode::create(stencil.get());
    int ticks = 0;
    stencil->schedule("tick", [&](float) { ++ticks; });
    frames(2);
    EXPECT_EQ(ticks, 0); // not in the scene yet
    scene()->addChild(clipper.get());
    frames(2);
    EXPECT_EQ(ticks, 2);
    clipper->removeFromParent(); // with clean-up
    frames(2);
    // The local pointers still keep both nodes alive, so it is the removal and not destruction
    // that stops the timer.
    EXPECT_EQ(ticks, 2);
}

} // namespace
} // namespace glen::test
