#include "scene/Scene.h"

#include "director/Director.h"

namespace glen {

Ptr<Scene> Scene::create() { return makeRef<Scene>(); }

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

} // namespace glen
