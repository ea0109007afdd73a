/*
 * Builds sound effects and looping music as buffers of float samples by summing short pitched
 * tones and noise bursts. A named recipe with a variant number gives one effect. For music, a text
 * file is first parsed and checked into tracks, and a track is then laid out bar by bar. Both
 * routes mix into one growing buffer and end with a peak normalisation, so the amplitudes inside a
 * recipe only set the balance between its parts, not the final loudness.
 */
#include "SoundSynth.h"
#include "TableReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace resgen {

namespace {
constexpr double kTau = 6.283185307179586;

// A xorshift generator with a fixed starting state, so the same call yields the same noise on each
// run. The state must never be zero, because the shifts and xors would then return zero forever.
struct Noise {
    uint32_t s = 0x9e3779b9u;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The low 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 maps them to -1
        // up to just under 1.
        return (s & 0xffffff) / float(0x800000) - 1.0f;
    }
};

Samples silence(double seconds) { return Samples(size_t(seconds * kSampleRate), 0.0f); }

// Adds a tone with an exponential pitch glide and a percussive envelope.
void tone(Samples& out, double start, double dur, double f0, double f1, float amp, int shape = 0, double decay = 6.0,
          double attack = 0.005) {
    size_t s0 = size_t(start * kSampleRate), n = size_t(dur * kSampleRate);
    // The buffer grows to fit the sound but never shrinks, so calls may overlap and come in any
    // order of start time.
    if (out.size() < s0 + n) out.resize(s0 + n, 0.0f);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSampleRate, k = t / dur;
        // The glide is even in pitch rather than in hertz: 1200 to 720 passes about 930 halfway,
        // not 960. Both frequencies must be above zero for the ratio and the power to work.
        double f = f0 * std::pow(f1 / f0, k);
        // Phase is accumulated sample by sample because the frequency changes; computing it as
        // frequency times time would bend the glide away from the intended pitch.
        phase += kTau * f / kSampleRate;
        double v;
        switch (shape) {
        case 1: v = std::sin(phase) > 0 ? 0.6 : -0.6; break;                                               // square
        case 2: v = 2.0 * std::abs(std::fmod(phase / kTau, 1.0) * 2 - 1) - 1; break;                       // triangle
        case 3: v = 0.6 * std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase); break; // warm
        case 4: v = std::sin(phase) + 0.5 * std::sin(2.76 * phase) + 0.3 * std::sin(5.4 * phase); break;   // bell
        default: v = std::sin(phase);
        }
        // Three factors: a linear attack, a decay measured per second rather than per tone, and a
        // 10 ms fade at the end that avoids a click where the tone is cut. With decay 40 the level
        // has dropped to about 0.2 after 40 ms.
        double env = std::min(1.0, t / attack) * std::exp(-decay * t) * std::min(1.0, (dur - t) / 0.01);
        out[s0 + i] += float(v * env * amp);
    }
}

// The lowpass argument is a smoothing factor, not a frequency: 1 passes the noise unchanged, while
// smaller values make it duller and also quieter. The clamp keeps it above zero, where the filter
// would stay silent.
void noise(Samples& out, double start, double dur, float amp, double decay, double lowpass) {
    size_t s0 = size_t(start * kSampleRate), n = size_t(dur * kSampleRate);
    if (out.size() < s0 + n) out.resize(s0 + n, 0.0f);
    Noise rng;
    // Mixing the timing into the seed gives bursts at different starts different noise, such as
    // the six in "whoosh" 30 ms apart, while keeping the output repeatable.
    rng.s ^= uint32_t(start * 1000 + dur * 77);
    float lp = 0;
    float a = float(std::clamp(lowpass, 0.01, 1.0));
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSampleRate;
        lp += a * (rng.next() - lp);
        double env = std::min(1.0, t / 0.002) * std::exp(-decay * t) * std::min(1.0, (dur - t) / 0.01);
        out[s0 + i] += float(lp * env * amp);
    }
}

