// The skill bar of the battle layer: the normal-attack gauge, the pet skill
// buttons that charge from cleared stones and release on their own, the hero
// skill buttons bought with scrolls or diamonds, and the capture button.
#include <cstdio>
#include <cstdlib>

#include "actions/Actions.h"
#include "board/BoardRules.h"
#include "board/GameLayer.h"
#include "board/MenuSkillItem.h"
#include "combat/role.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "scene/LabelTTF.h"
#include "scene/ProgressTimer.h"
#include "storage/KeyValueStore.h"

using namespace glen;

int ko1 = 0;
const int myPric[7] = {2, 20, 20, 20, 20, 100, 200};

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
} // namespace

MenuSkillItem* GameLayer::petSkillButton(int slot) const {
    switch (slot) {
    case 1: return petSkillItem1;
    case 2: return petSkillItem2;
    case 3: return petSkillItem3;
    default: return nullptr;
    }
}

int GameLayer::petSlotSkill(int slot) const {
    const auto& pet = GameData::shareGameData()->petdata;
    switch (slot) {
    case 1: return pet.skills1;
    case 2: return pet.skills2;
    case 3: return pet.skills3;
    default: return 0;
    }
}

// --- Normal-attack gauge ---------------------------------------------------------

void GameLayer::setpugongCDTime(int maximum, int count) {
    boardrules::Gauge gauge{pugongCount, pugongPercent};
    const bool fired = boardrules::feedGauge(gauge, maximum, count);
    pugongCount = gauge.count;
    pugongPercent = gauge.percent;
    if (fired) {
        if (auto* bar = pugongBar) {
            bar->stopAllActions();
            bar->runAction(ProgressTo::create(0.1, 0));
        }
        petSkill(1, true);
    }
    glen::log("myCD %d", pugongPercent);
    if (auto* bar = pugongBar) {
        bar->runAction(Sequence::create(Delay::create(0.3), ProgressTo::create(0.3, float(pugongPercent))));
    }
    if (pugongParticle && pugongBar) {
        const float w = gaugeWidth();
        pugongParticle->runAction(MoveTo::create(1.0, {-w / 2 + float(pugongCount) * w / float(maximum), 0}));
    }
}

// --- Pet buttons -----------------------------------------------------------------

void GameLayer::startAutoRelease(int slot, int clearSize) {
    MenuSkillItem* item = petSkillButton(slot);
    if (!item || !item->isVisible() || !item->isAutoplayFunc()) return;
    const std::string ko = "getAutoplayKO" + std::to_string(slot);
    if (clearSize > 5)
        schedule(
            ko, [this, slot](float) { autoplayKO(slot); }, 0.3f);
    scheduleOnce(
        "getAutoplay" + std::to_string(slot), [this, slot](float) { autoplay(slot); }, 1.0f);
}

void GameLayer::autoplay(int slot) {
    if (!store().getBool(profile::Newbie_guide[2], false) && enemyHp > 0)
        scheduleOnce(
            "addNewbie3", [this](float) { addNewbie3(); }, 1.0f);
    petSkill(petSlotSkill(slot), true);
    if (MenuSkillItem* item = petSkillButton(slot)) item->skillClickCallBack();
}

void GameLayer::autoplayKO(int slot) {
    ko1 += 1;
    if (ko1 < comboTier) {
        petSkill(petSlotSkill(slot), true);
        return;
    }
    ko1 = 0;
    if (MenuSkillItem* item = petSkillButton(slot)) item->skillClickCallBack();
    unschedule("getAutoplayKO" + std::to_string(slot));
}

void GameLayer::getAutoplay1() { autoplay(1); }
void GameLayer::getAutoplay2() { autoplay(2); }
void GameLayer::getAutoplay3() { autoplay(3); }
void GameLayer::getAutoplayKO1() { autoplayKO(1); }
void GameLayer::getAutoplayKO2() { autoplayKO(2); }
void GameLayer::getAutoplayKO3() { autoplayKO(3); }

void GameLayer::s1Callback() {
    petSkill(petSlotSkill(1), true);
    petSkillItem1->skillClickCallBack();
}
void GameLayer::s2Callback() {
    petSkill(petSlotSkill(2), true);
    petSkillItem2->skillClickCallBack();
}
void GameLayer::s3Callback() {
    petSkill(petSlotSkill(3), true);
    petSkillItem3->skillClickCallBack();
}

void GameLayer::fillPetButton(int slot, float releaseDelay) {
    MenuSkillItem* item = petSkillButton(slot);
    if (!item) return;
    item->setCDMax();
    // A release already pending for this button (from a clear or an earlier
    // skill) gives way: the button goes off when the skill that filled it says.
    const std::string key = "getAutoplay" + std::to_string(slot);
    unschedule(key);
    scheduleOnce(
        key, [this, slot](float) { autoplay(slot); }, releaseDelay);
}

// --- Hero buttons ----------------------------------------------------------------

void GameLayer::sr1Callback() {
    newbieHeroSkillHook(1);
    setHeroSkillItem(store().getInt(profile::SKILL1, 0), heroSkillItem1);
}
void GameLayer::sr2Callback() {
    newbieHeroSkillHook(2);
    setHeroSkillItem(store().getInt(profile::SKILL2, 0), heroSkillItem2);
}
void GameLayer::sr3Callback() {
    newbieHeroSkillHook(3);
    setHeroSkillItem(store().getInt(profile::SKILL3, 0), heroSkillItem3);
}

