// The native functions the Android host calls: library load, the renderer's
// surface creation, and the four sign-in successes.
#include <jni.h>

#include "JniHostBridge.h"
#include "director/Director.h"
#include "director/Engine.h"
#include "shell/MenuGameScene.h"
#include "shell/SignInEntryPoints.h"
#include "shell/SurfaceLifecycle.h"

namespace {
JavaVM* javaVm = nullptr;
// The engine lives as long as the library is loaded: the host's surface comes
// and goes, the engine's services and the player's state stay.
std::unique_ptr<glen::Engine> engine;
} // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    javaVm = vm;
    if (!glen::EngineContext::peek()) engine = std::make_unique<glen::Engine>(std::make_unique<glen::SystemClock>());
    HostBridge::install(std::make_unique<JniHostBridge>(vm));
    return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) { engine.reset(); }

// Called on the rendering thread each time the host's renderer creates its surface.
JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeInit(JNIEnv*, jclass, jint width,
                                                                           jint height) {
    // The game opens on its title scene.
    SurfaceLifecycle::rendererInit(
        width, height, [](glen::Application& app) { return app.applicationDidFinishLaunching(); },
        [] { return MenuGameScene::scene(); });
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_Marbleglen_weiboLoginSucceed(JNIEnv*, jobject) {
    SignInEntryPoints::weiboLoginSucceed();
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_Marbleglen_wechatLoginSucceed(JNIEnv*, jobject) {
    SignInEntryPoints::wechatLoginSucceed();
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_Marbleglen_weiboLoginSucceed2(JNIEnv*, jobject) {
    SignInEntryPoints::weiboLoginSucceed2();
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_Marbleglen_wechatLoginSucceed2(JNIEnv*, jobject) {
    SignInEntryPoints::wechatLoginSucceed2();
}

} // extern "C"
