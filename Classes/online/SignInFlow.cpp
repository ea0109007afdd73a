/*
 * Turns a filled form or a host sign-in into a service request, and an accepted answer into an
 * account download. The form and host routes meet in acceptSignIn, which reports the sign-in and
 * then starts the download; registration stays apart and ends with its own event. Two flags steer
 * whatever arrives late: detached_ is raised once by detach and tested before an answer is
 * applied, and downloading_ is true only between a successful start and the finish or the detach,
 * so a finish outside that span is ignored.
 */
#include "online/SignInFlow.h"

#include "online/HttpUtils.h"
#include "online/LegalEmail.h"

#include "shell/HostBridge.h"
#include "shell/SignInEntryPoints.h"

#include "core/Log.h"
#include "notify/NotificationCenter.h"

namespace {

constexpr const wchar_t* kMsgLoggingIn = L"玩命登陆中....";
constexpr const wchar_t* kMsgEnterEmail = L"请输入用户邮箱";
constexpr const wchar_t* kMsgEnterPassword = L"请输入密码";
constexpr const wchar_t* kMsgEnterLegalEmail = L"请输入正确的邮箱";
constexpr const wchar_t* kMsgPasswordsDiffer = L"登陆密码不一致";
constexpr const wchar_t* kMsgEnterLoginPassword = L"请输入登陆密码";
constexpr const wchar_t* kMsgEnterUserName = L"请输入用户名";
constexpr const wchar_t* kMsgRegistering = L"暴力注册中....";

using Check = SignInFlow::Check;

// Calls a copy of the event: the screen may detach, and so clear the events,
// from inside its own reaction.
void notify(const std::function<void()>& event) {
    // An unset std::function tests false, so a screen may leave out events it has no reaction for.
    if (auto copy = event) copy();
}

} // namespace

SignInFlow::Script SignInFlow::Script::loginScreen() {
    Script s;
    // Both empty checks precede the legality check, so a malformed e-mail with an empty password
    // asks for the password first.
    s.loginChecks = {{Check::EmailEmpty, kMsgEnterEmail},
                     {Check::PasswordEmpty, kMsgEnterPassword},
                     {Check::EmailIllegal, kMsgEnterLegalEmail}};
    // When AnyBoxEmpty is reached, the e-mail is non-empty and the two passwords are equal, so it
    // can fail only when both password boxes are empty; a single empty one has already failed as
    // PasswordsDiffer.
    s.registerChecks = {{Check::EmailEmpty, kMsgEnterEmail},
                        {Check::EmailIllegal, kMsgEnterLegalEmail},
                        {Check::PasswordsDiffer, kMsgPasswordsDiffer},
                        {Check::AnyBoxEmpty, kMsgEnterLoginPassword}};
    s.registeringDialog = kMsgRegistering;
    s.toastFailedAnswers = true;
    s.hostEntryPoint = 1;
    s.download.markReturningPlayer = true;
    s.download.hideDialogOnFileAnswers = false;
    return s;
}

SignInFlow::Script SignInFlow::Script::accountPanel() {
    // Starting from the login screen's script carries its login checks over; a field added there
    // applies here too unless it is overridden below.
    Script s = loginScreen();
    // The passwords are compared before the e-mail's legality, the reverse of the login screen:
    // with a malformed e-mail and differing passwords, this panel complains about the passwords
    // first.
    s.registerChecks = {{Check::EmailEmpty, kMsgEnterUserName},
                        {Check::PasswordsDiffer, kMsgPasswordsDiffer},
                        {Check::EmailIllegal, kMsgEnterLegalEmail},
                        {Check::AnyBoxEmpty, kMsgEnterLoginPassword}};
    s.registeringDialog.clear();
    s.toastFailedAnswers = false;
    s.hostEntryPoint = 2;
    s.download.markReturningPlayer = false;
    s.download.hideDialogOnFileAnswers = true;
    return s;
}

glen::Ptr<SignInFlow> SignInFlow::create(Script script, Events events) {
    return glen::makeRef<SignInFlow>(std::move(script), std::move(events));
}

bool SignInFlow::init(Script script, Events events) {
    // Stored before the download is created, because the download's options are read from script_
    // and the parameter has been moved from.
    script_ = std::move(script);
    events_ = std::move(events);
    // The download keeps this object alive while it runs; this object is not
    // the screen, so a closed screen is never kept.
    download_ = AccountDownload::create(this, script_.download, [this](bool ok) { onDownloadFinished(ok); });
    return download_ != nullptr;
}

// The observers added by signInWith capture this, so they must not outlive the object, even when
// detach was never called.
SignInFlow::~SignInFlow() { glen::NotificationCenter::shared().removeAllObservers(this); }

