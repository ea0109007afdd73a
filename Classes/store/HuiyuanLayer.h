// The VIP card window, opened by the map's crown: ZoBeans buy charges of
// doubled battle rewards ("DOUBLECOIN" diamonds, "DOUBLEEXP" experience).
// A card is sold only to a player holding more ZoBeans than its price.
#pragma once

#include <array>

#include "scene/LabelTTF.h"
#include "ui/MenuItem.h"
#include "widgets/PopupLayer.h"

class HuiyuanLayer : public PopupLayer {
public:
    static constexpr const char* kCoinCharges = "双倍钻石";
    static constexpr const char* kExpCharges = "双倍经验";
    static constexpr const char* kCardPictures[3] = {"libao_01.png", "libao_02.png", "libao_03.png"};
    // Prices in ZoBeans: VIP card, double-diamond card, double-experience card.
    static constexpr std::array<int, 3> price_bean = {3, 1, 1};

    static glen::Ptr<HuiyuanLayer> create();
    bool init() override;

    void vipCallBack();
    void zuanshiCallBack();
    void jingyanCallBack();
    void resumeCallback() { closePopup(); }
    void update(float dt) override;

    int shownDoubleCoin = 0;
    int shownDoubleExp = 0;
    glen::LabelTTF* doubleCoinLabel = nullptr;
    glen::LabelTTF* doubleExpLabel = nullptr;
    // The buy buttons by card (0 VIP, 1 double diamonds, 2 double experience)
    // and the close button.
    glen::MenuItem* buyButton(int card) const { return buyButtons_[card]; }
    glen::MenuItem* closeButton() const { return closeButton_; }

private:
    // Sells card `card` when the player holds more than its price.
    bool buy(int card, int coins, int exp);

    std::array<glen::MenuItem*, 3> buyButtons_{};
    glen::MenuItem* closeButton_ = nullptr;
};
