// The squad screen: the two balances, the four tabs (hero, pets, evolution,
// items) with one panel shown at a time, and the back and adventure buttons.
// Every tab change builds its panel again from the profile and the record
// files, so a panel always shows what is stored.
#pragma once

#include <array>

#include "scene/LabelAtlas.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/MenuItem.h"

class ConfigBasic;

class ConfigScene : public glen::Layer {
public:
    // Where the counters' digits stand on the top bar, centred in their pills.
    static constexpr float kCounterY = 54;
    static constexpr int kTabTags[4] = {11, 22, 33, 44};

    static glen::Ptr<glen::Scene> scene();
    static glen::Ptr<ConfigScene> create();
    bool init() override;
    void onExit() override;

    void choiceLayer(glen::MenuItem* sender);
    void menuPlayCallback(glen::MenuItem* sender);
    void menuBackCallback(glen::MenuItem* sender);
    void shopCallback(glen::MenuItem* sender);
    void keyBackClicked() override;
    void update(float dt) override;

    // The panel shown (child tag 1-4).
    ConfigBasic* getPanel() const;

private:
    void showPanel(int tabTag);
    void highlightTab(int tabTag);
    void leave(bool adventure);

    glen::Size visible;
    std::array<glen::Ptr<glen::MenuItem>, 4> tabs;
    glen::Ptr<glen::Sprite> highlight;
    int selectedTab = 11;
    glen::Ptr<glen::LabelAtlas> diamondLabel, zobeanLabel;
    int shownDiamonds = 0, shownZobeans = 0;
    glen::Ptr<glen::Sprite> topBar;
    glen::Ptr<glen::MenuItem> backButton, playButton;
    bool backKeyOn = false;
    bool leaving = false;
};