std::optional<std::wstring> SignInFlow::firstFailure(const std::vector<Step>& steps, const std::string& email,
                                                     const std::string& password, const std::string& confirmation) {
    // Steps run in list order and the first failure ends the loop, so the order decides which
    // message the player sees; an empty list passes everything.
    for (const Step& step : steps) {
        bool failed = false;
        switch (step.check) {
        case Check::EmailEmpty: failed = email.empty(); break;
        case Check::PasswordEmpty: failed = password.empty(); break;
        case Check::EmailIllegal: failed = !legalEmail(email); break;
        case Check::PasswordsDiffer: failed = password != confirmation; break;
        case Check::AnyBoxEmpty: failed = email.empty() || password.empty() || confirmation.empty(); break;
        }
        if (failed) return step.message;
    }
    return std::nullopt;
}

// True means the form is stopped and the player has been told why, so the callers send nothing.
bool SignInFlow::failedStep(const std::vector<Step>& steps, const std::string& email, const std::string& password,
                            const std::string& confirmation) {
    auto message = firstFailure(steps, email, password, confirmation);
    if (!message) return false;
    HttpUtils::logAndToast(*message);
    return true;
}

bool SignInFlow::login(const std::string& email, const std::string& password) {
    // detached_ is tested first so that a closed screen raises no toast. The password doubles as
    // the confirmation, since a login form has no such box.
    if (detached_ || failedStep(script_.loginChecks, email, password, password)) return false;
    glen::log("ready to login!!!! name:%s", email.c_str());
    // Kept because onLoginCallback hands it to applyLogin together with the answer.
    pendingEmail_ = email;
    HttpUtils::getInstance()->sendHttpRequest(ServiceOperations::kLogin, ServiceOperations::loginBody(email, password),
                                              this, &SignInFlow::onLoginCallback);
    HttpUtils::showDialog(kMsgLoggingIn);
    return true;
}

bool SignInFlow::registerAccount(const std::string& email, const std::string& password,
                                 const std::string& confirmation) {
    if (detached_ || failedStep(script_.registerChecks, email, password, confirmation)) return false;
    glen::log("ready to register!!!! name:%s", email.c_str());
    HttpUtils::getInstance()->sendHttpRequest(ServiceOperations::kRegister,
                                              ServiceOperations::registerBody(email, password), this,
                                              &SignInFlow::onRegisterCallback);
    if (!script_.registeringDialog.empty()) HttpUtils::showDialog(script_.registeringDialog);
    return true;
}

// The name depends only on the provider and the script's entry point, so the removal after a
// notification uses the same name as the registration did. Any entry point other than 2 gets the
// first pair of names.
const char* SignInFlow::notificationFor(OauthProvider provider) const {
    const bool second = script_.hostEntryPoint == 2;
    if (provider == OauthProvider::SinaWeibo)
        return second ? SignInEntryPoints::kWeiboSucceeded2 : SignInEntryPoints::kWeiboSucceeded;
    return second ? SignInEntryPoints::kWechatSucceeded2 : SignInEntryPoints::kWechatSucceeded;
}

void SignInFlow::signInWith(OauthProvider provider) {
    if (detached_) return;
    const bool weibo = provider == OauthProvider::SinaWeibo;
    // The observer is in place before the host is called, so a notification posted from inside
    // that call is not missed.
    glen::NotificationCenter::shared().addObserver(this, notificationFor(provider), [this, weibo](glen::Ref*) {
        weibo ? weiboLoginSucceed() : weixinLoginSucceed();
    });
    if (weibo)
        HostBridge::instance().authSinaWeibo(script_.hostEntryPoint);
    else
        HostBridge::instance().authWeChat(script_.hostEntryPoint);
}

void SignInFlow::weiboLoginSucceed() {
    HttpUtils::showDialog(kMsgLoggingIn);
    // One notification is good for one request: with the observer gone, a repeated notification
    // does not send OauthLogin again.
    glen::NotificationCenter::shared().removeObserver(this, notificationFor(OauthProvider::SinaWeibo));
    sendOauthLogin(OauthProvider::SinaWeibo);
}

void SignInFlow::weixinLoginSucceed() {
    HttpUtils::showDialog(kMsgLoggingIn);
    glen::NotificationCenter::shared().removeObserver(this, notificationFor(OauthProvider::WeChat));
    glen::log("weixinLoginSucceed");
    sendOauthLogin(OauthProvider::WeChat);
}

