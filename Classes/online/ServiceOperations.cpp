#include "online/ServiceOperations.h"

#include "online/AccountRevision.h"
#include "online/HttpUtils.h"

#include "data/GameData.h"
#include "data/ProfileBounds.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "core/Log.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"
#include "storage/KeyValueStore.h"

#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

// The value goes in as it is, so callers escape it first where needed. The 5 in the reservation
// covers the two brackets of the opening tag and the three marks of the closing one: "id" with
// "42" takes 4 + 2 + 5 = 11 characters.
std::string element(std::string_view name, std::string_view value) {
    std::string out;
    out.reserve(2 * name.size() + value.size() + 5);
    out += '<';
    out += name;
    out += '>';
    out += value;
    out += "</";
    out += name;
    out += '>';
    return out;
}

// The ten values of the full upload, in wire order; element name = profile key.
constexpr std::array<const char*, 10> kUploadKeys = {
    profile::MYDIAMOND, profile::MYZOBEAN,   profile::PETNUM, profile::MYEXP,     profile::HEROLV,
    profile::MYSCORE,   profile::DOUBLECOIN, profile::MYKILL, profile::DOUBLEEXP, profile::LOTTERYNUM};

struct DownloadedField {
    const char* field;
    const char* logFormat;
    const char* key;
    bool required; // an answer without it is no account's answer
};
constexpr std::array<DownloadedField, 10> kUserInfoFields = {{
    {"MYDIAMOND", "MYDIAMOND:%d", profile::MYDIAMOND, true},
    {"ZOBEAN", "ZOBEAN:%d", profile::MYZOBEAN, true},
    {"PETNUM", "PETNUM:%d", profile::PETNUM, true},
    {"MYEXP", "MYEXP:%d", profile::MYEXP, true},
    {"HEROLV", "HEROLV:%d", profile::HEROLV, true},
    {"DOUBLECOIN", "DOUBLECOIN:%d", profile::DOUBLECOIN, true},
    {"DOUBLEEXP", "DOUBLEEXP:%d", profile::DOUBLEEXP, true},
    {"LOTTERYNUM", "LOTTERYNUM:%d", profile::LOTTERYNUM, true},
    // The bests, which services answer beside the eight.
    {"MYSCORE", "MYSCORE:%d", profile::MYSCORE, false},
    {"MYKILL", "MYKILL:%d", profile::MYKILL, false},
}};

// The members are references into GameData, so writing through this struct changes the shared data
// directly.
struct PackSlots {
    bool& offered;
    std::array<int, 6>& items;
    std::array<int, 6>& amounts;
    std::string& pid;
    const char* pidLog;
};

PackSlots packSlots(BulletinKind kind) {
    GameData* hub = GameData::shareGameData();
    switch (kind) {
    case BulletinKind::HolidayPack:
        return {hub->g_jieriLibao, hub->g_jieriItem, hub->g_jieriNum, hub->pid_jieri, "pid_jieri:%s"};
    case BulletinKind::EventPack:
        return {hub->g_huodongLibao, hub->g_huodongItem, hub->g_huodongNum, hub->pid_huodong, "pid_huodong:%s"};
    default: return {hub->g_meiriLibao, hub->g_meiriItem, hub->g_meiriNum, hub->pid_meiri, "pid_meiri:%s"};
    }
}

// A prize member: a decimal text (as the service sends), or a plain number.
int decimalOf(const Json::Value& value, std::string& shown) {
    if (value.isString()) {
        shown = value.asString();
        return HttpUtils::decimalText(shown.c_str());
    }
    const int number = HttpUtils::integerOf(value);
    shown = std::to_string(number);
    return number;
}

// The answer's result element (envelope, body, response, result) is present and empty.
bool emptyResult(const std::string& answer) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(answer.data(), answer.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* element = doc.FirstChildElement();
    for (int i = 0; element && i < 3; ++i) element = element->FirstChildElement();
    return element && !element->FirstChild();
}

} // namespace

