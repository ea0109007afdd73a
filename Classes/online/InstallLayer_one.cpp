#include "online/InstallLayer_one.h"

#include "core/Log.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"
#include "storage/KeyValueStore.h"
#include "widgets/MenuScaleItem.h"

using namespace glen;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }

Ptr<LabelTTF> accountText(const std::string& text, float size, Color3B colour, Vec2 at) {
    auto label = LabelTTF::create(text, "bb1519.ttf", size);
    label->setColor(colour);
    label->setAnchorPoint({0, 0.5f});
    label->setPosition(at);
    return label;
}

void addPicture(Node* on, const char* file, Vec2 at) {
    if (auto s = Sprite::create(file)) {
        s->setPosition(at);
        on->addChild(s.get(), 1);
    }
}
} // namespace

bool InstallLayer_one::init() {
    if (!InstallLayer::init()) return false;
    accountPage_ = Node::create();
    loginPage_ = Node::create();
    registerPage_ = Node::create();
    for (Node* page : {accountPage_.get(), loginPage_.get(), registerPage_.get()}) panelSprite_->addChild(page, 2);
    buildAccountPage();
    showPage(ServiceOperations::signedIn() ? Page::Account : Page::Login);
    return true;
}

void InstallLayer_one::buildAccountPage() {
    const Size panel = panelSprite_->getContentSize();
    addPicture(accountPage_.get(), "Install/dengluz17.png", {153, 622});
    addPicture(accountPage_.get(), "Install/dengluz18.png", {95, 564});
    accountLabel_ = accountText("", 30, {102, 61, 0}, {165, 564});
    nicknameLabel_ = accountText("", 31, {143, 67, 19}, {55, 510});
    accountPage_->addChild(accountLabel_.get(), 2);
    accountPage_->addChild(nicknameLabel_.get(), 2);
    refreshAccountLabels();
    if (auto face = Sprite::create("Install/dengluz8.png")) {
        addPicture(face.get(), "Install/dengluz16.png", {face->getContentSize().width / 2, face->getContentSize().height / 2});
        auto logout = MenuScaleItem::create(face.get(), nullptr, [this](MenuItem*) { logoutCallback(); }, true);
        logout->setPosition(panel.width / 2, 393);
        auto menu = Menu::create({logout.get()});
        menu->setPosition(0, 0);
        menu->setHandlerPriority(-165);
        accountPage_->addChild(menu.get(), 3);
        logoutMenu_ = menu.get();
    }
}

void InstallLayer_one::refreshAccountLabels() {
    accountLabel_->setString(store().getString(profile::userAccount, ""));
    const std::string nickname = store().getString(profile::nickname, "");
    glen::log("sss:%s", nickname.c_str());
    nicknameLabel_->setString(kNicknamePrefix + nickname);
}

void InstallLayer_one::showPage(Page page) {
    accountPage_->setVisible(page == Page::Account);
    loginPage_->setVisible(page == Page::Login);
    registerPage_->setVisible(page == Page::Register);
    if (logoutMenu_) logoutMenu_->setEnabled(page == Page::Account);
}

void InstallLayer_one::Callback_Page1() { showPage(Page::Login); }
void InstallLayer_one::Callback_Page2_login() {
    refreshAccountLabels();
    showPage(Page::Account);
}
void InstallLayer_one::Callback_Page2_register() { showPage(Page::Register); }
void InstallLayer_one::Callback_Page3_return() { showPage(Page::Login); }

// ---- Logout ----

