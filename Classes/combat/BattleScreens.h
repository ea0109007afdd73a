// What the battle layer's hand-overs open: the result, capture, prompt and
// pause screens, each added to the battle layer at its z-order.
#pragma once

class GameLayer;

namespace BattleScreens {

void getWinLayer(GameLayer& battle);                // card draw, z 10
void getLostLayer(GameLayer& battle);               // loss screen, z 10
bool getCatchLayer(GameLayer& battle);              // capture screen, z 10; false when none is shown
void addNotEnoughDiamondsPrompt(GameLayer& battle); // prompt type 9, z 1000
void addPauseLayer(GameLayer& battle);              // pause screen, z 19990

} // namespace BattleScreens
