/*
 * Builds the account, login and registration pages as siblings on the inherited panel sprite and
 * shows one at a time. Sign-in buttons hand the typed texts to the SignInFlow object, whose events
 * come back here to switch pages and rewrite labels. A logout runs as a numbered round: three
 * upload answers set three flags, and the one that completes them starts a store transaction that
 * signs out and resets the account's values. Callbacks of a round compare its number with the
 * current one, so a late answer changes nothing. init() must have succeeded before a button is
 * pressed, because the handlers use flow_ and the edit boxes unchecked.
 */
#include "online/InstallLayer_one.h"

#include "widgets/ConfirmPopup.h"

#include "online/AccountForm.h"
#include "online/AccountReset.h"
#include "online/AccountUploads.h"

#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"
#include "storage/KeyValueStore.h"
#include "widgets/MenuScaleItem.h"
#include "widgets/ScreenHelpers.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }

// Anchored at the middle of its left edge, so `at` is where the text begins and a longer text
// grows to the right. refreshAccountLabels relies on this when it measures the room from the
// label's x position.
Ptr<LabelTTF> accountText(const std::string& text, float size, Color3B colour, Vec2 at) {
    auto label = LabelTTF::create(text, "bb1519.ttf", size);
    label->setColor(colour);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(at);
    return label;
}

// A picture that cannot be loaded is left out, and the page is built without it.
void addPicture(Node* on, const char* file, Vec2 at) {
    if (auto s = Sprite::create(file)) {
        s->setPosition(at);
        on->addChild(s.get(), 1);
    }
}
} // namespace

bool InstallLayer_one::init() {
    // The base class goes first: panelSprite_ is used a few lines below without a check.
    if (!InstallLayer::init()) return false;
    accountPage_ = Node::create();
    accountPage_->setName("accountPage");
    loginPage_ = Node::create();
    loginPage_->setName("loginPage");
    registerPage_ = Node::create();
    registerPage_->setName("registerPage");
    for (Node* page : {accountPage_.get(), loginPage_.get(), registerPage_.get()}) panelSprite_->addChild(page, 2);
    buildAccountPage();
    // These two can fail and take init() down with them. buildAccountPage reports nothing, so a
    // missing logout picture costs only that button.
    if (!buildLoginPage() || !buildRegisterPage()) return false;
    // Has to follow the three builders, since it switches the menus and edit boxes they create.
    showPage(ServiceOperations::signedIn() ? Page::Account : Page::Login);

    // Only the address is filled in, and only while the remember mark is set; the password box
    // stays empty.
    if (store().getBool(profile::markedAccount, false))
        editEmail_->setText(store().getString(profile::userAccount, ""));

    SignInFlow::Events events;
    // Registered: back on the login page with the new address filled in.
    events.registered = [this] {
        editEmail_->setText(regEmail_->getText());
        Callback_Page3_return();
    };
    // The address stays in its box, so the player retypes only the password.
    events.loginRefused = [this] { editPassword_->setText(""); };
    // The account corner shows who signed in at once, before the download.
    events.signedIn = [this] { refreshAccountLabels(); };
    events.downloadFinished = [this](bool ok) { onDownloadFinished(ok); };
    // The handlers capture a plain `this`. The layer owns flow_, so a Ptr to the layer inside the
    // events would make the two keep each other alive. That is why onExit and the destructor
    // detach the flow.
    flow_ = SignInFlow::create(SignInFlow::Script::accountPanel(), std::move(events));
    return flow_ != nullptr;
}

InstallLayer_one::~InstallLayer_one() {
    // init() may have stopped half-way, so neither the flow nor any of the boxes can be taken for
    // granted here.
    if (flow_) flow_->detach();
    // The layer is the delegate of these boxes. A box that outlives it through another reference
    // would otherwise call a destroyed object.
    for (EditBox* box : {editEmail_.get(), editPassword_.get(), regEmail_.get(), regPassword_.get(), regConfirm_.get()})
        if (box) box->setDelegate(nullptr);
}

