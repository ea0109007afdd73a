// The title: the artwork, the loading of every game texture with a
// percentage, the falling leaves, and the play button that prepares a fresh
// installation and leads on into the game. The Back key offers to leave.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "scene/LabelTTF.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/Menu.h"

namespace glen {
class Texture;
}

class MenuGameScene : public glen::Layer {
public:
    // The resource pack's list of textures to load, one name a line.
    static constexpr const char* kLoadListFile = "textures.txt";

    static glen::Ptr<glen::Scene> scene();
    static glen::Ptr<MenuGameScene> create();
    ~MenuGameScene() override;
    bool init() override;
    void onExit() override;

    void addload();
    void loadingCallBack(const std::string& name, glen::Texture* texture);
    void addsp();
    void playLeafAnim(glen::Node* leaf);
    void resetLeafPos(glen::Node* leaf);
    void menuCwlCallback();
    void keyBackClicked() override;

    // The first press on a new installation: the starting profile, the
    // record files, pet 0 deployed and enemy 0 loaded. Nothing when done before.
    static void firstRunSetUp();
    // The list's names in order; empty (logged) when the list is missing.
    static std::vector<std::string> readLoadList();

    int getLoadTotal() const { return loadTotal; }
    int getLoadCount() const { return loadCount; }
    int getLoadPercent() const { return loadPercent; }
    bool playButtonShown() const { return playMenu != nullptr; }
    // The completion (counting duplicates) on which the play button came; 0 before.
    int playShownAtCompletion() const { return shownAtCompletion; }

private:
    void request(const std::string& name);
    void showPlayButton();

    int loadTotal = 0; // distinct files of the load list
    int loadCount = 0; // completions so far, duplicates included
    int loadPercent = 0;
    // The percentage on screen: the label is redrawn at most once a frame.
    int shownPercent = -1;
    int filesLoaded = 0;
    int shownAtCompletion = 0;
    bool loadStarted = false;
    std::shared_ptr<MenuGameScene*> selfHandle =
        std::make_shared<MenuGameScene*>(this); // distinct files whose first request has completed
    std::unordered_set<std::string> loaded;
    // Repeated names of the list wait for their first request to complete, so
    // a file is decoded once and its repeats are always answered after it.
    std::unordered_map<std::string, int> repeatsWaiting;
    glen::Ptr<glen::Sprite> loadingSprite;
    glen::Ptr<glen::LabelTTF> percentLabel;
    glen::Ptr<glen::Menu> playMenu;
};
