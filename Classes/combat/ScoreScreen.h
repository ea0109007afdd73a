// The panel the three end-of-battle score screens share: a bouncing panel
// with continue, back and ranking buttons, a score and a best-score label that
// count up every frame, and optionally the diamond reward with its glow.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "combat/ModalLayer.h"

namespace glen {
class LabelAtlas;
class Menu;
class Sprite;
} // namespace glen

class ScoreScreen : public ModalLayer {
public:
    void update(float dt) override;
    void keyBackClicked() override;

    void menuMainCallback();
    void backCallback();
    void rankCallback();

    // Observation for tests and the automation dump.
    int reward() const { return reward_; }
    bool doubled() const { return doubled_; }
    int shownScore() const { return shownScore_; }
    int targetScore() const { return targetScore_; }
    int shownReward() const { return shownReward_; }
    glen::Sprite* panel() const { return panel_; }
    glen::Menu* buttons() const { return menu_; }
    glen::LabelAtlas* rewardLabel() const { return rewardLabel_; }

protected:
    struct Look {
        const char* panel;
        std::vector<float> bounce;
        bool fadeIn;     // start transparent and dim in 0.4 s
        bool backLeaves; // the Back key (after 1.2 s) does what continue does
        int rankingType;
        const char* scoreCaption = "本局得分";
        const char* bestCaption = "最高纪录";
    };
    bool initScreen(const Look& look, int score, int best);
    // The diamond reward row; `badge` shows the double-coin mark.
    void addReward(int amount, bool badge);
    // A caption in the panel's brown lettering, left-aligned at (x, y) in the panel.
    void addCaption(const std::string& text, float x, float y, float size = 28);
    // A second button row element: the share-image button at (w/2 - 30, 220).
    void addShareButton(std::function<void()> onPress);

    glen::Sprite* panel_ = nullptr;
    glen::Menu* menu_ = nullptr;
    glen::LabelAtlas* scoreLabel_ = nullptr;
    glen::LabelAtlas* bestLabel_ = nullptr;
    glen::LabelAtlas* rewardLabel_ = nullptr;
    int shownScore_ = 0, targetScore_ = 0;
    int shownReward_ = 0, reward_ = 0;
    bool doubled_ = false;
    int rankingType_ = 1;

private:
    bool backReady_ = false;
    bool backLeaves_ = false;
    bool left_ = false;
};

// The diamond reward of a won battle in the area; doubled (using one charge)
// when a double-coin charge is held.
int drawAreaReward(int area);
// Uses one charge of the profile int `key` when at least one is held.
bool useCharge(const char* key);
