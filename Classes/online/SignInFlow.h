// The sign-in logic that the login screen (DengluLayer) and the account panel
// share: the form checks, the Register / login / OauthLogin sends with their
// answer handling, the host's Weibo / WeChat sign-in, and the account download
// (AccountDownload) that follows an accepted sign-in. A screen creates one with
// a Script (the order and messages of its checks, whether Register goes under
// a loading dialog, whether a failed login answer toasts, the host entry point
// 1 or 2, the download options; `loginScreen()` and `accountPanel()` are the
// two scripts the game uses) and with Events, its reactions: `registered`
// (go back to the login page), `loginRefused` (empty the password box),
// `signedIn` (an accepted login or OauthLogin, before the download starts) and
// `downloadFinished(ok)` (all three answers in, or one failed and the player is
// signed out again). The screen calls `login`, `registerAccount` and
// `signInWith` from its buttons; each returns false when nothing was sent. The
// requests retain this object, not the screen, and the screen calls `detach()`
// when it goes away: from then on no event reaches it, the host observers are
// removed, answers still in flight change nothing, and a download in flight is
// abandoned with the player signed out. Everything runs on the main thread.
#pragma once

#include "online/AccountDownload.h"
#include "online/ServiceOperations.h"

#include "core/Ref.h"
#include "net/HttpClient.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class SignInFlow : public glen::Ref {
public:
    // One check of a form; the first that fails stops the form with its message.
    enum class Check {
        EmailEmpty,      // the e-mail box is empty
        PasswordEmpty,   // the password box is empty
        EmailIllegal,    // legalEmail refuses the e-mail
        PasswordsDiffer, // password and confirmation differ (registration)
        AnyBoxEmpty,     // any box of the form is empty
    };
    struct Step {
        Check check;
        std::wstring message; // logged and toasted when the check fails
    };

    struct Script {
        std::vector<Step> loginChecks;
        std::vector<Step> registerChecks;
        // Shown while Register is in flight; empty: Register goes without a dialog.
        std::wstring registeringDialog;
        // A login or OauthLogin answer that failed or is missing: toast
        // "登陆失败，请重试" (true) or only log (false).
        bool toastFailedAnswers = true;
        // The host's sign-in entry point: 1 (login screen) or 2 (account panel).
        int hostEntryPoint = 1;
        AccountDownload::Options download;

        static Script loginScreen();
        static Script accountPanel();
    };

    struct Events {
        std::function<void()> registered;
        std::function<void()> loginRefused;
        std::function<void()> signedIn;
        std::function<void(bool succeeded)> downloadFinished;
    };

    static glen::Ptr<SignInFlow> create(Script script, Events events);
    bool init(Script script, Events events);
    ~SignInFlow() override;

    // The message of the first failing step, or none when all pass. For a
    // login form pass the password as the confirmation too.
    static std::optional<std::wstring> firstFailure(const std::vector<Step>& steps, const std::string& email,
                                                    const std::string& password, const std::string& confirmation);

    // Runs the login checks; when they pass logs "ready to login!!!! name:%s",
    // sends login and shows "玩命登陆中....".
    bool login(const std::string& email, const std::string& password);
    // Runs the registration checks; when they pass logs "ready to register!!!!
    // name:%s" and sends Register (under the script's dialog, if any).
    bool registerAccount(const std::string& email, const std::string& password, const std::string& confirmation);
    // Observes the host's answer for this entry point and starts the host's
    // sign-in; the notification sends OauthLogin under "玩命登陆中....".
    void signInWith(OauthProvider provider);
    // Starts the account download for the signed-in player; false while signed out.
    bool getAccountData();

    void detach();
    bool detached() const { return detached_; }
    const AccountDownload& download() const { return *download_; }

    // Completion methods (the requests' targets are this object).
    void onLoginCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onRegisterCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void weiboLoginSucceedCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void weixinLoginSucceedCallback(glen::HttpClient* sender, glen::HttpResponse* response);

    // Host notification observers.
    void weiboLoginSucceed();
    void weixinLoginSucceed();

private:
    bool failedStep(const std::vector<Step>& steps, const std::string& email, const std::string& password,
                    const std::string& confirmation);
    void sendOauthLogin(OauthProvider provider);
    void onOauthAnswer(const char* handlerName, OauthProvider provider, glen::HttpResponse* response);
    void acceptSignIn();
    void onDownloadFinished(bool succeeded);
    const char* notificationFor(OauthProvider provider) const;

    Script script_;
    Events events_;
    glen::Ptr<AccountDownload> download_;
    std::string pendingEmail_; // the e-mail of the login in flight
    bool downloading_ = false;
    bool detached_ = false;
};
