/*
 * Puts the shared GameData and sound engine into a known state around each fighter test, and
 * writes the small assets a test needs to disk: a sprite sheet with its picture, or a playable
 * WAV. Tests then load these by name and inspect the result through the playing-effect count or a
 * node's children.
 */
#include "support/FighterFixture.h"

#include <cmath>
#include <fstream>

#include "data/GameData.h"
#include "media/SoundEngine.h"
#include "resources/Plist.h"

void FighterFixture::SetUp() {
    EngineFixture::SetUp();
    // GameData is shared, so whatever an earlier test left in these fields is overwritten here.
    auto* data = GameData::shareGameData();
    data->g_enemyDefense = data->g_petDefense = false;
    data->g_fontTime = 3;
    data->g_catchRate = data->g_catchRoll = 0;
    data->g_noPopup = true;
}

void FighterFixture::TearDown() {
    glen::SoundEngine::shared().shutdown();
    EngineFixture::TearDown();
}

void FighterFixture::writeSheet(const std::string& sheet, const std::vector<std::string>& frameNames, int w, int h) {
    const std::string picture = sheet + ".png";
    // The frames lie side by side in one strip, so three frames of width 10 give a picture 30 wide
    // with frames at x 0, 10 and 20.
    writePicture(picture, w * int(frameNames.size()), h, {200, 200, 200, 255});
    glen::PlistValue::Dictionary frames;
    for (size_t i = 0; i < frameNames.size(); ++i) {
        glen::PlistValue::Dictionary f;
        f["x"] = int(i) * w;
        f["y"] = 0;
        f["w"] = w;
        f["h"] = h;
        frames[frameNames[i]] = f;
    }
    glen::PlistValue::Dictionary root;
    root["texture"] = picture;
    root["frames"] = frames;
    ASSERT_TRUE(glen::Plist::writeFile(root, path(sheet)));
}

void FighterFixture::writeSound(const std::string& name) {
    const uint32_t rate = 22050, samples = rate / 2; // half a second: outlasts any check
    auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream o(path(name), std::ios::binary);
    o << "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 11025 samples make 22050 data bytes, so
    // 22086 is written for a file of 22094.
    u32(o, 36 + samples * 2);
    o << "WAVEfmt ";
    u32(o, 16);
    u16(o, 1);
    u16(o, 1);
    u32(o, rate);
    u32(o, rate * 2);
    u16(o, 2);
    u16(o, 16);
    o << "data";
    u32(o, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(o, static_cast<uint16_t>(int16_t(2000 * std::sin(i * 0.07))));
}

int FighterFixture::soundsPlaying() const { return glen::SoundEngine::shared().playingEffects(); }

std::vector<glen::Node*> FighterFixture::childrenShowing(glen::Node* parent, const std::string& texture) {
    std::vector<glen::Node*> found;
    for (const auto& c : parent->getChildren())
        if (c->textureName() == texture) found.push_back(c.get());
    return found;
}
