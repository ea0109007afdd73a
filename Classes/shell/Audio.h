// The one gateway for the game's music and sound effects. It applies the
// player's two sound switches (profile "isSound" and "isSound_e"), remembers
// the last music asked for so it can be resumed or started later, and preloads
// the game's sound files.
#pragma once

#include <string>

class Audio {
public:
    static Audio* sharedAudio();

    // Every file of the game's sound list (effects as effects, the three tracks
    // as music), and the stored volume. Always true: a missing file is logged
    // and stays silent.
    bool preload();
    bool preloadMusic(const char* path);
    bool preloadEffect(const char* path);

    void playBackgourndMusic(const char* path);
    void playEffect(const char* path);
    // true pauses the music; false resumes it, or starts the last track once
    // from its beginning when nothing is playing or a change is pending.
    void pauseMusic(bool pause);
    // true stops every playing effect; false preloads the sounds again.
    void pauseEffect(bool pause);
    void pauseAllAudio(bool pause);
    // The music and the effects volume together, 0 (silent) to 1.
    void setVolume(float volume);

    // A copy, never a caller's pointer: callers may pass texts that die.
    static std::string m_pLastMusic;
    // A music change was asked for while music was switched off.
    bool musicPending = false;

private:
    Audio() = default;
    friend struct AudioHolder;
};
