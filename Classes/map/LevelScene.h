// The world map: the hub between battles. Three areas opened by the hero's
// level, the normal mode (encounter search) and the endless mode, the two
// currency counters, the buttons of the other screens and a drifting sky.
#pragma once

#include <array>

#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

class LevelScene : public glen::Layer {
public:
    static constexpr const char* kNormalModeLine = "寻找对手，胜利抽卡";
    static constexpr const char* kEndlessModeLine = "连续迎战，越战越强";
    // The area hint's height: in the plaque's place while no area is chosen,
    // above the mode captions while the plaque shows one.
    static constexpr float kAreaHintY = 240;
    static constexpr float kAreaHintOverPlaqueY = 372;
    static glen::Ptr<glen::Scene> scene();
    static glen::Ptr<LevelScene> create();
    bool init() override;
    ~LevelScene() override;
    void onExit() override;

    // Area and mode buttons.
    void menuPlayCallback(glen::MenuItem* areaButton);
    void ptmsPlayCallback();
    void wjmsPlayCallback();
    void findEnemyPet();
    void NewbieCallback();

    // Buttons of the other screens. The top bar's three are shared with the
    // squad screen and the shop, which pass their own layer.
    static void topCallback1(glen::Node* owner);
    static void topCallback2(glen::Node* owner);
    static void topCallback3(glen::Node* owner);
    void menuMenuCallback1();
    void menuMenuCallback2();
    void menuMenuCallback3();
    // The squad screen on panel `tab` (1 hero, 2 pets, 3 item bag), through the fade.
    void openSquad(int tab);
    void menuMenuCallback4();
    void gonggaoCallback();
    void libaoCallback();
    void bangzhuCallback();
    void VIPCallback();
    void oneGonggao();

    void keyBackClicked() override;
    void update(float dt) override;
    void mapRun();

    // What the screen shows, for the game's own checks and its tests.
    glen::MenuItem* areaButton(int area) const { return areaButtons[area - 1].get(); }
    glen::Sprite* lockCloud(char pair, int index) const;
    glen::Sprite* getGiftGlow() const { return giftGlow.get(); }
    // The area names on the plaque, by area 1..3.
    static const char* areaName(int area);

private:
    void sendEntryRequests();
    void buildLockClouds(int heroLevel);
    void buildAreaButtons(int heroLevel);
    // A padlock over a locked island and a tap catcher that says when it opens.
    void addAreaLock(int area);
    void buildMenus();
    void showAreaChosen(int area);
    void showAreaHint(float y);
    void startMapTutorial();
    void refreshCounter(const char* key, int& shown, glen::LabelAtlas* label);

    float cloudAX = 640.0f, cloudBX = 640.0f;
    glen::Ptr<glen::Sprite> cloudStrip1, cloudStrip2;
    std::array<glen::Ptr<glen::Sprite>, 2> cloudsA, cloudsB;
    std::array<glen::Ptr<glen::MenuItem>, 3> areaButtons;
    glen::Ptr<glen::Sprite> areaHighlight;
    glen::Ptr<glen::Sprite> areaPlaque;
    glen::Ptr<glen::LabelTTF> areaNameLabel;
    glen::Ptr<glen::Menu> modeMenu;
    glen::Ptr<glen::MenuItem> normalModeButton, endlessModeButton;
    glen::Ptr<glen::LabelAtlas> diamondLabel, zobeanLabel;
    int shownDiamonds = 0, shownZobeans = 0;
    glen::Ptr<glen::Sprite> vipCrown;
    glen::Ptr<glen::MenuItem> vipButton;
    glen::Ptr<glen::Sprite> giftGlow;
    glen::Ptr<glen::Menu> tutorialMenu;
    // "Choose an area" while none is chosen; taps on the locked islands.
    glen::Ptr<glen::LabelTTF> areaHint;
    glen::Ptr<glen::Menu> lockMenu;
    std::string crownPicture;
};
