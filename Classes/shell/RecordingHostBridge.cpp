/*
 * Appends each call to one list in call order, and for sign-ins also plays the host's answer
 * within the same call.
 */
#include "shell/RecordingHostBridge.h"

#include "data/ProfileKeys.h"
#include "shell/SignInEntryPoints.h"
#include "storage/KeyValueStore.h"

void RecordingHostBridge::showDialog(const std::string& message) {
    calls_.push_back({"showDialog", message});
    dialog_ = true;
}

void RecordingHostBridge::hideDialog() {
    calls_.push_back({"hideDialog", {}});
    // A flag, not a count: one hide ends any number of shows.
    dialog_ = false;
}

void RecordingHostBridge::makeTextFun(const std::string& message) { calls_.push_back({"makeTextFun", message}); }

void RecordingHostBridge::authSinaWeibo(int entryPoint) {
    calls_.push_back({"authSinaWeibo", std::to_string(entryPoint)});
    signIn(profile::weiboUNIID, true, entryPoint);
}

void RecordingHostBridge::authWeChat(int entryPoint) {
    calls_.push_back({"authWeChat", std::to_string(entryPoint)});
    signIn(profile::wechatUNIID, false, entryPoint);
}

void RecordingHostBridge::shareOnWechatMoments() { calls_.push_back({"shareOnWechatMoments", {}}); }

std::string RecordingHostBridge::lastToast() const {
    // Searches from the newest call back, past calls of other kinds.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->method == "makeTextFun") return it->text;
    return {};
}

// Entry point 2 picks the second notification and any other number the first. With id "u1",
// authWeChat(2) stores "u1" under wechatUNIID and posts weixinLoginSucceed2.
void RecordingHostBridge::signIn(const char* profileKey, bool weibo, int entryPoint) {
    if (nextId_.empty()) return; // a sign-in that does not succeed changes nothing
    // Stored before the notification, so observers can already read it.
    glen::KeyValueStore::shared().setString(profileKey, nextId_);
    // One id serves one sign-in; the next needs succeedNextSignIn again.
    nextId_.clear();
    if (weibo) {
        entryPoint == 2 ? SignInEntryPoints::weiboLoginSucceed2() : SignInEntryPoints::weiboLoginSucceed();
    } else {
        entryPoint == 2 ? SignInEntryPoints::wechatLoginSucceed2() : SignInEntryPoints::wechatLoginSucceed();
    }
}
