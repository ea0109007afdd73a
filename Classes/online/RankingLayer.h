// The result screens' leaderboard: one board, the normal mode's best scores
// (type 1) or the endless mode's best kills (type 2), over the result screen.
#pragma once

#include "online/RankPanel.h"

class RankingLayer : public RankPanel {
public:
    static glen::Ptr<RankingLayer> create(int type) { return glen::makeRef<RankingLayer>(type); }
    bool init(int type);

    void onGetRankCallback(glen::HttpClient* sender, glen::HttpResponse* response);

private:
    int type_ = 1;
    RanklistLayer* list_ = nullptr;
};
