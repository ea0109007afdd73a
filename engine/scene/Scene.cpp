/*
 * Makes scene nodes and sizes each one to the current engine context's design area.
 */
#include "scene/Scene.h"

#include "core/EngineContext.h"
#include "render/ScreenFit.h"

namespace glen {

Ptr<Scene> Scene::create() { return makeRef<Scene>(); }

bool Scene::init() {
    setContentSize(EngineContext::current().screenFit->design);
    return true;
}

} // namespace glen
