// The world map's leaderboard: two boards behind two tabs, the normal mode's
// best scores and the endless mode's best kills, both fetched on opening.
#pragma once

#include <cstdint>

#include "online/RankPanel.h"

class RanklevelLayer : public RankPanel {
public:
    static glen::Ptr<RanklevelLayer> create() { return glen::makeRef<RanklevelLayer>(); }
    bool init() override;

    void rank_putongCallback();
    void rank_wujingCallback();
    void onGetRankScoreCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onGetRankKillCallback(glen::HttpClient* sender, glen::HttpResponse* response);

    bool showsEndless() const { return endless_; }

protected:
    std::vector<glen::Menu*> otherMenus() const override;

private:
    void chooseTab(bool endless);

    RanklistLayer* scoreList_ = nullptr;
    RanklistLayer* killList_ = nullptr;
    glen::Menu* normalTab_ = nullptr;
    glen::Menu* endlessTab_ = nullptr;
    void markTabs(bool endless);
    static constexpr float kChosenTabScale = 1.1f;
    static constexpr uint8_t kOtherTabOpacity = 150;
    glen::Sprite* normalTabFace_ = nullptr;
    glen::Sprite* endlessTabFace_ = nullptr;
    bool endless_ = false;
};
