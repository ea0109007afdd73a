// The few places where the map, the search and the title reach screens and
// widgets that live elsewhere: the battle scene, the game's buttons and the
// particle systems. Each picks up its real counterpart as soon as that
// is part of the build, so the screens never need to know which have landed.
#pragma once

#include <string>

#include "core/Ref.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/MenuItem.h"

namespace screens {

// The battle scene, or none (logged) while the battle is not part of the build.
glen::Ptr<glen::Scene> battleScene();

// Replaces the running scene through the game's 1-second fade; none does nothing.
void replaceWithFade(glen::Scene* next);

// The game's picture button with the 0.95 press scale: a MenuScaleItem (press,
// jelly wobble, click), or with `plain` a MenuScale (press and click only).
glen::Ptr<glen::MenuItem> pressButton(const std::string& picture, glen::MenuItem::Callback callback,
                                      bool plain = false);
// The picture of a button made by pressButton.
glen::Sprite* buttonFace(glen::MenuItem* button);

// A particle system from a description file, or an empty node while the
// particle engine is not part of the build.
glen::Ptr<glen::Node> particles(const std::string& descriptionFile);

} // namespace screens
