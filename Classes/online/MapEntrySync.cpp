/*
 * Sends the queries that belong to entering the map and passes their answers on to the game data
 * and two optional hooks. pending_ counts what is outstanding: request() adds one before sending,
 * each response handler ends in answered(), and at zero the owner is released. Pack answers go
 * through a further step that compares the offer with the claims saved on this device.
 */
#include "online/MapEntrySync.h"

#include "online/AccountUploads.h"
#include "online/HttpUtils.h"
#include "online/PrizeClaims.h"
#include "online/ServiceOperations.h"

#include "data/GameData.h"

#include "core/Log.h"

void MapEntrySync::send(glen::Ref* owner, Hooks hooks) {
    // The local Ptr is gone when this returns; from then on only the requests and the captured
    // `self` keep the object alive, and the caller gets no handle to it.
    if (auto sync = glen::makeRef<MapEntrySync>(owner, std::move(hooks))) sync->sendAll();
}

bool MapEntrySync::init(glen::Ref* owner, Hooks hooks) {
    owner_ = glen::Ptr<Ref>(owner);
    hooks_ = std::move(hooks);
    return true;
}

template <class Method>
void MapEntrySync::request(const char* method, const std::string& body, Method handler) {
    // Counted before sending, so an answer delivered during the call finds its own count. Each
    // request needs exactly one answered().
    ++pending_;
    HttpUtils::getInstance()->sendHttpRequest(method, body, this, handler);
}

void MapEntrySync::sendAll() {
    GameData* hub = GameData::shareGameData();
    const bool signedIn = ServiceOperations::signedIn();
    if (signedIn) {
        // The map's layer stays alive until the uploads (and a reload after a
        // stale one) are done; the outcome is only logged.
        ++pending_;
        const glen::Ptr<MapEntrySync> self(this);
        AccountUploads::Events events;
        // The three uploads together count as one outstanding answer, whatever their outcome.
        events.finished = [self](AccountUploads::Outcome) { self->answered(); };
        if (!AccountUploads::send(std::move(events))) answered();
    }
    // Offers of the previous entry are forgotten first. A signed-out player sends no pack query,
    // so nothing here brings them back.
    hub->g_meiriLibao = hub->g_jieriLibao = hub->g_huodongLibao = false;
    if (signedIn) {
        // Claims the service has not recorded yet go before the offers, which
        // then no longer hold those packs.
        PrizeClaims::reportAll();
        request(ServiceOperations::kGetBulletin, ServiceOperations::getBulletinBody(BulletinKind::DailyPack),
                &MapEntrySync::getMeiriLibaoCallback);
        request(ServiceOperations::kGetBulletin, ServiceOperations::getBulletinBody(BulletinKind::HolidayPack),
                &MapEntrySync::getJieriLibaoCallback);
        request(ServiceOperations::kGetBulletin, ServiceOperations::getBulletinBody(BulletinKind::EventPack),
                &MapEntrySync::getHuodongLibaoCallback);
    } else {
        // The board is still requested and its text applied; while this flag is false
        // onGetBulletinCallback does not open it.
        hub->g_showBulletin = false;
    }
    request(ServiceOperations::kGetBulletin, ServiceOperations::getBulletinBody(BulletinKind::Board),
            &MapEntrySync::onGetBulletinCallback);
    request(ServiceOperations::kGetDraw, ServiceOperations::getDrawBody(), &MapEntrySync::onGetDrawCallback);
}

void MapEntrySync::answered() {
    // The last answer lets the map's layer go; this object goes with its request.
    if (--pending_ == 0) owner_.reset();
}

void MapEntrySync::giftAnswer(const char* handlerName, glen::HttpResponse* response, int kind) {
    if (HttpUtils::answerSucceeded(handlerName, response)) {
        const auto bulletinKind = static_cast<BulletinKind>(kind);
        // Applied first, because offeredPackId is read from the result.
        bool offered = ServiceOperations::applyGiftPack(HttpUtils::responseText(response), bulletinKind);
        const std::string& packId = ServiceOperations::offeredPackId(bulletinKind);
        // Asked only when there is an offer: the call also deletes claims for other packs of that
        // kind, so without a real offer it could delete one that is still needed.
        if (offered && !PrizeClaims::offerMayBeShown(kind, packId)) {
            // Claimed here already; the service has not recorded it yet.
            glen::log("gift pack %s: claimed on this device; not offered again", packId.c_str());
            ServiceOperations::withdrawOffer(bulletinKind);
            offered = false;
        }
        // Can run up to three times per entry, once for each kind, so the hook has to bear
        // repetition.
        if (offered && hooks_.giftOffered) hooks_.giftOffered();
    }
    answered();
}

void MapEntrySync::getMeiriLibaoCallback(glen::HttpClient*, glen::HttpResponse* response) {
    giftAnswer("getMeiriLibaoCallback", response, static_cast<int>(BulletinKind::DailyPack));
}
void MapEntrySync::getJieriLibaoCallback(glen::HttpClient*, glen::HttpResponse* response) {
    giftAnswer("getJieriLibaoCallback", response, static_cast<int>(BulletinKind::HolidayPack));
}
void MapEntrySync::getHuodongLibaoCallback(glen::HttpClient*, glen::HttpResponse* response) {
    giftAnswer("getHuodongLibaoCallback", response, static_cast<int>(BulletinKind::EventPack));
}

void MapEntrySync::onGetBulletinCallback(glen::HttpClient*, glen::HttpResponse* response) {
    // The order matters: the text is applied even when the board is not to open, and the flag is
    // read only afterwards.
    if (HttpUtils::answerSucceeded("onGetBulletinCallback", response) &&
        ServiceOperations::applyBulletin(HttpUtils::responseText(response)) &&
        GameData::shareGameData()->g_showBulletin && hooks_.showBulletin)
        hooks_.showBulletin();
    answered();
}

void MapEntrySync::onGetDrawCallback(glen::HttpClient*, glen::HttpResponse* response) {
    if (HttpUtils::answerSucceeded("onGetDrawCallback", response))
        ServiceOperations::applyDraw(HttpUtils::responseText(response));
    // Outside the condition, so a failed answer is counted off as well.
    answered();
}
