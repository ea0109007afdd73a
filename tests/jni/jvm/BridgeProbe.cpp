// The natives of the JVM test's probe class: they make the game call its host
// through the same paths its screens use, and record which notifications the
// game's notification centre delivered and on which thread.
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

#include "automation/TreeDump.h"
#include "core/Ref.h"
#include "director/Director.h"
#include "notify/NotificationCenter.h"
#include "online/HttpUtils.h"
#include "resources/FileUtils.h"
#include "scene/Scene.h"
#include "shell/HostBridge.h"
#include "shell/MenuGameScene.h"
#include "shell/SignInEntryPoints.h"

namespace {

// Gives a Java test a handle on the native game: some entry points make the game call its host,
// others report what the game did or shows. observeSignIns comes first and must run on the
// engine's thread, because it notes that thread and registers the observers. Each sign-in
// notification then adds an entry to seen, which notificationsSeen hands back as text. The
// remaining functions read the running scene and the screen fit, or set where resources are found.
std::thread::id engineThread;
// Entries are in order of delivery and stay for the life of the process; nothing here clears them.
std::vector<std::string> seen;
// Serves by its address as the observers' key; the value is not used.
int observer = 0;

// Turns Java's UTF-16 into one wchar_t per code point, which needs a 32-bit wchar_t as on Linux
// and Android. The pair D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::wstring wide(JNIEnv* env, jstring text) {
    const jchar* chars = env->GetStringChars(text, nullptr);
    // The length is asked for separately because JNI does not promise a terminating zero after the
    // characters.
    const jsize length = env->GetStringLength(text);
    std::wstring out;
    for (jsize i = 0; i < length; ++i) {
        const jchar c = chars[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
            const jchar low = chars[++i];
            out += wchar_t(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        } else {
            out += wchar_t(c);
        }
    }
    // Each GetStringChars needs its release; out already holds its own copy of the text.
    env->ReleaseStringChars(text, chars);
    return out;
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_BridgeProbe_observeSignIns(JNIEnv*, jclass) {
    engineThread = std::this_thread::get_id();
    for (const char* name : {SignInEntryPoints::kWeiboSucceeded, SignInEntryPoints::kWechatSucceeded,
                             SignInEntryPoints::kWeiboSucceeded2, SignInEntryPoints::kWechatSucceeded2}) {
        // The name is captured by value, as the loop variable changes with each pass. The thread
        // is compared at delivery, so a notification posted straight from a Java UI thread shows
        // as "@other-thread".
        glen::NotificationCenter::shared().addObserver(&observer, name, [name](glen::Ref*) {
            seen.push_back(std::string(name) +
                           (std::this_thread::get_id() == engineThread ? "@engine" : "@other-thread"));
        });
    }
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_BridgeProbe_showLoading(JNIEnv* env, jclass, jstring message) {
    HttpUtils::showDialog(wide(env, message));
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_BridgeProbe_hideLoading(JNIEnv*, jclass) { HttpUtils::hideDialog(); }

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_BridgeProbe_toast(JNIEnv* env, jclass, jstring message) {
    HttpUtils::makeTextFun(wide(env, message));
}

// The entry point number is passed on unchanged; weibo only picks which of the two sign-ins is
// asked for.
JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_BridgeProbe_signIn(JNIEnv*, jclass, jboolean weibo, jint entryPoint) {
    if (weibo)
        HostBridge::instance().authSinaWeibo(entryPoint);
    else
        HostBridge::instance().authWeChat(entryPoint);
}

JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_BridgeProbe_share(JNIEnv*, jclass) {
    HostBridge::instance().shareOnWechatMoments();
}

JNIEXPORT jstring JNICALL Java_com_vorx_qe_glorp_BridgeProbe_notificationsSeen(JNIEnv* env, jclass) {
    std::string joined;
    // The comma goes before every entry but the first, so two deliveries read "a@engine,b@engine"
    // and none gives an empty string.
    for (const auto& s : seen) joined += (joined.empty() ? "" : ",") + s;
    return env->NewStringUTF(joined.c_str());
}

JNIEXPORT jstring JNICALL Java_com_vorx_qe_glorp_BridgeProbe_runningLayer(JNIEnv* env, jclass) {
    glen::Scene* scene = glen::Director::getInstance()->getRunningScene();
    // No running scene or a scene without children counts as "something else", so a test can ask
    // before the game has started.
    const bool title = scene && !scene->getChildren().empty() &&
                       dynamic_cast<MenuGameScene*>(scene->getChildren().front().get()) != nullptr;
    return env->NewStringUTF(title ? "MenuGameScene" : "something else");
}

// Where the game's pictures and sounds are: an app reads them from its
// package; the test from the build's resource folder.
JNIEXPORT void JNICALL Java_com_vorx_qe_glorp_BridgeProbe_useResources(JNIEnv* env, jclass, jstring folder) {
    const char* path = env->GetStringUTFChars(folder, nullptr);
    glen::FileUtils::instance().setSearchPaths({path});
    env->ReleaseStringUTFChars(folder, path);
}

// As UTF-8 bytes: the tree's texts may hold characters that JNI's modified
// UTF-8 strings cannot carry.
JNIEXPORT jbyteArray JNICALL Java_com_vorx_qe_glorp_BridgeProbe_treeDump(JNIEnv* env, jclass) {
    const std::string text = glen::TreeDump::dumpScene().toStyledString();
    jbyteArray out = env->NewByteArray(jsize(text.size()));
    // Copies the bytes into the Java array, so text may go out of scope on return.
    env->SetByteArrayRegion(out, 0, jsize(text.size()), reinterpret_cast<const jbyte*>(text.data()));
    return out;
}

// Returns x and y as a two-element array, since a native method has a single return value.
JNIEXPORT jfloatArray JNICALL Java_com_vorx_qe_glorp_BridgeProbe_designToPixel(JNIEnv* env, jclass, jfloat x,
                                                                               jfloat y) {
    const glen::Vec2 p = glen::Director::getInstance()->screenFit().designToPixel({x, y});
    const jfloat xy[2] = {p.x, p.y};
    jfloatArray out = env->NewFloatArray(2);
    env->SetFloatArrayRegion(out, 0, 2, xy);
    return out;
}

} // extern "C"
