// The account download after a sign-in: GetUserInfo, GetBackpack and
// GetAllPetData sent together under the host's loading dialog. The answers
// may come in any order; one done-flag each, and the answer that completes the
// set finishes the download. The three answers are kept until then and saved
// in one commit: the profile values and both record files of the account are
// on the device together or not at all. A download replaces: the device then
// holds exactly the account (zeros included), values the service does not
// keep start from the logout reset, and the revision held is the smallest the
// answers carried (a write landing between the reads makes the next upload
// stale rather than lost). An answer that cannot be applied saves nothing. The login screen and the account panel both own
// one and differ only in the options and in what they do when it finishes.
#pragma once

#include "core/Ref.h"
#include "net/HttpClient.h"

#include <functional>

class AccountDownload : public glen::Ref {
public:
    struct Options {
        // The login screen's rule: progress known to the service skips the tutorials.
        bool markReturningPlayer = false;
        // The account panel hides the loading dialog as each file answer arrives.
        bool hideDialogOnFileAnswers = false;
        // A reload after a stale upload: the player stays signed in whatever
        // happens, and a finished reload says the other device's progress
        // was loaded instead of "登陆成功".
        bool reload = false;
    };
    // succeeded false: one of the three failed; the player is signed out again.
    using Finished = std::function<void(bool succeeded)>;

    // `owner` (the screen, may be none) is kept alive while a download is in
    // flight, so `finished` may touch it even if it was closed meanwhile.
    static glen::Ptr<AccountDownload> create(glen::Ref* owner, Options options, Finished finished);
    bool init(glen::Ref* owner, Options options, Finished finished);

    // Sends the three requests while a user is signed in; false (nothing sent) otherwise.
    bool start();
    // Abandons a download in flight: its answers change nothing and `finished`
    // is not called. The caller decides what the player's state is.
    void cancel();

    bool userInfoDone() const { return userInfoDone_; }
    bool itemsDone() const { return itemsDone_; }
    bool petsDone() const { return petsDone_; }

    void onGetUserInfoCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onGetItemDataCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onGetPetDataCallback(glen::HttpClient* sender, glen::HttpResponse* response);

private:
    // Answers of a round that failed, or of an earlier round, change nothing.
    bool current() const { return !failed_; }
    void fail();
    void finishIfComplete();
    // Saves the three answers in one commit; false, with nothing saved, when
    // one of them cannot be applied.
    bool apply();
    void finish(bool succeeded);

    glen::Ref* owner_ = nullptr;
    glen::Ptr<glen::Ref> ownerWhileInFlight_;
    Options options_;
    Finished finished_;
    bool userInfoDone_ = false, itemsDone_ = false, petsDone_ = false;
    std::string userInfoAnswer_, itemsAnswer_, petsAnswer_;
    bool failed_ = false;
    unsigned round_ = 0;
};
