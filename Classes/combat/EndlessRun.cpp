/*
 * Carries one battle layer from enemy to enemy, keeping its state in that layer and in the
 * GameData singleton. A knock-out goes from onEnemyDown through a 1 s timer to fightWjmsWin, while
 * a capture enters at fightWjmsCatch. Both restart the fight, bring the same enemy node back with
 * relative moves and end in wjmsFightSame, which scores the beaten enemy and loads the next
 * record. getFuhuo restarts the current fight instead, and no restart succeeds once the time has
 * run out.
 */
#include "combat/EndlessRun.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "actions/Actions.h"
#include "board/GameLayer.h"
#include "board/MenuSkillItem.h"
#include "combat/WinLayer.h"
#include "combat/WinLayerNext_wjms.h"
#include "combat/ZsbzLayer.h"
#include "combat/role.h"
#include "core/Log.h"
#include "data/GameData.h"
#include "scene/LabelAtlas.h"
#include "scene/ProgressTimer.h"
#include "shell/Audio.h"

using namespace glen;

float BBB = 0.1f;

namespace {

std::string format(const char* fmt, int v) {
    char text[48];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

// The length test comes first because s.size() - tail.size() would wrap around for a shorter s.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A child of `parent` drawn from the named picture.
Node* childWithPicture(Node* parent, const std::string& picture) {
    if (!parent) return nullptr;
    for (const auto& child : parent->getChildren())
        if (endsWith(child->textureName(), picture)) return child.get();
    return nullptr;
}

// Six turns of 0.1 s: for sign 1 the angle runs 0, -20, 0, -20, 0, -20, 0. They add up to zero, so
// the node ends at the angle it started from, and callers must set it upright first.
Ptr<Action> rock(float sign) {
    std::vector<Ptr<Action>> steps;
    for (int i = 0; i < 6; ++i) steps.push_back(RotateBy::create(0.1, (i % 2 == 0 ? -20.0f : 20.0f) * sign));
    return Sequence::create(std::move(steps));
}

// Both entrances restart the fight the same way: full time, the enemy's timer
// and the countdown running again.
bool restartFight(GameLayer& battle) {
    // Refused after a time-out; the callers then return before a kill is counted or the enemy is
    // moved.
    if (!fightrules::restart(battle.fight)) return false;
    auto* data = GameData::shareGameData();
    data->readEnemyJson();
    battle.schedule(
        "EnemyAttack", [&battle](float) { battle.EnemyAttack(); }, data->enemydata.speed);
    battle.schedule(
        "runTime", [&battle](float) { battle.runTime(); }, 0.001f);
    return true;
}

void enemyBack(GameLayer& battle) {
    if (auto* bar = battle.enemyHpBar) bar->setPercentage(100);
    battle.enemyBarPercent = 100;
    if (battle.enemyShadow) battle.enemyShadow->setVisible(true);
    if (battle.enemyPlate) battle.enemyPlate->setVisible(true);
}

void replayRoundBanner(GameLayer& battle) {
    const int kills = GameData::shareGameData()->g_killCount;
    Node* banner = childWithPicture(&battle, "jieshu/Round_1.png");
    if (!banner) return;
    auto* label = banner->getChildren().empty() ? nullptr : dynamic_cast<LabelAtlas*>(banner->getChildren()[0].get());
    if (label) {
        label->setString(format("%d", kills + 1));
        if (kills > 9) label->setPosition(170, -65);
    }
    for (Node* n : {banner, static_cast<Node*>(label)}) {
        if (!n) continue;
        const bool isLabel = n == label;
        // A replay still under way would work against the new one on opacity and scale.
        n->stopAllActions();
        n->runAction(Sequence::create(
            FadeOut::create(0.01), Delay::create(1.0), FadeIn::create(0.01), CallFunc::create([&battle, isLabel] {
                // Banner and label run the same sequence, so only the label's copy plays the
                // sound; otherwise it would be heard twice.
                if (isLabel) battle.playSound("Sound/ReadyGo.wav");
            }),
            Ease::elasticOut(ScaleTo::create(0.8, 1.0f)), Delay::create(0.5), FadeOut::create(0.01)));
    }
}

void showEnemy(GameLayer& battle, bool boss) {
    auto* data = GameData::shareGameData();
    const auto& e = data->enemydata;
    if (battle.enemySkull) {
        if (auto* level = dynamic_cast<LabelAtlas*>(battle.enemySkull->getParent()))
            level->setString(boss ? std::string("-.") : format("-./%d", e.level));
        if (boss) battle.enemySkull->setVisible(true);
    }
    if (battle.enemyRole) {
        // An enemy with the same picture as the pet gets a separate file, numbered one higher:
        // picture 4 gives pet_same_5.png, and pet4.png against any other pet.
        const std::string file = e.picture == data->petdata.picture ? format("pet_same_%d.png", e.picture + 1)
                                                                    : format("pet%d.png", e.picture);
        battle.enemyRole->setTexture(file);
        // A captured enemy faded out; the next one is seen in full.
        battle.enemyRole->setOpacity(255);
    }
    if (battle.enemyPlate) {
        int shown = 0;
        for (const auto& child : battle.enemyPlate->getChildren())
            if (endsWith(child->textureName(), "game_xingxing1.png")) child->setVisible(shown++ < e.type);
    }
}

} // namespace

namespace EndlessRun {

int areaFor(int startArea, int kills) { return fightrules::areaFor(startArea, kills); }
int bossFrom(int startArea) { return fightrules::bossFrom(startArea); }
int enemyIdFor(int area, double r) { return fightrules::enemyIdFor(area, r); }
// BBB is read at each call, so a change affects later boss steps only.
int grownBonus(int bonus, int stat) { return fightrules::grownBonus(bonus, stat, BBB); }

void onEnemyDown(GameLayer& battle) {
    // Released by the onTouch that follows the rocking in fightWjmsWin, so the board stays locked
    // through the 1 s wait and about 0.6 s of entrance.
    battle.offTouch();
    battle.petSkill(5, true);
    battle.scheduleOnce(
        "fightWjmsWin", [&battle](float) { fightWjmsWin(battle); }, 1.0f);
}

void onPetDown(GameLayer& battle) {
    if (auto prompt = ZsbzLayer::create(ZsbzLayer::kRevive, true)) battle.addChild(prompt.get(), 1000);
}

void fightWjmsWin(GameLayer& battle) {
    if (!restartFight(battle)) return;
    if (Sprite* enemy = battle.enemyRole) {
        // The knock-out's spin may have met the tilt of an attack under way
        // (a turn to an angle), which leaves it at any angle: it comes back upright.
        enemy->setRotation(0);
        // The moves are relative and add up to (-200, -200), so where the enemy ends depends on
        // where the knock-out left it.
        enemy->runAction(Sequence::create(MoveBy::create(0.01, {0, -200}), MoveBy::create(0.5, {-200, 0})));
        enemy->runAction(Sequence::create(rock(1), CallFunc::create([&battle] { battle.onTouch(); })));
    }
    enemyBack(battle);
    wjmsFightSame(battle);
}

void fightWjmsCatch(GameLayer& battle) {
    if (!restartFight(battle)) return;
    if (Sprite* enemy = battle.enemyRole) {
        enemy->setRotation(0);
        // These moves cancel out, so the enemy ends where it stood: put 250 aside, held for 2 s,
        // then slid back in. The rocking below waits the same 2 s and ends at about 2.6 s, just
        // after the slide, and only then are touches taken again.
        enemy->runAction(Sequence::create(MoveBy::create(0.01, {0, 200}), MoveBy::create(0.01, {250, 0}),
                                          MoveBy::create(0.01, {0, -200}), Delay::create(2.0),
                                          MoveBy::create(0.5, {-250, 0})));
        enemy->runAction(
            Sequence::create(Delay::create(2.0), rock(1), CallFunc::create([&battle] { battle.onTouch(); })));
    }
    enemyBack(battle);
    wjmsFightSame(battle);
}

void wjmsFightSame(GameLayer& battle) {
    auto* data = GameData::shareGameData();
    // Raised first, because the banner, the area and the boss test below all read the new count.
    data->g_killCount += 1;
    // Has to come before the next record is read, while enemydata still holds the beaten enemy:
    // level 4 and type 3 add 12.
    data->g_myScore += fightrules::enemyWorth(data->enemydata.level, data->enemydata.type);
    replayRoundBanner(battle);
    battle.enemyHp = battle.enemyHpMax = data->enemydata.hp;

    data->g_area = areaFor(battle.startArea, data->g_killCount);
    // From start area 1 the limit is 15, so the sixteenth enemy is the first boss.
    const bool boss = data->g_killCount >= bossFrom(battle.startArea);
    if (boss) {
        data->g_enemyId = enemyIdFor(3, fightrules::uniformLrand48());
        data->readEnemyJson();
        // The bonuses stay on the battle layer and build up from boss to boss, and must grow
        // before the HP below uses them. From bonus 0, with BBB at 0.1 and records of 200 HP, the
        // first boss gets 200 + 200 = 400 HP and the second 200 + 420 = 620.
        battle.enemyHpBonus = grownBonus(battle.enemyHpBonus, data->enemydata.hp);
        battle.enemyApBonus = grownBonus(battle.enemyApBonus, data->enemydata.ap);
        battle.enemyMpBonus = grownBonus(battle.enemyMpBonus, data->enemydata.mp);
        battle.enemyHp = battle.enemyHpMax = data->enemydata.hp + battle.enemyHpBonus;
        if (battle.catchItem) battle.catchItem->setVisible(false);
        if (battle.enemyRole) battle.enemyRole->setParticleSyste();
    }
    battle.healthBarLogic(0, 1);

    data->g_enemyId = enemyIdFor(data->g_area, fightrules::uniformLrand48());
    data->readEnemyJson();
    showEnemy(battle, boss);
    battle.logEvent("endless round " + std::to_string(data->g_killCount + 1) + " enemy " +
                    std::to_string(data->g_enemyId) + " hp " + std::to_string(battle.enemyHp) + (boss ? " boss" : ""));
}

// The kill count and the enemy record are left alone, so the pet goes on against the same enemy
// with full time and full HP.
void getFuhuo(GameLayer& battle) {
    auto* data = GameData::shareGameData();
    if (!fightrules::restart(battle.fight)) return;
    // The fallen fight stops its timers 0.5 s after the knock-out; a revive
    // answered before then must not have its new countdown stopped by it.
    battle.unschedule("fightOver");
    battle.schedule(
        "EnemyAttack", [&battle](float) { battle.EnemyAttack(); }, data->enemydata.speed);
    battle.schedule(
        "runTime", [&battle](float) { battle.runTime(); }, 0.001f);
    if (Sprite* pet = battle.petRole) {
        pet->setRotation(0); // upright again, whatever the fall's spin met
        // The knock-out locked the board; it takes touches again once the
        // pet is back on its place.
        pet->runAction(Sequence::create(MoveBy::create(0.01, {0, -200}), Delay::create(0.1),
                                        MoveBy::create(0.5, {200, 0}),
                                        CallFunc::create([&battle] { battle.onTouch(); })));
        pet->runAction(Sequence::create(Delay::create(0.1), rock(1)));
    }
    battle.petHp = battle.petHpMax = data->petdata.hp;
    battle.healthBarLogic(0, 1);
    if (battle.petShadow) battle.petShadow->setVisible(true);
    if (battle.petPlate) battle.petPlate->setVisible(true);
    battle.logEvent("revive");
}

void fightWjmsLost(GameLayer& battle) {
    Audio::sharedAudio()->playEffect("Sound/over_good.wav");
    // A run without a kill skips WinLayer and goes straight to the score screen, which is added to
    // the scene beside the battle layer, not under it.
    if (GameData::shareGameData()->g_killCount != 0) {
        if (auto win = WinLayer::create()) battle.addChild(win.get(), 10);
    } else if (Node* scene = battle.getParent()) {
        if (auto score = WinLayerNext_wjms::create()) scene->addChild(score.get(), 99);
    }
    battle.logEvent("endless run over");
}

} // namespace EndlessRun
