// The calls the game makes into the host that runs it (native dialogs and
// toasts, the Weibo and WeChat sign-ins, the WeChat Moments share), behind one
// interface: the Android activity in jni/, the desktop stand-in and a
// recording one for tests are its implementations. Texts are UTF-8.
#pragma once

#include <memory>
#include <string>

class HostBridge {
public:
    virtual ~HostBridge() = default;

    // The process-wide bridge; a recording one until a host installs its own.
    static HostBridge& instance();
    static void install(std::unique_ptr<HostBridge> bridge);

    // A modal loading dialog with the message, shown until hideDialog.
    virtual void showDialog(const std::string& message) = 0;
    // Harmless when no dialog is shown.
    virtual void hideDialog() = 0;
    // A short toast; returns at once.
    virtual void makeTextFun(const std::string& message) = 0;
    // Starts a sign-in; on success the host stores the account's unique id under
    // "weiboUNIID" / "wechatUNIID" and calls entry point 1 or 2 (see SignInEntryPoints).
    virtual void authSinaWeibo(int entryPoint) = 0;
    virtual void authWeChat(int entryPoint) = 0;
    virtual void shareOnWechatMoments() = 0;
};
