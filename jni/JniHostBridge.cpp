#include "JniHostBridge.h"

#include "core/Log.h"
#include "core/Utf8.h"

#include <vector>

namespace {
// A failed lookup leaves a Java exception pending; clear it so that the next
// call into the VM is legal.
void clearPending(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}
// A host string from UTF-8. NewStringUTF reads the VM's modified UTF-8, in
// which a character beyond U+FFFF is two encoded surrogates: given plain UTF-8
// (an emoji in a nickname, say) it makes a garbled string, or aborts under
// -Xcheck:jni. UTF-16 has no such trap.
jstring hostString(JNIEnv* env, const std::string& text) {
    std::vector<jchar> units;
    units.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        pos = glen::utf8::next(text, pos, cp);
        if (cp >= 0x10000) {
            units.push_back(jchar(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(jchar(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(jchar(cp));
        }
    }
    return env->NewString(units.data(), jsize(units.size()));
}
} // namespace

JNIEnv* JniHostBridge::env() const {
    if (!vm_) return nullptr;
    void* env = nullptr;
    if (vm_->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) return static_cast<JNIEnv*>(env);
    // The game calls from the rendering thread, which the host attached; attach
    // defensively if it was not.
    JNIEnv* attached = nullptr;
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) == JNI_OK) return attached;
    return nullptr;
}

void JniHostBridge::call(const char* method, const char* signature, const Invoke& invoke) {
    JNIEnv* e = env();
    if (!e) return;
    jclass host = e->FindClass(kHostClass);
    if (!host) {
        clearPending(e);
        return;
    }
    jmethodID rtn = e->GetStaticMethodID(host, "rtnActivity", "()Ljava/lang/Object;");
    jobject activity = rtn ? e->CallStaticObjectMethod(host, rtn) : nullptr;
    clearPending(e);
    if (!activity) {
        e->DeleteLocalRef(host);
        return; // without the activity no method is called
    }
    jmethodID m = e->GetMethodID(host, method, signature);
    if (m) {
        glen::log("jni: function is exist");
        invoke(e, activity, m);
    } else {
        clearPending(e);
        glen::log("jni: this function no exist");
    }
    clearPending(e);
    glen::log("jni-java execute compeleted");
    e->DeleteLocalRef(activity);
    e->DeleteLocalRef(host);
}

void JniHostBridge::callWithText(const char* method, const std::string& text) {
    call(method, "(Ljava/lang/String;)V", [&](JNIEnv* e, jobject activity, jmethodID m) {
        jstring s = hostString(e, text);
        e->CallVoidMethod(activity, m, s);
        if (s) e->DeleteLocalRef(s);
    });
}

void JniHostBridge::callWithInt(const char* method, int value) {
    call(method, "(I)V",
         [&](JNIEnv* e, jobject activity, jmethodID m) { e->CallVoidMethod(activity, m, static_cast<jint>(value)); });
}

void JniHostBridge::showDialog(const std::string& message) { callWithText("showDialog", message); }
void JniHostBridge::makeTextFun(const std::string& message) { callWithText("makeTextFun", message); }
void JniHostBridge::authSinaWeibo(int entryPoint) { callWithInt("authSinaWeibo", entryPoint); }
void JniHostBridge::authWeChat(int entryPoint) { callWithInt("authWeChat", entryPoint); }

void JniHostBridge::hideDialog() {
    call("hideDialog", "()V", [](JNIEnv* e, jobject activity, jmethodID m) { e->CallVoidMethod(activity, m); });
}

void JniHostBridge::shareOnWechatMoments() {
    call("shareOnWechatMoments", "()V",
         [](JNIEnv* e, jobject activity, jmethodID m) { e->CallVoidMethod(activity, m); });
}
