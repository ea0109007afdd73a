// The rules of a fight, apart from anything drawn: the state both sides
// fight over (hit points, the countdown, how the fight was decided), what an
// attack is worth, how hit points change, the hero skills' and the capture's
// terms, and how the endless run grows. The battle layer animates the
// fighters and asks these rules; randomness comes in as draws and time as
// the countdown's ticks, so a test can play them without an engine.
#pragma once

#include <functional>

#include "board/BattleLog.h"

namespace fightrules {

// R(n): a fresh draw modulo n. U(): a fresh uniform real in [0, 1).
using Draw = std::function<int(int)>;
using Uniform = std::function<double()>;
// The process-wide 48-bit generator, as every draw of the game.
int drawLrand48(int n);
double uniformLrand48();

constexpr float kFightSeconds = 120;
// The countdown's step; it ticks once a frame.
constexpr float kTick = 0.01f;
// From here on the low-time music plays.
constexpr float kLowTime = 6;

// How the fight was decided; None while it is open. A fight is decided once,
// by whatever comes first: the enemy falls, the pet falls, a capture roll
// succeeds or the countdown runs out. In the endless run the next enemy or a
// revive opens the fight again, a time-out never.
enum class FightEnd { None, EnemyDown, PetDown, Captured, TimeUp };
const char* fightEndName(FightEnd how);

struct FightState {
    int petHp = 0, petHpMax = 0;
    int enemyHp = 0, enemyHpMax = 0;
    bool fightActive = true;
    float timeLeft = kFightSeconds;
    bool timerRunning = false;
    bool lowTimeVoice = true;
    int startArea = 0;
    int enemyHpBonus = 0, enemyApBonus = 0, enemyMpBonus = 0;
    FightEnd fightEnd = FightEnd::None;

    bool decided() const { return fightEnd != FightEnd::None; }
};

// True for the call that decided the fight ("fight decided: ..." is logged),
// false when it was decided already.
bool decide(FightState& fight, FightEnd how, BattleLog& log);
// The endless run goes on: false (and nothing changes) after a time-out.
bool reopen(FightState& fight);
// The next enemy or a revive: the fight open again with full time.
bool restart(FightState& fight);

// Hit points by the fighters' change kind: 0 both lose the amount, 1 the
// enemy, 2 the pet, 3 the pet heals, 4 the enemy heals (15 % of what it has,
// never to full). Logs "hp pet .. enemy .."; false for any other kind, which
// changes nothing.
bool applyHp(FightState& fight, int myType, int amount, BattleLog& log);
// A bar's fill in whole percent.
int barPercent(int hp, int max);

// One tick of the countdown while it runs.
struct Tick {
    bool lowTime = false; // the low-time music starts now
    bool atZero = false;  // the countdown is out (it stays at 0)
};
Tick tick(FightState& fight);

// --- Attacks --------------------------------------------------------------------
// The stat an attack of skill `id` uses: ap for the hits (1, 2), mp otherwise.
int attackStat(int id, int ap, int mp);
// The value of an attack: the stat, a spread of (2 U - 1) x 10 and the bonus,
// summed in float and truncated.
int attackValue(int stat, double uniform, int bonus);
// The battle score of one of the pet's attacks.
int attackScore(const Draw& draw);
// One attack of skill `id` with the attacker's stat and bonus: its value
// (drawn first) and, for the pet, its score; logs "<pet|enemy> skill <id>
// value <value>".
struct Attack {
    int value = 0;
    int score = 0;
};
Attack attack(int id, bool byPlayer, int stat, int bonus, const Uniform& uniform, const Draw& draw, BattleLog& log);
// The gesture (ATTACKTYPE) of an attack: the pet lunges for a near hit and
// tilts otherwise; the enemy likewise from the other side.
int gesture(int id, bool byPlayer);
// The enemy's skill: a level-1 enemy always uses its first, others draw one.
int enemySkill(int level, int skill1, int skill2, int skill3, const Uniform& uniform);

// --- Hero skills and capture --------------------------------------------------
int heroCooldownSeconds(int heroLevel);
// The score every hero skill (and a capture) adds.
int heroSkillScore(const Draw& draw);
// The pet button hero skill 1 fills: the second only when it holds a skill
// and a coin says so.
int heroFillSlot(int skills2, const Draw& draw);
enum class Payment { Scroll, Diamonds, Refused };
// How a hero skill is paid: a scroll when one is held, else diamonds.
Payment heroPayment(bool hasScroll, int diamonds, int price);
enum class CapturePayment { GiveCard, Card, Beans, Diamonds, Refused };
constexpr int kCaptureDiamonds = 5;
// A guaranteed capture takes a card or the bean price; with neither, a card
// is given instead of a roll.
CapturePayment guaranteedCapturePayment(bool hasCard, int beans, int beanPrice);
// Any other capture costs kCaptureDiamonds, and needs more than 4.
CapturePayment diamondCapturePayment(int diamonds);
// The capture's roll of 0..99; logs "capture roll <roll> rate <rate>".
int captureRoll(int rate, const Draw& draw, BattleLog& log);
bool captureSucceeds(int roll, int rate);

// --- The endless run ---------------------------------------------------------------
// The area the run is in after `kills` beaten enemies when it began in `startArea`.
int areaFor(int startArea, int kills);
// The kill count from which every enemy is a boss.
int bossFrom(int startArea);
// An enemy record number of the area for a uniform r in [0, 1); bosses use area 3.
int enemyIdFor(int area, double r);
// One boss step of a bonus: bonus + stat + bonus x growth, truncated.
int grownBonus(int bonus, int stat, float growth);
// What a beaten or captured enemy adds to the run score.
int enemyWorth(int level, int grade);

} // namespace fightrules
