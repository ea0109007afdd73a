#include "core/Log.h"
#include "shell/LaunchOptions.h"

// Until the game's screens exist the program opens an empty scene.
glen::Ptr<glen::Scene> LaunchOptions::firstScene() const {
    glen::log("no first scene is available yet; opening an empty scene");
    return glen::Scene::create();
}