void InstallLayer_one::onExit() {
    // Off the stage no sign-in may reach the panel any more.
    if (flow_) flow_->detach();
    InstallLayer::onExit();
}

bool InstallLayer_one::buildLoginPage() {
    const Size win = Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;
    Node* page = loginPage_.get();
    // The pictures are placed from the window's size, while the edit boxes and the four lower
    // buttons have fixed coordinates. In a window 1136 high the two rows lie at 608 and 553,
    // beside the boxes at 609 and 549; moving one means moving the other.
    addPicture(page, "Install/da1.png", {95, H / 2 + 40});
    addPicture(page, "denglu_srk.png", {W / 2 - 30, H / 2 + 40});
    addPicture(page, "Install/da2.png", {95, H / 2 - 15});
    addPicture(page, "denglu_srk.png", {W / 2 - 30, H / 2 - 15});
    AccountForm::addForgotPassword(page, {W / 2 + 195, H / 2 - 15}, -165);

    const bool remembering = store().getBool(profile::markedAccount, false);
    remember_ = screens::pressButton(
        remembering ? kRemembering : kNotRemembering, [this](MenuItem*) { markedAccountCallBack(); }, true);
    auto login = screens::pressButton("Install/dengluz9_1.png", [this](MenuItem*) { onLogin(); });
    auto toRegister = screens::pressButton("Install/dengluz9.png", [this](MenuItem*) { Callback_Page2_register(); });
    auto wechat = screens::pressButton("denglu_weixinbtn.png", [this](MenuItem*) { weixinLoginCallback(); });
    auto weibo = screens::pressButton("denglu_weibobtn.png", [this](MenuItem*) { weiboLoginCallback(); });
    // All five buttons are tested before the first is positioned; a missing one makes init() fail.
    if (!remember_ || !login || !toRegister || !wechat || !weibo) return false;
    remember_->setPosition(W / 2 + 180, H / 2 + 40);
    login->setPosition(300, 440);
    toRegister->setPosition(300, 340);
    wechat->setPosition(300, 220);
    weibo->setPosition(300, 120);
    auto menu = Menu::create({remember_.get(), login.get(), toRegister.get(), wechat.get(), weibo.get()});
    menu->setPosition(0, 0);
    menu->setHandlerPriority(-165);
    page->addChild(menu.get(), 5);
    // A plain pointer is enough: the page keeps the menu as its child, and loginPage_ keeps the
    // page.
    loginMenu_ = menu.get();
    loginMenu_->setName("loginMenu");

    editEmail_ = makeBox(page, {282, 609}, kEmailPlaceholder, kEmailMaxLength, false);
    editPassword_ = makeBox(page, {282, 549}, "", kPasswordMaxLength, true);
    if (!editEmail_ || !editPassword_) return false;
    editEmail_->setName("loginEmail");
    editPassword_->setName("loginPassword");
    return true;
}

bool InstallLayer_one::buildRegisterPage() {
    AccountForm::RegisterLayout layout;
    layout.panelWidth = panelSprite_->getContentSize().width;
    layout.pictureZ = 1;
    layout.emailPlaceholder = kEmailPlaceholder;
    layout.emailMode = EditBox::InputMode::SingleLine;
    AccountForm::RegisterPage built;
    const bool ok = AccountForm::buildRegisterPage(
        registerPage_.get(), layout, [this] { zucheCallback(); }, [this] { Callback_Page3_return(); }, this, built);
    // The results are taken over before `ok` is tested, so that after a partial failure the
    // destructor still finds the boxes that were made and clears their delegate.
    registerMenu_ = built.menu;
    regEmail_ = built.email;
    regPassword_ = built.password;
    regConfirm_ = built.confirm;
    if (!ok) return false;
    registerMenu_->setName("registerMenu");
    regEmail_->setName("registerEmail");
    regPassword_->setName("registerPassword");
    regConfirm_->setName("registerConfirmation");
    return true;
}

