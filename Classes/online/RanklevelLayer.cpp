/*
 * Runs the two-board leaderboard on the shared panel. init adds both lists, hides the kill list
 * and requests both boards at once, so the answers may come in either order and before or after a
 * tab press. chooseTab records the choice in endless_, and each answer handler checks it before
 * writing the player's row, which the two boards share.
 */
#include "online/RanklevelLayer.h"

#include "core/Log.h"
#include "director/Director.h"
#include "widgets/MenuScaleItem.h"

using namespace glen;

bool RanklevelLayer::init() {
    Look look;
    look.popup.touchPriority = -128;
    look.popup.menuPriority = -165;
    look.popup.clearsNoPopup = true;
    look.popup.dimAlpha = 220;
    look.closeX = 535;
    look.closeMenuPriority = -165;
    look.nicknameBeforeAnswer = "1";
    if (!initPanel(look)) return false;

    scoreList_ = addList();
    killList_ = addList();
    if (!scoreList_ || !killList_) return false;
    scoreList_->setName("scoreList");
    killList_->setName("killList");
    killList_->setVisible(false);

    const Size win = Director::getInstance()->getWinSize();
    // Builds one tab in a menu of its own, so that markTabs can enable and disable each tab alone.
    // The face goes out through the reference for dimming; both raw pointers rely on the panel
    // sprite keeping the menu.
    auto tab = [&](const char* picture, float dx, void (RanklevelLayer::*handler)(), Sprite*& face) -> Menu* {
        auto sprite = Sprite::create(picture);
        if (!sprite) return nullptr;
        face = sprite.get();
        auto item = MenuScaleItem::create(
            sprite.get(), nullptr, [this, handler](MenuItem*) { (this->*handler)(); }, true);
        item->setPosition(win.width / 2 + dx, win.height / 2 - 620);
        auto menu = Menu::create({item.get()});
        menu->setPosition(0, 0);
        menu->setHandlerPriority(-165);
        panelSprite_->addChild(menu.get(), 3);
        return menu.get();
    };
    normalTab_ = tab("jieshu/rank_putong.png", -170, &RanklevelLayer::rank_putongCallback, normalTabFace_);
    normalTab_->setName("normalTabMenu");
    endlessTab_ = tab("jieshu/rank_wujing.png", 125, &RanklevelLayer::rank_wujingCallback, endlessTabFace_);
    endlessTab_->setName("endlessTabMenu");
    // Opens on the normal tab; the value head keeps its plain text until a tab is chosen.
    markTabs(false);

    requestTop("myscore", &RanklevelLayer::onGetRankScoreCallback);
    requestTop("mykill", &RanklevelLayer::onGetRankKillCallback);
    valueHead_->setString("分数");
    return true;
}

std::vector<Menu*> RanklevelLayer::otherMenus() const {
    std::vector<Menu*> menus;
    for (Menu* m : {normalTab_, endlessTab_})
        if (m) menus.push_back(m);
    return menus;
}

void RanklevelLayer::chooseTab(bool endless) {
    endless_ = endless;
    markTabs(endless);
    title_->setTexture(endless ? kEndlessTitle : kNormalTitle);
    valueHead_->setString(endless ? "杀敌：" : "分数：");
    // If the chosen board has no answer yet, its rank and best are empty and only the prefixes
    // show; the answer handler fills them in later.
    showOwnRow(endless ? killList_ : scoreList_, endless ? kBestKillPrefix : kBestScorePrefix);
    scoreList_->setVisible(!endless);
    killList_->setVisible(endless);
}

void RanklevelLayer::markTabs(bool endless) {
    // The chosen tab takes no press and stands out, full and larger; the
    // other is dimmed. (Dimming the chosen one read as "not chosen".)
    struct Tab {
        Menu* menu;
        Sprite* face;
        bool chosen;
    };
    for (const Tab& t : {Tab{normalTab_, normalTabFace_, !endless}, Tab{endlessTab_, endlessTabFace_, endless}}) {
        if (t.menu) {
            // With the endless tab chosen, its menu is disabled, its item drawn at 1.1 and its
            // face at 255, while the normal tab is enabled at 1.0 and 150.
            t.menu->setEnabled(!t.chosen);
            for (auto& item : t.menu->getChildren()) item->setScale(t.chosen ? kChosenTabScale : 1.0f);
        }
        if (t.face) t.face->setOpacity(t.chosen ? 255 : kOtherTabOpacity);
    }
}

void RanklevelLayer::rank_putongCallback() { chooseTab(false); }
void RanklevelLayer::rank_wujingCallback() { chooseTab(true); }

void RanklevelLayer::onGetRankScoreCallback(HttpClient*, HttpResponse* response) {
    auto text = topAnswer("onGetRankScoreCallback", response, true);
    if (!text) {
        scoreList_->showUnavailable();
        return;
    }
    scoreList_->parseXML(*text);
    // An answer that arrives after a switch to the endless tab fills its list but must not
    // overwrite the kill figures in the shared row.
    if (!endless_) showOwnRow(scoreList_, kBestScorePrefix);
}

void RanklevelLayer::onGetRankKillCallback(HttpClient*, HttpResponse* response) {
    // Only the list: the texts follow when its tab is chosen.
    auto text = topAnswer("onGetRankKillCallback", response, false);
    if (!text) {
        killList_->showUnavailable();
        return;
    }
    killList_->parseXML(*text);
    // Needed when the endless tab was chosen before this answer came: chooseTab then had only
    // empty figures to show.
    if (endless_) showOwnRow(killList_, kBestKillPrefix);
}
