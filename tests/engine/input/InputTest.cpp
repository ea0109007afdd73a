#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "input/KeyDispatcher.h"
#include "input/TouchDispatcher.h"
#include "scene/Layer.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

std::vector<std::string> log_;

class TouchLayer : public Layer {
public:
    // Touches are switched on before the layer has a parent; the tests add it to the scene
    // afterwards.
    static Ptr<TouchLayer> make(std::string name, int priority, bool swallows, bool claims) {
        auto l = makeRef<TouchLayer>();
        l->name = std::move(name);
        l->claims = claims;
        l->setTouchEnabled(true, priority, swallows);
        return l;
    }
    bool touchBegan(const Touch&) override {
        log_.push_back(name + " began");
        // The answer decides whether the layer gets the rest of this touch: after false it hears
        // no moved, ended or cancelled.
        return claims;
    }
    void touchMoved(const Touch&) override { log_.push_back(name + " moved"); }
    void touchEnded(const Touch&) override { log_.push_back(name + " ended"); }
    void touchCancelled(const Touch&) override { log_.push_back(name + " cancelled"); }
    void keyBackClicked() override { log_.push_back(name + " back"); }
    std::string name;
    bool claims = true;
};

using InputTest = EngineFixture;

TEST_F(InputTest, LowerPriorityNumberFirstAndSwallowingStopsTheTouch) {
    log_.clear();
    scene()->addChild(TouchLayer::make("menu", -128, true, true));
    scene()->addChild(TouchLayer::make("popup", -200, false, true));
    scene()->addChild(TouchLayer::make("board", 0, false, true));
    host().touchDown({10, 10});
    host().touchMove({12, 12});
    host().touchUp({12, 12});
    const std::vector<std::string> expected{"popup began", "menu began",  "popup moved",
                                            "menu moved",  "popup ended", "menu ended"};
    EXPECT_EQ(log_, expected);
}

TEST_F(InputTest, UnclaimedTouchGetsNoMovesAndEqualPrioritiesServeTheNewestFirst) {
    log_.clear();
    scene()->addChild(TouchLayer::make("older", 0, false, true));
    // Newer refuses the touch, so it logs only its began, and older behind it is still asked.
    scene()->addChild(TouchLayer::make("newer", 0, false, false));
    host().touchDown({1, 1});
    host().touchUp({1, 1});
    const std::vector<std::string> expected{"newer began", "older began", "older ended"};
    EXPECT_EQ(log_, expected);
}

TEST_F(InputTest, HandlersOfNodesOffStageHearNothing) {
    log_.clear();
    auto layer = TouchLayer::make("gone", 0, true, true);
    scene()->addChild(layer);
    // Removed without clean-up; the local pointer keeps the layer alive, so the silence can't come
    // from its destruction.
    layer->removeFromParent(false);
    host().touchDown({1, 1});
    host().touchUp({1, 1});
    EXPECT_TRUE(log_.empty());
}

// Removal with clean-up drops the layer's handler; the layer says so, and
// switching touches on again after it is added back works as the first time.
TEST_F(InputTest, ALayerCleanedUpIsNoLongerTouchEnabledAndCanBeSwitchedOnAgain) {
    log_.clear();
    auto layer = TouchLayer::make("back", 0, true, true);
    scene()->addChild(layer);
    layer->removeFromParent(true);
    EXPECT_FALSE(layer->isTouchEnabled());
    scene()->addChild(layer);
    host().tap({1, 1});
    EXPECT_TRUE(log_.empty());
    layer->setTouchEnabled(true);
    host().tap({1, 1});
    EXPECT_EQ(log_, (std::vector<std::string>{"back began", "back ended"}));
}

// One press reaches one layer: the top-most of those that switched the key on,
// by drawing order (z-order, then order of arrival, a child above its parent),
// not by the order in which they switched it on.
TEST_F(InputTest, BackKeyReachesOnlyTheTopMostLayerThatSwitchedItOn) {
    log_.clear();
    auto game = TouchLayer::make("game", 0, false, false);
    auto popup = TouchLayer::make("popup", 0, false, false);
    auto quiet = TouchLayer::make("quiet", 0, false, false);
    scene()->addChild(game);
    scene()->addChild(popup);
    scene()->addChild(quiet);
    popup->setKeypadEnabled(true);
    game->setKeypadEnabled(true); // switched on last, still beneath
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"popup back"}));

    // A child is above its parent; a higher z-order is above an earlier sibling.
    log_.clear();
    auto child = TouchLayer::make("child", 0, false, false);
    game->addChild(child, 5);
    child->setKeypadEnabled(true);
    game->reorderChild(child.get(), -3); // still drawn inside the game layer, above it for the key
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"popup back"}));
    scene()->reorderChild(game.get(), 10);
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"popup back", "child back"}));

    // A popup that hands the key back to the layer below while handling it:
    // the same press does not reach the layer below.
    log_.clear();
    child->setKeypadEnabled(false);
    popup->setKeypadEnabled(false);
    game->setKeypadEnabled(false);
    struct Handing : TouchLayer {
        Layer* below = nullptr;
        void keyBackClicked() override {
            log_.push_back("closing");
            setKeypadEnabled(false);
            below->setKeypadEnabled(true);
        }
    };
    auto closing = makeRef<Handing>();
    closing->below = game.get();
    scene()->addChild(closing, 20);
    closing->setKeypadEnabled(true);
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"closing"}));
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"closing", "game back"}));

    // A layer off stage hears nothing, and the one beneath it takes the key.
    log_.clear();
    closing->setKeypadEnabled(true);
    closing->removeFromParent(false);
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"game back"}));
}

// A modal wait takes the key: no layer hears it until the wait ends.
TEST_F(InputTest, BackKeyHeldByAModalWaitReachesOnlyTheWait) {
    log_.clear();
    auto game = TouchLayer::make("game", 0, false, false);
    scene()->addChild(game);
    game->setKeypadEnabled(true);
    auto& keys = Director::getInstance()->getKeyDispatcher();
    keys.holdBack([] { log_.push_back("wait"); });
    host().backKey();
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"wait", "wait"}));
    keys.releaseBack();
    EXPECT_FALSE(keys.backHeld());
    host().backKey();
    EXPECT_EQ(log_, (std::vector<std::string>{"wait", "wait", "game back"}));
}

TEST_F(InputTest, ASceneChangeCancelsTouchesInProgress) {
    log_.clear();
    scene()->addChild(TouchLayer::make("a", 0, true, true));
    host().touchDown({1, 1});
    Director::getInstance()->replaceScene(Scene::create().get());
    // One frame lets the scene change go through before the finger lifts, so the log must show
    // cancelled and no ended.
    frames(1);
    host().touchUp({1, 1});
    EXPECT_EQ(log_, (std::vector<std::string>{"a began", "a cancelled"}));
}

} // namespace
} // namespace glen::test
