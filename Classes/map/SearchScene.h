// The encounter search of normal mode, added over the world map: a short
// search animation, then the enemy of the chosen area with its grade and
// level, the capture-mode choice (remembered in the profile) and the buttons
// to fight or to run back to the map.
#pragma once

#include "scene/LabelTTF.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

class SearchScene : public glen::ColorLayer {
public:
    static constexpr const char* kNormalCaptureLine = "免费，成功率低";
    static constexpr const char* kAdvancedCaptureLine = "用捕捉卡或2佐豆，成功率高";
    static constexpr int kNormalCaptureTag = 1234;

    static glen::Ptr<SearchScene> create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void addPetData();
    void findEnemyPet();
    void buzuoCallBack(glen::MenuItem* button);
    void menuMainCallback();
    void resumeCallback();
    void keyBackClicked() override;
    bool touchBegan(const glen::Touch&) override { return true; }

    // The enemy number drawn for an area: 0-34, 36-70 or 72-106; any other
    // area keeps `current`.
    static int drawEnemyNumber(int area, int current);

    int goldStars() const { return goldStarCount; }
    bool revealed() const { return revealed_; }

private:
    void close();

    glen::Ptr<glen::Sprite> captureGlow;
    glen::Ptr<glen::Menu> captureMenu, mainMenu;
    glen::Ptr<glen::Sprite> enemySprite;
    glen::Ptr<glen::LabelTTF> levelLabel;
    glen::Layer* opener = nullptr;
    int goldStarCount = 0;
    bool revealed_ = false;
    bool closing_ = false;
};
