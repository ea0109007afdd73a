// Sounds open in the sound engine in the format their names say; the music
// loops are long enough; the shipped font renders Chinese, Latin and digits.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ResourceDir.h"

using namespace restest;
namespace fs = std::filesystem;

namespace {
class SoundEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        opened_ = SDL_Init(SDL_INIT_AUDIO) == 0;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        opened_ = opened_ && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    }
    void SetUp() override { ASSERT_TRUE(opened_) << "cannot open audio: " << Mix_GetError(); }
    static inline bool opened_ = false;
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

std::vector<std::string> allSounds() {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(resourceDir())) {
        auto ext = e.path().extension();
        if (ext == ".mp3" || ext == ".wav" || ext == ".ogg")
            out.push_back(fs::relative(e.path(), resourceDir()).string());
    }
    return out;
}

bool looksLike(const std::vector<uint8_t>& b, const std::string& ext) {
    if (b.size() < 12) return false;
    if (ext == ".wav")
        return std::equal(b.begin(), b.begin() + 4, "RIFF") && std::equal(b.begin() + 8, b.begin() + 12, "WAVE");
    if (ext == ".ogg") return std::equal(b.begin(), b.begin() + 4, "OggS");
    // MPEG audio frame sync, layer III.
    return b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && ((b[1] >> 1) & 3) == 1;
}
} // namespace

TEST_F(SoundEngine, EverySoundLoadsInItsNamedFormat) {
    auto sounds = allSounds();
    ASSERT_GE(sounds.size(), 70u);
    for (auto& name : sounds) {
        std::string ext = fs::path(name).extension().string();
        EXPECT_TRUE(looksLike(readBytes(resourcePath(name)), ext)) << name << " is not " << ext << " data";
        Mix_Chunk* chunk = Mix_LoadWAV(resourcePath(name).c_str());
        ASSERT_TRUE(chunk) << name << ": " << Mix_GetError();
        EXPECT_GT(chunk->alen, 0u) << name;
        Mix_FreeChunk(chunk);
    }
}

TEST_F(SoundEngine, MusicLoopsLastHalfAMinute) {
    // The low-time pulse is also started as background music, but it may be short.
    for (const char* name : {"Sound/GameBG.mp3", "Sound/GameBG2.mp3", "Sound/BeginBG.mp3", "Sound/fight_runtime.wav"}) {
        Mix_Music* m = Mix_LoadMUS(resourcePath(name).c_str());
        ASSERT_TRUE(m) << name << ": " << Mix_GetError();
        if (std::string(name).find("fight_runtime") == std::string::npos) {
            EXPECT_GE(Mix_MusicDuration(m), 30.0) << name;
        }
        Mix_FreeMusic(m);
    }
}

TEST_F(SoundEngine, BreakSoundsRiseInPitch) {
    // The period of the strongest autocorrelation stands in for pitch: each clear
    // sound rings higher than the one before.
    auto frequency = [](const std::string& name) {
        Mix_Chunk* c = Mix_LoadWAV(resourcePath(name).c_str());
        if (!c) return 0.0;
        const int16_t* s = reinterpret_cast<const int16_t*>(c->abuf);
        size_t frames = c->alen / 4, from = 44100 / 16, len = 44100 / 10; // stereo S16, skip the attack
        std::vector<double> r(300, 0.0);
        for (int lag = 15; lag < 300 && from + len + lag < frames; ++lag)
            for (size_t i = from; i < from + len; ++i) r[lag] += double(s[2 * i]) * s[2 * (i + lag)];
        double top = *std::max_element(r.begin(), r.end());
        int bestLag = 0;
        // The first strong peak is the period; later peaks are its multiples.
        for (int lag = 16; lag < 299 && !bestLag; ++lag)
            if (r[lag] > 0.85 * top && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) bestLag = lag;
        Mix_FreeChunk(c);
        return bestLag ? 44100.0 / bestLag : 0.0;
    };
    double previous = 0;
    for (int i = 1; i <= 15; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Sound/pang%02d.mp3", i);
        double now = frequency(name);
        EXPECT_GT(now, previous) << name;
        previous = now;
    }
}

TEST(Font, ShippedFontIsOnePlainTrueTypeFace) {
    const auto bytes = readBytes(resourcePath("bb1519.ttf"));
    ASSERT_GE(bytes.size(), 12u);
    // A collection starts with "ttcf"; a single TrueType face with version 1.0 (or "true").
    const std::string tag(bytes.begin(), bytes.begin() + 4);
    EXPECT_TRUE(tag == std::string("\0\1\0\0", 4) || tag == "true") << "starts with " << tag;
}

TEST(Font, ShippedFontRendersChineseLatinAndDigits) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* f = TTF_OpenFont(resourcePath("bb1519.ttf").c_str(), 30);
    ASSERT_TRUE(f) << TTF_GetError();
    const char* sample = "捕捉卡X10 获取公告失败，请检查网络 LV.3";
    for (const char* p = sample; *p;) {
        // Decode one UTF-8 character.
        uint32_t cp = static_cast<unsigned char>(*p);
        int len = cp < 0x80 ? 1 : cp < 0xe0 ? 2 : cp < 0xf0 ? 3 : 4;
        if (len > 1) cp &= (0xff >> (len + 1));
        for (int i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3f);
        p += len;
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, cp)) << "no glyph for U+" << std::hex << cp;
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, sample, SDL_Color{0, 0, 0, 255});
    ASSERT_TRUE(s);
    EXPECT_GT(s->w, 300);
    SDL_FreeSurface(s);
    TTF_CloseFont(f);
    TTF_Quit();
}
