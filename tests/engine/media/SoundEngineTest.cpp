/*
 * Exercises music, effects, failure handling and volume on the one shared SoundEngine, with tones
 * and a broken file written to a temporary folder before the first test. The engine keeps its
 * state from test to test, so volumes are set back and effects stopped at the end of the tests
 * that change them.
 */
#include "media/SoundEngine.h"
#include "TestTone.h"

#include "core/Log.h"
#include "resources/FileUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using glen::SoundEngine;

namespace {

class SoundEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Never a real sound card in tests, whatever the runner passes on.
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The process id keeps test runs at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("glen_sound_" + std::to_string(::getpid()));
        fs::create_directories(dir / "Sound");
        testing_support::writeTestTone(dir / "Sound" / "GameBG.wav", 5.0f);
        testing_support::writeTestTone(dir / "Sound" / "Button.wav", 0.5f);
        std::ofstream(dir / "Sound" / "broken.mp3") << "not audio at all";
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void SetUp() override { glen::FileUtils::instance().setSearchPaths({dir.string()}); }
    static inline fs::path dir;
    SoundEngine& sound = SoundEngine::shared();
};

TEST_F(SoundEngineTest, PausedMusicDoesNotCountAsPlaying) {
    ASSERT_TRUE(sound.preloadMusic("Sound/GameBG.wav"));
    EXPECT_FALSE(sound.isMusicPlaying());
    sound.playMusic("Sound/GameBG.wav", true);
    EXPECT_TRUE(sound.isMusicPlaying());
    sound.pauseMusic();
    EXPECT_FALSE(sound.isMusicPlaying());
    sound.resumeMusic();
    EXPECT_TRUE(sound.isMusicPlaying());
    sound.stopMusic();
    EXPECT_FALSE(sound.isMusicPlaying());
}

TEST_F(SoundEngineTest, ManyEffectsPlayAtOnce) {
    ASSERT_TRUE(sound.preloadEffect("Sound/Button.wav"));
    std::set<int> channels;
    // The set drops repeated channels, so 40 entries mean 40 different results. 39 good channels
    // and one failure would also give 40, which the check for -1 rules out.
    for (int i = 0; i < 40; ++i) channels.insert(sound.playEffect("Sound/Button.wav"));
    EXPECT_EQ(channels.size(), 40u);
    EXPECT_EQ(channels.count(-1), 0u);
    sound.stopAllEffects();
}

TEST_F(SoundEngineTest, MissingOrUnreadableFilesAreSilentAndLoggedOnce) {
    std::vector<std::string> lines;
    glen::setLogSink([&](const std::string& l) { lines.push_back(l); });
    for (int i = 0; i < 3; ++i) {
        sound.playMusic("Sound/absent.mp3", true);
        EXPECT_EQ(sound.playEffect("Sound/absent_effect.mp3"), -1);
        EXPECT_EQ(sound.playEffect("Sound/broken.mp3"), -1);
        EXPECT_FALSE(sound.preloadMusic("Sound/broken.mp3"));
    }
    // The sink refers to the local lines, so it must be taken out before the test returns.
    glen::setLogSink({});
    EXPECT_FALSE(sound.isMusicPlaying());
    // Twelve failing calls but three file names: broken.mp3 is tried as effect and as music and
    // still gets one line.
    EXPECT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines[0]);
    // A good track still plays after the failures.
    sound.playMusic("Sound/GameBG.wav", false);
    EXPECT_TRUE(sound.isMusicPlaying());
}

TEST_F(SoundEngineTest, VolumesAreClampedToZeroToOne) {
    sound.setMusicVolume(1.7f);
    EXPECT_EQ(sound.musicVolume(), 1.0f);
    sound.setEffectsVolume(-0.2f);
    EXPECT_EQ(sound.effectsVolume(), 0.0f);
    sound.setEffectsVolume(0.5f);
    EXPECT_EQ(sound.effectsVolume(), 0.5f);
    sound.setMusicVolume(1.0f);
    sound.setEffectsVolume(1.0f);
}

} // namespace