void GameLayer::setHeroSkillItem(int id, MenuSkillItem* button) {
    glen::log("item item %d", id);
    // Nothing is sold for a fight that is already decided.
    if (fightDecided()) {
        logEvent("hero skill " + std::to_string(id) + " refused: fight decided");
        return;
    }
    // Only the catalogue's skills have a price; anything else cannot be bought.
    if (id < 0 || id > 6) {
        glen::log("hero skill %d has no price", id);
        return;
    }
    auto* data = GameData::shareGameData();
    data->readWplJson(id + 20);
    const Vec2 at = button ? button->getPosition() : Vec2{};
    const int diamonds = store().getInt(profile::MYDIAMOND, 0);
    const auto payment = fightrules::heroPayment(data->itemdata.amount >= 1, diamonds, myPric[id]);
    if (payment == fightrules::Payment::Refused) {
        addNotEnoughDiamondsPrompt();
        return;
    }
    if (payment == fightrules::Payment::Diamonds) {
        heroSkill(id, button);
        store().setInt(profile::MYDIAMOND, diamonds - myPric[id]);
        auto flyer = Sprite::create();
        flyer->setPosition(at);
        addChild(flyer.get(), 30);
        addParticle(flyer.get(), "feijidaodan01.plist", Color4F{1, 1, 1, 1}, 0);
        flyer->runAction(Sequence::create(MoveTo::create(0.4, {120, Director::getInstance()->getWinSize().height - 30}),
                                          RemoveSelf::create()));
        logEvent("hero skill " + std::to_string(id) + " paid " + std::to_string(myPric[id]) + " diamonds");
        return;
    }
    heroSkill(id, button);
    data->resetItemJson(id + 20, -1);
    if (auto label = LabelTTF::create("卷轴-1", "bb1519.ttf", 32)) {
        label->setPosition(at);
        label->setColor({255, 255, 255});
        addChild(label.get(), 30);
        label->runAction(Sequence::create(FadeOut::create(1.0), RemoveSelf::create()));
        label->runAction(MoveBy::create(0.5, {0, 50}));
    }
    logEvent("hero skill " + std::to_string(id) + " paid a scroll");
}

// --- Capture ---------------------------------------------------------------------

void GameLayer::bzCallback() {
    auto* data = GameData::shareGameData();
    // A knock-out, a time-out or an earlier capture has decided the fight:
    // the card or the beans are not taken for a roll that could change nothing.
    if (fightDecided()) {
        logEvent("capture refused: fight decided");
        return;
    }
    // What the roll costs; paid below in the commit that settles the roll.
    std::function<void()> price;
    if (data->g_catchRate == 100) {
        data->readWplJson(20);
        const int beans = store().getInt(profile::MYZOBEAN, 0);
        const auto payment = fightrules::guaranteedCapturePayment(data->itemdata.amount >= 1, beans, myPric[0]);
        if (payment == fightrules::CapturePayment::GiveCard) {
            data->resetItemJson(20, 1);
            logEvent("capture card given");
            return;
        }
        if (payment == fightrules::CapturePayment::Beans)
            price = [] { store().setInt(profile::MYZOBEAN, store().getInt(profile::MYZOBEAN, 0) - myPric[0]); };
        else
            price = [data] {
                data->readWplJson(20);
                data->resetItemJson(20, -1);
            };
    } else {
        const int diamonds = store().getInt(profile::MYDIAMOND, 0);
        if (fightrules::diamondCapturePayment(diamonds) == fightrules::CapturePayment::Refused) {
            addNotEnoughDiamondsPrompt();
            return;
        }
        price = [] {
            store().setInt(profile::MYDIAMOND, store().getInt(profile::MYDIAMOND, 0) - fightrules::kCaptureDiamonds);
        };
    }

    playSound("Sound/catch.mp3");
    data->g_catchRoll = fightrules::captureRoll(data->g_catchRate, fightrules::drawLrand48, log_);
    heroSkill(0, catchItem);
    offTouch();
    unschedule("EnemyAttack");
    if (enemyRole) enemyRole->runAction(FadeOut::create(0.5));
    fighterAttack(petRole, 2);

    if (!fightrules::captureSucceeds(data->g_catchRoll, data->g_catchRate)) {
        price();
        schedule(
            "EnemyAttack", [this](float) { EnemyAttack(); }, data->enemydata.speed);
        if (enemyRole)
            enemyRole->runAction(
                Sequence::create(Delay::create(2.5), FadeIn::create(0.1), CallFunc::create([this] { onTouch(); })));
        return;
    }
    // The roll decides the fight at once: an attack still on its way that
    // knocks the enemy out no longer opens the card draw or a second hand-over.
    decideFight(FightEnd::Captured);
    fighterOverDefense(enemyRole, 1);
    if (!data->g_wjms) {
        // The capture screen stores the pet; the price goes into its commit,
        // so a process that ends before it keeps both the price and the pet.
        capturePrice_ = std::move(price);
        scheduleOnce(
            "fightOver", [this](float) { fightOver(); }, 2.5f);
        scheduleOnce(
            "getCatchLayer", [this](float) { getCatchLayer(); }, 2.8f);
        return;
    }
    // The price, the pet's record and the count that makes it part of the
    // squad are one commit.
    auto capture = store().transaction();
    price();
    data->g_petNum = store().getInt(profile::PETNUM, 0);
    data->saveDefault(data->g_petNum + 1);
    store().setInt(profile::PETNUM, data->g_petNum + 1);
    if (!capture.commit())
        glen::log("capture: pet %d could not be saved; the pet count stays %d", data->g_petNum + 1, data->g_petNum);
    data->g_myScore += fightrules::enemyWorth(data->enemydata.level, data->enemydata.type);
    scheduleOnce(
        "fightWjmsCatch", [this](float) { fightWjmsCatch(); }, 1.0f);
}
