// The pet panel: the list of every pet (a double tap on a card deploys it),
// the selected pet in detail, its level bought with diamonds and the naming
// dialog.
#pragma once

#include "squad/ConfigBasic.h"

#include <array>

#include "scene/LabelAtlas.h"
#include "scene/LabelTTF.h"
#include "scene/ParticleSystem.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "ui/MenuItem.h"

class CwpzLayer : public ConfigBasic {
public:
    static constexpr float kHintY = 575; // in the gap between the skill row and the pet list
    static glen::Ptr<CwpzLayer> create();
    void initUI() override;

    void scrollViewDidClick(glen::ScrollView* view, glen::Node* card) override;
    void shengjiCallBack(glen::MenuItem* sender);
    void getshengjiCallFunc();
    void gaimingCallBack(glen::MenuItem* sender);
    void gaiming_updata();
    void setParticleColor(int grade);
    // Bar maxima: hit points, physical attack, magic attack, evolution points.
    static std::array<int, 4> maxAttribute() { return {15000, 750, 750, 9}; }

    int getSelectedPet() const { return selectedPet; }
    bool isReady() const { return ready; }

private:
    void fitName();
    void showPet(const PetRecord& pet, bool animateBars);
    void showCost(const PetRecord& pet);
    void placeSelectionFrame(int n);

    int selectedPet = 0;
    bool ready = true;
    glen::Ptr<glen::Node> markers; // in the list's container; never hit by a click
    glen::Ptr<glen::Sprite> selectionFrame;
    glen::Ptr<glen::Sprite> picture;
    glen::Ptr<glen::LabelAtlas> levelLabel;
    glen::Ptr<glen::LabelTTF> nameLabel;
    std::array<glen::Ptr<glen::Sprite>, 3> skillIcons;
    std::array<glen::Ptr<glen::ProgressTimer>, 4> bars;
    glen::Ptr<glen::ParticleSystem> gradeParticle;
    glen::Ptr<glen::MenuItem> levelUpButton, namingButton;
    glen::Ptr<glen::LabelTTF> costLabel;
};
