/*
 * Collects three service answers and applies them to the device as one step. start() sends the
 * requests, each handler stores its text and raises its flag, and finishIfComplete() goes on to
 * apply() once the three flags are up. Two guards drop unwanted answers: the round number for
 * those sent before a cancel or restart, and failed_ for those of a round that has already failed.
 * Both outcomes end in finish(), which releases the owner and reports the result; cancel() reports
 * nothing.
 */
#include "online/AccountDownload.h"

#include "online/AccountReset.h"
#include "online/AccountRevision.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "core/Log.h"
#include "storage/KeyValueStore.h"

#include <tuple>

glen::Ptr<AccountDownload> AccountDownload::create(glen::Ref* owner, Options options, Finished finished) {
    return glen::makeRef<AccountDownload>(owner, options, std::move(finished));
}

bool AccountDownload::init(glen::Ref* owner, Options options, Finished finished) {
    owner_ = owner;
    options_ = options;
    finished_ = std::move(finished);
    return true;
}

// Without a signed-in user it returns before any state changes, and `finished` is not called.
bool AccountDownload::start() {
    if (!ServiceOperations::signedIn()) return false;
    userInfoDone_ = itemsDone_ = petsDone_ = false;
    failed_ = false;
    // Makes answers of earlier rounds recognisable. The first start is round 1, a cancel moves on
    // to 2 and the next start to 3, so an answer bound to 1 no longer matches.
    ++round_;
    // The strong reference is taken here and not in init(), because the screen owns this download
    // and a lasting reference back would keep both alive forever.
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

// Raising the round is enough to disarm the requests, which still get their answers. The loading
// dialog is left as it is.
void AccountDownload::cancel() {
    ++round_;
    userInfoDone_ = itemsDone_ = petsDone_ = false;
    ownerWhileInFlight_.reset();
}

void AccountDownload::fail() {
    if (options_.reload) {
        // The device keeps what it had; the next upload is refused again and
        // tries the reload once more.
        glen::log("AccountDownload: the account could not be reloaded; the device is unchanged");
    } else {
        HttpUtils::logAndToast(ServiceOperations::kMsgLoginRetry);
        ServiceOperations::signOut();
    }
    HttpUtils::hideDialog();
    userInfoDone_ = itemsDone_ = petsDone_ = false;
    // The other answers of this round still carry the current round number, so this flag is what
    // stops them. It is set before finish(), since the callback may call start(), which clears it
    // for the new round.
    failed_ = true;
    finish(false);
}

// The owner moves to a local so that it lives until the callback returns. The member is not
// touched afterwards, so a start() made inside the callback keeps the reference it took.
void AccountDownload::finish(bool succeeded) {
    // The requests still retain this object while the last callback runs.
    glen::Ptr<glen::Ref> owner = std::move(ownerWhileInFlight_);
    if (finished_) finished_(succeeded);
}

// Called after each successful answer, so the order of arrival does not matter; the first two
// calls return at once. The texts are cleared whether or not they could be applied.
void AccountDownload::finishIfComplete() {
    if (!(userInfoDone_ && itemsDone_ && petsDone_)) return;
    const bool applied = apply();
    userInfoAnswer_.clear();
    itemsAnswer_.clear();
    petsAnswer_.clear();
    if (!applied) return fail();
    GameData* hub = GameData::shareGameData();
    if (!options_.reload) AccountReset::resetHub();
    // Read after the commit, because apply() may have changed the deployed pet, and after the
    // hub's reset, so that the hub ends up with the saved one.
    hub->g_petType = glen::KeyValueStore::shared().getInt(profile::PETTYPE, 0);
    hub->readPetJson(hub->g_petType);
    HttpUtils::hideDialog();
    HttpUtils::logAndToast(options_.reload ? ServiceOperations::kMsgReloaded : ServiceOperations::kMsgLoggedIn);
    finish(true);
}

// Writes are staged in a transaction, and an early return leaves without committing it. The order
// matters: the reset values go in first, and the account's values and record files then replace
// them.
bool AccountDownload::apply() {
    auto& store = glen::KeyValueStore::shared();
    auto download = store.transaction();
    // From the reset state: what the account does not hold, the device does not keep.
    if (!AccountReset::stageProfileValues()) return false;
    const auto progress = ServiceOperations::applyUserInfo(userInfoAnswer_);
    // An empty result means the answer could not be used, while a false one is valid and just
    // means no returning player is marked.
    if (!progress) return false;
    if (*progress && options_.markReturningPlayer) ServiceOperations::markReturningPlayer();
    using Record = ServiceOperations::RecordDownload;
    for (const auto& [answer, file, handler] :
         {std::tuple{&itemsAnswer_, RecordFiles::kItemFile, "onGetItemDataCallback"},
          std::tuple{&petsAnswer_, RecordFiles::kPetFile, "onGetPetDataCallback"}}) {
        switch (ServiceOperations::applyRecordDownload(*answer, file, handler)) {
        case Record::Replaced: break;
        // An account without the file stored holds what a new game holds.
        case Record::NoneStored:
            if (RecordFiles::restoreOriginal(file)) break;
            glen::log("AccountDownload: the original %s cannot be read; the device is unchanged", file);
            return false;
        case Record::Refused: return false;
        }
    }
    // The deployed pet is one the account has.
    const int pets = store.getInt(profile::PETNUM, 0), deployed = store.getInt(profile::PETTYPE, 0);
    // Both ends of the range are valid: with PETNUM 3, a PETTYPE of 3 stays and 5 becomes 0.
    if (deployed < 0 || deployed > pets) store.setInt(profile::PETTYPE, 0);
    // The smallest revision of the three: a write that landed between the
    // reads is then newer than what the device holds.
    std::optional<int64_t> revision;
    // Answers with revisions 12, 10 and 11 give 10. One without a revision is skipped, and if none
    // has one, the held revision is forgotten.
    for (const std::string* answer : {&userInfoAnswer_, &itemsAnswer_, &petsAnswer_})
        if (const auto r = AccountRevision::of(*answer); r && (!revision || *r < *revision)) revision = r;
    revision ? AccountRevision::hold(*revision) : AccountRevision::forget();
    if (!download.commit()) {
        glen::log("AccountDownload: the account could not be saved on the device");
        return false;
    }
    return true;
}

void AccountDownload::onGetUserInfoCallback(glen::HttpClient*, glen::HttpResponse* response) {
    const bool ok = HttpUtils::answerSucceeded("onGetUserInfoCallback", response);
    // The answer is checked for success even when it is then dropped. A dropped one must not reach
    // fail(), which would call `finished` a second time for the same round.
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
    // This option can hide the dialog while other answers are still due; finishIfComplete() and
    // fail() hide it in any case.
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
    // The text is stored before the flag goes up, because this may be the answer that completes
    // the set and apply() reads it right away.
    petsAnswer_ = HttpUtils::responseText(response);
    petsDone_ = true;
    finishIfComplete();
}
