/*
 * Works out prices, level gains, evolution and item effects for the hero and the pets. The
 * functions take records and numbers and return new ones, so storing a result is the caller's job.
 * Chance comes in through a Draw argument, expected to give 0 to n - 1 as drawLrand48 does.
 * petLevelledUp does not test petCanLevelUp, so its caller must.
 */
#include "squad/SquadRules.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace squadrules {

namespace {
// a + b held to the int range: a record from outside may carry any number,
// and what a rule adds to it must not overflow.
int addHeld(int a, long long b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}
} // namespace

int drawLrand48(int n) { return n > 0 ? static_cast<int>(lrand48() % n) : 0; }

int heroMaxExp(int heroLevel) {
    switch (heroLevel) {
    case 0: return 100;
    case 1: return 500;
    case 2: return 1000;
    // Only the three levels are reached in play; any other number from the
    // profile still gives a bar, held to the int range.
    default: return static_cast<int>(std::clamp<long long>(heroLevel * 1000LL, INT_MIN, INT_MAX));
    }
}

// The price shrinks as the bar fills: level 1 with 250 of 500 experience is 50 percent filled, so
// 50000 of 100000 is due. The division rounds down, so 4 of 500 still costs the full price. Levels
// other than 0 and 1 cost 0.
int heroLevelCost(int heroLevel, int exp) {
    int base = 0;
    if (heroLevel == 0) base = 10000;
    if (heroLevel == 1) base = 100000;
    const int max = heroMaxExp(heroLevel);
    if (max <= 0) return 0;
    const long long filled = static_cast<long long>(exp) * 100 / max;
    // Negative experience leaves the whole price due, never more.
    const long long due = std::clamp<long long>(100 - filled, 0, 100);
    return static_cast<int>(base * due / 100);
}

// Type 3 costs 3500 at level 1 and 35000 at level 2. A price of 0 means not for sale, which
// petCanLevelUp relies on.
int petLevelCost(const PetRecord& pet) {
    int grade = 0;
    switch (pet.type) {
    case 1: grade = 1000; break;
    case 2: grade = 2000; break;
    case 3: grade = 3500; break;
    case 4: grade = 5000; break;
    default: return 0;
    }
    if (pet.level == 1) return grade;
    if (pet.level == 2) return grade * 10;
    return 0;
}

bool petCanLevelUp(const PetRecord& pet) {
    return pet.level >= 1 && pet.level < kPetMaxLevel && pet.picture < 18 && petLevelCost(pet) > 0;
}

PetRecord petLevelledUp(const PetRecord& pet, const Draw& draw) {
    PetRecord up = pet;
    up.picture = addHeld(pet.picture, 9);
    // With draws from 0 to n - 1, level 1 adds 1000 to 1099 to hp and 20 to 129 each to ap and mp.
    if (pet.level == 1) {
        up.hp = addHeld(pet.hp, 1000 + draw(100));
        up.ap = addHeld(pet.ap, 20 + draw(110));
        up.mp = addHeld(pet.mp, 20 + draw(110));
    } else {
        up.hp = addHeld(pet.hp, 2000 + draw(400));
        up.ap = addHeld(pet.ap, 50 + draw(220));
        up.mp = addHeld(pet.mp, 50 + draw(220));
    }
    up.level = addHeld(pet.level, 1);
    return up;
}

Contribution contributionOf(int grade) {
    switch (grade) {
    case 1: return {100, 10, 1};
    case 2: return {200, 20, 2};
    case 3: return {300, 25, 3};
    case 4: return {500, 30, 4};
    default: return {};
    }
}

// Below level 2 the caps are 2249 and 111.8; evolve compares with >, so an attack of 111 passes
// and 112 is refused.
Caps capsFor(int level) {
    if (level >= 3) return {7440 * 2.0, 372 * 2.0};
    if (level == 2) return {3590 * 1.4, 180 * 1.4};
    return {1730 * 1.3, 86 * 1.3};
}

namespace {
// Skills run from 1 to 6. Passing the same skill twice excludes just that one.
int drawSkillExcept(const Draw& draw, int a, int b) {
    int skill;
    do {
        skill = draw(6) + 1;
    } while (skill == a || skill == b);
    return skill;
}
} // namespace

