/*
 * Shows a popup panel with a login page and a registration page, one visible at a time, and turns
 * its buttons into calls on a SignInFlow. The flow answers through the events set in init(): a
 * registration leads back to the login page, a refused login empties the password box, and a
 * finished download goes to onDownloadFinished(). From there, or from the guest button, the player
 * moves on to another scene or to the hero look choice. Once sceneChanging_ is set or the popup is
 * closing, the login, register, guest and provider buttons do nothing.
 */
#include "online/DengluLayer.h"

#include "online/AccountForm.h"

#include "widgets/Navigation.h"
#include "widgets/ScreenHelpers.h"

#include "data/ProfileKeys.h"

#include "core/Log.h"
#include "director/Director.h"
#include "storage/KeyValueStore.h"
#include "ui/Menu.h"

using namespace glen;

namespace {

constexpr int kMenuPriority = AccountForm::kTouchPriority;
// The same panel with the title of the page on it.
constexpr const char* kLoginPanel = "denglu1.png";
constexpr const char* kRegisterPanel = "denglu1_zc.png";
constexpr int kHeroLookZ = 999;
constexpr const char* kRemembering = AccountForm::kRemembering;
constexpr const char* kNotRemembering = AccountForm::kNotRemembering;
constexpr const char* kEmailPlaceholder = "输入邮箱地址";
constexpr int kEmailMaxLength = AccountForm::kEmailMaxLength;
constexpr int kPasswordMaxLength = AccountForm::kPasswordMaxLength;
// The registration page sits this much lower on the panel than its positions say.
constexpr float kRegisterPageDrop = 100;

KeyValueStore& store() { return KeyValueStore::shared(); }

// A picture that cannot be loaded is left out and null returned; the login page ignores the
// result, so it is built without that decoration.
Ptr<Sprite> picture(Node* page, const char* file, Vec2 at, int z = 0) {
    auto sprite = Sprite::create(file);
    if (sprite) {
        sprite->setPosition(at);
        page->addChild(sprite.get(), z);
    }
    return sprite;
}

} // namespace

Ptr<DengluLayer> DengluLayer::create() { return makeRef<DengluLayer>(); }

// The flow and the boxes are reference counted and may outlive this layer, so both must lose their
// pointer back to it. The null checks matter when init() gave up early and some were never made.
DengluLayer::~DengluLayer() {
    if (flow_) flow_->detach();
    for (EditBox* box : {editEmail_.get(), editPassword_.get(), regEmail_.get(), regPassword_.get(), regConfirm_.get()})
        if (box) box->setDelegate(nullptr);
}

bool DengluLayer::init() {
    Options options;
    options.menuPriority = kMenuPriority;
    options.clearsNoPopup = true;
    if (!initPopup(options)) return false;
    const Size win = Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;

    panel_ = Sprite::create(kLoginPanel);
    if (!panel_) return false;
    panel_->setPosition(W / 2, H / 2);
    setPanel(panel_.get());
    loginPage_ = Node::create();
    registerPage_ = Node::create();
    panel_->addChild(loginPage_.get(), 10);
    panel_->addChild(registerPage_.get(), 10);
    // Moving the page node shifts all it holds: something placed at y 550 on this page stands at
    // 450 on the panel.
    registerPage_->setPosition(0, -kRegisterPageDrop);
    registerPage_->setVisible(false);
    if (!buildLoginPage(W, H) || !buildRegisterPage()) return false;

    auto close = screens::pressButton("shop_button3.png", [this](MenuItem*) { resumeCallback(); });
    if (!close) return false;
    close->setPosition(535, 647);
    auto closeMenu = Menu::create({close.get()});
    closeMenu->setHandlerPriority(kMenuPriority);
    // The close button hangs on the panel and not on a page, at z 20 over the pages' 10, so it
    // stays while the pages are swapped.
    panel_->addChild(closeMenu.get(), 20);

    // Has to come after buildLoginPage(), which creates editEmail_. Only the address is filled in;
    // the password box stays empty.
    if (store().getBool(profile::markedAccount, false)) {
        const std::string name = store().getString(profile::userAccount, "");
        glen::log("name:%s", name.c_str());
        editEmail_->setText(name);
    }

    SignInFlow::Events events;
    // Registered: back on the login page with the new address filled in.
    events.registered = [this] {
        editEmail_->setText(regEmail_->getText());
        fanhuiCallback();
    };
    events.loginRefused = [this] { editPassword_->setText(""); };
    events.downloadFinished = [this](bool ok) { onDownloadFinished(ok); };
    // The events capture this layer as a bare pointer, which is why onExit() and the destructor
    // detach the flow.
    flow_ = SignInFlow::create(SignInFlow::Script::loginScreen(), std::move(events));
    return flow_ != nullptr;
}

