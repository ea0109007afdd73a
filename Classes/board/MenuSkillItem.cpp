/*
 * Builds a skill button out of stacked sprites and switches it between two states: charging, with
 * mask and rising bar shown and input off, and ready, with the halo shown and input on.
 * skillClickCallBack starts a charge from zero, setCDTime feeds it with cleared stones, and
 * skillCoolDownCallBack makes the button ready. setCDMax and CDTimeskillClickCallBack reach the
 * ready state without counting stones.
 */
#include "board/MenuSkillItem.h"

#include <algorithm>
#include <cassert>

#include "actions/Actions.h"
#include "board/BoardRules.h"
#include "board/GameLayer.h"
#include "core/Log.h"

using namespace glen;

// A new button looks ready: the halo shows while bar and mask are hidden. The result is empty when
// icon is empty or the base init fails, so callers must check it.
Ptr<MenuSkillItem> MenuSkillItem::create(const std::string& mask, const std::string& icon, const std::string& done,
                                         GameLayer* target, Callback callback, bool flag) {
    // With asserts on, an empty icon stops the program here; with NDEBUG the test below logs it
    // and returns an empty pointer.
    assert(!icon.empty() && "The MenuItem BackGround don't be null");
    if (icon.empty()) {
        glen::log("The MenuItem BackGround don't be null");
        return {};
    }
    auto item = makePtr<MenuSkillItem>();
    if (!item->MenuItem::init(std::move(callback))) return {};
    item->target_ = target;
    // With flag set the icon shrinks under the finger, otherwise it grows.
    item->pressedScale = flag ? 0.93f : 1.1f;

    auto iconSprite = Sprite::create(icon);
    const Size size = iconSprite->getContentSize();
    item->setContentSize(size);
    const Vec2 centre{size.width / 2, size.height / 2};
    iconSprite->setPosition(centre);
    item->addChild(iconSprite.get(), -100);
    item->iconSprite = iconSprite.get();

    // The charge rises from the bottom of a second copy of the icon.
    auto timer = ProgressTimer::create(Sprite::create(icon).get());
    // The midpoint pins the bar to the bottom edge and the change rate varies height alone, so 50
    // percent shows the lower half.
    timer->setType(ProgressTimerType::Bar);
    timer->setMidpoint({0, 0});
    timer->setBarChangeRate({0, 1});
    timer->setPosition(centre);
    timer->setPercentage(0);
    timer->setVisible(false);
    item->addChild(timer.get(), 100);
    item->cdTimer = timer.get();

    auto maskSprite = Sprite::create(mask);
    maskSprite->setPosition(centre);
    maskSprite->setVisible(false);
    item->addChild(maskSprite.get(), 150);
    item->maskSprite = maskSprite.get();

    // Two turns every 1.3 s. Turned once into 36 upright frames, the halo is
    // copied each frame instead of filled as a turned quad, which costs the
    // software renderer many times as much.
    Ptr<Animation> turning = Animation::createTurning(done, 36, 0.65f);
    // Without turned frames the halo falls back to the plain image, and the action below is chosen
    // to match.
    auto halo = turning ? Sprite::createWithSpriteFrame(turning->frames().front().get()) : Sprite::create(done);
    halo->setPosition(centre);
    halo->setScale(1.1f);
    item->addChild(halo.get(), 200);
    if (turning)
        halo->runAction(RepeatForever::create(Animate::create(turning)));
    else
        halo->runAction(RepeatForever::create(RotateTo::create(1.3, 720)));
    item->doneSprite = halo.get();
    return item;
}

void MenuSkillItem::skillClickCallBack() {
    doneSprite->setVisible(false);
    setEnabled(false);
    maskSprite->setVisible(true);
    cdTimer->setVisible(true);
    // A running fill would overwrite the 0 on its next step, so it is stopped first.
    cdTimer->stopAllActions();
    cdTimer->setPercentage(0);
    cdCount = 0;
    cdPercent = 0;
}

// A clear adds to the charge when boardrules::charges accepts the stone value for this skill.
// maximum is a divisor and must not be 0.
void MenuSkillItem::setCDTime(int skillId, int stoneValue, int maximum, int count) {
    // The guard charges from the far hit's colour.
    if (!boardrules::charges(skillId, stoneValue)) return;
    cdCount = boardrules::chargedCount(cdCount, count, maximum);
    glen::log("myCD %d", cdCount * 100 / maximum);
    // Whole-number division: with a maximum of 6, a count of 5 gives 83 and 6 gives 100, so
    // rounding cannot make the button ready early.
    cdPercent = cdCount * 100 / maximum;
    cdTimer->runAction(Sequence::create(Delay::create(0.4), ProgressTo::create(0.3, float(cdPercent))));
    if (cdPercent == 100) {
        // Scheduled instead of called directly, because skillCoolDownCallBack clears isAutoplay
        // and startAutoRelease has to see it set right after this call.
        scheduleOnce(
            "ready", [this](float) { skillCoolDownCallBack(); }, 0);
        isAutoplay = true;
    }
}

// Leaves isAutoplay and cdCount alone, so startAutoRelease does not pick this fill up;
// fillPetButton schedules the release itself.
void MenuSkillItem::setCDMax() {
    cdTimer->runAction(ProgressTo::create(0.3, 100));
    scheduleOnce(
        "ready", [this](float) { skillCoolDownCallBack(); }, 0);
}

// Charges by time instead of stones. Readiness hangs on the end of the bar's own sequence, so
// stopping the bar's actions also cancels it.
void MenuSkillItem::CDTimeskillClickCallBack(float seconds) {
    doneSprite->setVisible(false);
    setEnabled(false);
    maskSprite->setVisible(true);
    cdTimer->setVisible(true);
    cdTimer->stopAllActions();
    cdTimer->runAction(
        Sequence::create(ProgressTo::create(seconds, 100), CallFunc::create([this] { skillCoolDownCallBack(); })));
}

void MenuSkillItem::skillCoolDownCallBack() {
    doneSprite->setVisible(true);
    maskSprite->setVisible(false);
    cdTimer->setVisible(false);
    setEnabled(true);
    // Ends the short span, opened by setCDTime, in which a clear may start the automatic release.
    isAutoplay = false;
    if (target_) target_->playSound("Sound/skill1.wav");
}

bool MenuSkillItem::isAutoplayFunc() {
    glen::log("isAutoplay %d", int(isAutoplay));
    return isAutoplay;
}

// Scales the icon alone; bar and mask keep their size. The halo is hidden while the finger is
// down.
void MenuSkillItem::selected() {
    MenuItem::selected();
    iconSprite->setScale(pressedScale);
    doneSprite->setVisible(false);
}

void MenuSkillItem::unselected() {
    iconSprite->setScale(1.0f);
    // The halo comes back only on a ready button: a release that fired while
    // the finger was down has started the charge again.
    doneSprite->setVisible(!maskSprite->isVisible());
    MenuItem::unselected();
}
