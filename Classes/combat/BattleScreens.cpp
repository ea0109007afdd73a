#include "combat/BattleScreens.h"

#include "board/GameLayer.h"
#include "combat/CatchLayer.h"
#include "combat/LostLayer.h"
#include "combat/PauseLayer.h"
#include "combat/WinLayer.h"
#include "combat/ZsbzLayer.h"

namespace BattleScreens {

namespace {

// One result screen per battle: a time-out that lands after the knock-out
// (or a second time-out tick) must not stack a loss over a win.
bool resultShown(GameLayer& battle) {
    for (const auto& child : battle.getChildren())
        if (dynamic_cast<WinLayer*>(child.get()) || dynamic_cast<LostLayer*>(child.get()) ||
            dynamic_cast<CatchLayer*>(child.get()) || dynamic_cast<ScoreScreen*>(child.get()))
            return true;
    return false;
}

} // namespace

void getWinLayer(GameLayer& battle) {
    if (resultShown(battle)) return;
    if (auto layer = WinLayer::create()) battle.addChild(layer.get(), 10);
}

void getLostLayer(GameLayer& battle) {
    if (resultShown(battle)) return;
    if (auto layer = LostLayer::create()) battle.addChild(layer.get(), 10);
}

bool getCatchLayer(GameLayer& battle) {
    if (resultShown(battle)) return false;
    auto layer = CatchLayer::create();
    if (!layer) return false;
    battle.addChild(layer.get(), 10);
    return true;
}

void addNotEnoughDiamondsPrompt(GameLayer& battle) {
    if (auto prompt = ZsbzLayer::create(ZsbzLayer::kNotEnoughDiamonds, true)) battle.addChild(prompt.get(), 1000);
}

void addPauseLayer(GameLayer& battle) {
    if (auto pause = PauseLayer::create()) battle.addChild(pause.get(), 19990);
}

} // namespace BattleScreens