Ptr<EditBox> InstallLayer_one::makeBox(Node* page, Vec2 at, const char* placeholder, int maxLength, bool password) {
    // Passes this layer as the delegate, which the destructor has to undo.
    return AccountForm::makeBox(page, at, placeholder, maxLength, password, EditBox::InputMode::SingleLine, this);
}

Sprite* InstallLayer_one::rememberFace() const { return screens::buttonFace(remember_.get()); }

void InstallLayer_one::onLogin() {
    // A press while the panel is closing is dropped, here and in the other three sign-in handlers.
    // Otherwise the flow gets the texts as typed and answers through the events set in init().
    if (isClosing()) return;
    flow_->login(editEmail_->getText(), editPassword_->getText());
}

void InstallLayer_one::zucheCallback() {
    if (isClosing()) return;
    // Both passwords are passed on as typed; nothing is compared in this class. Success comes back
    // as the `registered` event.
    flow_->registerAccount(regEmail_->getText(), regPassword_->getText(), regConfirm_->getText());
}

void InstallLayer_one::weiboLoginCallback() {
    if (isClosing()) return;
    flow_->signInWith(OauthProvider::SinaWeibo);
}

void InstallLayer_one::weixinLoginCallback() {
    if (isClosing()) return;
    flow_->signInWith(OauthProvider::WeChat);
}

void InstallLayer_one::markedAccountCallBack() {
    // A mark that was never stored counts as off, so the first press turns it on. The saved
    // address is read only in init(), so a press changes the stored mark and the button's picture
    // but not the text in the box.
    const bool remembering = !store().getBool(profile::markedAccount, false);
    store().setBool(profile::markedAccount, remembering);
    if (Sprite* face = rememberFace()) face->setTexture(remembering ? kRemembering : kNotRemembering);
}

void InstallLayer_one::onDownloadFinished(bool succeeded) {
    // A failed download has signed the player out again: the login page stays.
    if (succeeded) Callback_Page2_login();
}

// The delegate methods only log. The texts are read from the boxes when a button is pressed, so no
// copy has to be kept up to date here.
void InstallLayer_one::editBoxEditingDidBegin(EditBox*) { glen::log("start edit"); }
void InstallLayer_one::editBoxEditingDidEnd(EditBox*) { glen::log("end edit"); }
void InstallLayer_one::editBoxTextChanged(EditBox*, const std::string&) { glen::log("textchanged"); }
void InstallLayer_one::editBoxReturn(EditBox*) { glen::log("editboxreturn:editPassword-------->"); }

void InstallLayer_one::buildAccountPage() {
    const Size panel = panelSprite_->getContentSize();
    addPicture(accountPage_.get(), "Install/dengluz17.png", {153, 622});
    addPicture(accountPage_.get(), "Install/dengluz18.png", {95, 564});
    // Both labels start empty and get their text and scale from refreshAccountLabels, which must
    // not run before they exist.
    accountLabel_ = accountText("", 30, {102, 61, 0}, {165, 564});
    accountLabel_->setName("accountLabel");
    nicknameLabel_ = accountText("", 31, {143, 67, 19}, {55, 510});
    nicknameLabel_->setName("nicknameLabel");
    accountPage_->addChild(accountLabel_.get(), 2);
    accountPage_->addChild(nicknameLabel_.get(), 2);
    // The lower part of the page says what the account is for.
    if (auto note = LabelTTF::create(kAccountNote, "bb1519.ttf", 26, {panel.width - 120, 0}, TextAlignment::Center)) {
        note->setColor({143, 67, 19});
        note->setPosition(panel.width / 2, 250);
        accountPage_->addChild(note.get(), 2);
    }
    refreshAccountLabels();
    if (auto face = Sprite::create("Install/dengluz8.png")) {
        // The caption becomes a child of the button's face, centred on it, so it moves with the
        // face.
        addPicture(face.get(), "Install/dengluz16.png",
                   {face->getContentSize().width / 2, face->getContentSize().height / 2});
        auto logout = MenuScaleItem::create(
            face.get(), nullptr, [this](MenuItem*) { askToLogOut(); }, true);
        logout->setPosition(panel.width / 2, 393);
        auto menu = Menu::create({logout.get()});
        menu->setPosition(0, 0);
        menu->setHandlerPriority(-165);
        accountPage_->addChild(menu.get(), 3);
        // Stays null when the face could not be loaded, which is why showPage tests it.
        logoutMenu_ = menu.get();
        logoutMenu_->setName("logoutMenu");
    }
}

