// The volume the player stored in the settings panel is the one heard after
// the next start, when the title preloads the sounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "data/ProfileKeys.h"
#include "media/SoundEngine.h"
#include "resources/FileUtils.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"

TEST(AudioVolume, PreloadAppliesTheStoredVolumeToMusicAndEffects) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("marbleglen-audio-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    glen::FileUtils::instance().setWritablePath(dir.string());
    auto& sound = glen::SoundEngine::shared();
    struct Case {
        bool stored;
        float value, heard;
    };
    for (const Case& c :
         {Case{false, 0, 1.0f}, Case{true, 0.0f, 0.0f}, Case{true, 0.25f, 0.25f}, Case{true, 1.0f, 1.0f}}) {
        // The first case runs on the fresh profile, before anything is stored.
        if (c.stored) glen::KeyValueStore::shared().setFloat(profile::INSTALLVALUE, c.value);
        sound.setMusicVolume(0.5f);
        sound.setEffectsVolume(0.5f);
        Audio::sharedAudio()->preload();
        EXPECT_FLOAT_EQ(sound.musicVolume(), c.heard) << c.value;
        EXPECT_FLOAT_EQ(sound.effectsVolume(), c.heard) << c.value;
    }
    glen::FileUtils::instance().setWritablePath("");
    std::filesystem::remove_all(dir);
}
