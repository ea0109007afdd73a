#include "support/FighterFixture.h"

#include <cstdio>

#include "board/Effect.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "media/SoundEngine.h"
#include "scene/Sprite.h"

using namespace glen;

namespace {

// Builds the frame names from first to last inclusive, with at least two digits: "water_000" and 1
// give "water_00001.png". If last is below first the list is empty.
std::vector<std::string> numbered(const std::string& prefix, int first, int last) {
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%02d.png", prefix.c_str(), i);
        names.push_back(buf);
    }
    return names;
}

class EffectTest : public FighterFixture {
protected:
    // The base fixture goes first because scene() is used here. The board hangs in the running
    // scene so that stepping time reaches the sprites on it.
    void SetUp() override {
        FighterFixture::SetUp();
        board = Node::create();
        scene()->addChild(board);
    }
    void TearDown() override {
        // The capture test's sink holds a reference to a vector local to that test. Dropping it
        // here covers an ASSERT that leaves the test early, before its own reset.
        setLogSink({});
        FighterFixture::TearDown();
    }
    // Uses EXPECT because a gtest ASSERT cannot return from a function with a result. An empty
    // board gives null, so callers assert on the pointer before using it.
    Sprite* onlySprite() {
        EXPECT_EQ(board->getChildrenCount(), 1u);
        return board->getChildrenCount() ? dynamic_cast<Sprite*>(board->getChildren()[0].get()) : nullptr;
    }
    Ptr<Node> board;
};

TEST(EffectDirection, TurnsAnUpwardSpriteTowardItsTarget) {
    struct Case {
        float x2, y2, degrees;
    };
    const Case cases[] = {{0, 5, 0},    {0, -5, 180},   {10, 0, 90},     {-10, 0, 270},
                          {10, 10, 45}, {10, -10, 135}, {-10, -10, 225}, {-10, 10, 315}};
    for (const Case& c : cases)
        EXPECT_NEAR(Effect::CalDirection(0, 0, c.x2, c.y2), c.degrees, 1e-3) << c.x2 << ", " << c.y2;
    // A target straight above or below within the tolerance counts as vertical.
    EXPECT_EQ(Effect::CalDirection(3, 3, 3.000001f, 1), 180.0f);
}

// The row index is the kind. The frame count leaves out the first picture: kind 1 starts on
// 1000.png and then plays 1001.png to 1005.png, so its sheet holds six pictures for five frames.
TEST_F(EffectTest, KindsCarryTheirSheetFramesAndTiming) {
    struct Kind {
        const char* sheet;
        const char* first;
        const char* prefix;
        int frames;
        float delay;
    };
    const Kind kinds[] = {
        {"effect0.plist", "catch_00.png", "catch_", 10, 0.1f},
        {"effect1.plist", "1000.png", "10", 5, 0.1f},
        {"effect2.plist", "2000.png", "20", 4, 0.1f},
        {"effect3.plist", "light_00.png", "light_", 7, 0.1f},
        {"effect4.plist", "water_00000.png", "water_000", 23, 0.03f},
        {"effect5.plist", "heal_00.png", "heal_", 19, 0.08f},
        {"effect6.plist", "defense_00.png", "defense_", 10, 0.1f},
        {"effect7.plist", "vampire_00.png", "vampire_", 11, 0.1f},
        {"effect8.plist", "dargonball_00.png", "dargonball_", 8, 0.1f},
    };
    for (int kind = 0; kind < 9; ++kind) {
        const Kind& k = kinds[kind];
        auto names = numbered(k.prefix, 1, k.frames);
        names.insert(names.begin(), k.first);
        writeSheet(k.sheet, names);
        auto e = Effect::create();
        ASSERT_TRUE(e->init(kind));
        EXPECT_EQ(e->effectKind, kind);
        EXPECT_EQ(e->firstFrame, k.first);
        EXPECT_EQ(e->framePrefix, k.prefix);
        EXPECT_EQ(e->frameCount, k.frames);
        EXPECT_FLOAT_EQ(e->frameDelay, k.delay);
        // init loaded the sheet: the whole animation resolves.
        auto anim = Effect::animationWithSingleFrames(e->framePrefix, e->frameCount, e->frameDelay);
        EXPECT_EQ(anim->frames().size(), size_t(k.frames)) << "kind " << kind;
    }
    // Unknown kinds show nothing at all.
    for (int kind : {-1, 9}) {
        // The values -1 and 9 lie just outside the kinds 0 to 8. init still returns true for them,
        // so the sign of an unknown kind is that addExplode adds no child.
        auto e = Effect::create();
        ASSERT_TRUE(e->init(kind));
        e->addExplode(board.get(), {0, 0}, {100, 100});
        EXPECT_EQ(board->getChildrenCount(), 0u);
    }
}

