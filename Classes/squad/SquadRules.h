// The numbers of the squad screen: what a hero or pet level costs, how a pet
// grows, what an evolution adds and where the level caps are, and what each
// item of the bag does. The panels draw with these and write what they return.
#pragma once

#include <functional>
#include <string>

#include "data/Records.h"

namespace squadrules {

// R(n): a fresh draw modulo n, in the order a rule asks for them.
using Draw = std::function<int(int)>;
// The process-wide 48-bit generator, as every draw of the game.
int drawLrand48(int n);

// --- Hero ------------------------------------------------------------------
constexpr int kHeroMaxLevel = 2;
// Experience the hero needs for the next level, by level index.
int heroMaxExp(int heroLevel);
// Diamonds the next hero level costs: the base of the level times the share
// of the bar still empty (whole percent); a full bar makes it free.
int heroLevelCost(int heroLevel, int exp);

// --- Pet level-up ------------------------------------------------------------
constexpr int kPetMaxLevel = 3;
// Diamonds for the pet's next level (1000, 2000, 3500, 5000 by grade for
// level 1 -> 2, ten times that for 2 -> 3); 0 when it cannot go up.
int petLevelCost(const PetRecord& pet);
// The pet can take a level for diamonds: below the maximum level and its
// picture has a next-level picture (pictures below 18).
bool petCanLevelUp(const PetRecord& pet);
// The pet one level up: picture + 9, attributes grown by the level before
// (draws hp, ap, mp in that order), level + 1.
PetRecord petLevelledUp(const PetRecord& pet, const Draw& draw);

// --- Evolution ---------------------------------------------------------------
struct Contribution {
    int hpPerLevel = 0;
    int attackPerLevel = 0;
    int points = 0;
};
// What a devoured pet of this grade adds per level (points: once).
Contribution contributionOf(int grade);
struct Caps {
    double hp;
    double attack;
};
// The attribute caps of a pet's level: level 1, 2, 3; above 3 the level-3
// caps, below 1 the level-1 caps.
Caps capsFor(int level);
constexpr int kMaxPoints = 9;

// The outcome of an evolution: the target as it becomes, or why not.
struct EvolutionResult {
    bool refused = false; // an attribute would pass its level's cap
    PetRecord target;
};
// Target + devoured: hp, ap, mp grown by the devoured grade and level with
// draws R(100 L), R(10 L), R(10 L) (stopping at the first cap passed), points
// added up to 9, and the grade raised by the new points with new skills
// drawn (second skill different from the first, third from both).
EvolutionResult evolve(const PetRecord& target, const PetRecord& devoured, const Draw& draw);

// The deployed pet number after pet `devoured` is removed.
int deployedAfterRemoval(int deployed, int devoured);

// --- Items ---------------------------------------------------------------------
constexpr int kFirstUnusableItem = 20;
constexpr int kLuckyWheelTicket = 1;
enum class ItemFamily {
    None,
    LuckyWheel,
    Attack,
    Magic,
    HitPoints,
    PetPoints,
    HeroExp,
    DoubleExp,
    DoubleCoin,
    DoubleBoth
};
struct ItemEffect {
    ItemFamily family = ItemFamily::None;
    int gain = 0;  // what is added to the member or counter
    int shown = 0; // the number the message shows
};
ItemEffect itemEffect(int type);
// The message shown after a use ("" for none).
std::string itemMessage(const ItemEffect& effect);

} // namespace squadrules
