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
#include "online/InstallLayer.h"
#include "scene/LabelTTF.h"

class InstallLayer_one : public InstallLayer {
public:
    static constexpr const wchar_t* kMsgLoggingOut = L"正在注销账号....";
    static constexpr const wchar_t* kMsgLogoutFailed = L"切换账号失败，请重试";
    static constexpr const char* kNicknamePrefix = "昵称  :  ";

    static glen::Ptr<InstallLayer_one> create() { return glen::makeRef<InstallLayer_one>(); }
    bool init() override;

    // Page changes: each shows exactly one of the three pages.
    void Callback_Page1();
    void Callback_Page2_login();
    void Callback_Page2_register();
    void Callback_Page3_return();

    void logoutCallback();
    void onUploadUserDataCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onUploadPetDataCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onUploadItemDataCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    // Resets the device to a signed-out fresh state (profile, record files, hub).
    static void clearAccountData();

    glen::Node* getAccountPage() const { return accountPage_.get(); }
    glen::Node* getLoginPage() const { return loginPage_.get(); }
    glen::Node* getRegisterPage() const { return registerPage_.get(); }
    glen::LabelTTF* getAccountLabel() const { return accountLabel_.get(); }
    glen::LabelTTF* getNicknameLabel() const { return nicknameLabel_.get(); }
    glen::Menu* getLogoutMenu() const { return logoutMenu_; }
    bool userDataUploaded() const { return userUploaded_; }
    bool petDataUploaded() const { return petsUploaded_; }
    bool itemDataUploaded() const { return itemsUploaded_; }
    bool loggingOut() const { return logoutInFlight_; }

private:
    enum class Page { Account, Login, Register };
    void showPage(Page page);
    void buildAccountPage();
    // Writes the account and nickname labels from the profile.
    void refreshAccountLabels();
    // One upload answer of the current logout round.
    void uploadAnswered(const char* handlerName, glen::HttpResponse* response, bool& done);
    void finishLogoutIfComplete();
    void failLogout();

    glen::Ptr<glen::Node> accountPage_, loginPage_, registerPage_;
    glen::Ptr<glen::LabelTTF> accountLabel_, nicknameLabel_;
    glen::Menu* logoutMenu_ = nullptr;
    bool userUploaded_ = false, petsUploaded_ = false, itemsUploaded_ = false;
    bool logoutInFlight_ = false;
    unsigned logoutRound_ = 0;
};
