// What the two leaderboard panels share: the panel and its title, the column
// heads, the player's own row (avatar, nickname, rank and best), the close
// button and the nickname overlay with its SetNickname call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "online/AccountWrites.h"
#include "online/RanklistLayer.h"
#include "scene/LabelTTF.h"
#include "scene/Sprite.h"
#include "ui/EditBox.h"
#include "ui/Menu.h"
#include "widgets/PopupLayer.h"

class RankPanel : public PopupLayer {
public:
    static constexpr const char* kNormalTitle = "jieshu/rank_pt.png";
    static constexpr const char* kEndlessTitle = "jieshu/rank_wj.png";
    static constexpr const char* kRankPrefix = "排名: ";
    static constexpr const char* kBestScorePrefix = "最高分数：";
    static constexpr const char* kBestKillPrefix = "最高杀敌：";
    static constexpr const wchar_t* kMsgNoUser = L"找不到用户信息，请登录";
    static constexpr int kNicknameMaxCharacters = 10;

    // The nickname overlay.
    void changeNameCallback();
    void gaiming_enterCallBack();
    void gaiming_cancelCallBack();
    // The SetNickname answer (its log banner is "onChangeNameCallback").
    void onNicknameAnswer(AccountWrites::Delivery delivery, const std::string& text);
    void resumeCallback() { closePopup(); }

    // The overlay while it exists (it stays, hidden, while a rename is sent).
    glen::ColorLayer* getOverlay() const { return overlay_.get(); }

protected:
    struct Look {
        PopupLayer::Options popup;
        float closeX; // the close button's x (its y is H / 2 + 120)
        int closeMenuPriority;
        const char* nicknameBeforeAnswer;
    };
    bool initPanel(const Look& look);
    // A list on the panel at z 1000.
    RanklistLayer* addList();
    // GetTop for `type` ("myscore" or "mykill"), answered to `completion`.
    template <class Panel>
    void requestTop(const char* type, void (Panel::*completion)(glen::HttpClient*, glen::HttpResponse*)) {
        sendTop(type, static_cast<Panel*>(this),
                [panel = static_cast<Panel*>(this), completion](glen::HttpClient* c, glen::HttpResponse* r) {
                    (panel->*completion)(c, r);
                });
    }
    void sendTop(const char* type, glen::Ref* target,
                 std::function<void(glen::HttpClient*, glen::HttpResponse*)> completion);
    // The list text of a GetTop answer; none (with the failure handled) otherwise.
    std::optional<std::string> topAnswer(const char* handlerName, glen::HttpResponse* response, bool toastOnFailure);
    void showOwnRow(const RanklistLayer* list, const char* bestPrefix);
    // Menus the overlay switches off while it is open, besides close and rename.
    virtual std::vector<glen::Menu*> otherMenus() const { return {}; }
    void setMenusEnabled(bool enabled);
    void removeOverlay();

    glen::Ptr<glen::Sprite> panelSprite_, title_;
    glen::Ptr<glen::LabelTTF> valueHead_, nicknameText_, rankText_, bestText_;
    glen::Menu* closeMenu_ = nullptr;
    glen::Menu* changeNameMenu_ = nullptr;
    glen::Ptr<glen::ColorLayer> overlay_;
    glen::Ptr<glen::EditBox> nameBox_;
    glen::Menu* overlayMenu_ = nullptr;
    std::vector<RanklistLayer*> lists_; // children of the panel sprite
    std::string pendingName_;
};