std::string ServiceOperations::userId() { return store().getString(profile::userID, ""); }
bool ServiceOperations::signedIn() { return !userId().empty(); }

void ServiceOperations::signOut() {
    auto out = store().transaction();
    store().setString(profile::userID, "");
    store().setString(profile::userToken, "");
    out.commit();
}

std::string ServiceOperations::idElement(std::string_view id) { return element("id", id); }

// Takes the id from the caller instead of reading it again, so the decision matches the id element
// already in the body. Id "42" with token "ab" ends as <id>42</id><token>ab</token>, while an
// empty id leaves just <id></id>.
std::string ServiceOperations::withToken(std::string body, std::string_view id) {
    if (!id.empty()) body += element("token", HttpUtils::xmlEscape(store().getString(profile::userToken, "")));
    return body;
}

// ---- Bodies ----

std::string ServiceOperations::registerBody(std::string_view email, std::string_view password) {
    return element("email", HttpUtils::xmlEscape(email)) + element("password", HttpUtils::xmlEscape(password));
}

std::string ServiceOperations::loginBody(std::string_view email, std::string_view password) {
    // The service checks the token against the account: one kept from
    // another account is simply not counted.
    const std::string device = store().getString(profile::deviceToken, "");
    return registerBody(email, password) +
           (device.empty() ? std::string() : element("devicetoken", HttpUtils::xmlEscape(device)));
}

// Carries neither id nor token, since this call is the one that obtains them. A provider id that
// was never stored goes out as an empty key element.
std::string ServiceOperations::oauthLoginBody(OauthProvider provider) {
    const bool weibo = provider == OauthProvider::SinaWeibo;
    const std::string key = store().getString(weibo ? profile::weiboUNIID : profile::wechatUNIID, "");
    return element("getfrom", weibo ? "SinaWeibo" : "wechat") + element("key", HttpUtils::xmlEscape(key)) +
           element("username", "") + element("avatar", "");
}

std::string ServiceOperations::accountBody() {
    const std::string id = userId();
    return withToken(idElement(id), id);
}

std::string ServiceOperations::updateUserInfoFullBody() {
    const std::string id = userId();
    std::string body = idElement(id);
    for (const char* key : kUploadKeys)
        body += element(key, std::to_string(store().getInt(key, key == profile::MYDIAMOND ? 5000 : 0)));
    return withToken(std::move(body) + AccountRevision::element(), id);
}

// This signature and that of updateUserInfoKillBody must stay as they are: ScoreUpload.cpp passes
// both as std::string (*)(int).
std::string ServiceOperations::updateUserInfoScoreBody(int bestScore) {
    const std::string id = userId();
    return withToken(idElement(id) + element(profile::MYSCORE, std::to_string(bestScore)), id);
}

std::string ServiceOperations::updateUserInfoKillBody(int bestKill) {
    const std::string id = userId();
    return withToken(idElement(id) + element(profile::MYKILL, std::to_string(bestKill)), id);
}

std::optional<std::string> ServiceOperations::recordUploadText(const char* file) {
    const bool petFile = std::string_view(file) == RecordFiles::kPetFile;
    const std::string path = RecordFiles::writablePath(file);
    if (petFile) glen::log("filePath:%s", path.c_str());
    auto content = RecordFiles::wholeText(file);
    if (!content || content->empty()) {
        glen::log("%s cannot be read or is empty; it is not uploaded", path.c_str());
        return std::nullopt;
    }
    glen::log("pBuffer:%s", HttpUtils::excerpt(*content).c_str());
    // The file's last byte is dropped and the text made to end with its closing
    // ">": a trailing line break goes, a cut-off closing tag is mended.
    std::string text = content->substr(0, content->size() - 1);
    const auto pos = text.rfind('>');
    glen::log("pos:%d", pos == std::string::npos ? -1 : static_cast<int>(pos));
    glen::log("pBufferStr.size():%d", static_cast<int>(text.size()));
    if (text.empty() || pos != text.size() - 1) {
        text += '>';
        glen::log("pBufferStr:%s", HttpUtils::excerpt(text).c_str());
    }
    std::string encoded = HttpUtils::UrlEncode(text);
    if (petFile) glen::log("userdata:%s", HttpUtils::excerpt(encoded).c_str());
    return encoded;
}