void InstallLayer_one::logoutCallback() {
    if (logoutInFlight_) return; // the loading dialog is up; one logout at a time
    userUploaded_ = petsUploaded_ = itemsUploaded_ = false;
    if (!ServiceOperations::signedIn()) {
        // Nobody to sign out: nothing to wait for.
        Callback_Page1();
        return;
    }
    HttpUtils::showDialog(kMsgLoggingOut);
    logoutInFlight_ = true;
    const unsigned round = ++logoutRound_;
    // Answers of an earlier round are only logged: a later round sends all three again.
    auto current = [this, round](void (InstallLayer_one::*handler)(HttpClient*, HttpResponse*), const char* name) {
        return [this, round, handler, name](HttpClient* sender, HttpResponse* response) {
            if (round == logoutRound_)
                (this->*handler)(sender, response);
            else
                HttpUtils::answerSucceeded(name, response);
        };
    };
    auto* http = HttpUtils::getInstance();
    http->sendHttpRequest(ServiceOperations::kUpdateUserInfo, ServiceOperations::updateUserInfoFullBody(), this,
                          current(&InstallLayer_one::onUploadUserDataCallback, "onUploadUserDataCallback"));
    // A record file that is missing or empty has nothing to upload: done.
    if (auto pets = ServiceOperations::updatePetDataBody()) {
        http->sendHttpRequest(ServiceOperations::kUpdatePetData, *pets, this,
                              current(&InstallLayer_one::onUploadPetDataCallback, "onUploadPetDataCallback"));
    } else {
        glen::log("logout: no pet record file to upload");
        petsUploaded_ = true;
    }
    if (auto items = ServiceOperations::updateBackpackBody()) {
        http->sendHttpRequest(ServiceOperations::kUpdateBackpack, *items, this,
                              current(&InstallLayer_one::onUploadItemDataCallback, "onUploadItemDataCallback"));
    } else {
        glen::log("logout: no item record file to upload");
        itemsUploaded_ = true;
    }
}

void InstallLayer_one::uploadAnswered(const char* handlerName, HttpResponse* response, bool& done) {
    const bool ok = HttpUtils::answerSucceeded(handlerName, response);
    if (ok) glen::log("%s", HttpUtils::getNodeFromXML(HttpUtils::responseText(response), 2, 0).value_or("").c_str());
    // After one upload of this round failed, the others change nothing.
    if (!logoutInFlight_) return;
    if (!ok) {
        failLogout();
        return;
    }
    done = true;
    finishLogoutIfComplete();
}

void InstallLayer_one::onUploadUserDataCallback(HttpClient*, HttpResponse* response) {
    uploadAnswered("onUploadUserDataCallback", response, userUploaded_);
}
void InstallLayer_one::onUploadPetDataCallback(HttpClient*, HttpResponse* response) {
    uploadAnswered("onUploadPetDataCallback", response, petsUploaded_);
}
void InstallLayer_one::onUploadItemDataCallback(HttpClient*, HttpResponse* response) {
    uploadAnswered("onUploadItemDataCallback", response, itemsUploaded_);
}

void InstallLayer_one::failLogout() {
    logoutInFlight_ = false;
    HttpUtils::logAndToast(kMsgLogoutFailed);
    HttpUtils::hideDialog();
}

void InstallLayer_one::finishLogoutIfComplete() {
    if (!(userUploaded_ && petsUploaded_ && itemsUploaded_)) return;
    logoutInFlight_ = false;
    clearAccountData();
    HttpUtils::hideDialog();
    Callback_Page1();
}

void InstallLayer_one::clearAccountData() {
    glen::log("clearAccountData");
    GameData* data = GameData::shareGameData();
    data->g_meiriLibao = data->g_jieriLibao = data->g_huodongLibao = false;

    ServiceOperations::signOut();
    // The sign-in keys go with the account; they are kept while a logout fails.
    store().setString(profile::wechatUNIID, "");
    store().setString(profile::weiboUNIID, "");
    store().setInt(profile::SKILL1, 6);
    store().setInt(profile::SKILL2, 5);
    store().setInt(profile::SKILL3, 4);
    for (const char* key : {profile::MYDIAMOND, profile::MYZOBEAN, profile::PETNUM, profile::MYEXP, profile::HEROLV,
                            profile::MYSCORE, profile::MYKILL, profile::DOUBLECOIN, profile::DOUBLEEXP,
                            profile::LOTTERYNUM})
        store().setInt(key, 0);
    store().setBool(profile::oldUser, false);
    store().setBool(profile::firstHero, false);

    if (!RecordFiles::restoreOriginals()) glen::log("clearAccountData: the original record files could not be copied");

    data->g_petType = 0;
    store().setInt(profile::PETTYPE, 0);
    data->readPetJson(0);

    data->g_score = 0;
    data->g_wjms = false;
    data->g_area = 1;
    data->g_enemyId = 0;
    data->readEnemyJson();
    data->randEnemyData();
    data->g_catchRate = 100;
}
