// A skill button with a charge or cooldown: the icon, a mask while it is not
// ready, a turning halo once it is, and a second copy of the icon that fills
// from the bottom while it charges or cools down.
#pragma once

#include <functional>
#include <string>

#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "ui/MenuItem.h"

class GameLayer;

class MenuSkillItem : public glen::MenuItem {
public:
    static glen::Ptr<MenuSkillItem> create(const std::string& mask, const std::string& icon, const std::string& done,
                                           GameLayer* target, Callback callback, bool flag);

    void skillClickCallBack();
    void setCDTime(int skillId, int stoneValue, int maximum, int count);
    void setCDMax();
    void CDTimeskillClickCallBack(float seconds);
    void skillCoolDownCallBack();
    bool isAutoplayFunc();

    void selected() override;
    void unselected() override;

    glen::Sprite* iconSprite = nullptr;
    glen::Sprite* maskSprite = nullptr;
    glen::Sprite* doneSprite = nullptr;
    glen::ProgressTimer* cdTimer = nullptr;
    float pressedScale = 1.1f;
    int cdCount = 0;
    int cdPercent = 0;
    bool isAutoplay = false;

private:
    GameLayer* target_ = nullptr;
};