void SignInFlow::sendOauthLogin(OauthProvider provider) {
    const bool weibo = provider == OauthProvider::SinaWeibo;
    // An answer does not say which provider it belongs to, so each provider has its own completion
    // method, which passes the provider on to onOauthAnswer.
    HttpUtils::getInstance()->sendHttpRequest(
        ServiceOperations::kOauthLogin, ServiceOperations::oauthLoginBody(provider), this,
        weibo ? &SignInFlow::weiboLoginSucceedCallback : &SignInFlow::weixinLoginSucceedCallback);
}

bool SignInFlow::getAccountData() {
    // A refused start leaves downloading_ as it was, so detach signs out only when a download was
    // really under way.
    if (detached_ || !download_->start()) return false;
    downloading_ = true;
    return true;
}

void SignInFlow::detach() {
    if (detached_) return;
    const glen::Ptr<SignInFlow> keep(this); // the download may hold the last other reference
    // Raised before the clean-up below, so anything that calls back during it already finds the
    // flow detached. Clearing the events also releases what the screen's callbacks captured.
    detached_ = true;
    events_ = {};
    glen::NotificationCenter::shared().removeAllObservers(this);
    if (downloading_) {
        // Half a download must not stay signed in: the next map entry would
        // upload this device's values over the account's.
        downloading_ = false;
        // downloading_ is already false here, so if cancelling reports back, onDownloadFinished
        // returns at once.
        download_->cancel();
        ServiceOperations::signOut();
        HttpUtils::hideDialog();
        glen::log("SignInFlow: the screen closed during the account download; signed out");
    }
}

void SignInFlow::onRegisterCallback(glen::HttpClient*, glen::HttpResponse* response) {
    // The last argument is true only when registerAccount put up a dialog. The call comes before
    // the detached_ test, so an answer for a closed screen still goes through it.
    const bool ok = HttpUtils::answerSucceeded("onRegisterCallback", response, !script_.registeringDialog.empty());
    if (!ok || detached_) return;
    if (ServiceOperations::applyRegister(HttpUtils::responseText(response))) notify(events_.registered);
}

void SignInFlow::onLoginCallback(glen::HttpClient*, glen::HttpResponse* response) {
    const bool ok = HttpUtils::answerSucceeded("onLoginCallback", response, true);
    // Tested before applyLogin, so an answer that arrives after the screen has closed is never
    // applied.
    if (detached_) {
        glen::log("onLoginCallback: the screen that asked is gone; the answer is dropped");
        return;
    }
    // A failed answer fires no event; loginRefused is kept for an answer that did arrive but that
    // applyLogin turned down.
    if (!ok) {
        if (script_.toastFailedAnswers) HttpUtils::logAndToast(ServiceOperations::kMsgLoginRetry);
        return;
    }
    if (!ServiceOperations::applyLogin(HttpUtils::responseText(response), pendingEmail_)) {
        notify(events_.loginRefused);
        return;
    }
    acceptSignIn();
}

void SignInFlow::weiboLoginSucceedCallback(glen::HttpClient*, glen::HttpResponse* response) {
    onOauthAnswer("weiboLoginSucceedCallback", OauthProvider::SinaWeibo, response);
}

void SignInFlow::weixinLoginSucceedCallback(glen::HttpClient*, glen::HttpResponse* response) {
    onOauthAnswer("weixinLoginSucceedCallback", OauthProvider::WeChat, response);
}

void SignInFlow::onOauthAnswer(const char* handlerName, OauthProvider provider, glen::HttpResponse* response) {
    const bool ok = HttpUtils::answerSucceeded(handlerName, response, true);
    if (detached_) {
        glen::log("%s: the screen that asked is gone; the answer is dropped", handlerName);
        return;
    }
    if (!ok) {
        if (script_.toastFailedAnswers) HttpUtils::logAndToast(ServiceOperations::kMsgLoginRetry);
        return;
    }
    // A refused OauthLogin fires no event, unlike a refused login.
    if (ServiceOperations::applyOauthLogin(HttpUtils::responseText(response), provider)) acceptSignIn();
}

void SignInFlow::acceptSignIn() {
    notify(events_.signedIn);
    // The signedIn reaction may close the screen, and a flow detached there must not begin a
    // download.
    if (!detached_) getAccountData();
}

void SignInFlow::onDownloadFinished(bool succeeded) {
    if (!downloading_) return;
    // Lowered before the event runs: if the reaction closes the screen, detach then skips its
    // cancel and sign-out branch, and a player whose download succeeded stays signed in.
    downloading_ = false;
    // A copy: the screen may detach (and so clear the events) from inside.
    if (auto finished = events_.downloadFinished) finished(succeeded);
}
