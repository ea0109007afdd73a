// The application delegate: the launch (design resolution, frame interval,
// the random numbers seeded from the engine's clock, the stored profile
// brought into its ranges, first scene) and the moves between background and
// foreground. It keeps no state of its own; destroying it shuts the sound
// engine down.
#pragma once

#include <functional>

#include "core/Ref.h"
#include "director/Application.h"
#include "scene/Scene.h"

class AppDelegate : public glen::Application {
public:
    using SceneFactory = std::function<glen::Ptr<glen::Scene>()>;

    // The first scene is chosen by the program (the title normally; a battle
    // when started for testing one).
    explicit AppDelegate(SceneFactory firstScene) : firstScene_(std::move(firstScene)) {}
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

private:
    SceneFactory firstScene_;
};
