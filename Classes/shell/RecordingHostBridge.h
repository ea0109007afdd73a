// A bridge that writes down every call, for tests. It can also play the host's
// side of a successful sign-in: store the unique id under the profile key and
// call the chosen entry point, as the real host does.
#pragma once

#include <string>
#include <vector>

#include "shell/HostBridge.h"

class RecordingHostBridge : public HostBridge {
public:
    struct Call {
        std::string method;
        std::string text; // the message, or the entry-point number
    };

    void showDialog(const std::string& message) override;
    void hideDialog() override;
    void makeTextFun(const std::string& message) override;
    void authSinaWeibo(int entryPoint) override;
    void authWeChat(int entryPoint) override;
    void shareOnWechatMoments() override;

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    bool dialogShowing() const { return dialog_; }
    // The last toast, or empty.
    std::string lastToast() const;

    // When set, the next authSinaWeibo / authWeChat succeeds at once with this id.
    void succeedNextSignIn(std::string uniqueId) { nextId_ = std::move(uniqueId); }

private:
    void signIn(const char* profileKey, bool weibo, int entryPoint);

    std::vector<Call> calls_;
    std::string nextId_;
    bool dialog_ = false;
};