EvolutionResult evolve(const PetRecord& target, const PetRecord& devoured, const Draw& draw) {
    EvolutionResult result;
    // A level or points outside what play reaches (a record from outside)
    // count as the nearest reachable one.
    const int L = std::clamp(devoured.level, 0, kPetMaxLevel);
    const Contribution c = contributionOf(devoured.type);
    const Caps caps = capsFor(target.level);
    PetRecord t = target;
    // Each sum lies between the old value and its cap once it passes the
    // check, so it fits the record's int.
    const auto grown = [&](int value, int perLevel, int spread) {
        // A devoured type 2 pet of level 1 lifts 1000 hp by 200 less a draw from 0 to 99, giving
        // 1101 to 1200. At level 0 nothing is added and no draw is used.
        return static_cast<long long>(value) + static_cast<long long>(perLevel) * L - (L > 0 ? draw(spread * L) : 0);
    };
    const long long hp = grown(target.hp, c.hpPerLevel, 100);
    // A refusal hands back the untouched target, so growth already put into t is dropped.
    if (hp > caps.hp) return {true, target};
    t.hp = static_cast<int>(hp);
    const long long ap = grown(target.ap, c.attackPerLevel, 10);
    if (ap > caps.attack) return {true, target};
    t.ap = static_cast<int>(ap);
    const long long mp = grown(target.mp, c.attackPerLevel, 10);
    if (mp > caps.attack) return {true, target};
    t.mp = static_cast<int>(mp);
    const int points = std::clamp(target.exp, 0, kMaxPoints);
    const int gained = std::clamp(kMaxPoints - points, 0, c.points);
    t.exp = points + gained;
    // The tests look at the new total, so one step may pass two of them: 2 points plus 4 make 6,
    // which draws skills2, then skills3, and ends at type 3. skills3 comes second because it must
    // differ from the new skills2.
    if (t.exp > 2) {
        t.type = 2;
        t.skills2 = drawSkillExcept(draw, t.skills1, t.skills1);
    }
    if (t.exp > 5) {
        t.type = 3;
        t.skills3 = drawSkillExcept(draw, t.skills1, t.skills2);
    }
    if (t.exp > 8) t.type = 4;
    result.target = t;
    return result;
}

int deployedAfterRemoval(int deployed, int devoured) {
    // Later positions move down by one: 3 becomes 2 when 1 is removed and stays 3 when 5 is. A
    // deployed 0 stays 0 and never turns into -1.
    if (devoured <= deployed && deployed != 0) return deployed - 1;
    return deployed;
}

// The two numbers differ only for PetPoints, where 1, 2 and 3 pair with 10, 30 and 50; itemMessage
// prints the field shown.
ItemEffect itemEffect(int type) {
    switch (type) {
    case 1: return {ItemFamily::LuckyWheel, 0, 0};
    case 2: return {ItemFamily::Attack, 1, 1};
    case 3: return {ItemFamily::Attack, 3, 3};
    case 4: return {ItemFamily::Attack, 5, 5};
    case 5: return {ItemFamily::Magic, 1, 1};
    case 6: return {ItemFamily::Magic, 3, 3};
    case 7: return {ItemFamily::Magic, 5, 5};
    case 8: return {ItemFamily::HitPoints, 5, 5};
    case 9: return {ItemFamily::HitPoints, 8, 8};
    case 10: return {ItemFamily::HitPoints, 11, 11};
    case 11: return {ItemFamily::PetPoints, 1, 10};
    case 12: return {ItemFamily::PetPoints, 2, 30};
    case 13: return {ItemFamily::PetPoints, 3, 50};
    case 14: return {ItemFamily::HeroExp, 10, 10};
    case 15: return {ItemFamily::HeroExp, 30, 30};
    case 16: return {ItemFamily::HeroExp, 50, 50};
    case 17: return {ItemFamily::DoubleExp, 20, 20};
    case 18: return {ItemFamily::DoubleCoin, 20, 20};
    case 19: return {ItemFamily::DoubleBoth, 20, 20};
    default: return {};
    }
}

std::string itemMessage(const ItemEffect& e) {
    // Starts empty, so a family without a case below, such as LuckyWheel, gives an empty text.
    char text[96] = "";
    switch (e.family) {
    case ItemFamily::Attack: std::snprintf(text, sizeof text, "出战宠物物攻+%d", e.shown); break;
    case ItemFamily::Magic: std::snprintf(text, sizeof text, "出战宠物法攻+%d", e.shown); break;
    case ItemFamily::HitPoints: std::snprintf(text, sizeof text, "出战宠物血量+%d", e.shown); break;
    case ItemFamily::PetPoints: std::snprintf(text, sizeof text, "出战宠物经验+%d", e.shown); break;
    case ItemFamily::HeroExp: std::snprintf(text, sizeof text, "人物经验+%d", e.shown); break;
    case ItemFamily::DoubleExp: std::snprintf(text, sizeof text, "双倍经验+%d", e.shown); break;
    case ItemFamily::DoubleCoin: std::snprintf(text, sizeof text, "双倍钻石+%d", e.shown); break;
    case ItemFamily::DoubleBoth: std::snprintf(text, sizeof text, "双倍经验+%d\n双倍钻石+%d", e.shown, e.shown); break;
    default: break;
    }
    return text;
}

} // namespace squadrules