std::optional<std::string> ServiceOperations::updatePetDataBody() {
    auto text = recordUploadText(RecordFiles::kPetFile);
    if (!text) return std::nullopt;
    const std::string id = userId();
    return withToken(idElement(id) + element("patdata", *text) + AccountRevision::element(), id);
}

std::optional<std::string> ServiceOperations::updateBackpackBody() {
    auto text = recordUploadText(RecordFiles::kItemFile);
    if (!text) return std::nullopt;
    const std::string id = userId();
    return withToken(idElement(id) + element("deviceid", "") + element("itemdata", *text) + AccountRevision::element(),
                     id);
}

// The enumerator's number is what goes on the wire, so renumbering BulletinKind changes the
// request. Board drops the id even for a signed-in player and therefore the token too, giving
// <id></id><type>4</type>.
std::string ServiceOperations::getBulletinBody(BulletinKind kind) {
    const std::string id = kind == BulletinKind::Board ? std::string() : userId();
    return withToken(idElement(id) + element("type", std::to_string(static_cast<int>(kind))), id);
}

std::string ServiceOperations::receivePrizesBody(std::string_view packId) {
    const std::string id = userId();
    return withToken(idElement(id) + element("pid", HttpUtils::xmlEscape(packId)), id);
}

std::string ServiceOperations::setNicknameBody(std::string_view nickname) {
    const std::string id = userId();
    return withToken(idElement(id) + element("nickname", HttpUtils::xmlEscape(nickname)), id);
}

// The type is written unescaped, so it must remain a fixed word and not text from the player.
std::string ServiceOperations::getTopBody(std::string_view type) {
    const std::string id = userId();
    return withToken(idElement(id) + element("type", type), id);
}

// ---- Answers ----

int ServiceOperations::readStatus(const std::string& answer) { return HttpUtils::getValueFromJson(answer, "status"); }

std::string ServiceOperations::reasonOf(const std::string& answer) {
    auto object = HttpUtils::jsonObjectFromAnswer(answer);
    if (!object) return {};
    const Json::Value& reason = (*object)["reason"];
    return reason.isString() ? reason.asString() : std::string();
}

std::optional<std::wstring> ServiceOperations::reasonMessage(std::string_view reason) {
    if (reason == "taken") return std::wstring(kMsgUserExists);
    if (reason == "password") return std::wstring(kMsgPasswordLength);
    if (reason == "address") return std::wstring(kMsgAddressRefused);
    if (reason == "throttled") return std::wstring(kMsgThrottled);
    if (reason == "wrong") return std::wstring(kMsgLoginRefused);
    if (reason == "stale") return std::wstring(kMsgReloaded);
    if (reason == "name") return std::wstring(kMsgUndrawableName);
    return std::nullopt;
}

bool ServiceOperations::applyRegister(const std::string& answer) {
    if (readStatus(answer) == 1) {
        HttpUtils::logAndToast(kMsgRegistered);
        return true;
    }
    const std::string reason = reasonOf(answer);
    // The address-taken message is for a taken address (or a service that
    // gives no reason); any other refusal says what to change.
    if (reason.empty() || reason == "taken") {
        glen::log("%s", HttpUtils::WStrToUTF8(kMsgUserExistsLog).c_str());
        HttpUtils::makeTextFun(kMsgUserExists);
        return false;
    }
    glen::log("Register refused: %s", HttpUtils::excerpt(reason).c_str());
    HttpUtils::makeTextFun(reasonMessage(reason).value_or(kMsgRegisterFailed));
    return false;
}