bool DengluLayer::buildLoginPage(float W, float H) {
    Node* page = loginPage_.get();
    picture(page, "Install/da1.png", {W / 2 - 240, H / 2 - 20});
    picture(page, "denglu_srk.png", {W / 2 - 50, H / 2 - 20});
    picture(page, "Install/da2.png", {W / 2 - 240, H / 2 - 75});
    picture(page, "denglu_srk.png", {W / 2 - 50, H / 2 - 75});
    AccountForm::addForgotPassword(page, {W / 2 + 180, H / 2 - 80}, kMenuPriority);

    const bool remembering = store().getBool(profile::markedAccount, false);
    remember_ = screens::pressButton(
        remembering ? kRemembering : kNotRemembering, [this](MenuItem*) { markedAccountCallBack(); }, true);
    auto login = screens::pressButton("denglubtn.png", [this](MenuItem*) { menuMainCallback(); });
    auto toRegister = screens::pressButton("denglu_zhucebtn.png", [this](MenuItem*) { zucheCallback(); });
    auto guest = screens::pressButton("denglu_yhzs.png", [this](MenuItem*) { guessLoinCallback(); });
    auto wechat = screens::pressButton("denglu_weixinbtn.png", [this](MenuItem*) { weixinLoginCallback(); });
    auto weibo = screens::pressButton("denglu_weibobtn.png", [this](MenuItem*) { weiboLoginCallback(); });
    // Unlike the decorations, a button that cannot be made fails the page and with it init(), so
    // the code below can use all six without checks.
    if (!remember_ || !login || !toRegister || !guest || !wechat || !weibo) return false;
    remember_->setPosition(W / 2 + 165, H / 2 - 20);
    login->setPosition(150, 400);
    toRegister->setPosition(450, 400);
    guest->setPosition(300, 300);
    wechat->setPosition(300, 180);
    weibo->setPosition(300, 80);
    auto menu = Menu::create({remember_.get(), login.get(), toRegister.get(), guest.get(), wechat.get(), weibo.get()});
    menu->setHandlerPriority(kMenuPriority);
    page->addChild(menu.get(), 5);

    editEmail_ = makeBox(page, {270, 550}, kEmailPlaceholder, kEmailMaxLength, false);
    editPassword_ = makeBox(page, {270, 490}, "", kPasswordMaxLength, true);
    return editEmail_ && editPassword_;
}

bool DengluLayer::buildRegisterPage() {
    AccountForm::RegisterLayout layout;
    layout.panelWidth = panel_->getContentSize().width;
    layout.pictureZ = 0;
    layout.emailPlaceholder = kEmailPlaceholder;
    layout.emailMode = EditBox::InputMode::EmailAddress;
    AccountForm::RegisterPage built;
    const bool ok = AccountForm::buildRegisterPage(
        registerPage_.get(), layout, [this] { zucheCallback2(); }, [this] { fanhuiCallback(); }, this, built);
    // The boxes are taken over even when the build failed, so the destructor can clear the
    // delegate of any that were made.
    regEmail_ = built.email;
    regPassword_ = built.password;
    regConfirm_ = built.confirm;
    return ok;
}

Ptr<EditBox> DengluLayer::makeBox(Node* page, Vec2 at, const char* placeholder, int maxLength, bool password) {
    return AccountForm::makeBox(page, at, placeholder, maxLength, password, EditBox::InputMode::EmailAddress, this);
}

void DengluLayer::onExit() {
    // Off the stage nothing may reach this screen any more.
    if (flow_) flow_->detach();
    PopupLayer::onExit();
}

Sprite* DengluLayer::rememberFace() const { return screens::buttonFace(remember_.get()); }

void DengluLayer::menuMainCallback() {
    if (sceneChanging_ || isClosing()) return;
    flow_->login(editEmail_->getText(), editPassword_->getText());
}

