/*
 * Small helpers shared by the screens, each of which takes a missing input or resource without
 * failing.
 */
#include "widgets/ScreenHelpers.h"

#include "core/Log.h"
#include "director/Director.h"
#include "director/TransitionFade.h"
#include "scene/ParticleSystem.h"
#include "scene/Sprite.h"
#include "widgets/MenuScale.h"
#include "widgets/MenuScaleItem.h"

namespace screens {

void replaceWithFade(glen::Scene* next) {
    if (!next) return;
    auto fade = glen::TransitionFade::create(1.0f, next);
    glen::Director::getInstance()->replaceScene(fade.get());
}

glen::Sprite* buttonFace(glen::MenuItem* button) {
    // MenuScaleItem derives from MenuScale, so one cast covers both kinds of button; null or
    // another item gives null.
    auto* b = dynamic_cast<MenuScale*>(button);
    return b ? b->face : nullptr;
}

glen::Ptr<glen::Node> particles(const std::string& descriptionFile) {
    if (auto system = glen::ParticleSystem::create(descriptionFile)) return system;
    // An empty node lets callers position and add the result unchecked.
    return glen::Node::create();
}

} // namespace screens