TEST_F(EffectTest, FramesAreNumberedWithTwoDigitsFromOne) {
    writeSheet("effect4.plist", numbered("water_000", 1, 23));
    // Called just to load the sheet. The Effect is dropped at once, yet the static animation
    // builder below still finds the frames.
    Effect::create()->init(4);
    auto anim = Effect::animationWithSingleFrames("water_000", 23, 0.03f);
    ASSERT_EQ(anim->frames().size(), 23u);
    // The animation starts at number 1, so index 9 holds number 10, and 23 frames of 0.03 s last
    // 0.69 s.
    EXPECT_EQ(anim->frames().front()->name(), "water_00001.png");
    EXPECT_EQ(anim->frames()[9]->name(), "water_00010.png");
    EXPECT_NEAR(anim->duration(), 0.69, 1e-6);
}

// The trip takes 0.5 s, so x is 200 after 0.25 s. Seven frames of 0.1 s follow, which ends the
// effect at 1.2 s; the checks at 1.15 s and 1.25 s sit on either side of that.
TEST_F(EffectTest, TravellingEffectTurnsMovesThenPlays) {
    auto names = numbered("light_", 1, 7);
    names.insert(names.begin(), "light_00.png");
    writeSheet("effect3.plist", names);
    auto e = Effect::create();
    e->init(3);
    e->addExplode(board.get(), {100, 100}, {300, 100});
    Sprite* s = onlySprite();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getPosition(), Vec2(100, 100));
    EXPECT_FLOAT_EQ(s->getRotation(), 90);
    EXPECT_EQ(s->textureName(), "light_00.png");
    seconds(0.25);
    EXPECT_NEAR(s->getPositionX(), 200, 1);
    seconds(0.3); // 0.55 s: arrived, playing its frames
    EXPECT_EQ(s->getPosition(), Vec2(300, 100));
    EXPECT_EQ(s->textureName(), "light_01.png");
    seconds(0.6); // 1.15 s: last frame
    EXPECT_EQ(board->getChildrenCount(), 1u);
    seconds(0.1); // 1.25 s: gone
    EXPECT_EQ(board->getChildrenCount(), 0u);
}

TEST_F(EffectTest, OnTheSpotAndGrowingKinds) {
    auto heal = numbered("heal_", 1, 19);
    heal.insert(heal.begin(), "heal_00.png");
    writeSheet("effect5.plist", heal);
    auto e = Effect::create();
    e->init(5);
    // The start point differs from the target on purpose: this kind ignores it and appears at the
    // target straight away, at double size.
    e->addExplode(board.get(), {10, 10}, {300, 400});
    Sprite* s = onlySprite();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getPosition(), Vec2(300, 400));
    EXPECT_FLOAT_EQ(s->getScale(), 2);
    seconds(1.5);
    EXPECT_EQ(board->getChildrenCount(), 1u);
    seconds(0.05); // 19 x 0.08 = 1.52 s
    EXPECT_EQ(board->getChildrenCount(), 0u);

    auto guard = numbered("defense_", 1, 10);
    guard.insert(guard.begin(), "defense_00.png");
    writeSheet("effect6.plist", guard);
    auto g = Effect::create();
    g->init(6);
    g->addExplode(board.get(), {50, 50}, {50, 50});
    // onlySprite can be used again because the heal sprite has already left the board. This kind
    // starts at scale 0 and has grown to 2 after 0.5 s.
    s = onlySprite();
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->getScale(), 0);
    seconds(0.5);
    EXPECT_FLOAT_EQ(s->getScale(), 2);
}

