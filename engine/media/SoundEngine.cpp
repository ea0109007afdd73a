/*
 * Plays music and effects through SDL_mixer, opening the device on the first load. Play and
 * preload calls go through load(), which opens the device if needed, then returns the cached
 * handle or loads the file and caches it by the path as given. Calls that control playback act
 * only while open_ is set, and volumes set earlier are stored until the device opens. shutdown()
 * frees the handles and returns the engine to its unopened state, from which a later load opens
 * the device again.
 */
#include "media/SoundEngine.h"

#include "core/EngineContext.h"
#include "core/Log.h"
#include "resources/FileUtils.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>

namespace glen {
namespace {
// Adding 0.5 rounds to the nearest step instead of down: with a maximum of 128, 0.7 gives 89.6,
// then 90.1, hence 90.
int mixerVolume(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f); }
constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 256;
} // namespace

SoundEngine& SoundEngine::shared() { return *EngineContext::current().sound; }

SoundEngine::~SoundEngine() { shutdown(); }

bool SoundEngine::ensureOpen() {
    if (triedOpen_) return open_;
    // Set before the attempt, so a failure is remembered too: later calls return false at once,
    // without another try or log line, until shutdown() resets the flag.
    triedOpen_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        glen::log("SoundEngine: no audio (%s); the game runs silent", SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        glen::log("SoundEngine: cannot open the audio device (%s); the game runs silent", Mix_GetError());
        // Undone here because shutdown() quits the subsystem only when open_ is set.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kInitialChannels);
    // Applies volumes that were set while the device was closed; the setters only stored them
    // then.
    Mix_Volume(-1, mixerVolume(effectsVolume_));
    Mix_VolumeMusic(mixerVolume(musicVolume_));
    open_ = true;
    return true;
}

void SoundEngine::shutdown() {
    // Playback stops before the handles are freed, and both happen before the mixer closes. A
    // second call, such as the destructor's after an explicit shutdown, skips this block.
    if (open_) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        for (auto& [path, m] : musics_) Mix_FreeMusic(m);
        for (auto& [path, c] : effects_) Mix_FreeChunk(c);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    musics_.clear();
    effects_.clear();
    reported_.clear();
    open_ = triedOpen_ = false;
}

void SoundEngine::reportOnce(const std::string& path, const char* what, const char* detail) {
    if (reported_.insert(path).second)
        glen::log("SoundEngine: cannot load %s %s (%s); it stays silent", what, path.c_str(), detail);
}

template <typename Handle>
Handle* SoundEngine::load(std::map<std::string, Handle*, std::less<>>& cache, std::string_view path, const char* what,
                          Handle* (*open)(const char* file)) {
    if (!ensureOpen() || path.empty()) return nullptr;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::string name(path);
    // A path that failed once is not looked up on disk again until shutdown() clears the set.
    // Music and effects share that set, so a failure as one also refuses the path as the other.
    if (reported_.count(name)) return nullptr;
    std::string full = FileUtils::instance().fullPathForFilename(name);
    if (full.empty()) {
        reportOnce(name, what, "file not found");
        return nullptr;
    }
    Handle* h = open(full.c_str());
    if (!h) {
        reportOnce(name, what, Mix_GetError());
        return nullptr;
    }
    cache.emplace(name, h);
    return h;
}

_Mix_Music* SoundEngine::music(std::string_view path) {
    // The handle type is spelled out because it could not be deduced from a lambda; having no
    // captures, the lambda converts to the plain function pointer that load() takes.
    return load<_Mix_Music>(musics_, path, "music", [](const char* file) { return Mix_LoadMUS(file); });
}

Mix_Chunk* SoundEngine::effect(std::string_view path) {
    return load<Mix_Chunk>(effects_, path, "effect", [](const char* file) { return Mix_LoadWAV(file); });
}

bool SoundEngine::preloadMusic(std::string_view path) { return music(path) != nullptr; }

void SoundEngine::playMusic(std::string_view path, bool loop) {
    Mix_Music* m = music(path);
    if (!m) return;
    // A track that is freed while playing would crash the mixer, so music is
    // kept loaded; starting another one simply replaces the current track.
    if (Mix_PlayMusic(m, loop ? -1 : 0) != 0) {
        // A string_view need not end in a null character, so its length is passed along with the
        // pointer.
        glen::log("SoundEngine: cannot play %.*s (%s)", static_cast<int>(path.size()), path.data(), Mix_GetError());
        return;
    }
    // Reached only after a successful start, so failed attempts do not count.
    ++musicStarts_;
}

void SoundEngine::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void SoundEngine::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

void SoundEngine::stopMusic() {
    if (open_) Mix_HaltMusic();
}

// Mix_PlayingMusic stays true for a paused track, hence the second test.
bool SoundEngine::isMusicPlaying() const { return open_ && Mix_PlayingMusic() && !Mix_PausedMusic(); }

bool SoundEngine::preloadEffect(std::string_view path) { return effect(path) != nullptr; }

int SoundEngine::playEffect(std::string_view path, bool loop) {
    Mix_Chunk* c = effect(path);
    if (!c) return -1;
    // -1 asks for the first free channel. The channel number doubles as the effect id, which is
    // why stopEffect checks ids against kMaxChannels.
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) {
        // Every channel is busy: grow the mixer rather than drop the effect.
        int have = Mix_AllocateChannels(-1);
        // Doubling takes the mixer from 16 through 32, 64 and 128 to 256 channels. With all 256
        // busy the effect is dropped and -1 is returned.
        if (have < kMaxChannels) {
            Mix_AllocateChannels(std::min(have * 2, kMaxChannels));
            // Newly allocated channels start at full volume, so the effects volume is applied
            // again before one is used.
            Mix_Volume(-1, mixerVolume(effectsVolume_));
            channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        }
    }
    return channel;
}

void SoundEngine::stopEffect(int id) {
    // -1 is what playEffect returns when nothing played; an id past every
    // channel the engine can open was never returned at all.
    if (id >= kMaxChannels || id < -1) {
        misuse("stopEffect-unknown-id", "effect id %d was never returned by playEffect", id);
        return;
    }
    if (open_ && id >= 0) Mix_HaltChannel(id);
}

void SoundEngine::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void SoundEngine::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void SoundEngine::resumeAllEffects() {
    if (open_) Mix_Resume(-1);
}

void SoundEngine::unloadEffect(std::string_view path) {
    auto it = effects_.find(path);
    if (it == effects_.end()) return;
    // The chunk may still be sounding on some channel.
    for (int ch = 0, n = Mix_AllocateChannels(-1); ch < n; ++ch) {
        if (Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
    }
    Mix_FreeChunk(it->second);
    // Dropping the entry keeps load() from returning the freed chunk; the next play or preload
    // reads the file again.
    effects_.erase(it);
}

// Mix_Playing does not look at the pause state, so paused effects are counted as well.
int SoundEngine::playingEffects() const { return open_ ? Mix_Playing(-1) : 0; }

void SoundEngine::setMusicVolume(float volume) {
    // Stored even while the device is closed; ensureOpen() applies it later.
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_VolumeMusic(mixerVolume(musicVolume_));
}

void SoundEngine::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_Volume(-1, mixerVolume(effectsVolume_));
}

} // namespace glen
