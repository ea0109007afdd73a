/*
 * Shows a single board for the type given to init, on the shared panel. init builds the panel,
 * adds the list and sends the request; onGetRankCallback later fills the list and the player's
 * row.
 */
#include "online/RankingLayer.h"

#include "data/GameData.h"
#include "director/Director.h"

using namespace glen;

bool RankingLayer::init(int type) {
    // Any type other than 1 counts as 2, so the later choices need to test only for 1.
    type_ = type == 1 ? 1 : 2;
    const Size win = Director::getInstance()->getWinSize();
    Look look;
    look.popup.touchPriority = -1280;
    look.popup.menuPriority = -1281;
    look.popup.clearsNoPopup = true;
    look.popup.dimAlpha = 0; // the result screen beneath already dims the battle
    look.closeX = win.width - 90;
    look.closeMenuPriority = -1281;
    look.nicknameBeforeAnswer = "";
    if (!initPanel(look)) return false;
    list_ = addList();
    if (!list_) return false;
    list_->setName("list");
    if (GameData::shareGameData()->g_wjms) title_->setTexture(kEndlessTitle);
    valueHead_->setString(type_ == 1 ? "分数：" : "杀敌：");
    requestTop(type_ == 1 ? "myscore" : "mykill", &RankingLayer::onGetRankCallback);
    return true;
}

void RankingLayer::onGetRankCallback(HttpClient*, HttpResponse* response) {
    auto text = topAnswer("onGetRankCallback", response, true);
    if (!text) {
        // The player's row keeps its bare prefixes here.
        list_->showUnavailable();
        return;
    }
    list_->parseXML(*text);
    showOwnRow(list_, type_ == 1 ? kBestScorePrefix : kBestKillPrefix);
}
