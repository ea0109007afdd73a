#pragma once
// Synthesised sound effects and music, mono float samples at kSampleRate.
#include <string>
#include <vector>

namespace resgen {

inline constexpr int kSampleRate = 44100;
using Samples = std::vector<float>;

// One effect by recipe name and parameter; empty for an unknown recipe.
Samples synthesizeEffect(const std::string& recipe, int param);

struct MusicTrack {
    double tempo = 120;
    bool busyDrums = false;
    int repeat = 1;
    std::vector<std::string> chords;
    std::vector<std::pair<std::string, int>> melody; // note name or "R", length in eighths
};
// Reads music.txt into tracks by file name; false with a message on bad input.
bool loadMusic(const std::string& path, std::vector<std::pair<std::string, MusicTrack>>& out, std::string& error);
Samples synthesizeMusic(const MusicTrack& track);

} // namespace resgen
