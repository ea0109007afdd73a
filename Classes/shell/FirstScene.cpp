#include "core/Log.h"
#include "shell/LaunchOptions.h"
#include "shell/MenuGameScene.h"

// The game opens on its title; a battle opened directly is for playing and
// testing one.
glen::Ptr<glen::Scene> LaunchOptions::firstScene() const {
    if (start == Start::Title) return MenuGameScene::scene();
    glen::log("no battle scene is available yet; opening an empty scene");
    return glen::Scene::create();
}
