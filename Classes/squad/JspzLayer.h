// The hero panel: portrait, level and experience, the level bought with
// diamonds, and the three hero skill slots filled from the skill catalogue.
#pragma once

#include "squad/ConfigBasic.h"

#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "ui/MenuItem.h"

class JspzLayer : public ConfigBasic {
public:
    static constexpr float kCostLabelX = 226; // the middle of the level-up button's pill
    static glen::Ptr<JspzLayer> create();
    void initUI() override;

    void setMaxEx();
    void shengjiCallBack(glen::MenuItem* sender);
    void getshengjiCallFunc();
    // The three skill callbacks differ only in the number they hand to chooseSlot, so what a tap
    // does is changed there, once for all three.
    void jinengCallBack1(glen::MenuItem* sender) { chooseSlot(1); }
    void jinengCallBack2(glen::MenuItem* sender) { chooseSlot(2); }
    void jinengCallBack3(glen::MenuItem* sender) { chooseSlot(3); }
    void scrollViewDidClick(glen::ScrollView* view, glen::Node* item) override;
    void moveEmpty();
    glen::Ptr<glen::Node> createBothDirectionContainer(glen::Size size);
    void testBothDirectionScrollview();
    void update(float dt) override;

    // The skill catalogue's description of a hero skill id 1-6.
    static const char* skillDescription(int id);

    int getSelectedSlot() const { return selectedSlot; }
    bool isReady() const { return ready; }

private:
    void chooseSlot(int slot);
    void showCost();
    void showPortrait();
    glen::Vec2 slotPosition(int slot) const;

    // Starts at the value squadrules::heroMaxExp gives for hero level 0.
    int maxExp = 100;
    int shownExp = 0;
    bool ready = true;
    // Starts at 0, a number that none of the three skill callbacks passes.
    int selectedSlot = 0;
    glen::Ptr<glen::Sprite> portrait;
    glen::Ptr<glen::LabelAtlas> levelLabel, expLabel;
    glen::Ptr<glen::ProgressTimer> expBar;
    glen::Ptr<glen::MenuItem> levelUpButton;
    glen::Ptr<glen::LabelTTF> costLabel;
    glen::Ptr<glen::MenuItem> slotButtons[3];
    glen::Ptr<glen::Sprite> marker;
    glen::Ptr<glen::ScrollView> skillList;
};
