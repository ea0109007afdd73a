// The store screens headless: the game screen fixture with the record files
// of a fresh installation copied, a recording host bridge (toasts), and the
// hub's online offers cleared.
#pragma once

#include "support/GameScreenFixture.h"

#include <string>
#include <vector>

#include "map/LevelScene.h"
#include "shell/RecordingHostBridge.h"
#include "storage/KeyValueStore.h"

class StoreFixture : public GameScreenFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static glen::KeyValueStore& profileStore() { return glen::KeyValueStore::shared(); }
    // Amount of item n in the writable item file.
    static int itemAmount(int n);
    static void setItemAmount(int n, int amount);
    static std::string fileText(const char* writableFile);
    // The world map, shown (its tutorial already seen).
    LevelScene* openMap();
    // Texts of the labels anywhere under `node`.
    static std::vector<std::string> labelTexts(glen::Node* node);
    static int countText(glen::Node* node, const std::string& text);
    // The button under `node` whose face shows `picture`.
    template <class T>
    static T* find(glen::Node* node) {
        for (auto& c : node->getChildren()) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
            if (auto* t = find<T>(c.get())) return t;
        }
        return nullptr;
    }

    RecordingHostBridge* bridge = nullptr;
    glen::Ptr<LevelScene> map_;
};
