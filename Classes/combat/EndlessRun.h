// The endless run: one battle scene hosts enemy after enemy until the pet
// falls and the revive is declined (or the countdown runs out). These are the
// hand-overs between enemies, the enemies' growth, the revive and the end of
// the run, working on the battle layer.
#pragma once

class GameLayer;

// Growth factor of the boss bonuses.
extern float BBB;

namespace EndlessRun {

// Rules, kept apart from the screen so they can be checked on their own.
// The area the run is in after `kills` beaten enemies when it began in `startArea`.
int areaFor(int startArea, int kills);
// The kill count from which every enemy is a boss.
int bossFrom(int startArea);
// An enemy record number of the area for a uniform r in [0, 1); bosses use area 3.
int enemyIdFor(int area, double r);
// One boss step of a bonus: bonus + stat + bonus x BBB, truncated.
int grownBonus(int bonus, int stat);

// Enemy knocked out: lock input, the pet heals itself, next enemy 1 s later.
void onEnemyDown(GameLayer& battle);
// Pet knocked out: the revive prompt.
void onPetDown(GameLayer& battle);

void fightWjmsWin(GameLayer& battle);
void fightWjmsCatch(GameLayer& battle);
void wjmsFightSame(GameLayer& battle);
void getFuhuo(GameLayer& battle);
void fightWjmsLost(GameLayer& battle);

} // namespace EndlessRun
