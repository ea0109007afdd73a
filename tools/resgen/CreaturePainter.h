#pragma once
// Pets (nine creatures in three stages), their colour-swapped twins, and the hero portraits.
#include "Canvas.h"

namespace resgen {

// Picture number 0..26: creature = n % 9, stage = n / 9. Faces left.
void drawPet(Canvas& c, int picture, float cx, float cy, float size);
Canvas paintPet(int picture, int w, int h);
// The twin shown when an enemy has the pet's own picture: the same creature, hue turned.
Canvas paintPetTwin(int picture, int w, int h);
// A hero figure; male true/false; level 1..3 adds armour detail.
void drawHero(Canvas& c, bool male, int level, float cx, float cy, float size);

} // namespace resgen
