// What every screen builds the same way: the scene change, the face of the
// game's buttons and the particle systems, each in one place.
#pragma once

#include <string>

#include "core/Ref.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "ui/MenuItem.h"
#include "widgets/PictureButton.h"

namespace screens {

// Replaces the running scene through the game's 1-second fade; none does nothing.
void replaceWithFade(glen::Scene* next);

// The game's picture button (widgets::pictureButton), as the screens take it.
inline glen::Ptr<glen::MenuItem> pressButton(const std::string& picture, glen::MenuItem::Callback callback,
                                             bool plain = false) {
    return widgets::pictureButton(picture, std::move(callback), plain);
}
// The picture of a button made by widgets::pictureButton.
glen::Sprite* buttonFace(glen::MenuItem* button);

// A particle system from a description file; one that cannot be read gives a
// system that draws nothing, so the screen goes on without that decoration.
glen::Ptr<glen::Node> particles(const std::string& descriptionFile);

} // namespace screens
