// The host bridge on Android: every call goes to the activity object that the
// host class "com/vorx/qe/glorp/Marbleglen" returns from its static
// rtnActivity(). A method the host does not have is logged and skipped.
#pragma once

#include <jni.h>

#include <functional>

#include "shell/HostBridge.h"

class JniHostBridge : public HostBridge {
public:
    static constexpr const char* kHostClass = "com/vorx/qe/glorp/Marbleglen";

    explicit JniHostBridge(JavaVM* vm) : vm_(vm) {}

    void showDialog(const std::string& message) override;
    void hideDialog() override;
    void makeTextFun(const std::string& message) override;
    void authSinaWeibo(int entryPoint) override;
    void authWeChat(int entryPoint) override;
    void shareOnWechatMoments() override;

private:
    using Invoke = std::function<void(JNIEnv*, jobject activity, jmethodID)>;
    void call(const char* method, const char* signature, const Invoke& invoke);
    void callWithText(const char* method, const std::string& text);
    void callWithInt(const char* method, int value);
    JNIEnv* env() const;

    JavaVM* vm_;
};
