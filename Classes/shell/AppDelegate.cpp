#include "shell/AppDelegate.h"

#include <cstdlib>

#include "core/Clock.h"
#include "data/ProfileBounds.h"
#include "director/Director.h"
#include "media/SoundEngine.h"
#include "shell/Audio.h"

AppDelegate::~AppDelegate() { glen::SoundEngine::shared().shutdown(); }

bool AppDelegate::applicationDidFinishLaunching() {
    glen::Director* director = glen::Director::getInstance();
    director->setDesignResolution({640, 1136}); // show-all: uniform scale, centred, bars where needed
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);
    // Every draw before the first battle (a pet's level-up, an evolution)
    // differs from one launch to the next: a relaunch is no way to a known
    // result. The engine's clock is the host's, pinned in repeatable runs.
    srand48(long(glen::wallClock().millis()));
    // Whatever the stored profile holds, the screens see numbers in range.
    ProfileBounds::enforceStored();
    glen::Ptr<glen::Scene> first = firstScene_ ? firstScene_() : glen::Scene::create();
    if (!first) return false;
    director->runWithScene(first.get());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    glen::Director::getInstance()->stopAnimation();
    Audio::sharedAudio()->pauseAllAudio(true);
}

void AppDelegate::applicationWillEnterForeground() {
    // Drawing restarts before the audio resumes.
    glen::Director::getInstance()->startAnimation();
    Audio::sharedAudio()->pauseAllAudio(false);
}
