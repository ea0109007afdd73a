/*
 * Hides the battle scene, the fade, the picture buttons and the particles behind plain functions.
 * `__has_include` settles at compile time whether the real piece or its fallback is built, so a
 * missing header changes a result, not the build. An empty battleScene() can go straight to
 * replaceWithFade(), which ignores it.
 */
#include "map/ScreenLinks.h"

#include "core/Log.h"
#include "director/Director.h"
#include "director/TransitionFade.h"
#include "scene/Sprite.h"
#include "widgets/MenuScale.h"
#include "widgets/MenuScaleItem.h"

#if __has_include("board/GameMain.h")
#include "board/GameMain.h"
#define MARBLEGLEN_HAS_BATTLE 1
#endif
#if __has_include("scene/ParticleSystem.h")
#include "scene/ParticleSystem.h"
#define MARBLEGLEN_HAS_PARTICLES 1
#endif

namespace screens {

glen::Ptr<glen::Scene> battleScene() {
#ifdef MARBLEGLEN_HAS_BATTLE
    return GameMain::scene();
#else
    glen::log("the battle scene is not part of this build");
    return {};
#endif
}

void replaceWithFade(glen::Scene* next) {
    if (!next) return;
    auto fade = glen::TransitionFade::create(1.0f, next);
    glen::Director::getInstance()->replaceScene(fade.get());
}

glen::Ptr<glen::MenuItem> pressButton(const std::string& picture, glen::MenuItem::Callback callback, bool plain) {
    auto face = glen::Sprite::create(picture);
    if (!face) return {};
    if (plain) return MenuScale::create(face.get(), nullptr, std::move(callback), true);
    return MenuScaleItem::create(face.get(), nullptr, std::move(callback), true);
}

// A null button or one of an unrelated class gives nullptr, because dynamic_cast fails quietly on
// both.
glen::Sprite* buttonFace(glen::MenuItem* button) {
    auto* b = dynamic_cast<MenuScale*>(button);
    return b ? b->face : nullptr;
}

glen::Ptr<glen::Node> particles(const std::string& descriptionFile) {
#ifdef MARBLEGLEN_HAS_PARTICLES
    // A description that yields no system falls through to the empty node as well.
    if (auto system = glen::ParticleSystem::create(descriptionFile)) return system;
#endif
    (void)descriptionFile;
    return glen::Node::create();
}

} // namespace screens
