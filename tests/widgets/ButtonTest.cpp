/*
 * Drives the menu buttons and the turning card through real touches and stepped time, then reads
 * the scale, visibility and texture of their nodes. Buttons sit in one shared menu at a fixed
 * point, and touches are sent straight to the dispatcher at scene coordinates. Time moves only
 * when a test calls frames or seconds, so checks made right after a touch see its immediate
 * effect.
 */
#include "support/FighterFixture.h"

#include "core/Log.h"
#include "director/Director.h"
#include "input/TouchDispatcher.h"
#include "render/TextureCache.h"
#include "ui/Menu.h"
#include "widgets/MenuScale.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/overTurnSprite.h"

using namespace glen;

namespace {

class ButtonTest : public FighterFixture {
protected:
    // The picture and the click sound are written before any test creates or presses a button that
    // uses them.
    void SetUp() override {
        FighterFixture::SetUp();
        writePicture("btn.png", 100, 60, {10, 200, 10, 255});
        writeSound("Sound/Button.mp3");
        menu = Menu::create();
        scene()->addChild(menu);
    }
    TouchDispatcher& touches() { return Director::getInstance()->getTouchDispatcher(); }
    // The raw pointer returned outlives the Ptr argument because the menu holds the item. Touches
    // at (320, 500), or a few units away, land on it.
    template <typename Item>
    Item* place(Ptr<Item> item) {
        item->setPosition(320, 500);
        menu->addItem(item.get());
        return item.get();
    }
    Ptr<Menu> menu;
    int clicks = 0;
};

// The flag true gives a pressed scale of 0.95, yet a few frames later the width exceeds 1 because
// the wobble has taken over. Sliding off must undo that in the same call, with no frame in
// between. The later check shows that nothing left of the wobble stretches the face again.
TEST_F(ButtonTest, SlidingOffAJellyButtonRestoresItAtOnceWithoutRunningIt) {
    auto* item = place(MenuScaleItem::create(
        Sprite::create("btn.png").get(), nullptr, [this](MenuItem*) { ++clicks; }, true));
    EXPECT_EQ(item->getContentSize(), item->face->getContentSize());
    touches().touchBegan(1, {320, 500});
    EXPECT_FLOAT_EQ(item->face->getScale(), 0.95f);
    EXPECT_EQ(soundsPlaying(), 1); // the click sounds on touch-down
    frames(3);                     // the wobble is under way
    EXPECT_GT(item->face->getScaleX(), 1.0f);
    touches().touchMoved(1, {600, 1000});
    EXPECT_FLOAT_EQ(item->face->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(item->face->getScaleY(), 1.0f);
    touches().touchEnded(1, {600, 1000});
    EXPECT_EQ(clicks, 0);
    seconds(0.5); // the wobble played out and settled
    EXPECT_FLOAT_EQ(item->face->getScale(), 1.0f);
}

TEST_F(ButtonTest, JellyWobbleRunsItsFourSteps) {
    auto* item = place(MenuScaleItem::create(Sprite::create("btn.png").get(), false));
    EXPECT_FLOAT_EQ(item->pressedScale, 1.1f);
    touches().touchBegan(1, {320, 500});
    struct Step {
        double at;
        float x, y;
    };
    double now = 0;
    for (Step s : {Step{0.1, 1.2f, 0.9f}, Step{0.2, 1.0f, 1.2f}, Step{0.3, 1.2f, 0.9f}, Step{0.4, 1.0f, 1.0f}}) {
        // Waits only the time since the previous step, 0.1 s each, so that `at` can be counted
        // from the touch.
        seconds(s.at - now);
        now = s.at;
        EXPECT_NEAR(item->face->getScaleX(), s.x, 1e-4) << s.at;
        EXPECT_NEAR(item->face->getScaleY(), s.y, 1e-4) << s.at;
    }
    touches().touchEnded(1, {320, 500});
}

// Unlike the jelly button, the scale is still the pressed one after ten frames: 0.95 with the flag
// set, 1.1 without. The callback must not run before the release.
TEST_F(ButtonTest, PlainButtonHoldsItsPressedScaleAndRunsOnRelease) {
    struct Target {
        int runs = 0;
        void pressed() { ++runs; }
    } target;
    for (bool flag : {false, true}) {
        target.runs = 0;
        auto* item = place(MenuScale::create(Sprite::create("btn.png").get(), &target, &Target::pressed, flag));
        const float expected = flag ? 0.95f : 1.1f;
        touches().touchBegan(1, {330, 510});
        frames(10);
        EXPECT_FLOAT_EQ(item->face->getScale(), expected);
        EXPECT_EQ(target.runs, 0);
        touches().touchEnded(1, {330, 510});
        EXPECT_EQ(target.runs, 1);
        EXPECT_FLOAT_EQ(item->face->getScale(), 1.0f);
        // Both rounds place their button at the same point, so the first must be gone before the
        // second is touched.
        item->removeFromParent();
    }
}

TEST_F(ButtonTest, NullFaceIsRefusedWithItsMessage) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(MenuScale::create(nullptr, true));
    EXPECT_FALSE(MenuScaleItem::create(
        nullptr, nullptr, [](MenuItem*) {}, false));
    // The sink refers to the local vector, so it is removed before the assertion below, which can
    // leave the test early.
    setLogSink({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "The MenuItem BackGround don't be null");
}

TEST_F(ButtonTest, SetTextureTakesTheCachedPicture) {
    writePicture("btn2.png", 40, 30, {200, 0, 0, 255});
    Texture* other = TextureCache::instance().addImage("btn2.png");
    auto* item = place(MenuScaleItem::create(Sprite::create("btn.png").get(), true));
    item->setTexture("btn2.png");
    // Comparing pointers shows that the button uses the cached texture itself and not a second
    // copy. The face's size must follow, from 100 by 60 to 40 by 30.
    EXPECT_EQ(item->face->getTexture(), other);
    EXPECT_EQ(item->face->getContentSize(), Size(40, 30));
}

// The turn lasts 1 s, so the sides swap at 0.5 s: the back narrows to nothing, then the front
// widens from nothing.
TEST_F(ButtonTest, CardShowsItsEdgeHalfwayAndItsFrontAtTheEnd) {
    writePicture("front.png", 80, 120, {255, 0, 0, 255});
    writePicture("jieshu/pai_b.png", 80, 120, {0, 0, 255, 255});
    auto card = overTurnSprite::create("front.png", "jieshu/pai_b.png", 1.0f);
    ASSERT_TRUE(card);
    scene()->addChild(card);
    Node* front = card->getChildByTag(overTurnSprite::kFrontTag);
    Node* back = card->getChildByTag(overTurnSprite::kBackTag);
    ASSERT_TRUE(front && back);
    EXPECT_FALSE(front->isVisible());
    EXPECT_TRUE(back->isVisible());
    card->openCard();
    seconds(0.25);
    // Wide bounds: a quarter of the way in, the back only has to be partly turned.
    EXPECT_GT(back->getTurnScaleX(), 0.1f);
    EXPECT_LT(back->getTurnScaleX(), 0.9f);
    seconds(0.25);
    // Halfway: the back has turned edge-on and gone, the front appears edge-on.
    EXPECT_NEAR(back->getTurnScaleX(), 0.0f, 1e-4);
    EXPECT_FALSE(back->isVisible());
    EXPECT_TRUE(front->isVisible());
    // The looser tolerance leaves room for the front having already begun to widen by this frame.
    EXPECT_NEAR(front->getTurnScaleX(), 0.0f, 0.15f);
    seconds(0.5);
    EXPECT_NEAR(front->getTurnScaleX(), 1.0f, 1e-4);
    EXPECT_TRUE(front->isVisible());
    EXPECT_FALSE(back->isVisible());
    card->openCard(); // a card turns once
    EXPECT_EQ(front->numberOfRunningActions(), 0u);
}

} // namespace