// Reads the store each time, so it can be called whenever the profile may have changed: on
// building, after a sign-in, on showing the account page and after a logout that ended without
// clearing.
void InstallLayer_one::refreshAccountLabels() {
    accountLabel_->setString(store().getString(profile::userAccount, ""));
    const std::string nickname = store().getString(profile::nickname, "");
    glen::log("sss:%s", nickname.c_str());
    nicknameLabel_->setString(kNicknamePrefix + nickname);
    // A long address or name is drawn smaller rather than past the panel's border.
    const float right = panelSprite_->getContentSize().width - kTextMargin;
    for (LabelTTF* label : {accountLabel_.get(), nicknameLabel_.get()}) {
        // With a panel 600 wide, `right` is 560, and the address label at x 165 has 395 of room; a
        // text 500 wide is then drawn at 0.79. The scale is worked out afresh on each call, so a
        // shorter text returns to 1. The test for width > 0 keeps an empty label from dividing by
        // zero if the room is negative.
        const float room = right - label->getPositionX(), width = label->getContentSize().width;
        label->setScale(width > room && width > 0 ? room / width : 1.0f);
    }
}

// Menus and boxes are switched together with visibility, so that a control of a hidden page cannot
// answer a tap meant for the page on top. The null tests cover controls that were not created.
void InstallLayer_one::showPage(Page page) {
    accountPage_->setVisible(page == Page::Account);
    loginPage_->setVisible(page == Page::Login);
    registerPage_->setVisible(page == Page::Register);
    if (logoutMenu_) logoutMenu_->setEnabled(page == Page::Account);
    if (loginMenu_) loginMenu_->setEnabled(page == Page::Login);
    if (registerMenu_) registerMenu_->setEnabled(page == Page::Register);
    // Hidden boxes take no taps and keep no keyboard focus.
    for (auto [box, shown] :
         {std::pair{editEmail_.get(), page == Page::Login}, std::pair{editPassword_.get(), page == Page::Login},
          std::pair{regEmail_.get(), page == Page::Register}, std::pair{regPassword_.get(), page == Page::Register},
          std::pair{regConfirm_.get(), page == Page::Register}}) {
        if (!box) continue;
        if (!shown) box->unfocus();
        box->setEnabled(shown);
    }
}

void InstallLayer_one::Callback_Page1() { showPage(Page::Login); }
void InstallLayer_one::Callback_Page2_login() {
    // Comes before the page is shown, so the texts of the previous account are not seen.
    refreshAccountLabels();
    showPage(Page::Account);
}
void InstallLayer_one::Callback_Page2_register() { showPage(Page::Register); }
void InstallLayer_one::Callback_Page3_return() { showPage(Page::Login); }

// ---- Logout ----

void InstallLayer_one::askToLogOut() {
    // Signed out or already on its way: nothing is cleared, so nothing to ask.
    if (logoutInFlight_ || !ServiceOperations::signedIn()) {
        logoutCallback();
        return;
    }
    // logoutCallback tests both conditions again, because they may have changed while the question
    // was open.
    ConfirmPopup::ask(this, kAskLogout, [this] { logoutCallback(); });
}

