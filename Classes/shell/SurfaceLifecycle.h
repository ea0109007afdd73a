// What the host's renderer calls each time it creates its drawing surface.
// The first time it sizes the view, creates the application delegate and runs
// the application; a later call means the surface was lost and re-created
// (the app was in the background): drawing resources come back, the scene
// graph survives, and "event_come_to_foreground" is posted.
#pragma once

#include <functional>
#include <memory>

#include "shell/AppDelegate.h"

class SurfaceLifecycle {
public:
    static constexpr const char* kForegroundEvent = "event_come_to_foreground";
    using Run = std::function<bool(glen::Application&)>;

    static void rendererInit(int width, int height, const Run& run, AppDelegate::SceneFactory firstScene);
    static AppDelegate* delegate();
    // Ends the application (its delegate shuts the sound engine down).
    static void shutdown();
};
