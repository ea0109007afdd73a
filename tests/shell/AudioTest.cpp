#include "TestTone.h"
#include "support/DataDirs.h"

#include "data/ProfileKeys.h"
#include "shell/Audio.h"

#include "core/Log.h"
#include "media/SoundEngine.h"
#include "storage/KeyValueStore.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Small hand-made WAV tones stand in for the game's sounds. The mixer picks a
// music decoder by the file's extension, so the tracks here are named .wav.
class AudioTest : public DataDirs {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        DataDirs::SetUp();
        for (const char* f : {"Sound/GameBG.wav", "Sound/GameBG2.wav"})
            testing_support::writeTestTone(resources / f, 5.0f);
        testing_support::writeTestTone(resources / "Sound/Button.mp3", 1.0f);
        audio->musicPending = false;
        Audio::m_pLastMusic.clear();
    }
    void TearDown() override {
        engine.shutdown(); // forgets loaded sounds and logged failures between tests
        DataDirs::TearDown();
    }
    void setMusic(bool on) { glen::KeyValueStore::shared().setBool(profile::isSound, on); }
    void setEffects(bool on) { glen::KeyValueStore::shared().setBool(profile::isSound_e, on); }

    Audio* audio = Audio::sharedAudio();
    glen::SoundEngine& engine = glen::SoundEngine::shared();
};

TEST_F(AudioTest, MusicAskedForWhileOffIsPendingAndStartsOnResume) {
    setMusic(false);
    uint64_t starts = engine.musicStarts();
    audio->playBackgourndMusic("Sound/GameBG2.wav");
    EXPECT_TRUE(audio->musicPending);
    audio->musicPending = false;
    audio->playBackgourndMusic("Sound/GameBG2.wav"); // the same track: no new change
    EXPECT_FALSE(audio->musicPending);
    audio->musicPending = true;
    EXPECT_FALSE(engine.isMusicPlaying());
    EXPECT_EQ(engine.musicStarts(), starts);
    EXPECT_EQ(Audio::m_pLastMusic, "Sound/GameBG2.wav");

    // Coming back from the background with music still off stays silent.
    audio->pauseAllAudio(false);
    EXPECT_FALSE(engine.isMusicPlaying());
    EXPECT_TRUE(audio->musicPending);

    setMusic(true);
    audio->pauseAllAudio(false);
    EXPECT_TRUE(engine.isMusicPlaying());
    EXPECT_FALSE(audio->musicPending);
    EXPECT_EQ(engine.musicStarts(), starts + 1);
}

TEST_F(AudioTest, TheTrackAlreadyPlayingIsNotRestarted) {
    setMusic(true);
    uint64_t starts = engine.musicStarts();
    audio->playBackgourndMusic("Sound/GameBG.wav");
    audio->playBackgourndMusic("Sound/GameBG.wav");
    EXPECT_EQ(engine.musicStarts(), starts + 1);
    audio->playBackgourndMusic("Sound/GameBG2.wav");
    EXPECT_EQ(engine.musicStarts(), starts + 2);
    // Paused does not count as playing: asking again starts it.
    audio->pauseMusic(true);
    EXPECT_FALSE(engine.isMusicPlaying());
    audio->playBackgourndMusic("Sound/GameBG2.wav");
    EXPECT_TRUE(engine.isMusicPlaying());
    EXPECT_EQ(engine.musicStarts(), starts + 3);
    audio->playBackgourndMusic(nullptr);
    EXPECT_EQ(Audio::m_pLastMusic, "Sound/GameBG2.wav");
}

TEST_F(AudioTest, ResumeAfterPauseStartsTheLastTrackAgain) {
    setMusic(true);
    audio->playBackgourndMusic("Sound/GameBG.wav");
    uint64_t starts = engine.musicStarts();
    audio->pauseMusic(false); // playing, nothing pending: left running
    EXPECT_EQ(engine.musicStarts(), starts);
    audio->pauseAllAudio(true);
    EXPECT_FALSE(engine.isMusicPlaying());
    audio->pauseAllAudio(false);
    EXPECT_TRUE(engine.isMusicPlaying());
    EXPECT_EQ(engine.musicStarts(), starts + 1);
}

TEST_F(AudioTest, TheLastMusicIsACopyOfTheCallersText) {
    setMusic(true);
    char path[32];
    std::strcpy(path, "Sound/GameBG.wav");
    audio->playBackgourndMusic(path);
    std::strcpy(path, "garbage");
    EXPECT_EQ(Audio::m_pLastMusic, "Sound/GameBG.wav");
}

TEST_F(AudioTest, EffectsFollowTheirSwitchButReloadRegardless) {
    setEffects(false);
    audio->playEffect("Sound/Button.mp3");
    EXPECT_EQ(engine.playingEffects(), 0);
    setEffects(true);
    audio->playEffect("Sound/Button.mp3");
    EXPECT_EQ(engine.playingEffects(), 1);
    audio->pauseEffect(true);
    EXPECT_EQ(engine.playingEffects(), 0);

    // The rest of the list is absent here; reloading reports each missing file.
    setEffects(false);
    std::vector<std::string> lines;
    glen::setLogSink([&](const std::string& l) { lines.push_back(l); });
    audio->pauseEffect(false);
    glen::setLogSink({});
    auto mentions = [&](const char* name) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(name) != std::string::npos; });
    };
    EXPECT_EQ(mentions("Sound/pang15.mp3"), 1);
    EXPECT_EQ(mentions("Sound/xixue.wav"), 1);
    EXPECT_EQ(mentions("Sound/BeginBG.mp3"), 1);
    EXPECT_EQ(mentions("Sound/Button.mp3"), 0);
    EXPECT_EQ(lines.size(), 64u + 3u - 1u); // every listed file but the one that exists
}

} // namespace
