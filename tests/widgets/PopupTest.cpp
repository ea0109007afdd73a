/*
 * Steps time forward and checks opacity, scale, parent and counters of popups and toasts at chosen
 * moments. A counting screen lies beneath them, so a touch or Back press that slips past a popup
 * shows up as a number. The fixture builds a fresh screen for each test, and the tests attach
 * popups or toasts to it. Waits within a test add up, so changing one shifts what the later checks
 * see.
 */
#include "support/FighterFixture.h"

#include "data/GameData.h"
#include "director/Director.h"
#include "input/KeyDispatcher.h"
#include "input/TouchDispatcher.h"
#include "scene/Layer.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/PopupLayer.h"
#include "widgets/Toast.h"

using namespace glen;

namespace {

// A screen beneath the popup that counts what reaches it.
class Screen : public Layer {
public:
    bool touchBegan(const Touch&) override {
        ++touches;
        return true;
    }
    void keyBackClicked() override { ++backs; }
    int touches = 0, backs = 0;
};

class TestPopup : public PopupLayer {
public:
    bool init() override {
        Options o;
        // With this option on, g_noPopup reads false while the popup is open and true once it has
        // closed.
        o.clearsNoPopup = true;
        if (!initPopup(o)) return false;
        setPanel(Sprite::create("panel.png").get());
        getPanel()->setPosition(320, 568);
        return true;
    }
    // Counts popupDidClose calls, so a close that ran twice would read 2.
    int closed = 0;

protected:
    void popupDidClose() override { ++closed; }
};

class PopupTest : public FighterFixture {
protected:
    void SetUp() override {
        FighterFixture::SetUp();
        // The picture has to exist before a popup loads it by name.
        writePicture("panel.png", 400, 300, {90, 60, 30, 255});
        screen = makeRef<Screen>();
        scene()->addChild(screen);
        screen->setTouchEnabled(true, 0, true);
        screen->setKeypadEnabled(true);
    }
    Ptr<Screen> screen;
};

TEST_F(PopupTest, OpensDimmedAndModalThenClosesOnBack) {
    auto popup = makeRef<TestPopup>();
    screen->addChild(popup, 10);
    auto* data = GameData::shareGameData();
    EXPECT_FALSE(data->g_noPopup);
    EXPECT_EQ(popup->getOpacity(), 0);
    EXPECT_EQ(popup->getColor(), Color3B::black());

    seconds(0.25);
    // Halfway through a 0.5 s fade from 0 to 200 gives 100.
    EXPECT_NEAR(popup->getOpacity(), 100, 3);
    seconds(0.25);
    EXPECT_EQ(popup->getOpacity(), 200);
    EXPECT_FLOAT_EQ(popup->getPanel()->getScale(), 1.0f); // the pop-in took 0.31 s

    // Nothing beneath hears a touch or the Back key while the popup is open.
    auto& touches = Director::getInstance()->getTouchDispatcher();
    touches.touchBegan(1, {20, 20});
    touches.touchEnded(1, {20, 20});
    EXPECT_EQ(screen->touches, 0);
    // Back starts the popup's close instead of reaching the screen; the close timings below count
    // from here.
    Director::getInstance()->getKeyDispatcher().backPressed();
    EXPECT_EQ(screen->backs, 0);
    EXPECT_TRUE(popup->isClosing());

    seconds(0.1);
    // Halfway through the close the panel has swelled to 1.1 and the popup is still attached:
    // removal waits for the animation to end.
    EXPECT_NEAR(popup->getPanel()->getScale(), 1.1f, 1e-4);
    EXPECT_EQ(popup->getParent(), screen.get());
    seconds(0.1); // 0.2 s after the close started
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(popup->closed, 1);
    EXPECT_TRUE(data->g_noPopup);
    EXPECT_TRUE(screen->isKeypadEnabled());

    // The same point reaches the screen now, so the blocker went away with the popup.
    touches.touchBegan(2, {20, 20});
    EXPECT_EQ(screen->touches, 1);
    Director::getInstance()->getKeyDispatcher().backPressed();
    EXPECT_EQ(screen->backs, 1);
}

TEST_F(PopupTest, ItsOwnButtonsAnswerAboveTheBlocker) {
    writePicture("close.png", 60, 60, {255, 0, 0, 255});
    auto popup = makeRef<TestPopup>();
    auto close = MenuScaleItem::create(Sprite::create("close.png").get(), popup.get(), &PopupLayer::closePopup, true);
    close->setPosition(500, 700);
    popup->addMenu({close.get()});
    screen->addChild(popup);
    seconds(0.5);
    host().tap({500, 700});
    EXPECT_TRUE(popup->isClosing());
    seconds(0.2);
    EXPECT_EQ(popup->getParent(), nullptr);
    // The tap on the button went no further than the popup.
    EXPECT_EQ(screen->touches, 0);
}

TEST_F(PopupTest, ClosingTwiceOrDuringThePopInClosesOnce) {
    auto popup = makeRef<TestPopup>();
    screen->addChild(popup);
    frames(6); // mid-way through the opening
    popup->closePopup();
    // No frame runs between the two calls, so this one meets a close already under way and must
    // not add to the count.
    popup->closePopup();
    seconds(0.5);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(popup->closed, 1);
}

TEST_F(PopupTest, PopupsThatKeepTheFlagLeaveIt) {
    // clearsNoPopup keeps its default here, so the flag stays true throughout. No panel is set, so
    // opening and closing without one is covered too.
    PopupLayer::Options o;
    o.touchPriority = -300;
    o.dimAlpha = 120;
    auto popup = PopupLayer::create(o);
    screen->addChild(popup);
    seconds(0.5);
    EXPECT_EQ(popup->getOpacity(), 120);
    EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
    popup->closePopup();
    seconds(0.2);
    EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
    EXPECT_EQ(popup->getParent(), nullptr);
}

TEST_F(PopupTest, ToastFadesOutAndLeavesOlderToastsAlone) {
    writePicture("tipbg.png", 300, 60, {255, 255, 255, 255});
    Toast first = showToast(screen.get(), "first");
    ASSERT_TRUE(first.background && first.label);
    EXPECT_EQ(first.background->getPosition(), Vec2(320, 1136 - 300));
    EXPECT_EQ(first.label->getPosition(), Vec2(320, 1136 - 300));
    EXPECT_EQ(first.background->getZOrder(), 200);
    EXPECT_EQ(first.label->getZOrder(), 290);
    EXPECT_EQ(first.label->getString(), "first");
    EXPECT_EQ(first.label->getFontName(), "Arial");
    EXPECT_FLOAT_EQ(first.label->getFontSize(), 32);
    EXPECT_EQ(first.label->getColor(), Color3B::black());
    seconds(1.0);
    EXPECT_NEAR(first.label->getOpacity(), 128, 3);
    Toast second = showToast(screen.get(), "second");
    // Each toast adds a background and a label. The first lasts from 0 s to 2 s and the second
    // from 1 s to 3 s, so the counts go 4, 2, 0.
    EXPECT_EQ(screen->getChildrenCount(), 4u);
    seconds(1.0);
    EXPECT_EQ(screen->getChildrenCount(), 2u); // the first has gone, the second is half faded
    EXPECT_NEAR(second.label->getOpacity(), 128, 3);
    seconds(1.0);
    EXPECT_EQ(screen->getChildrenCount(), 0u);
}

// The plate is the toast's own backing: a message longer than the picture, or
// one that wraps onto two lines, still stands wholly on it, inside the screen.
TEST_F(PopupTest, ToastPlateHoldsTheWholeMessage) {
    writePicture("tipbg.png", 300, 60, {255, 255, 255, 255});
    for (const std::string& text :
         {std::string("短"), std::string("佐豆不足，请购买!佐豆不足，请购买!"), std::string(60, 'W')}) {
        SCOPED_TRACE(text);
        Toast t = showToast(screen.get(), text);
        ASSERT_TRUE(t.background && t.label);
        const Size label = t.label->getContentSize();
        // Scale times the 300 x 60 picture gives the plate as drawn; these numbers must match the
        // picture written above.
        const float plateWidth = 300 * t.background->getScaleX(), plateHeight = 60 * t.background->getScaleY();
        EXPECT_GE(plateWidth, label.width + 40);
        EXPECT_GE(plateHeight, label.height + 20);
        EXPECT_LE(label.width, kToastTextWidth + 1);
        // A one-character message does not shrink the plate below the picture's own width.
        EXPECT_GE(t.background->getScaleX(), 1.0f);
    }
}

} // namespace
