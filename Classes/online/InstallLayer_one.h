// The whole settings panel the world map opens: the sound half of
// InstallLayer and the account corner below it. A signed-in player sees the
// account page (account, nickname, logout); a signed-out player the login
// page, with the registration page behind it.
//
// Logout uploads the profile values and both record files first, and resets
// the device to a fresh signed-out state only when all three uploads have
// succeeded; a failed upload leaves everything local as it was.
#pragma once

#include "net/HttpClient.h"
#include "online/AccountForm.h"
#include "online/InstallLayer.h"
#include "online/SignInFlow.h"
#include "scene/LabelTTF.h"
#include "ui/EditBox.h"

class InstallLayer_one : public InstallLayer, public glen::EditBoxDelegate {
public:
    static constexpr const char* kRemembering = AccountForm::kRemembering;
    static constexpr const char* kNotRemembering = AccountForm::kNotRemembering;
    static constexpr const char* kEmailPlaceholder = "输入用户名";
    static constexpr int kEmailMaxLength = AccountForm::kEmailMaxLength;
    static constexpr int kPasswordMaxLength = AccountForm::kPasswordMaxLength;

    static constexpr const wchar_t* kMsgLoggingOut = L"正在注销账号....";
    static constexpr const wchar_t* kMsgLogoutFailed = L"切换账号失败，请重试";
    static constexpr const char* kNicknamePrefix = "昵称  :  ";

    static glen::Ptr<InstallLayer_one> create() { return glen::makeRef<InstallLayer_one>(); }
    bool init() override;
    ~InstallLayer_one() override;
    void onExit() override;

    // The login and registration pages; the sign-in itself is SignInFlow's.
    void onLogin();
    void zucheCallback();
    void weiboLoginCallback();
    void weixinLoginCallback();
    void markedAccountCallBack();

    // Page changes: each shows exactly one of the three pages.
    void Callback_Page1();
    void Callback_Page2_login();
    void Callback_Page2_register();
    void Callback_Page3_return();

    // The logout button: logging out uploads this device's game and then
    // clears it, so the player is asked first; 确定 runs logoutCallback.
    void askToLogOut();
    static constexpr float kTextMargin = 40; // the account texts keep this far from the panel's right edge
    static constexpr const char* kAccountNote =
        "游戏进度会随账号保存，换一台手机登录同一账号即可继续游戏。注销前会先上传进度。";
    static constexpr const char* kAskLogout = "注销后，本机的游戏进度会先上传到账号，再从本机清除。\n确定要注销吗？";
    void logoutCallback();
    // Resets the device to a signed-out fresh state (profile, record files, hub).
    // False, with nothing changed, when the reset could not be saved.
    static bool clearAccountData();

    glen::Sprite* rememberFace() const;
    const SignInFlow* signInFlow() const { return flow_.get(); }

    void editBoxEditingDidBegin(glen::EditBox* box) override;
    void editBoxEditingDidEnd(glen::EditBox* box) override;
    void editBoxTextChanged(glen::EditBox* box, const std::string& text) override;
    void editBoxReturn(glen::EditBox* box) override;
    bool userDataUploaded() const { return userUploaded_; }
    bool petDataUploaded() const { return petsUploaded_; }
    bool itemDataUploaded() const { return itemsUploaded_; }
    bool loggingOut() const { return logoutInFlight_; }

private:
    enum class Page { Account, Login, Register };
    void showPage(Page page);
    void buildAccountPage();
    bool buildLoginPage();
    bool buildRegisterPage();
    glen::Ptr<glen::EditBox> makeBox(glen::Node* page, glen::Vec2 at, const char* placeholder, int maxLength,
                                     bool password);
    void onDownloadFinished(bool succeeded);
    // Writes the account and nickname labels from the profile.
    void refreshAccountLabels();
    void finishLogoutIfComplete();
    void failLogout();

    glen::Ptr<glen::Node> accountPage_, loginPage_, registerPage_;
    glen::Ptr<glen::LabelTTF> accountLabel_, nicknameLabel_;
    glen::Menu* logoutMenu_ = nullptr;
    glen::Menu* loginMenu_ = nullptr;
    glen::Menu* registerMenu_ = nullptr;
    glen::Ptr<glen::MenuItem> remember_;
    glen::Ptr<glen::EditBox> editEmail_, editPassword_, regEmail_, regPassword_, regConfirm_;
    glen::Ptr<SignInFlow> flow_;
    bool userUploaded_ = false, petsUploaded_ = false, itemsUploaded_ = false;
    bool logoutInFlight_ = false;
    unsigned logoutRound_ = 0;
};
