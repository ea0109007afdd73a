/*
 * Puts the player's two stored sound switches between the game and glen::SoundEngine:
 * playBackgourndMusic and playEffect read them from the key-value store at each call and pass on
 * only what they allow. The last track asked for and the musicPending flag link
 * playBackgourndMusic to pauseMusic, so a track requested while music is off can start later.
 * pauseAllAudio drives both halves when the application leaves or returns to the foreground, and
 * coming back runs the whole preload again.
 */
#include "shell/Audio.h"

#include "data/ProfileKeys.h"

#include "media/SoundEngine.h"
#include "storage/KeyValueStore.h"

#include <memory>
#include <string_view>

std::string Audio::m_pLastMusic;

// Destroys the instance at program exit.
struct AudioHolder {
    std::unique_ptr<Audio> audio;
};

namespace {

constexpr const char* kEffects[] = {
    "Sound/behit_def.mp3",      "Sound/Button.mp3",           "Sound/buyvoice.mp3",
    "Sound/catch.mp3",          "Sound/catch_out.mp3",        "Sound/click2.mp3",
    "Sound/Come.wav",           "Sound/experience.mp3",       "Sound/fight_behit.wav",
    "Sound/fight_failed.mp3",   "Sound/fight_farhit.wav",     "Sound/fight_heal.wav",
    "Sound/fight_magic.wav",    "Sound/fight_nearhit.mp3",    "Sound/fight_runtime.wav",
    "Sound/GameBattle.mp3",     "Sound/Gametouch.wav",        "Sound/GameOver.mp3",
    "Sound/Turntable_over.mp3", "Sound/Turntable_run.mp3",    "Sound/Good.mp3",
    "Sound/Great.mp3",          "Sound/landing.mp3",          "Sound/over_good.wav",
    "Sound/pang01.mp3",         "Sound/pang02.mp3",           "Sound/pang03.mp3",
    "Sound/pang04.mp3",         "Sound/pang05.mp3",           "Sound/pang06.mp3",
    "Sound/pang07.mp3",         "Sound/pang08.mp3",           "Sound/pang09.mp3",
    "Sound/pang10.mp3",         "Sound/pang11.mp3",           "Sound/pang12.mp3",
    "Sound/pang13.mp3",         "Sound/pang14.mp3",           "Sound/pang15.mp3",
    "Sound/Pass.mp3",           "Sound/Perfect.mp3",          "Sound/pet_voice_0.mp3",
    "Sound/pet_voice_1.mp3",    "Sound/pet_voice_2.mp3",      "Sound/pet_voice_3.mp3",
    "Sound/pet_voice_4.mp3",    "Sound/pet_voice_5.mp3",      "Sound/pet_voice_6.mp3",
    "Sound/pet_voice_7.mp3",    "Sound/pet_voice_8.mp3",      "Sound/pet_voice_die.mp3",
    "Sound/popop.mp3",          "Sound/queren.mp3",           "Sound/RemoveStar.mp3",
    "Sound/score_loop.mp3",     "Sound/score_loop2.mp3",      "Sound/ShowLV.mp3",
    "Sound/skill1.wav",         "Sound/soundDefense.wav",     "Sound/StarMiss.mp3",
    "Sound/turn2.wav",          "Sound/universal_kick01.mp3", "Sound/uplevel.mp3",
    "Sound/xixue.wav",
};
constexpr const char* kMusic[] = {"Sound/GameBG.mp3", "Sound/GameBG2.mp3", "Sound/BeginBG.mp3"};

// Both switches count as on until the profile stores a value. They are not cached, so a change
// takes effect at the next call.
bool musicOn() { return glen::KeyValueStore::shared().getBool(profile::isSound, true); }
bool effectsOn() { return glen::KeyValueStore::shared().getBool(profile::isSound_e, true); }

} // namespace

Audio* Audio::sharedAudio() {
    static AudioHolder holder;
    if (!holder.audio) holder.audio.reset(new Audio());
    return holder.audio.get();
}

// Also runs on each pauseEffect(false), so the stored volume then replaces one given to setVolume
// but not stored.
bool Audio::preload() {
    for (const char* effect : kEffects) preloadEffect(effect);
    for (const char* music : kMusic) preloadMusic(music);
    // The volume the player set in the settings panel holds from the start.
    setVolume(glen::KeyValueStore::shared().getFloat(profile::INSTALLVALUE, 1.0f));
    return true;
}

bool Audio::preloadMusic(const char* path) {
    if (path) glen::SoundEngine::shared().preloadMusic(path);
    return true;
}

bool Audio::preloadEffect(const char* path) {
    if (path) glen::SoundEngine::shared().preloadEffect(path);
    return true;
}

// Asking for the track that is already playing does nothing, so it runs on without a restart. With
// music off, asking for a different track only marks it pending, and pauseMusic(false) starts it
// later.
void Audio::playBackgourndMusic(const char* path) {
    if (!path) return;
    auto& engine = glen::SoundEngine::shared();
    // Compares the text, not the pointers, and must come before m_pLastMusic is overwritten below.
    bool changed = m_pLastMusic != path;
    if (!musicOn()) {
        if (changed) musicPending = true;
    } else if (changed || !engine.isMusicPlaying()) {
        engine.playMusic(path, true);
    }
    m_pLastMusic = path;
}

void Audio::playEffect(const char* path) {
    if (path && effectsOn()) glen::SoundEngine::shared().playEffect(path, false);
}

void Audio::pauseMusic(bool pause) {
    auto& engine = glen::SoundEngine::shared();
    if (pause) {
        engine.pauseMusic();
        return;
    }
    // Resuming is right only while the engine's track is still the one in m_pLastMusic. A pending
    // change means it is not, so the remembered track is started instead and the flag cleared.
    if (engine.isMusicPlaying() && !musicPending) {
        engine.resumeMusic();
    } else {
        engine.playMusic(m_pLastMusic, false);
        musicPending = false;
    }
}

void Audio::setVolume(float volume) {
    auto& engine = glen::SoundEngine::shared();
    engine.setMusicVolume(volume);
    engine.setEffectsVolume(volume);
}

// Stopped effects cannot be resumed, so false only makes the files ready again, music and volume
// included.
void Audio::pauseEffect(bool pause) {
    if (pause)
        glen::SoundEngine::shared().stopAllEffects();
    else
        preload();
}

void Audio::pauseAllAudio(bool pause) {
    // Coming back with music switched off must stay silent: the track starts
    // later, when the player switches music on.
    if (pause || musicOn()) pauseMusic(pause);
    // Needs no switch check: false plays nothing, and playEffect tests the effects switch itself.
    pauseEffect(pause);
}
