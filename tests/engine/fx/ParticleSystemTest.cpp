// Particle systems in the headless host: description files, emission counts,
// colours as drawn, determinism and the space particles live in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/EngineContext.h"
#include "core/Log.h"
#include "resources/FileUtils.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticleSystemCache.h"
#include "scene/ParticleSystemConfig.h"
#include "support/EngineFixture.h"

namespace glen::test {
namespace {

// Colours are packed red, green, blue, alpha from the high byte down, so this is opaque black; the
// probes below read it as "nothing drawn here".
constexpr uint32_t kBlack = 0x000000FF;

// Gathers the engine's log lines for the length of a test and supplies the two things most tests
// need: resource files written under the fixture's path, and systems placed in the running scene.
class ParticleSystemTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Installed after the base SetUp, so lines logged while the engine starts do not reach
        // logLines.
        setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is taken out before the engine shuts down; a line
        // logged after logLines is destroyed would otherwise write into a dead vector.
        setLogSink({});
        EngineFixture::TearDown();
    }

    // The temporary stream closes at the end of the statement, so the file is complete before the
    // caller goes on to load it. A folder named in the path has to exist already.
    void writeText(const std::string& name, const std::string& text) { std::ofstream(path(name)) << text; }
    // The body is the inside of the top-level dictionary, keys and values in turn; the plist
    // header and closing tags are added here.
    void writeDescription(const std::string& name, const std::string& dictBody) {
        writeText(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\"><dict>" +
                            dictBody + "</dict></plist>\n");
    }
    // Matches a part of a line, and looks at all lines gathered since logLines was last cleared.
    bool logged(const std::string& part) const {
        for (auto& l : logLines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // One still, solid square particle that lives long: what it draws is its colour.
    static ParticleSystemConfig stillSquare(const std::string& texture) {
        ParticleSystemConfig c;
        c.texture = texture;
        // With 60 births a second the first frame of 1/60 s already owes one particle, and a
        // capacity of one keeps a second from joining it.
        c.capacity = 1;
        c.rate = 60;
        c.life = 10;
        c.speed = 0;
        c.sizeStart = 40;
        // The default end colour has alpha 0, so without this the square would grow fainter as it
        // ages.
        c.colorEnd = {1, 1, 1, 1};
        return c;
    }

    // The returned raw pointer stays valid through the scene's reference, not through the Ptr
    // passed in, which ends with the call. A caller that means to use the system after its removal
    // has to keep its own Ptr. The default place is the middle of a 640 by 1136 screen.
    ParticleSystem* add(Ptr<ParticleSystem> system, Vec2 at = {320, 568}) {
        system->setPosition(at);
        scene()->addChild(system.get());
        return system.get();
    }

    std::vector<std::string> logLines;
};

TEST_F(ParticleSystemTest, DescriptionKeysAreRead) {
    // Integers and reals are mixed on purpose, in direction and inside the spread pair, since both
    // have to arrive as floats. The last two entries are wrong on purpose: a rate of the wrong
    // type and a misspelt key.
    writeDescription(
        "fire.plist",
        "<key>texture</key><string>spark.png</string>"
        "<key>capacity</key><integer>40</integer>"
        "<key>emitDuration</key><real>0.5</real>"
        "<key>life</key><real>2</real><key>lifeVar</key><real>0.25</real>"
        "<key>direction</key><integer>45</integer>"
        "<key>speed</key><real>80</real><key>speedVar</key><real>10</real>"
        "<key>gravity</key><array><real>0</real><real>-50</real></array>"
        "<key>tangentialAccel</key><real>7</real>"
        "<key>spread</key><array><integer>3</integer><real>4</real></array>"
        "<key>sizeStart</key><real>12</real><key>sizeEnd</key><real>2</real>"
        "<key>spinEnd</key><real>180</real>"
        "<key>colorStart</key><array><real>1</real><real>0.5</real><real>0</real><real>1</real></array>"
        "<key>colorEndVar</key><array><real>0.1</real><real>0.2</real><real>0.3</real><real>0</real></array>"
        "<key>additive</key><false/>"
        "<key>rate</key><string>fast</string>"
        "<key>sizeStrat</key><real>9</real>");
    writePicture("spark.png", 4, 4, {255, 255, 255, 255});
    auto system = ParticleSystem::create("fire.plist");
    ASSERT_TRUE(system);
    const ParticleSystemConfig& c = system->config();
    EXPECT_EQ(c.texture, "spark.png");
    EXPECT_EQ(system->textureName(), "spark.png");
    EXPECT_EQ(c.capacity, 40);
    EXPECT_FLOAT_EQ(c.emitDuration, 0.5f);
    EXPECT_FLOAT_EQ(c.life, 2);
    EXPECT_FLOAT_EQ(c.lifeVar, 0.25f);
    EXPECT_FLOAT_EQ(c.direction, 45);
    EXPECT_FLOAT_EQ(c.speed, 80);
    EXPECT_FLOAT_EQ(c.speedVar, 10);
    EXPECT_EQ(c.gravity, Vec2(0, -50));
    EXPECT_FLOAT_EQ(c.tangentialAccel, 7);
    EXPECT_EQ(c.spread, Vec2(3, 4));
    EXPECT_FLOAT_EQ(c.sizeStart, 12);
    EXPECT_FLOAT_EQ(c.sizeEnd, 2);
    EXPECT_FLOAT_EQ(c.spinEnd, 180);
    EXPECT_EQ(c.colorStart, Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(c.colorEndVar, Color4F(0.1f, 0.2f, 0.3f, 0));
    EXPECT_FALSE(c.additive);
    // Keys left out keep their defaults; the bad rate falls back to capacity / life.
    EXPECT_EQ(c.colorEnd, Color4F(1, 1, 1, 0));
    EXPECT_FLOAT_EQ(c.radialAccel, 0);
    // Capacity 40 over life 2 gives 20 births a second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 20);
    EXPECT_TRUE(logged("\"rate\" should be a real"));
    EXPECT_TRUE(logged("unknown key \"sizeStrat\""));
}

// Numbers an emitter cannot use (a real too large for a float, infinity, NaN)
// keep the default like any value of the wrong type.
TEST_F(ParticleSystemTest, NumbersBeyondAFloatKeepTheirDefaults) {
    // Calling fromDictionary directly leaves the XML parser out, so infinity and NaN reach the
    // checks as they are.
    PlistValue::Dictionary d;
    // A valid double, but past the largest float of about 3.4e38.
    d["rate"] = 1e39;
    d["speed"] = std::numeric_limits<double>::infinity();
    d["life"] = std::nan("");
    // Converting NaN to an integer is undefined in C++, so it has to be refused before the cast.
    d["capacity"] = std::numeric_limits<double>::quiet_NaN();
    // One unusable number spoils the whole pair: the result is the default vector, not (1, 0).
    d["gravity"] = PlistValue::Array{1.0, -1e300};
    const auto c = ParticleSystemConfig::fromDictionary(d, "test");
    EXPECT_FLOAT_EQ(c.emissionRate(), 100); // capacity 100 / life 1: both defaults
    EXPECT_FLOAT_EQ(c.speed, 100);
    EXPECT_EQ(c.gravity, Vec2());
    EXPECT_TRUE(logged("\"rate\" should be a real"));
    EXPECT_TRUE(logged("\"capacity\" should be an integer"));
}

TEST_F(ParticleSystemTest, AMissingOrDamagedDescriptionGivesAnEmptySystem) {
    // The text breaks off after a key, with its value and the closing tags absent.
    writeText("broken.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>life</key>");
    for (const char* file : {"missing.plist", "broken.plist"}) {
        // Cleared for each file, so the check below cannot be met by a line about the previous
        // one.
        logLines.clear();
        auto system = ParticleSystem::create(file);
        ASSERT_TRUE(system) << file;
        EXPECT_TRUE(logged(file)) << file;
        add(system);
        frames(10);
        EXPECT_EQ(system->particleCount(), 0u) << file;
        EXPECT_FALSE(system->isActive()) << file;
        // Stopped from the start, it goes at once when asked to clean up after itself.
        system->setAutoRemoveOnFinish(true);
        frames(1);
        // The local Ptr keeps the system alive after the scene lets go of it, so its parent can
        // still be asked for.
        EXPECT_EQ(system->getParent(), nullptr) << file;
    }
}

TEST_F(ParticleSystemTest, EachDescriptionFileIsReadOnceUntilTheSearchPathsChange) {
    auto& cache = ParticleSystemCache::instance();
    // Counts matching lines where logged() stops at the first, so a message repeated for a second
    // system would show.
    auto linesAbout = [this](const std::string& part) {
        return std::count_if(logLines.begin(), logLines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    // The misspelt key acts as a marker: its warning is logged once per parse, so counting the
    // warnings counts the parses seen in the log.
    writeDescription("spark.plist", "<key>capacity</key><integer>7</integer><key>sizeStrat</key><real>9</real>");
    // The cache is shared through instance(), so the checks compare with the count at this point
    // instead of assuming it starts at zero.
    const size_t parses = cache.parseCount();
    auto first = ParticleSystem::create("spark.plist");
    first->setStartColor({1, 0, 0, 1}); // a system's own changes stay its own
    // A file changed on disk is not read again.
    writeDescription("spark.plist", "<key>capacity</key><integer>9</integer>");
    auto second = ParticleSystem::create("spark.plist");
    EXPECT_EQ(cache.parseCount(), parses + 1);
    EXPECT_EQ(second->config().capacity, 7);
    // Red here would mean that the first system had changed the cached description instead of its
    // own copy.
    EXPECT_EQ(second->getStartColor(), Color4F(1, 1, 1, 1));
    EXPECT_EQ(linesAbout("sizeStrat"), 1);

    // A missing file is looked for once and logged once; every system made from it is empty and stopped.
    for (int i = 0; i < 3; ++i) {
        auto none = ParticleSystem::create("missing.plist");
        EXPECT_FALSE(none->isActive());
        EXPECT_EQ(none->config().capacity, 0);
    }
    // One parse for spark.plist and one for the three missing.plist systems together: a failure is
    // remembered just like a success.
    EXPECT_EQ(cache.parseCount(), parses + 2);
    EXPECT_EQ(linesAbout("no usable description"), 1);

    // Another resource folder may hold another file of the same name.
    std::filesystem::create_directories(path("pack"));
    writeDescription("pack/spark.plist", "<key>capacity</key><integer>5</integer>");
    // New search paths make the cached entry stale. Without a fresh lookup the next line would
    // still get capacity 7 from the first file.
    FileUtils::instance().setSearchPaths({path("pack")});
    EXPECT_EQ(ParticleSystem::create("spark.plist")->config().capacity, 5);
    EXPECT_EQ(cache.parseCount(), parses + 3);
}

// Emission ending and the system finishing are separate events: it stops being active when its
// second is over, but stays in the scene until the last particle has died.
TEST_F(ParticleSystemTest, AFiniteEmitterEmitsItsCountThenRemovesItself) {
    ParticleSystemConfig c;
    c.capacity = 100;
    c.rate = 30;
    c.emitDuration = 1;
    c.life = 0.5f;
    auto system = ParticleSystem::createWithConfig(c);
    add(system)->setAutoRemoveOnFinish(true);
    // At 30 births a second and 60 frames a second, one particle is due every second frame: the
    // 29th comes in frame 58, and frame 59 leaves half a particle owed.
    frames(59);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->emittedCount(), 29u);
    // Frame 60 has to do both things, give birth to the 30th particle and end the emission.
    // Stopping before emitting would lose that one.
    frames(1);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->emittedCount(), 30u);
    // The last particle was born in the last second's final frame and lives half a second.
    frames(29);
    EXPECT_GT(system->particleCount(), 0u);
    EXPECT_EQ(system->getParent(), scene());
    // Born in frame 60 with a life of 30 frames, the last particle dies in frame 90, and the
    // system leaves the scene in that same frame.
    frames(1);
    EXPECT_EQ(system->particleCount(), 0u);
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(system->emittedCount(), 30u);
}

TEST_F(ParticleSystemTest, AnInfiniteEmitterKeepsASteadyPopulation) {
    // The second case asks for 600 x 0.5 = 300 particles, so its capacity of 10 is what limits it.
    const struct Case {
        int capacity;
        float rate, life;
        size_t population;
    } cases[] = {
        {200, 60, 0.5f, 30}, // rate x life
        {10, 600, 0.5f, 10}, // held at capacity
    };
    for (const Case& k : cases) {
        ParticleSystemConfig c;
        c.capacity = k.capacity;
        c.rate = k.rate;
        c.life = k.life;
        c.sizeStart = 4;
        auto system = ParticleSystem::createWithConfig(c);
        // Auto-removal is switched on to show that it does not fire for an emitter without an end,
        // even one that is full.
        add(system)->setAutoRemoveOnFinish(true);
        frames(30); // one life: from here on births and deaths balance
        for (int check = 0; check < 3; ++check) {
            // The margin of one allows for a birth and the matching death falling in neighbouring
            // frames through rounding.
            EXPECT_NEAR(double(system->particleCount()), double(k.population), 1) << k.capacity;
            frames(15);
        }
        EXPECT_TRUE(system->isActive());
        EXPECT_EQ(system->getParent(), scene());
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, StartColoursOnTheByteScaleAreClampedWhenDrawn) {
    writePicture("white.png", 8, 8, {255, 255, 255, 255});
    // Channels above 1 count as full: 225 and 66 both draw as 255, not as their own byte values.
    // The last case shows that the ordinary 0 to 1 scale gives the same white.
    const struct Case {
        Color4F start;
        uint32_t drawn;
    } cases[] = {
        {{255, 0, 255, 255}, 0xFF00FFFF}, {{225, 0, 0, 255}, 0xFF0000FF}, {{225, 255, 0, 255}, 0xFFFF00FF},
        {{0, 0, 255, 255}, 0x0000FFFF},   {{0, 66, 0, 255}, 0x00FF00FF},  {{1, 1, 1, 1}, 0xFFFFFFFF},
    };
    for (const Case& k : cases) {
        auto system = ParticleSystem::createWithConfig(stillSquare("white.png"));
        // Set before the first frame, because a particle takes its start colour at birth.
        system->setStartColor(k.start);
        add(system);
        // One frame is 1/600 of a ten-second life, so a channel on its way from 0 to 1 has moved
        // less than half a byte step and still draws as 0.
        frames(1);
        ASSERT_EQ(system->particleCount(), 1u);
        EXPECT_EQ(host().pixelAt({320, 568}), k.drawn) << k.start.r << "," << k.start.g << "," << k.start.b;
        // The 40-unit square reaches from x = 300 to 340, so 350 lies just outside it.
        EXPECT_EQ(host().pixelAt({350, 568}), kBlack);
        system->removeFromParent();
    }
}

// Random variation is given to life, direction, speed, place, size, colour and acceleration, so
// one draw out of step between two systems would show in the comparison.
TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticlesAndLeavesTheGameStreamAlone) {
    ParticleSystemConfig c;
    c.capacity = 50;
    c.rate = 120;
    c.lifeVar = 0.5f;
    c.directionVar = 180;
    c.speedVar = 50;
    c.spread = {10, 5};
    c.sizeStart = 4;
    c.sizeStartVar = 2;
    c.colorStartVar = {0.5f, 0.5f, 0.5f, 0};
    c.radialAccelVar = 20;
    auto first = ParticleSystem::createWithConfig(c), second = ParticleSystem::createWithConfig(c),
         other = ParticleSystem::createWithConfig(c);
    first->setSeed(42);
    second->setSeed(42);
    other->setSeed(43);
    // The systems stand in different places and their particles still have to compare equal, so a
    // particle's stored position must not include where its system stands.
    add(first, {100, 300});
    add(second, {500, 900});
    add(other);

    // Notes the first number that seed 7 gives, seeds again and runs the frames. A single lrand48
    // call made by the particles would move the stream on, and the number read afterwards would
    // differ.
    srand48(7);
    const long expected = lrand48();
    srand48(7);
    frames(20);
    EXPECT_EQ(lrand48(), expected);

    auto same = [](const ParticleSystem::Particle& a, const ParticleSystem::Particle& b) {
        return a.position == b.position && a.velocity == b.velocity && a.size == b.size && a.color == b.color &&
               a.timeToLive == b.timeToLive && a.radialAccel == b.radialAccel;
    };
    // The loop below indexes both systems by the first one's count, so the counts must agree
    // before it runs.
    ASSERT_EQ(first->particleCount(), second->particleCount());
    // Keeps the comparison from passing on a nearly empty system; 20 frames at 120 a second give
    // 40 births, below the capacity of 50.
    ASSERT_GT(first->particleCount(), 10u);
    bool allSame = true, otherSame = first->particleCount() == other->particleCount();
    for (size_t i = 0; i < first->particleCount(); ++i) {
        allSame = allSame && same(first->particles()[i], second->particles()[i]);
        // The other seed may leave fewer particles alive, hence the bound. A different count has
        // already made otherSame false.
        if (i < other->particleCount()) otherSame = otherSame && same(first->particles()[i], other->particles()[i]);
    }
    EXPECT_TRUE(allSame);
    EXPECT_FALSE(otherSame);
}

// Frames that are not drawn owe the particles their motion; when they are
// looked at again they are where frame-by-frame motion would have put them,
// however long the undrawn run was and whoever died or was born meanwhile.
TEST_F(ParticleSystemTest, UndrawnFramesMoveParticlesLaterExactlyAsDrawnOnesDo) {
    ParticleSystemConfig c;
    c.capacity = 80;
    c.rate = 90;
    c.life = 0.6f;
    c.lifeVar = 0.5f;
    c.directionVar = 180;
    c.speedVar = 50;
    c.gravity = {3, -40};
    c.sizeStart = 6;
    c.sizeEnd = 1;
    c.colorStartVar = {0.5f, 0.5f, 0.5f, 0};
    c.radialAccelVar = 20;
    c.tangentialAccel = 5;
    c.spinEnd = 90;
    auto drawn = ParticleSystem::createWithConfig(c), undrawn = ParticleSystem::createWithConfig(c);
    drawn->setSeed(9);
    undrawn->setSeed(9);
    // Both systems read the same context flag, so it is switched before each update to let one run
    // as drawn and the other as undrawn.
    auto& context = EngineContext::current();
    auto same = [](const ParticleSystem::Particle& a, const ParticleSystem::Particle& b) {
        return a.position == b.position && a.velocity == b.velocity && a.size == b.size && a.color == b.color &&
               a.rotation == b.rotation && a.timeToLive == b.timeToLive;
    };
    // Runs of undrawn frames of several lengths, each ended by a look.
    for (int run : {45, 1, 7, 700}) {
        for (int f = 0; f < run; ++f) {
            // Steps of 1/50 and 1/60 s are mixed, so the owed motion cannot be made up by
            // multiplying one step by the number of frames.
            const float dt = f % 3 ? 1.0f / 60 : 1.0f / 50;
            context.framesDrawn = true;
            drawn->update(dt);
            context.framesDrawn = false;
            undrawn->update(dt);
            // Counts are compared in every frame, so births and deaths may not be put off the way
            // motion is.
            ASSERT_EQ(drawn->particleCount(), undrawn->particleCount()) << run << " " << f;
        }
        // No update comes between the last undrawn frame and the comparison, so looking at the
        // particles has to be enough to bring them up to date.
        context.framesDrawn = true;
        ASSERT_GT(drawn->particleCount(), 10u);
        bool allSame = true;
        for (size_t i = 0; i < drawn->particleCount(); ++i)
            allSame = allSame && same(drawn->particles()[i], undrawn->particles()[i]);
        EXPECT_TRUE(allSame) << "after " << run << " undrawn frames";
    }
}

TEST_F(ParticleSystemTest, FreeParticlesStayWhereTheyWereBornGroupedOnesFollow) {
    writePicture("white.png", 8, 8, {255, 255, 255, 255});
    for (auto type : {ParticlePositionType::Free, ParticlePositionType::Grouped}) {
        // Inside a moving holder, as the game flies its sparks.
        auto holder = Node::create();
        // The holder is what moves; the system's own position inside it does not change. A check
        // that looked at the system's position alone would miss the move.
        holder->setPosition(100, 500);
        scene()->addChild(holder.get());
        auto system = ParticleSystem::createWithConfig(stillSquare("white.png"));
        system->setPositionType(type);
        holder->addChild(system.get());
        frames(1);
        // With a capacity of one and a ten-second life, the square drawn next is the one born at x
        // = 100, not a new one. It is 40 wide, so the two places do not overlap.
        holder->setPosition(300, 500);
        host().renderNow();
        const bool free = type == ParticlePositionType::Free;
        EXPECT_EQ(host().pixelAt({100, 500}) != kBlack, free);
        EXPECT_EQ(host().pixelAt({300, 500}) != kBlack, !free);
        holder->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, ScaleShapesTheParticles) {
    writePicture("white.png", 8, 8, {255, 255, 255, 255});
    auto system = add(ParticleSystem::createWithConfig(stillSquare("white.png")));
    system->setScaleX(2);
    system->setScaleY(0.5f);
    frames(1);
    // A 40-unit square drawn 80 wide and 20 high.
    EXPECT_NE(host().pixelAt({320 + 35, 568}), kBlack);
    EXPECT_EQ(host().pixelAt({320 + 45, 568}), kBlack);
    EXPECT_NE(host().pixelAt({320, 568 + 8}), kBlack);
    EXPECT_EQ(host().pixelAt({320, 568 + 15}), kBlack);
}

TEST_F(ParticleSystemTest, AllParticlesGoOutInOneDrawCallFromAFixedBuffer) {
    ParticleSystemConfig c;
    c.capacity = 300;
    c.rate = 600;
    c.directionVar = 180;
    c.colorEnd = {1, 1, 1, 1}; // none fades to nothing, which the renderer would skip
    c.sizeStart = 4;
    auto system = add(ParticleSystem::createWithConfig(c));
    frames(1);
    // Taken with only the first frame's births in place, so a buffer that grew with the population
    // would have to move afterwards.
    const auto* buffer = system->particles().data();
    frames(40);
    // Ten births a frame over 41 frames would make 410, so the system is held at its capacity of
    // 300.
    ASSERT_EQ(system->particleCount(), 300u);
    EXPECT_EQ(system->particles().data(), buffer); // no reallocation as the population grew

    // A renderer of its own, drawing into memory, keeps the rest of the scene out of the counters.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    Renderer renderer(SDL_CreateSoftwareRenderer(target), true);
    renderer.beginFrame();
    system->visit(renderer, AffineTransform::identity(), 255);
    // Quads are gathered before they are sent, so the counters are read after the flush.
    renderer.flush();
    EXPECT_EQ(renderer.quadsThisFrame(), 300u);
    EXPECT_EQ(renderer.callsThisFrame(), 1u);
    SDL_FreeSurface(target);
}

} // namespace
} // namespace glen::test
