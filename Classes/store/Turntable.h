// The lucky wheel: eight prize cells in a ring around the start button. A spin
// costs one ticket (item 1), runs a highlight two laps and more around the
// ring with steps that never get shorter, and stops on a cell drawn with the
// service's weights. The prize drops in as a card and is collected by tapping
// it once it has landed. The drawn prize is kept in the profile from the draw
// until it is collected, so a game closed in between shows it again.
#pragma once

#include <array>
#include <vector>

#include "scene/LabelTTF.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "store/Gzi.h"
#include "store/Zp_BoxData.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

// Spins left: mirrored in profile "LOTTERYNUM" and in item 1's amount.
extern int turntable_times;

class Turntable : public glen::Layer {
public:
    static constexpr int kBackgroundTag = 9001;
    static constexpr int kMenuTag = 9201;
    static constexpr const char* kNoTicket = "没有可用的抽奖券";
    static constexpr const char* kNotAvailable = "抽奖暂未开放，请稍后再试";
    static constexpr const char* kTapPrize = "点击奖品卡，领取奖励";

    static glen::Ptr<glen::Scene> scene();
    static glen::Ptr<Turntable> create();
    // Asks the service for the wheel's weights ("GetDraw") and stores them in
    // the hub when they come; for a wheel opened without passing the map.
    static void fetchWeights();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void runPlay();
    void runAct(float dt);
    void changeBox(int index, bool highlighted);
    void returnPlay();
    bool touchBegan(const glen::Touch& touch) override;
    void keyBackClicked() override;

    // The draw: the first cell whose running bound exceeds a, a in [0, total).
    static int cellFor(const std::array<int, 8>& bounds, long a);

    // The spin's pace, on game time: a quick run, then the last eight steps
    // slow down onto the prize. Step n (1-based) of a spin of `steps` steps
    // comes this long after step n - 1 (after the start for the first).
    static constexpr float kRunStepSeconds = 0.05f;
    static constexpr std::array<float, 8> kClosingStepSeconds{0.07f, 0.09f, 0.12f, 0.15f, 0.19f, 0.24f, 0.30f, 0.36f};
    static float stepSeconds(int n, int steps);
    // When the spin's steps are due, from its start: the running sum of stepSeconds.
    static double stepDue(int n, int steps);

    std::array<int, 8> oddsBounds{};
    int cursorIndex = 0;
    int stepCount = 0;
    int targetSteps = 0;
    int lapOffset = 0;
    glen::Sprite* prizeCard = nullptr;
    glen::Menu* startMenu = nullptr;
    glen::LabelTTF* timesLabel = nullptr;
    glen::Ptr<Zp_BoxData> prizeBox;
    glen::Ptr<Gzi> prizeCell;
    glen::ColorLayer* dimLayer = nullptr;
    glen::LabelTTF* prizeHint = nullptr; // over the prize card until it is taken

    // For the screen's own checks and its tests.
    glen::MenuItem* startButton() const { return startButton_; }
    glen::MenuItem* returnButton() const { return returnButton_; }
    glen::Sprite* cell(int index) const { return cells_[index]; }
    glen::Sprite* background() const { return background_; }
    bool spinning() const { return spinning_; }
    // When each step of the last spin came, in game time from its start.
    const std::vector<double>& stepTimes() const { return stepTimes_; }

private:
    void takeOdds();
    void drawPets();
    void buildRing();
    void refreshTimes();
    // Shows the drawn prize's card; `landed` puts it down at once (a prize
    // carried over from an earlier run of the game).
    void showPrize(int index, bool landed);
    void collect();

    glen::Sprite* background_ = nullptr;
    std::array<glen::Sprite*, 8> cells_{};
    std::array<glen::Vec2, 8> cellPositions_{};
    glen::MenuItem* startButton_ = nullptr;
    glen::MenuItem* returnButton_ = nullptr;
    std::vector<double> stepTimes_;
    double spinElapsed_ = 0; // game time since the spin started
    bool spinning_ = false;
    bool leaving_ = false;
};