void DengluLayer::zucheCallback() {
    loginPage_->setVisible(false);
    registerPage_->setVisible(true);
    // Both pages share the one panel sprite; swapping its texture changes the title, and
    // fanhuiCallback() has to set the login picture again.
    panel_->setTexture(kRegisterPanel); // its title says 账号注册
}

void DengluLayer::fanhuiCallback() {
    registerPage_->setVisible(false);
    loginPage_->setVisible(true);
    panel_->setTexture(kLoginPanel);
}

void DengluLayer::zucheCallback2() {
    if (sceneChanging_ || isClosing()) return;
    flow_->registerAccount(regEmail_->getText(), regPassword_->getText(), regConfirm_->getText());
}

// The store holds the state of the toggle and the button's picture just follows it. With nothing
// stored the first tap reads false, stores true and shows the remembering picture; init() reads
// the same key when the screen opens again.
void DengluLayer::markedAccountCallBack() {
    const bool remembering = !store().getBool(profile::markedAccount, false);
    store().setBool(profile::markedAccount, remembering);
    if (Sprite* face = rememberFace()) face->setTexture(remembering ? kRemembering : kNotRemembering);
}

// leave_ is still None on this path, so popupDidClose() opens nothing and the player is back on
// the layer beneath.
void DengluLayer::resumeCallback() { closePopup(); }

// Callers must read firstHero before calling this: it is the flag by which they tell a returning
// player from a new one, and it is true afterwards.
void DengluLayer::markSignedInOnce() {
    auto once = store().transaction();
    store().setBool(profile::firstHero, true);
    if (!store().getBool(profile::first_denglu, false)) store().setBool(profile::first_denglu, true);
    once.commit();
}

void DengluLayer::guessLoinCallback() {
    if (sceneChanging_ || isClosing()) return;
    if (store().getBool(profile::firstHero, false)) {
        // Set before the scene is replaced, so a second tap during the change cannot start another
        // sign-in or replacement.
        sceneChanging_ = true;
        Navigation::replaceScene(Screen::WorldMap);
        return;
    }
    markSignedInOnce();
    leaveForHeroLook();
}

void DengluLayer::weiboLoginCallback() {
    if (sceneChanging_ || isClosing()) return;
    flow_->signInWith(OauthProvider::SinaWeibo);
}

void DengluLayer::weixinLoginCallback() {
    if (sceneChanging_ || isClosing()) return;
    flow_->signInWith(OauthProvider::WeChat);
}

void DengluLayer::getAccountData() { flow_->getAccountData(); }

void DengluLayer::onDownloadFinished(bool succeeded) {
    // A failed download has signed the player out again; the screen stays.
    if (!succeeded) return;
    // A player with firstHero set goes to the world map. Otherwise oldUser decides: unset leads to
    // the hero look choice, set leads to the comic.
    if (store().getBool(profile::firstHero, false)) {
        sceneChanging_ = true;
        Navigation::replaceScene(Screen::WorldMap);
        return;
    }
    markSignedInOnce();
    if (!store().getBool(profile::oldUser, false)) {
        leaveForHeroLook();
        return;
    }
    sceneChanging_ = true;
    Navigation::replaceScene(Screen::Comic);
}

void DengluLayer::leaveForHeroLook() {
    // Must be set before closePopup(), since popupDidClose() reads it to tell this departure from
    // a plain close.
    leave_ = Leave::HeroLook;
    closePopup();
}

void DengluLayer::popupDidClose() {
    if (leave_ != Leave::HeroLook) return;
    // The choice is added to the parent because this layer is on its way out. Without a parent
    // there is nowhere to put it, and nothing opens.
    Node* below = getParent();
    if (!below) return;
    if (auto choice = Navigation::popup(Screen::HeroLook, below)) below->addChild(choice.get(), kHeroLookZ);
}

// This and the three callbacks below only log; the texts are read from the boxes when a button is
// tapped.
void DengluLayer::editBoxEditingDidBegin(EditBox*) { glen::log("start edit"); }

void DengluLayer::editBoxEditingDidEnd(EditBox*) { glen::log("end edit"); }

void DengluLayer::editBoxTextChanged(EditBox*, const std::string&) { glen::log("textchanged"); }

void DengluLayer::editBoxReturn(EditBox*) { glen::log("editboxreturn:editPassword-------->"); }