bool ServiceOperations::storeSignIn(const std::string& answer) {
    auto object = HttpUtils::jsonObjectFromAnswer(answer);
    if (!object) return false;
    const Json::Value& id = (*object)["userID"];
    // A success without an account, or with an id the service never gives
    // (not a whole number above 0), is no sign-in.
    if (id.isBool() || !id.isInt64() || id.asInt64() < 1) {
        glen::log("sign-in: the answer carries no usable user id");
        return false;
    }
    // Nor is one without the session token every later call must carry, or
    // with a token longer than the service issues.
    const Json::Value& token = (*object)["token"];
    if (!token.isString() || token.asString().empty() || token.asString().size() > kMaxTokenLength) {
        glen::log("sign-in: the answer carries no usable session token");
        return false;
    }
    const Json::Value& nickname = (*object)["nickname"];
    auto signIn = store().transaction();
    store().setString(profile::nickname, nickname.isString() ? nickname.asString() : std::string());
    store().setString(profile::userID, std::to_string(id.asInt64()));
    store().setString(profile::userToken, token.asString());
    return signIn.commit();
}

bool ServiceOperations::applyLogin(const std::string& answer, std::string_view email) {
    if (readStatus(answer) == 1) {
        // The account name and the sign-in are one commit.
        auto signIn = store().transaction();
        store().setString(profile::userAccount, email);
        if (storeSignIn(answer)) {
            // The device's token for this account, sent with its next logins.
            const auto object = HttpUtils::jsonObjectFromAnswer(answer);
            const Json::Value& device = (*object)["devicetoken"];
            if (device.isString() && !device.asString().empty())
                store().setString(profile::deviceToken, device.asString());
            if (signIn.commit()) return true;
        }
    }
    glen::log("%s", HttpUtils::WStrToUTF8(kMsgLoginFailedLog).c_str());
    // A refusal that says why gets the message for that reason.
    const std::string reason = reasonOf(answer);
    if (reason == "address") {
        glen::log("login refused: %s", reason.c_str());
        HttpUtils::makeTextFun(*reasonMessage(reason));
        return false;
    }
    // While failed logins are being slowed down the service answers how long
    // to wait; the player hears that rather than "wrong password".
    if (const int wait = retryAfterSeconds(answer); wait > 0) {
        glen::log("login: too many failed logins, retry after %d s", wait);
        HttpUtils::makeTextFun(retryLaterMessage(wait));
        return false;
    }
    if (reason == "throttled") {
        glen::log("login refused: %s", reason.c_str());
        HttpUtils::makeTextFun(kMsgThrottled);
        return false;
    }
    HttpUtils::makeTextFun(kMsgLoginRefused);
    return false;
}

int ServiceOperations::retryAfterSeconds(const std::string& answer) {
    auto object = HttpUtils::jsonObjectFromAnswer(answer);
    if (!object || !object->isMember("retryAfter")) return 0;
    // Negative waits are raised to 0, so applyLogin can treat a result above 0 as a real wait.
    return std::max(0, HttpUtils::integerOf((*object)["retryAfter"]));
}

std::wstring ServiceOperations::retryLaterMessage(int seconds) {
    if (seconds < 60) return L"登陆失败次数过多，请" + std::to_wstring(seconds) + L"秒后再试";
    // Rounded up in 64 bits: the answer's number may be as large as an int.
    return L"登陆失败次数过多，请" + std::to_wstring((static_cast<long long>(seconds) + 59) / 60) + L"分钟后再试";
}

bool ServiceOperations::applyOauthLogin(const std::string& answer, OauthProvider provider) {
    const bool weibo = provider == OauthProvider::SinaWeibo;
    if (readStatus(answer) == 1 && storeSignIn(answer)) {
        HttpUtils::logAndToast(kMsgLoggedIn);
        store().setString(profile::userAccount, HttpUtils::WStrToUTF8(weibo ? L"新浪授权登陆" : L"微信授权登陆"));
        // The provider's unique id is what the service signs in with: it is
        // never written to the log.
        const std::string id = userId();
        if (weibo)
            glen::log("your user id is %s ,uniid is %s, status is %d", id.c_str(), "(hidden)", 1);
        else
            glen::log("your user id is %s ,uniid is %s", id.c_str(), "(hidden)");
        return true;
    }
    glen::log("%s", HttpUtils::WStrToUTF8(kMsgLoginFailedLog).c_str());
    HttpUtils::makeTextFun(reasonOf(answer) == "throttled" ? kMsgThrottled : kMsgOauthRefused);
    return false;
}

