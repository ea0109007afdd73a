// The native functions the Android activity calls: library load; on its
// renderer thread the surface's creation and size, each frame, the touches,
// the Back key, pause and resume and reading the frame's pixels; and the four
// sign-in successes.
#include <jni.h>

#include <vector>

#include "JniHostBridge.h"
#include "android/AndroidHost.h"
#include "core/Log.h"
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
// The drawing side, made when the renderer first creates its surface.
std::unique_ptr<glen::AndroidHost> host;

glen::AndroidHost* requireHost(const char* call) {
    if (!host) glen::misuse("android-before-surface", "%s came before the renderer created its surface", call);
    return host.get();
}

// Hands each pointer of an Android multi-pointer event to `deliver`.
template <typename Deliver>
void eachPointer(JNIEnv* env, jintArray ids, jfloatArray xs, jfloatArray ys, Deliver deliver) {
    const jsize n = env->GetArrayLength(ids);
    if (env->GetArrayLength(xs) != n || env->GetArrayLength(ys) != n) {
        glen::misuse("android-touch-arrays", "touch ids and coordinates differ in length");
        return;
    }
    std::vector<jint> id(static_cast<size_t>(n));
    std::vector<jfloat> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    env->GetIntArrayRegion(ids, 0, n, id.data());
    env->GetFloatArrayRegion(xs, 0, n, x.data());
    env->GetFloatArrayRegion(ys, 0, n, y.data());
    for (jsize i = 0; i < n; ++i) deliver(int(id[size_t(i)]), x[size_t(i)], y[size_t(i)]);
}
} // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    javaVm = vm;
    if (!glen::EngineContext::peek()) engine = std::make_unique<glen::Engine>(std::make_unique<glen::SystemClock>());
    HostBridge::install(std::make_unique<JniHostBridge>(vm));
    return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    host.reset();
    engine.reset();
}

// Called on the rendering thread each time the host's renderer creates its
// surface: the first time the game starts on its title scene; later the
// surface was lost and re-created, and drawing resumes on the new one.
JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeInit(JNIEnv*, jclass, jint width, jint height) {
    if (host)
        host->resize(width, height);
    else
        host = std::make_unique<glen::AndroidHost>(width, height);
    SurfaceLifecycle::rendererInit(
        width, height, [](glen::Application& app) { return host->launch(app); }, [] { return MenuGameScene::scene(); });
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeOnSurfaceChanged(JNIEnv*, jclass, jint width,
                                                                                        jint height) {
    if (auto* h = requireHost("nativeOnSurfaceChanged")) h->resize(width, height);
}

// One frame; false once the game has ended (the activity then finishes).
JNIEXPORT jboolean JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeRender(JNIEnv*, jclass) {
    auto* h = requireHost("nativeRender");
    return h && h->step() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x,
                                                                                    jfloat y) {
    if (auto* h = requireHost("nativeTouchesBegin")) h->touchBegan(id, x, y);
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeTouchesMove(JNIEnv* env, jclass, jintArray ids,
                                                                                   jfloatArray xs, jfloatArray ys) {
    if (auto* h = requireHost("nativeTouchesMove"))
        eachPointer(env, ids, xs, ys, [h](int id, float x, float y) { h->touchMoved(id, x, y); });
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x,
                                                                                  jfloat y) {
    if (auto* h = requireHost("nativeTouchesEnd")) h->touchEnded(id, x, y);
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeTouchesCancel(JNIEnv* env, jclass, jintArray ids,
                                                                                     jfloatArray xs, jfloatArray ys) {
    if (auto* h = requireHost("nativeTouchesCancel"))
        eachPointer(env, ids, xs, ys, [h](int id, float x, float y) { h->touchCancelled(id, x, y); });
}

// True when the game handled the key (Back); other keys go to the activity.
JNIEXPORT jboolean JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeKeyDown(JNIEnv*, jclass, jint keyCode) {
    auto* h = requireHost("nativeKeyDown");
    return h && h->keyDown(keyCode) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeOnPause(JNIEnv*, jclass) {
    if (auto* h = requireHost("nativeOnPause")) h->pause();
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeOnResume(JNIEnv*, jclass) {
    if (auto* h = requireHost("nativeOnResume")) h->resume();
}

// Copies the last frame into `pixels` (0xAARRGGBB, rows from the top); false
// when the array does not hold the surface's width × height.
JNIEXPORT jboolean JNICALL Java_com_vorx_qe_glorp_MarbleglenRenderer_nativeReadPixels(JNIEnv* env, jclass,
                                                                                      jintArray pixels) {
    auto* h = requireHost("nativeReadPixels");
    if (!h) return JNI_FALSE;
    const size_t count = size_t(env->GetArrayLength(pixels));
    std::vector<uint32_t> frame(count);
    if (!h->readPixels(frame.data(), count)) return JNI_FALSE;
    env->SetIntArrayRegion(pixels, 0, jsize(count), reinterpret_cast<const jint*>(frame.data()));
    return JNI_TRUE;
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
