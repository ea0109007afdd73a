// The evolution panel: the player picks a target pet and a pet for it to
// devour; evolving adds part of the devoured pet's strength and its points to
// the target and removes the devoured pet for good.
#pragma once

#include "squad/ConfigBasic.h"

#include <array>

#include "scene/LabelTTF.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "squad/SquadRules.h"
#include "ui/MenuItem.h"

class CwjhLayer : public ConfigBasic {
public:
    static constexpr float kCaptionDrop = 190; // the slot captions, below the window's top
    // The result area's scale and where its own origin lands on the panel.
    static constexpr float kResultScale = 0.65f;
    static constexpr glen::Vec2 kResultOrigin{60, 74};
    static glen::Ptr<CwjhLayer> create();
    void initUI() override;

    void scrollViewDidClick(glen::ScrollView* view, glen::Node* card) override;
    bool touchBegan(const glen::Touch& touch) override;
    void chongzhiCallback(glen::MenuItem* sender);
    // The evolve button: asks before jinhuaCallback eats the devoured pet.
    void askToEvolve(glen::MenuItem* sender);
    void jinhuaCallback(glen::MenuItem* sender);

    // Where the two slots stand (the target on the right).
    glen::Vec2 targetSlotPosition() const;
    glen::Vec2 devourSlotPosition() const;

private:
    void clearChoice();
    void clearDevoured();
    void moveBars(std::array<glen::Ptr<glen::ProgressTimer>, 4>& bars, const std::array<int, 4>& values);
    void showPicture(glen::Sprite* sprite, int picture);
    void moveCursor(glen::Vec2 to);
    void placeMarker(glen::Sprite* marker, int n, float dx);
    bool slotContains(glen::Vec2 slot, glen::Vec2 point) const;

    glen::Size slotSize{120, 120};
    int target = -1;
    int targetPicture = 0;
    int devoured = -1;
    int devouredLevel = 0;
    squadrules::Contribution contribution;
    glen::Ptr<glen::Sprite> targetImage, devourImage, cursor, resultPicture;
    glen::Ptr<glen::Node> resultArea;
    glen::Ptr<glen::LabelTTF> resultName;
    std::array<glen::Ptr<glen::ProgressTimer>, 4> previewBars, currentBars;
    glen::Ptr<glen::Node> markers; // in the list's container; never hit by a click
    glen::Ptr<glen::Sprite> targetMarker, devourMarker;
    glen::Ptr<glen::MenuItem> resetButton, evolveButton;
};