void InstallLayer_one::logoutCallback() {
    if (logoutInFlight_) return; // the loading dialog is up; one logout at a time
    // Cleared before the signed-in test, so the flags of an earlier round do not survive even when
    // this one ends at once.
    userUploaded_ = petsUploaded_ = itemsUploaded_ = false;
    if (!ServiceOperations::signedIn()) {
        // Nobody to sign out: nothing to wait for.
        Callback_Page1();
        return;
    }
    // Each way out of the round has to hide this dialog again: failLogout, finishLogoutIfComplete
    // and the finished handler do so.
    HttpUtils::showDialog(kMsgLoggingOut);
    // The flag and the round number are set before the uploads are sent; an answer arriving during
    // that call would otherwise be dropped by the checks below.
    logoutInFlight_ = true;
    const unsigned round = ++logoutRound_;
    // Keeps the layer alive until the uploads let go of their events. The events are handed over
    // and not stored in the layer, so no lasting cycle arises.
    const Ptr<InstallLayer_one> self(this);
    AccountUploads::Events events;
    // Answers of an earlier round are only logged: a later round sends all three again.
    events.answered = [self, round](AccountUploads::Step step, bool ok) {
        // If round 1 fails at the pets upload and the player starts round 2, a late item answer
        // still carries 1 and is dropped. With no new round, the cleared logoutInFlight_ stops it.
        if (round != self->logoutRound_ || !self->logoutInFlight_) return;
        // The first refusal ends the round; nothing has been cleared locally at this point.
        if (!ok) return self->failLogout();
        (step == AccountUploads::Step::UserInfo ? self->userUploaded_
         : step == AccountUploads::Step::Pets   ? self->petsUploaded_
                                                : self->itemsUploaded_) = true;
        // Called after each success, so the order in which the three answers arrive does not
        // matter.
        self->finishLogoutIfComplete();
    };
    events.finished = [self, round](AccountUploads::Outcome outcome) {
        // After a completed or failed logout the flag is already false and this handler does
        // nothing. It acts only when the uploads end with the round still open, as after a reload.
        if (round != self->logoutRound_ || !self->logoutInFlight_) return;
        // Another device wrote the account: its progress is now on this
        // device, which stays signed in; the player may log out again.
        self->logoutInFlight_ = false;
        HttpUtils::hideDialog();
        if (outcome != AccountUploads::Outcome::Reloaded) HttpUtils::logAndToast(kMsgLogoutFailed);
        self->refreshAccountLabels();
    };
    if (!AccountUploads::send(std::move(events))) failLogout();
}

// Leaves the page and the local data alone; with the flag cleared the logout button can start a
// new round.
void InstallLayer_one::failLogout() {
    logoutInFlight_ = false;
    HttpUtils::logAndToast(kMsgLogoutFailed);
    HttpUtils::hideDialog();
}

void InstallLayer_one::finishLogoutIfComplete() {
    if (!(userUploaded_ && petsUploaded_ && itemsUploaded_)) return;
    // Cleared before the reset, whose failure must leave the logout button usable too. The
    // finished handler then also skips this round.
    logoutInFlight_ = false;
    if (!clearAccountData()) {
        HttpUtils::logAndToast(kMsgLogoutFailed);
        HttpUtils::hideDialog();
        return;
    }
    HttpUtils::hideDialog();
    // Reached only after the commit, so the login page is not shown over an account that is still
    // stored.
    Callback_Page1();
}

bool InstallLayer_one::clearAccountData() {
    glen::log("clearAccountData");
    // Signing out and the reset of the account's values and record files are
    // one commit: the device is either still signed in with the account's
    // goods or signed out holding none of them.
    auto reset = store().transaction();
    ServiceOperations::signOut();
    // The sign-in keys go with the account; they are kept while a logout fails.
    store().setString(profile::wechatUNIID, "");
    store().setString(profile::weiboUNIID, "");
    store().setBool(profile::oldUser, false);
    store().setBool(profile::firstHero, false);
    // The commit is tried only when the staging succeeded, so a half-prepared reset is not saved.
    if (!AccountReset::stageAccountValues() || !reset.commit()) {
        glen::log("clearAccountData: the account could not be reset; the device stays signed in");
        return false;
    }
    // The hub is not part of the transaction. Resetting it earlier would leave an emptied hub on a
    // device that is still signed in if the commit failed.
    AccountReset::resetHub();
    return true;
}