std::optional<bool> ServiceOperations::applyUserInfo(const std::string& answer) {
    auto object = HttpUtils::jsonObjectFromAnswer(answer);
    if (!object) {
        glen::log("GetUserInfo: the answer holds no values; the profile is unchanged");
        return std::nullopt;
    }
    // The values replace the device's: an answer missing one is not applied at all.
    for (const auto& field : kUserInfoFields)
        if (field.required && !(*object)[field.field].isNumeric()) {
            glen::log("GetUserInfo: the answer has no %s; the profile is unchanged", field.field);
            return std::nullopt;
        }
    bool progress = false;
    auto values = store().transaction();
    for (const auto& field : kUserInfoFields) {
        if (!(*object)[field.field].isNumeric()) continue;
        const int received = HttpUtils::integerOf((*object)[field.field]);
        glen::log(field.logFormat, received);
        // Every value is written, zeros included: the device holds what the
        // account holds. The service keeps whatever was uploaded to it, so a
        // value outside the game's range is brought into it.
        const int value = ProfileBounds::bounded(field.key, received);
        store().setInt(field.key, value);
        if (value != 0 && (field.key == profile::PETNUM || field.key == profile::MYEXP || field.key == profile::HEROLV))
            progress = true;
    }
    if (!values.commit()) return std::nullopt;
    return progress;
}

void ServiceOperations::markReturningPlayer() {
    auto mark = store().transaction();
    for (const char* key : profile::Newbie_guide) store().setBool(key, true);
    store().setBool(profile::oldUser, true);
    mark.commit();
}

ServiceOperations::RecordDownload ServiceOperations::applyRecordDownload(const std::string& answer, const char* file,
                                                                         const char* handlerName) {
    auto text = HttpUtils::getNodeFromXML(answer, 2, 0);
    if (!text) {
        glen::log("%s = NULL", handlerName);
        // Only a result that is there and empty says the account has none;
        // an answer without one says nothing.
        return emptyResult(answer) ? RecordDownload::NoneStored : RecordDownload::Refused;
    }
    // A broken download must never replace the player's pets or items.
    if (!glen::Plist::tryParse(*text, file)) {
        glen::log("%s: the downloaded %s is not a property-list dictionary; the local file is kept", handlerName, file);
        return RecordDownload::Refused;
    }
    if (!RecordFiles::replaceWhole(file, *text)) {
        glen::log("%s: %s could not be written; the local file is kept", handlerName, file);
        return RecordDownload::Refused;
    }
    return RecordDownload::Replaced;
}

