/*
 * Works out the battle's rules from FightState and plain numbers, without touching the screen.
 * Attacks, skill choices and capture rolls take their randomness as Uniform and Draw arguments, so
 * fixed sources give repeatable results. A fight stays open until decide closes it with one
 * outcome; reopen and restart open it again, except after TimeUp. The payment functions only
 * choose how to pay and deduct nothing.
 */
#include "combat/FightRules.h"

#include <cstdlib>
#include <string>

namespace fightrules {

// Gives 0 to n - 1; the test also keeps a zero n away from the modulo.
int drawLrand48(int n) { return n > 0 ? static_cast<int>(lrand48() % n) : 0; }
// lrand48 stays below 2147483648, so the result is below 1, which enemyIdFor needs to stay in its
// ranges.
double uniformLrand48() { return double(lrand48()) * (1.0 / 2147483648.0); }

const char* fightEndName(FightEnd how) {
    switch (how) {
    case FightEnd::EnemyDown: return "enemy down";
    case FightEnd::PetDown: return "pet down";
    case FightEnd::Captured: return "captured";
    case FightEnd::TimeUp: return "time up";
    default: return "open";
    }
}

bool decide(FightState& fight, FightEnd how, BattleLog& log) {
    // The first outcome stands: a time-out arriving after a knock-out changes nothing and returns
    // false.
    if (fight.decided() || how == FightEnd::None) return false;
    fight.fightEnd = how;
    fight.fightActive = false;
    log.add(std::string("fight decided: ") + fightEndName(how));
    return true;
}

bool reopen(FightState& fight) {
    if (fight.fightEnd == FightEnd::TimeUp) return false;
    fight.fightEnd = FightEnd::None;
    fight.fightActive = true;
    return true;
}

bool restart(FightState& fight) {
    if (!reopen(fight)) return false;
    fight.timeLeft = kFightSeconds;
    fight.timerRunning = true;
    return true;
}

bool applyHp(FightState& fight, int myType, int amount, BattleLog& log) {
    switch (myType) {
    case 0:
        fight.enemyHp -= amount;
        fight.petHp -= amount;
        break;
    case 1: fight.enemyHp -= amount; break;
    case 2: fight.petHp -= amount; break;
    case 3:
    case 4: {
        // A heal never fills the bar completely.
        int& hp = myType == 3 ? fight.petHp : fight.enemyHp;
        const int max = myType == 3 ? fight.petHpMax : fight.enemyHpMax;
        // Heals 15% of the current HP, not of the maximum, and ignores amount: 100 of 300 becomes
        // 115, while 290 of 300 is held at 299.
        hp = int(float(hp) + float(hp) * 0.15f);
        if (hp >= max - 1) hp = max - 1;
        break;
    }
    default: return false;
    }
    log.add("hp pet " + std::to_string(fight.petHp) + " enemy " + std::to_string(fight.enemyHp));
    return true;
}

// Multiplied before dividing, as hp / max alone would truncate to 0: 45 of 60 gives 75. HP below
// zero gives a negative percent.
int barPercent(int hp, int max) { return max > 0 ? hp * 100 / max : 0; }

Tick tick(FightState& fight) {
    Tick t;
    // Clearing the flag makes lowTime a single event, while atZero repeats on each tick once the
    // time is used up.
    if (fight.timeLeft <= kLowTime && fight.lowTimeVoice) {
        fight.lowTimeVoice = false;
        t.lowTime = true;
    }
    if (fight.timeLeft <= 0) {
        fight.timeLeft = 0;
        t.atZero = true;
    } else {
        fight.timeLeft -= kTick;
    }
    return t;
}

int attackStat(int id, int ap, int mp) { return id == 1 || id == 2 ? ap : mp; }

int attackValue(int stat, double uniform, int bonus) {
    // The spread runs from -10 to just under 10: uniform 0.75 gives +5, so stat 100 with bonus 20
    // yields 125.
    const float spread = float((2 * uniform - 1) * 10);
    return int(float(stat) + spread + float(bonus));
}

int attackScore(const Draw& draw) { return draw(500) + 100; }

Attack attack(int id, bool byPlayer, int stat, int bonus, const Uniform& uniform, const Draw& draw, BattleLog& log) {
    Attack a;
    a.value = attackValue(stat, uniform(), bonus);
    if (byPlayer) a.score = attackScore(draw);
    log.add(std::string(byPlayer ? "pet" : "enemy") + " skill " + std::to_string(id) + " value " +
            std::to_string(a.value));
    return a;
}

int gesture(int id, bool byPlayer) {
    if (byPlayer) return id == 1 ? 2 : 0;
    return id == 1 ? 3 : 1;
}

int enemySkill(int level, int skill1, int skill2, int skill3, const Uniform& uniform) {
    if (level == 1) return skill1;
    // Three equal shares of the range: uniform 0.5 gives int(2.5), so skill2.
    const int n = int(uniform() * 3 + 1);
    return n == 1 ? skill1 : n == 2 ? skill2 : skill3;
}

int heroCooldownSeconds(int heroLevel) {
    switch (heroLevel) {
    case 0: return 10;
    case 1: return 8;
    case 2: return 5;
    default: return 1;
    }
}

int heroSkillScore(const Draw& draw) { return draw(100) + 1000; }

int heroFillSlot(int skills2, const Draw& draw) { return skills2 != 0 && draw(2) != 0 ? 2 : 1; }

Payment heroPayment(bool hasScroll, int diamonds, int price) {
    if (hasScroll) return Payment::Scroll;
    return diamonds < price ? Payment::Refused : Payment::Diamonds;
}

CapturePayment guaranteedCapturePayment(bool hasCard, int beans, int beanPrice) {
    if (hasCard) return CapturePayment::Card;
    return beans < beanPrice ? CapturePayment::GiveCard : CapturePayment::Beans;
}

CapturePayment diamondCapturePayment(int diamonds) {
    return diamonds <= 4 ? CapturePayment::Refused : CapturePayment::Diamonds;
}

int captureRoll(int rate, const Draw& draw, BattleLog& log) {
    const int roll = draw(100);
    log.add("capture roll " + std::to_string(roll) + " rate " + std::to_string(rate));
    return roll;
}

// With rolls from 0 to 99, rate 30 wins on 30 of 100 rolls, rate 0 on none and rate 100 on all.
bool captureSucceeds(int roll, int rate) { return roll < rate; }

// From area 1, up to 5 kills give 1, 6 to 10 give 2 and more give 3. With a higher startArea, 0
// kills still gives 1, so wjmsFightSame counts the kill before asking.
int areaFor(int startArea, int kills) {
    int second = 5, third = 10;
    if (startArea == 2) second = 0, third = 5;
    if (startArea >= 3) second = 0, third = 0;
    if (kills > third) return 3;
    if (kills > second) return 2;
    return 1;
}

int bossFrom(int startArea) {
    if (startArea == 2) return 10;
    if (startArea >= 3) return 5;
    return 15;
}

// The areas cover 0 to 34, 36 to 70 and 72 to 106; r 0.5 gives 17, 53 and 89.
int enemyIdFor(int area, double r) {
    if (area >= 3) return int(35 * r + 72);
    if (area == 2) return int(35 * r + 36);
    return int(35 * r);
}

int grownBonus(int bonus, int stat, float growth) { return int(float(bonus) + float(stat) + float(bonus) * growth); }

int enemyWorth(int level, int grade) { return level * grade; }

} // namespace fightrules