// Reads a letter, an optional # or b, and an octave that defaults to 4. An unknown letter gives 0,
// which synthesizeMusic treats as a rest.
double noteFreq(const std::string& name) {
    static const std::map<char, int> base{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (name.empty() || !base.count(name[0])) return 0;
    int semis = base.at(name[0]);
    size_t i = 1;
    if (i < name.size() && name[i] == '#')
        ++semis, ++i;
    else if (i < name.size() && name[i] == 'b')
        --semis, ++i;
    int octave = i < name.size() ? std::atoi(name.c_str() + i) : 4;
    // MIDI numbering, where A4 is 12 * 5 + 9 = 69 and therefore exactly 440 Hz.
    int midi = 12 * (octave + 1) + semis;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Returns root, third and fifth, with the root in octave 3. Only an m straight after the root
// selects the minor third; other suffixes are ignored. "Am" gives about 220, 261.6 and 329.6 Hz.
std::vector<double> chordFreqs(const std::string& chord) {
    std::string root = chord.substr(0, (chord.size() > 1 && (chord[1] == '#' || chord[1] == 'b')) ? 2 : 1);
    bool minor = chord.size() > root.size() && chord[root.size()] == 'm';
    double r = noteFreq(root + "3");
    return {r, r * std::pow(2.0, (minor ? 3 : 4) / 12.0), r * std::pow(2.0, 7 / 12.0)};
}

void normalise(Samples& s, float peak = 0.85f) {
    float m = 0;
    // The peak is taken over absolute values; a silent buffer skips the scaling, which would
    // divide by zero.
    for (float v : s) m = std::max(m, std::abs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
    // Short fades so no file starts or ends with a click.
    size_t f = std::min<size_t>(s.size() / 4, 220);
    // The length is capped at a quarter of the buffer, so the two fades cannot overlap in a very
    // short sound.
    for (size_t i = 0; i < f; ++i) {
        s[i] *= float(i) / f;
        s[s.size() - 1 - i] *= float(i) / f;
    }
}
} // namespace

// The name r picks the recipe and p its variant, whose meaning and valid range differ from recipe
// to recipe. The tones extend the initial 50 ms as needed.
Samples synthesizeEffect(const std::string& r, int p) {
    Samples s = silence(0.05);
    if (r == "click") {
        static const double pitch[4] = {1200, 900, 1500, 1000};
        tone(s, 0, 0.08, pitch[p % 4], pitch[p % 4] * 0.6, 0.8f, 0, 40);
        if (p == 3) tone(s, 0.07, 0.12, 1500, 1500, 0.6f, 0, 25);
    } else if (r == "pang") {
        // Crystal chimes climbing a major scale along a clear.
        static const int scale[7] = {0, 2, 4, 5, 7, 9, 11};
        // Here p counts from 1. Seven steps make an octave, so p = 1 gives 523.25 Hz and p = 8
        // gives 1046.5 Hz.
        int step = p - 1;
        double f = 523.25 * std::pow(2.0, (12 * (step / 7) + scale[step % 7]) / 12.0);
        tone(s, 0, 0.35, f, f, 0.7f, 4, 9);
        tone(s, 0, 0.25, f * 2, f * 2, 0.25f, 0, 14);
        noise(s, 0, 0.05, 0.15f, 60, 0.6);
    } else if (r == "hit") {
        tone(s, 0, 0.18, 180 + 40 * p, 50, 0.9f, 0, 14);
        noise(s, 0, 0.12, 0.6f, 30, 0.35);
    } else if (r == "whoosh") {
        // The bursts overlap and their smoothing factor climbs from 0.05 to 0.30, so the sweep
        // brightens as it goes.
        for (int i = 0; i < 6; ++i) noise(s, i * 0.03, 0.12, 0.25f, 8, 0.05 + 0.05 * i);
        if (p == 0) tone(s, 0.2, 0.15, 160, 60, 0.7f, 0, 16);
    } else if (r == "magic") {
        // The integer division i / 3 doubles the starting pitch of the last three tones but not
        // their target, so the first three rise slightly and the last three fall by almost an
        // octave.
        for (int i = 0; i < 6; ++i)
            tone(s, i * 0.05, 0.4, 660 * std::pow(1.26, i % 3) * (1 + i / 3), 700 * std::pow(1.26, i % 3), 0.35f, 4, 7);
        noise(s, 0, 0.4, 0.1f, 6, 0.8);
    } else if (r == "heal") {
        const double arp[4] = {523.25, 659.25, 783.99, 1046.5};
        for (int i = 0; i < 4; ++i) tone(s, i * 0.09, 0.5, arp[i], arp[i], 0.45f, 3, 5, 0.03);
    } else if (r == "clang") {
        tone(s, 0, 0.6, 880 - 200 * p, 860 - 200 * p, 0.6f, 4, 6);
        noise(s, 0, 0.05, 0.4f, 50, 0.7);
    } else if (r == "drain") {
        tone(s, 0, 0.7, 700, 180, 0.6f, 1, 3);
        // A slightly detuned second tone beats against the first, about four times a second at the
        // start.
        tone(s, 0, 0.7, 704, 182, 0.3f, 0, 3);
    } else if (r == "coins") {
        for (int i = 0; i < 5; ++i) tone(s, i * 0.07, 0.3, 1568 + 200 * (i % 2), 1568 + 200 * (i % 2), 0.4f, 4, 10);
    } else if (r == "throw") {
        noise(s, 0, 0.3, 0.4f, 6, 0.1);
        tone(s, 0.25, 0.2, 300, 900, 0.5f, 0, 8);
    } else if (r == "boing") {
        for (int i = 0; i < 3; ++i) tone(s, i * 0.12, 0.2, 400 - i * 80, 200 - i * 50, 0.6f, 2, 10);
    } else if (r == "rain") {
        for (int i = 0; i < 14; ++i) tone(s, i * 0.04, 0.12, 1200 + 90 * i, 700 + 60 * i, 0.25f, 4, 20);
    } else if (r == "sparkle") {
        for (int i = 0; i < 8 + 2 * p; ++i)
            tone(s, i * 0.05, 0.3, 1046.5 * std::pow(2.0, (i % 5) * 0.2 + 0.1 * p),
                 1046.5 * std::pow(2.0, (i % 5) * 0.2 + 0.1 * p), 0.3f, 4, 9);
    } else if (r == "sadjingle") {
        const double notes[4] = {392, 369.99, 349.23, 293.66};
        // The factors cancel for p = 0, leaving the notes as listed; any other p plays them an
        // octave higher.
        for (int i = 0; i < 4; ++i)
            tone(s, i * 0.28, i == 3 ? 0.9 : 0.3, notes[i] * (p ? 1 : 0.5) * 2, notes[i] * (p ? 1 : 0.5) * 2, 0.5f, 3,
                 i == 3 ? 2 : 4, 0.02);
    } else if (r == "fanfare") {
        const double notes[5] = {523.25, 659.25, 783.99, 1046.5, 1046.5};
        double step = p == 1 ? 0.09 : 0.13;
        for (int i = 0; i < 5; ++i) {
            tone(s, i * step, i == 4 ? 0.8 : 0.2, notes[i], notes[i], 0.5f, 1, i == 4 ? 2.5 : 8, 0.01);
            tone(s, i * step, i == 4 ? 0.8 : 0.2, notes[i] / 2, notes[i] / 2, 0.3f, 3, i == 4 ? 2.5 : 8, 0.01);
        }
        // These bursts run on to 2.65 s, well past the last note's end at 1.32 s, and so set the
        // length of this variant.
        if (p == 2)
            for (int i = 0; i < 8; ++i) noise(s, 0.8 + i * 0.25, 0.1, 0.3f, 40, 0.3);
    } else if (r == "jingle") {
        // Good, Great, Perfect, Pass: longer and higher as the praise grows.
        int n = 2 + p;
        for (int i = 0; i < n; ++i) {
            // The two terms add up to 4 * i semitones, so each note is a major third above the one
            // before.
            double f = 659.25 * std::pow(2.0, (i * 4 % 12 + 12 * (i / 3)) / 12.0);
            tone(s, i * 0.08, 0.35, f, f, 0.45f, 3, 6);
            tone(s, i * 0.08, 0.35, f * 2, f * 2, 0.15f, 4, 9);
        }
    } else if (r == "ticks") {
        int n = p == 0 ? 24 : 16;
        for (int i = 0; i < n; ++i)
            tone(s, i * (p == 0 ? 0.1 : 0.06), 0.04, 2000 + (p == 2 ? 400 : 0), 1800, 0.5f, 0, 50);
    } else if (r == "thud") {
        tone(s, 0, 0.3, 120, 40, 0.9f, 0, 10);
        noise(s, 0, 0.1, 0.3f, 30, 0.1);
    } else if (r == "voice") {
        // A chirp per creature; the fallen cry droops.
        double base = p < 0 ? 500 : 300 + 70 * p;
        // A negative p falls from 600 to 250 Hz; otherwise the chirp rises, for example 440 to 660
        // Hz for p = 2.
        for (int i = 0; i < 2; ++i)
            tone(s, i * 0.16, 0.2, base * (p < 0 ? 1.2 : 1.0), base * (p < 0 ? 0.5 : 1.4 + 0.05 * p), 0.6f,
                 p % 2 ? 2 : 3, 6, 0.02);
    } else if (r == "pop") {
        tone(s, 0, 0.1, 300 + 400 * p, 1200 + 400 * p, 0.7f, 0, 25);
    } else if (r == "ding") {
        tone(s, 0, 0.5, 1318.5, 1318.5, 0.6f, 4, 6);
    } else if (r == "buzz") {
        tone(s, 0, 0.25, 110, 100, 0.5f, 1, 6);
    } else if (r == "readygo") {
        tone(s, 0, 0.25, 659.25, 659.25, 0.5f, 1, 3);
        tone(s, 0.35, 0.25, 659.25, 659.25, 0.5f, 1, 3);
        for (double f : {523.25, 659.25, 783.99, 1046.5}) tone(s, 0.7, 0.6, f, f, 0.3f, 1, 2.5);
    } else if (r == "beeps") {
        tone(s, 0, 0.15, 880, 880, 0.6f, 0, 8);
    } else if (r == "tension") {
        // The low-time loop: a ticking pulse over a tremolo drone.
        for (int i = 0; i < 16; ++i) {
            tone(s, i * 0.5, 0.08, 1500, 1300, 0.4f, 0, 40);
            tone(s, i * 0.5, 0.45, i % 2 ? 146.83 : 138.59, i % 2 ? 146.83 : 138.59, 0.4f, 2, 1.5, 0.02);
        }
    } else {
        // An empty result marks an unknown name; known recipes always return samples.
        return {};
    }
    normalise(s);
    return s;
}

// Appends tracks to out, each opened by a [name] line and filled by the settings below it. On
// failure, out keeps whatever was read so far.
bool loadMusic(const std::string& path, std::vector<std::pair<std::string, MusicTrack>>& out, std::string& error) {
    TableReader table(path);
    if (!table.open(error)) return false;
    for (std::string line; table.next(line);) {
        if (line[0] == '[') {
            out.push_back({line.substr(1, line.find(']') - 1), MusicTrack{}});
            continue;
        }
        if (out.empty()) {
            error = table.where("setting outside a track");
            return false;
        }
        // Fetched again for each line, since adding a track can move the vector's elements.
        MusicTrack& t = out.back().second;
        std::istringstream ss(line);
        std::string key;
        ss >> key;
        if (key == "tempo")
            ss >> t.tempo;
        else if (key == "repeat")
            ss >> t.repeat;
        else if (key == "drums") {
            std::string v;
            ss >> v;
            t.busyDrums = v == "busy";
        } else if (key == "chords") {
            std::string c;
            while (ss >> c) t.chords.push_back(c);
        } else if (key == "melody") {
            std::string n;
            int len;
            while (ss >> n >> len) t.melody.push_back({n, len});
        } else {
            error = table.where("unknown setting " + key);
            return false;
        }
    }
    // Checked only after the whole file is read, because settings may come in any order.
    // synthesizeMusic relies on this, as it divides by the tempo.
    for (auto& [name, t] : out)
        if (t.chords.empty() || t.melody.empty() || t.tempo <= 0 || t.repeat < 1) {
            error = path + ": track " + name + " lacks chords, melody, tempo or repeat";
            return false;
        }
    return true;
}

// The chords alone set the length, one four-beat bar each: at tempo 120, eight chords played twice
// last 32 seconds.
Samples synthesizeMusic(const MusicTrack& track) {
    double beat = 60.0 / track.tempo, bar = 4 * beat, eighth = beat / 2;
    double total = bar * track.chords.size() * track.repeat;
    Samples s = silence(total + 0.5);
    for (int rep = 0; rep < track.repeat; ++rep) {
        double origin = rep * bar * track.chords.size();
        for (size_t b = 0; b < track.chords.size(); ++b) {
            double t0 = origin + b * bar;
            // Each layer shifts these octave 3 notes: the pad one octave up, the bass one down and
            // the arpeggio two up, which keeps them apart.
            auto f = chordFreqs(track.chords[b]);
            // Pad: the chord held softly across the bar; bass on beats 1 and 3 with a walk.
            for (double fr : f) tone(s, t0, bar, fr * 2, fr * 2, 0.07f, 3, 0.6, 0.08);
            for (int q = 0; q < 4; ++q) {
                // The bass plays the root on the first three beats and the fifth on the fourth,
                // leading into the next bar.
                double bf = f[q == 3 ? 2 : 0] / 2;
                tone(s, t0 + q * beat, beat * 0.9, bf, bf, q % 2 ? 0.18f : 0.28f, 2, 3, 0.01);
                // Arpeggio in eighths, quieter, for motion.
                for (int e = 0; e < 2; ++e)
                    tone(s, t0 + q * beat + e * eighth, eighth * 0.9, f[(q * 2 + e) % 3] * 4, f[(q * 2 + e) % 3] * 4,
                         0.05f, 4, 9);
            }
            // Drums.
            for (int q = 0; q < 4; ++q) {
                double tq = t0 + q * beat;
                // The low drum falls on beats 1 and 3, or on all four when busy; the noise hit
                // below takes beats 2 and 4.
                if (q % 2 == 0 || track.busyDrums) tone(s, tq, 0.15, 150, 45, 0.35f, 0, 18);
                if (q % 2 == 1) noise(s, tq, 0.15, 0.18f, 22, 0.5);
                noise(s, tq + eighth, 0.04, track.busyDrums ? 0.08f : 0.05f, 80, 0.95);
                if (track.busyDrums) noise(s, tq, 0.04, 0.06f, 80, 0.95);
            }
        }
        // The melody restarts with each repeat whatever its length: a shorter one leaves the end
        // of the repeat to the backing, a longer one overlaps the next.
        double t = origin;
        for (auto& [note, len] : track.melody) {
            double dur = len * eighth;
            double fr = noteFreq(note);
            if (note != "R" && fr > 0) {
                tone(s, t, dur * 0.95, fr, fr, 0.2f, 1, 1.2, 0.01);
                // A copy 0.3% sharp thickens the lead with a slow beat.
                tone(s, t, dur * 0.95, fr * 1.003, fr * 1.003, 0.12f, 3, 1.2, 0.01);
            }
            // Rests and unknown notes advance the time too, so later notes stay in place.
            t += dur;
        }
    }
    s.resize(size_t(total * kSampleRate)); // exactly whole bars, so the loop joins in time
    // Must follow the resize, so that the fades fall on the final ends of the loop.
    normalise(s, 0.8f);
    return s;
}

} // namespace resgen
