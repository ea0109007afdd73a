// The account screen the title opens over itself until a login or a guest
// start has completed once ("first_denglu"): e-mail login with a toggle that
// remembers the account, a registration page, play as guest, and Weibo and
// WeChat sign-in through the host. The checks, sends and the account download
// are the shared SignInFlow; this layer adds the pages and what a finished
// sign-in leads to: the hero look choice, the intro comic or the world map.
#pragma once

#include "online/SignInFlow.h"
#include "widgets/PopupLayer.h"

#include "scene/Sprite.h"
#include "ui/EditBox.h"
#include "ui/EditBoxDelegate.h"
#include "ui/MenuItem.h"

class DengluLayer : public PopupLayer, public glen::EditBoxDelegate {
public:
    static glen::Ptr<DengluLayer> create();
    bool init() override;
    ~DengluLayer() override;
    void onExit() override;

    // Log in, open the registration page, register, back to the login page.
    void menuMainCallback();
    void zucheCallback();
    void zucheCallback2();
    void fanhuiCallback();
    void guessLoinCallback();
    void weiboLoginCallback();
    void weixinLoginCallback();
    void markedAccountCallBack();
    void resumeCallback();

    // Starts the account download for the signed-in player.
    void getAccountData();

    void editBoxEditingDidBegin(glen::EditBox* box) override;
    void editBoxEditingDidEnd(glen::EditBox* box) override;
    void editBoxTextChanged(glen::EditBox* box, const std::string& text) override;
    void editBoxReturn(glen::EditBox* box) override;

    glen::Sprite* panel() const { return panel_.get(); }
    glen::Node* loginPage() const { return loginPage_.get(); }
    glen::Node* registerPage() const { return registerPage_.get(); }
    glen::EditBox* emailBox() const { return editEmail_.get(); }
    glen::EditBox* passwordBox() const { return editPassword_.get(); }
    glen::EditBox* registerEmailBox() const { return regEmail_.get(); }
    glen::EditBox* registerPasswordBox() const { return regPassword_.get(); }
    glen::EditBox* registerConfirmBox() const { return regConfirm_.get(); }
    glen::Sprite* rememberFace() const;
    SignInFlow* flow() const { return flow_.get(); }

private:
    enum class Leave { None, HeroLook };

    bool buildLoginPage(float W, float H);
    bool buildRegisterPage();
    glen::Ptr<glen::EditBox> makeBox(glen::Node* page, glen::Vec2 at, const char* placeholder, int maxLength,
                                     bool password);
    void onDownloadFinished(bool succeeded);
    // Closes the layer and opens the hero look choice on the layer beneath.
    void leaveForHeroLook();
    // "firstHero" and "first_denglu", in one commit.
    static void markSignedInOnce();
    void popupDidClose() override;

    glen::Ptr<glen::Sprite> panel_;
    glen::Ptr<glen::Node> loginPage_, registerPage_;
    glen::Ptr<glen::EditBox> editEmail_, editPassword_, regEmail_, regPassword_, regConfirm_;
    glen::Ptr<glen::MenuItem> remember_;
    glen::Ptr<SignInFlow> flow_;
    Leave leave_ = Leave::None;
    bool sceneChanging_ = false;
};
