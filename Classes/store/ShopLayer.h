// The shop: ZoBeans are exchanged for diamond packs. It opens over the world
// map and the squad screen (mode 0), over a running fight from its top bar
// (mode 1, the fight is held until the shop closes) and from the battle's
// not-enough-diamonds prompt (mode 2). It blocks every touch below it.
#pragma once

#include "scene/LabelAtlas.h"
#include "scene/Layer.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

class ShopLayer : public glen::ColorLayer {
public:
    static constexpr int kTouchPriority = -148;
    static constexpr int kMenuPriority = -165;
    static constexpr const char* kNotEnoughZobeans = "佐豆不足，请购买!";
    static constexpr const char* kMoreDiamonds = "点击下方的钻石礼包，用佐豆兑换钻石";
    static constexpr const char* kMoreZobeans = "佐豆可以在幸运转盘中赢取";
    static constexpr const char* kGuideTitle = "兑换说明";
    static constexpr const char* kGuideRate = "1佐豆 = 1000钻石";
    static constexpr const char* kGuideUses = "钻石可用于升级英雄和战宠、在战斗中补充英雄技能和捕捉";
    static constexpr const char* kGuideBeans = "佐豆可在幸运转盘中赢取，用来兑换钻石、VIP卡和礼包卡";

    struct Pack {
        int tag;
        const char* picture;
        float x, y;
        const char* caption;
        int cost; // ZoBeans
        int diamonds;
        int minimumBeans; // the purchase needs strictly more than this
    };
    static const Pack kPacks[3];

    static glen::Ptr<ShopLayer> create(int mode);
    bool initShop(int mode);

    void buychangeCallBack(glen::MenuItem* sender);
    void resumeCallback();
    void keyBackClicked() override { resumeCallback(); }
    bool touchBegan(const glen::Touch&) override { return true; }
    void update(float dt) override;
    void onEnter() override;

    int openMode = 0;
    glen::LabelAtlas* diamondLabel = nullptr;
    glen::LabelAtlas* zobeanLabel = nullptr;
    int shownDiamonds = 0;
    int shownZobeans = 0;

    glen::MenuItem* packButton(int tag) const;
    glen::MenuItem* closeButton() const { return closeButton_; }
    glen::Menu* topBarMenu() const { return topBar_; }
    bool isClosing() const { return closing_; }

private:
    void finishClose();

    glen::MenuItem* closeButton_ = nullptr;
    glen::Menu* packMenu_ = nullptr;
    glen::Menu* topBar_ = nullptr;
    bool closing_ = false;
    bool entered_ = false;
    void addGuide(float x, float y);
    bool belowListened_ = false; // the layer beneath had its Back key on when the shop opened
};
