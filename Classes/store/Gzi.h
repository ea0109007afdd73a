// Builds one lucky-wheel cell onto a parent sprite: the frame (lit or not),
// the prize picture and its caption. Built onto the prize card, a pet cell
// also gets its grade (the frame's colour) and tier (the hero's level), which
// decide which pet the prize is.
#pragma once

#include <array>

#include "core/Ref.h"
#include "scene/Sprite.h"
#include "store/Zp_BoxData.h"

class Gzi : public glen::Ref {
public:
    static constexpr int kPrizeCardTag = 9202;

    // `grade` and `tier` of a pet prize shown again (after a restart); 0 rolls
    // the grade and takes the tier from the hero's level.
    Gzi(glen::Sprite* parent, Zp_BoxData* box, int grade = 0, int tier = 0);

    static bool isPetCell(int index) { return index == 1 || index == 3 || index == 5 || index == 7; }
    // Which of PET1..PET4 a pet cell shows (0..3).
    static int petSlot(int index) { return (index - 1) / 2; }
    // Enemy record of a pet prize: PETn + 36 (tier - 1) + 9 grade.
    int prizeEnemy() const;

    std::array<int, 4> petNumbers{}; // profile PET1..PET4 at construction
    int grade = 0;
    int tier = 0;
    glen::Sprite* frame = nullptr; // the cell's node, a child of the parent
    int index = 0;
};
