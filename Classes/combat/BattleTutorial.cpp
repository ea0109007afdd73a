#include "combat/BattleTutorial.h"

#include "board/GameLayer.h"
#include "combat/PauseLayer.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/HelpLayer.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

using namespace glen;

namespace BattleTutorial {

namespace {

const Page kPages[6] = {
    {"config/Newbie_guide_1.png", 320, 546, true}, {"config/Newbie_guide_2.png", 320, 846, true},
    {"config/Newbie_guide_3.png", 400, 736, true}, {"config/Newbie_guide_4.png", 240, 566, false},
    {"config/Newbie_guide_5.png", 405, 926, true}, {"config/Newbie_guide_6.png", 320, 946, true},
};

// The control each page talks about, lit while the page is open: the board
// (pages 1 and 2), the pet skill buttons, the hero skill buttons, the capture
// button and the countdown.
const Rect kSpots[6] = {
    {14, 20, 612, 400},   {14, 20, 612, 680}, {16, 700, 254, 136},
    {356, 700, 256, 136}, {272, 748, 90, 90}, {220, 1072, 200, 50},
};

KeyValueStore& store() { return KeyValueStore::shared(); }
bool enemyAlive(const GameLayer& battle) { return battle.enemyHp > 0; }

void setTopMenu(GameLayer& battle, bool on) {
    if (auto* menu = dynamic_cast<glen::Menu*>(battle.topMenu)) menu->setEnabled(on);
}

// A delayed page: skipped when the enemy has fallen meanwhile, or when the
// page has been shown since it was scheduled (each page is shown only once).
void delayedPage(GameLayer& battle, int step) {
    if (battle.enemyHp < 0 || seen(step) || battle.fightDecided()) return;
    showPage(battle, step);
}

bool pauseScreenOpen(GameLayer& battle) {
    for (const auto& child : battle.getChildren())
        if (dynamic_cast<PauseLayer*>(child.get())) return true;
    return false;
}

} // namespace

const Page& page(int step) { return kPages[step - 1]; }
bool seen(int step) { return store().getBool(profile::Newbie_guide[step - 1], false); }

void showPage(GameLayer& battle, int step) {
    if (pauseScreenOpen(battle)) {
        // The pause screen takes every touch and its resume runs on the
        // director a page pauses: the page waits until the pause screen has gone.
        battle.scheduleOnce(
            "deferredPage" + std::to_string(step),
            [&battle, step](float) {
                if (!seen(step) && !battle.fightDecided()) showPage(battle, step);
            },
            0.25f);
        return;
    }
    const Page& p = page(step);
    setTopMenu(battle, false);
    // Back does nothing while the page holds the game (the overlay turns the
    // battle's Back key on again when it closes): a pause screen over a paused
    // director could never be closed.
    battle.setKeypadEnabled(false);
    Director::getInstance()->pause();
    if (auto help = HelpLayer::create(320, 568, "Background.png", 0, 0, p.swallows, true)) {
        help->addSpotlight(kSpots[step - 1]);
        help->setpicture(p.picture, p.x, p.y, 1.0f);
        battle.addChild(help.get(), 1000);
    }
    store().setBool(profile::Newbie_guide[step - 1], true);
    battle.logEvent("tutorial page " + std::to_string(step));
    // Runs once the director is resumed, which the overlay does when it closes.
    battle.scheduleOnce(
        "openMenu", [&battle](float) { openMenu(battle); }, 3.0f);
}

void openMenu(GameLayer& battle) { setTopMenu(battle, true); }

void onPlayStart(GameLayer& battle) {
    if (!seen(1) && enemyAlive(battle)) showPage(battle, 1);
    if (!seen(4) && seen(3) && enemyAlive(battle) && !battle.getChildByTag(kNewbieMenuTag)) {
        auto menu = Menu::create();
        menu->setPosition(0, 0);
        menu->setAnchorPoint({0, 0});
        const Size visible = Director::getInstance()->getWinSize();
        auto catcher = MenuItem::create([&battle](MenuItem*) { addNewbie6(battle); });
        catcher->setContentSize(visible);
        catcher->setPosition(visible.width / 2, visible.height / 2);
        menu->addItem(catcher.get());
        battle.addChild(menu.get(), -17480, kNewbieMenuTag);
        battle.scheduleOnce(
            "addNewbie4", [&battle](float) { addNewbie4(battle); }, 0.3f);
    }
}

void onHeroButton(GameLayer& battle, int slot) {
    static const char* keys[3] = {profile::SKILL1, profile::SKILL2, profile::SKILL3};
    if (slot < 1 || slot > 3 || battle.fightDecided()) return;
    if (store().getInt(keys[slot - 1], 0) == 6 && !seen(2) && enemyAlive(battle))
        battle.scheduleOnce(
            "addNewbie2", [&battle](float) { addNewbie2(battle); }, 0.1f);
    if (!seen(5) && enemyAlive(battle)) {
        if (slot == 3)
            battle.scheduleOnce(
                "addNewbie5", [&battle](float) { addNewbie5(battle); }, 0.7f);
        else
            showPage(battle, 5);
    }
}

void addNewbie2(GameLayer& battle) { delayedPage(battle, 2); }
void addNewbie3(GameLayer& battle) { delayedPage(battle, 3); }
void addNewbie4(GameLayer& battle) { delayedPage(battle, 4); }
void addNewbie5(GameLayer& battle) { delayedPage(battle, 5); }

void addNewbie6(GameLayer& battle) {
    if (seen(6) || battle.enemyHp < 1) return;
    // Removed after the menu has finished with the tap that called this.
    battle.scheduleOnce(
        "removeNewbieMenu", [&battle](float) { battle.removeChildByTag(kNewbieMenuTag); }, 0);
    if (Node* menu = battle.getChildByTag(kNewbieMenuTag)) menu->setVisible(false);
    showPage(battle, 6);
}

} // namespace BattleTutorial
