/*
 * Adds to the engine fixture what fighter and effect tests share: known battle flags, sprite
 * sheets and tones written on demand, and a count of the sounds now playing. Sheets and sounds
 * land in the fixture's folder, so write them before the code that loads them runs.
 */
#include "support/FighterFixture.h"
#include "TestTone.h"

#include <cmath>
#include <fstream>

#include "data/GameData.h"
#include "media/SoundEngine.h"
#include "resources/Plist.h"

void FighterFixture::SetUp() {
    EngineFixture::SetUp();
    // The flags live in a process-wide object, so each test starts by clearing what the last one
    // left.
    auto* data = GameData::shareGameData();
    data->g_enemyDefense = data->g_petDefense = false;
    data->g_fontTime = 3;
    data->g_catchRate = data->g_catchRoll = 0;
    data->g_noPopup = true;
}

void FighterFixture::TearDown() {
    // Sounds are stopped while the engine they belong to is still up.
    glen::SoundEngine::shared().shutdown();
    EngineFixture::TearDown();
}

// Cells lie side by side in one row: with the default 8 x 8 size the third name starts at x = 16.
// The picture is named after the sheet, as in "effect0.plist.png".
void FighterFixture::writeSheet(const std::string& sheet, const std::vector<std::string>& frameNames, int w, int h) {
    const std::string picture = sheet + ".png";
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
    testing_support::writeTestTone(path(name), 0.5f); // half a second: outlasts any check
}

int FighterFixture::soundsPlaying() const { return glen::SoundEngine::shared().playingEffects(); }

// Looks at direct children only. The pointers do not own the nodes.
std::vector<glen::Node*> FighterFixture::childrenShowing(glen::Node* parent, const std::string& texture) {
    std::vector<glen::Node*> found;
    for (const auto& c : parent->getChildren())
        if (c->textureName() == texture) found.push_back(c.get());
    return found;
}
