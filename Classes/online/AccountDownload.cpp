#include "online/AccountDownload.h"

#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "core/Log.h"
#include "storage/KeyValueStore.h"

glen::Ptr<AccountDownload> AccountDownload::create(glen::Ref* owner, Options options, Finished finished) {
    return glen::makeRef<AccountDownload>(owner, options, std::move(finished));
}

bool AccountDownload::init(glen::Ref* owner, Options options, Finished finished) {
    owner_ = owner;
    options_ = options;
    finished_ = std::move(finished);
    return true;
}

bool AccountDownload::start() {
    if (!ServiceOperations::signedIn()) return false;
    userInfoDone_ = itemsDone_ = petsDone_ = false;
    failed_ = false;
    ++round_;
    ownerWhileInFlight_ = glen::Ptr<Ref>(owner_);
    HttpUtils::showDialog(ServiceOperations::kMsgReadingUserData);
    const std::string body = ServiceOperations::accountBody();
    auto* http = HttpUtils::getInstance();
    // Each answer remembers the round it belongs to, so a late answer of an
    // abandoned round cannot complete a new one.
    const unsigned round = round_;
    auto bind = [this, round](void (AccountDownload::*handler)(glen::HttpClient*, glen::HttpResponse*)) {
        return [this, round, handler](glen::HttpClient* sender, glen::HttpResponse* response) {
            if (round != round_) {
                glen::log("AccountDownload: an answer of an earlier round is ignored");
                return;
            }
            (this->*handler)(sender, response);
        };
    };
    http->sendHttpRequest(ServiceOperations::kGetUserInfo, body, this, bind(&AccountDownload::onGetUserInfoCallback));
    http->sendHttpRequest(ServiceOperations::kGetBackpack, body, this, bind(&AccountDownload::onGetItemDataCallback));
    http->sendHttpRequest(ServiceOperations::kGetAllPetData, body, this, bind(&AccountDownload::onGetPetDataCallback));
    return true;
}

void AccountDownload::cancel() {
    ++round_;
    userInfoDone_ = itemsDone_ = petsDone_ = false;
    ownerWhileInFlight_.reset();
}

void AccountDownload::fail() {
    HttpUtils::logAndToast(ServiceOperations::kMsgLoginRetry);
    ServiceOperations::signOut();
    HttpUtils::hideDialog();
    userInfoDone_ = itemsDone_ = petsDone_ = false;
    failed_ = true;
    finish(false);
}

void AccountDownload::finish(bool succeeded) {
    // The requests still retain this object while the last callback runs.
    glen::Ptr<glen::Ref> owner = std::move(ownerWhileInFlight_);
    if (finished_) finished_(succeeded);
}

void AccountDownload::finishIfComplete() {
    if (!(userInfoDone_ && itemsDone_ && petsDone_)) return;
    auto& store = glen::KeyValueStore::shared();
    auto download = store.transaction();
    if (ServiceOperations::applyUserInfo(userInfoAnswer_) && options_.markReturningPlayer)
        ServiceOperations::markReturningPlayer();
    ServiceOperations::applyRecordDownload(itemsAnswer_, RecordFiles::kItemFile, "onGetItemDataCallback");
    ServiceOperations::applyRecordDownload(petsAnswer_, RecordFiles::kPetFile, "onGetPetDataCallback");
    // The deployed pet is one the account has.
    const int pets = store.getInt(profile::PETNUM, 0), deployed = store.getInt(profile::PETTYPE, 0);
    if (deployed < 0 || deployed > pets) store.setInt(profile::PETTYPE, 0);
    userInfoAnswer_.clear();
    itemsAnswer_.clear();
    petsAnswer_.clear();
    if (!download.commit()) {
        glen::log("AccountDownload: the account could not be saved on the device");
        return fail();
    }
    HttpUtils::hideDialog();
    HttpUtils::logAndToast(ServiceOperations::kMsgLoggedIn);
    finish(true);
}

void AccountDownload::onGetUserInfoCallback(glen::HttpClient*, glen::HttpResponse* response) {
    const bool ok = HttpUtils::answerSucceeded("onGetUserInfoCallback", response);
    if (!current()) return;
    if (!ok) return fail();
    userInfoAnswer_ = HttpUtils::responseText(response);
    userInfoDone_ = true;
    finishIfComplete();
}

void AccountDownload::onGetItemDataCallback(glen::HttpClient*, glen::HttpResponse* response) {
    const bool ok = HttpUtils::answerSucceeded("onGetItemDataCallback", response);
    if (!current()) return;
    if (!ok) return fail();
    if (options_.hideDialogOnFileAnswers) HttpUtils::hideDialog();
    itemsAnswer_ = HttpUtils::responseText(response);
    itemsDone_ = true;
    finishIfComplete();
}

void AccountDownload::onGetPetDataCallback(glen::HttpClient*, glen::HttpResponse* response) {
    const bool ok = HttpUtils::answerSucceeded("onGetPetDataCallback", response);
    if (!current()) return;
    if (!ok) return fail();
    if (options_.hideDialogOnFileAnswers) HttpUtils::hideDialog();
    petsAnswer_ = HttpUtils::responseText(response);
    petsDone_ = true;
    finishIfComplete();
}
