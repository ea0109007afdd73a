// Music and sound effects on SDL_mixer: one background track at a time (looping
// or not) and any number of one-shot effects over it.
//
// Sound never stops the game: when the audio device cannot be opened, or a
// file is missing or unreadable, the call is silent and the problem is logged
// once per file.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

struct _Mix_Music;
struct Mix_Chunk;

namespace glen {

class SoundEngine {
public:
    static SoundEngine& shared();

    // Paths are found through FileUtils' search paths.
    bool preloadMusic(std::string_view path);
    void playMusic(std::string_view path, bool loop);
    void pauseMusic();
    void resumeMusic();
    void stopMusic();
    // A paused track does not count as playing.
    bool isMusicPlaying() const;
    // How many times a track has been started; tells a restart from a track
    // left running (automation and tests).
    uint64_t musicStarts() const { return musicStarts_; }

    bool preloadEffect(std::string_view path);
    // Returns an effect id for stopEffect, or -1 when nothing plays (stopping
    // -1 does nothing; stopping an id never returned is a misuse).
    int playEffect(std::string_view path, bool loop = false);
    void stopEffect(int id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    void unloadEffect(std::string_view path);
    // Effects sounding right now.
    int playingEffects() const;

    // Volumes 0..1 (clamped).
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }
    void setEffectsVolume(float volume);
    float effectsVolume() const { return effectsVolume_; }

    // Releases every sound and the device (at exit, or for tests).
    void shutdown();
    ~SoundEngine();

private:
    friend class Engine;
    SoundEngine() = default;
    bool ensureOpen();
    // Music and effects load the same way: once per path, found through the
    // search paths, a failure reported once and then remembered.
    template <typename Handle>
    Handle* load(std::map<std::string, Handle*, std::less<>>& cache, std::string_view path, const char* what,
                 Handle* (*open)(const char* file));
    _Mix_Music* music(std::string_view path);
    Mix_Chunk* effect(std::string_view path);
    void reportOnce(const std::string& path, const char* what, const char* detail);

    bool triedOpen_ = false;
    bool open_ = false;
    std::map<std::string, _Mix_Music*, std::less<>> musics_;
    std::map<std::string, Mix_Chunk*, std::less<>> effects_;
    std::set<std::string, std::less<>> reported_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    uint64_t musicStarts_ = 0;
};

} // namespace glen
