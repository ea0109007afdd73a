// One of the two fighters above the board: the player's pet on the left, the
// enemy on the right. A fighter only shows what the battle rules decided: its
// attack gestures, the effect of a hit travelling to its target, the floating
// damage and heal numbers, the guard bubble and the drain mark.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "scene/Sprite.h"

// Attack gestures for attackRole.
enum ATTACKTYPE {
    ATTACK_TILT_LEFT = 0,   // left fighter tilts back
    ATTACK_TILT_RIGHT = 1,  // right fighter tilts back
    ATTACK_LUNGE_LEFT = 2,  // left fighter lunges right and back
    ATTACK_LUNGE_RIGHT = 3, // right fighter lunges left and back
};

// What a hit shown by hurtRole means.
enum MYTYPE {
    MYTYPE_DRAIN = 0,        // life stolen: drain mark, then a heal number
    MYTYPE_ENEMY_DAMAGE = 1, // damage number on the enemy
    MYTYPE_PET_DAMAGE = 2,   // damage number on the pet
    MYTYPE_PET_HEAL = 3,
    MYTYPE_ENEMY_HEAL = 4,
    MYTYPE_PET_GUARD = 5,   // guard raised on the pet
    MYTYPE_ENEMY_GUARD = 6, // guard raised on the enemy
};

class role : public glen::Sprite {
public:
    // Child tags on a fighter.
    static constexpr int kPetGuardTag = 1081;
    static constexpr int kEnemyGuardTag = 1082;
    static constexpr int kDrainMarkTag = 1991;
    static constexpr int kBossAuraTag = 5536;
    // Floating numbers go to the fighter's parent with this z-order and tag.
    static constexpr int kNumberZOrder = 2;
    static constexpr int kNumberTag = 2;

    // A fighter showing `file`; `mirrored` flips it to face right (the pet).
    static glen::Ptr<role> create(const std::string& file, bool mirrored = false);
    bool init(const std::string& file, bool mirrored);

    // Plays an attack gesture (ATTACKTYPE); other values do nothing.
    void attackRole(int type);
    // Shows a hit: the board effect of kind `effect` from `from` to `to` in the
    // fighter's parent, then by `myType` (MYTYPE) a mark, a guard or a number.
    void hurtRole(int effect, int value, glen::Vec2 from, glen::Vec2 to, int myType);
    void hurtEffect(int effect, glen::Vec2 from, glen::Vec2 to);

    // Show fontValue at fontPoint: damage on the enemy / on the pet (a raised
    // guard turns the number into the blocked sound), or a heal number.
    void addFont_e();
    void addFont_p();
    void addFont_heal();
    void setDefense_e();
    void setDefense_p();

    // The guard bubbles go unless the skill that hit this fighter was a heal or a guard.
    void overDefense(int skillType);

    // Marks the fighter as a boss: the ghost aura behind it.
    void setParticleSyste();

    // A struck fighter lights up white for a few frames and jolts sideways;
    // the jolt returns it exactly to where it stood.
    void flashHit();
    // The knock-out: a long white flash and a burst of "击倒" over the fighter.
    void knockOut();
    // Tags of the white flash (on the fighter) and the knock-out caption (beside it).
    static constexpr int kHitFlashTag = 1992;
    static constexpr int kKnockOutTag = 1993;

    glen::Vec2 fontPoint;
    int fontValue = 0;

private:
    void addNumber(const char* charMap);
    // The other fighter standing beside this one (the one a damage number lands on).
    role* opponent() const;
    void flash(float seconds);
    static constexpr int kShakeActionTag = 1994;
    bool shaking_ = false;
    glen::Vec2 restAnchor_;
    void raiseGuard(int tag, bool pet);
};
