// What the host calls on the game: launch, and the moves between foreground
// and background. The game derives its application delegate from this.
#pragma once

namespace glen {

class Application {
public:
    virtual ~Application() = default;
    // The window and the director are ready: set up and run the first scene.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

} // namespace glen