bool ServiceOperations::applyGiftPack(const std::string& answer, BulletinKind kind) {
    if (!HttpUtils::getNodeFromXML(answer, 2, 0)) return false;
    auto object = HttpUtils::jsonObjectFromAnswer(answer);
    if (!object) {
        glen::log("GetBulletin %d: the pack text is not readable; no pack is offered", static_cast<int>(kind));
        return false;
    }
    // The claim is recorded under the pack id: a pack without one (or with
    // one longer than the service gives) could be claimed without end.
    const Json::Value& pid = (*object)["pid"];
    if (!pid.isString() || pid.asString().empty() || pid.asString().size() > kMaxPackIdLength) {
        glen::log("GetBulletin %d: the pack has no usable pack id; no pack is offered", static_cast<int>(kind));
        return false;
    }
    std::array<int, 6> items{}, amounts{};
    bool anyPrize = false;
    const Json::Value& prize = (*object)["prize"];
    const Json::ArrayIndex count = prize.isArray() ? prize.size() : 0;
    for (Json::ArrayIndex i = 0; i < 6; ++i) {
        if (i >= count || !prize[i].isArray()) continue;
        std::string shownItem, shownAmount;
        const int item = decimalOf(prize[i].get(0u, Json::Value()), shownItem);
        glen::log("%s", HttpUtils::excerpt(shownItem).c_str());
        const int amount = decimalOf(prize[i].get(1u, Json::Value()), shownAmount);
        glen::log("%s", HttpUtils::excerpt(shownAmount).c_str());
        // Only items of the bag, in amounts the service can hold, are given:
        // anything else would add a record the game has no use for, or take
        // items away.
        if (item < 1 || item > kLastItemNumber || amount < 1 || amount > kMaxPrizeAmount) {
            glen::log("GetBulletin %d: prize %u (item %s x %s) is refused", static_cast<int>(kind),
                      static_cast<unsigned>(i), HttpUtils::excerpt(shownItem).c_str(),
                      HttpUtils::excerpt(shownAmount).c_str());
            continue;
        }
        items[i] = item;
        amounts[i] = amount;
        anyPrize = true;
    }
    if (!anyPrize) {
        glen::log("GetBulletin %d: the pack holds no prize the game can give; no pack is offered",
                  static_cast<int>(kind));
        return false;
    }
    PackSlots pack = packSlots(kind);
    pack.offered = true;
    pack.items = items;
    pack.amounts = amounts;
    pack.pid = pid.asString();
    glen::log(pack.pidLog, HttpUtils::excerpt(pack.pid).c_str());
    return true;
}

const std::string& ServiceOperations::offeredPackId(BulletinKind kind) { return packSlots(kind).pid; }

void ServiceOperations::withdrawOffer(BulletinKind kind) {
    PackSlots pack = packSlots(kind);
    pack.offered = false;
    pack.items.fill(0);
    pack.amounts.fill(0);
}

bool ServiceOperations::applyBulletin(const std::string& answer) {
    auto text = HttpUtils::getNodeFromXML(answer, 2, 0);
    if (!text) return false;
    // The board's text is kept as it comes, with no JSON step. An empty answer has returned
    // already, so the previous text stays.
    GameData::shareGameData()->bulletinStr = *text;
    glen::log("bulletinStr:%s", HttpUtils::excerpt(*text).c_str());
    return true;
}

bool ServiceOperations::applyDraw(const std::string& answer) {
    auto object = HttpUtils::jsonObjectFromAnswer(answer);
    if (!object) return false;
    auto& odds = GameData::shareGameData()->g_drawOdds;
    for (int k = 0; k < 8; ++k) {
        const Json::Value& cell = (*object)[std::to_string(k)];
        if (!cell.isObject() || !cell.isMember("probability")) continue;
        // A weight below 0 is no chance; one above the largest the wheel adds
        // up is held to it.
        const int weight = HttpUtils::integerOf(cell["probability"]);
        odds[k] = std::clamp(weight, 0, GameData::kMaxDrawWeight);
        if (odds[k] != weight) glen::log("GetDraw: weight %d of cell %d is held to %d", weight, k, odds[k]);
    }
    return true;
}

bool ServiceOperations::applySetNickname(const std::string& answer, std::string_view typed) {
    if (readStatus(answer) == 1) {
        HttpUtils::logAndToast(kMsgRenamed);
        auto renamed = store().transaction();
        store().setString(profile::nickname, typed);
        AccountRevision::adoptAddition(answer);
        renamed.commit();
        return true;
    }
    HttpUtils::logAndToast(reasonOf(answer) == "name" ? kMsgUndrawableName : kMsgRenameFailed);
    return false;
}

// The node's text is a document of its own, which RanklistLayer::readTopList parses in a second
// pass.
std::optional<std::string> ServiceOperations::topListText(const std::string& answer) {
    return HttpUtils::getNodeFromXML(answer, 2, 0);
}