// The capture ending is decided by the roll against the rate and shows 2.5 s
// after the attempt with its sound; the other ending's sound is never asked for.
TEST_F(EffectTest, CaptureEndingFollowsTheRoll) {
    struct Case {
        int rate, roll;
        bool caught;
    };
    // The capture succeeds when the roll is below the rate: 99 < 100 and 0 < 1 are caught, while 1
    // against 1 and 70 against 50 are misses.
    for (const Case c : {Case{100, 99, true}, Case{1, 0, true}, Case{1, 1, false}, Case{50, 70, false}}) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " roll " << c.roll);
        auto catchFrames = numbered("catch_", 1, 11);
        catchFrames.insert(catchFrames.begin(), "catch_00.png");
        writeSheet("effect0.plist", catchFrames);
        auto done = numbered("catchdone_", 1, 5);
        writeSheet("catchdone.plist", done);
        // The miss frames count from 0 and the success frames from 1, which is why the two endings
        // open on catchover_00.png and catchdone_01.png.
        auto over = numbered("catchover_", 0, 8);
        writeSheet("catchover.plist", over);
        const char* expected = c.caught ? "Sound/Great.mp3" : "Sound/catch_out.mp3";
        const char* other = c.caught ? "Sound/catch_out.mp3" : "Sound/Great.mp3";
        // Just the expected sound exists on disk. The log is collected from here on, so that a
        // mention of the other one can be found below.
        writeSound(expected);
        std::vector<std::string> lines;
        setLogSink([&](const std::string& l) { lines.push_back(l); });

        auto* data = GameData::shareGameData();
        data->g_catchRate = c.rate;
        // The roll is set by hand, so the outcome does not depend on a random draw.
        data->g_catchRoll = c.roll;
        auto e = Effect::create();
        e->init(0);
        const Vec2 to{520, 915};
        e->addExplode(board.get(), to, to);
        // The ball throw, the ball that settles, and the ending: all but the throw hidden.
        ASSERT_EQ(board->getChildrenCount(), 3u);
        // Children keep the order in which they were added: index 1 is the settling ball and index
        // 2 the ending.
        auto* ending = dynamic_cast<Sprite*>(board->getChildren()[2].get());
        ASSERT_TRUE(ending);
        EXPECT_EQ(ending->textureName(), c.caught ? "catchdone_01.png" : "catchover_00.png");
        // The success picture is shifted by (-10, +60) from the target, so (520, 915) becomes
        // (510, 975). The miss picture stays on the target.
        EXPECT_EQ(ending->getPosition(), c.caught ? Vec2(510, 975) : to);
        EXPECT_EQ(ending->getOpacity(), 0);
        EXPECT_EQ(board->getChildren()[1]->getOpacity(), 0);

        seconds(2.5);
        EXPECT_EQ(ending->getOpacity(), 0);
        EXPECT_EQ(soundsPlaying(), 0);
        seconds(0.1);
        EXPECT_EQ(ending->getOpacity(), 255);
        EXPECT_EQ(soundsPlaying(), 1);
        for (const auto& l : lines) EXPECT_EQ(l.find(other), std::string::npos) << l;
        seconds(1.0); // the ending's frames (at most 0.8 s) are over
        // The board has to be empty again, because the next case counts exactly three children.
        EXPECT_EQ(board->getChildrenCount(), 0u);
        // The sink refers to this round's vector, so it must go before the round ends.
        setLogSink({});
        SoundEngine::shared().shutdown();
    }
}

TEST(EffectParticles, StoneColoursReadOnTheArtScale) {
    const Color4F expected[] = {
        {1, 0, 1, 1}, {225 / 255.f, 0, 0, 1}, {225 / 255.f, 1, 0, 1}, {0, 0, 1, 1}, {0, 66 / 255.f, 0, 1}};
    for (int t = 0; t < 5; ++t) {
        const Color4F c = Effect::setMyParticleColor(t);
        EXPECT_FLOAT_EQ(c.r, expected[t].r) << t;
        EXPECT_FLOAT_EQ(c.g, expected[t].g) << t;
        EXPECT_FLOAT_EQ(c.b, expected[t].b) << t;
        EXPECT_FLOAT_EQ(c.a, 1) << t;
    }
    EXPECT_EQ(Effect::setMyParticleColor(7), (Color4F{1, 1, 1, 1}));
}

} // namespace
