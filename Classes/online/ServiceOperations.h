// The fourteen calls of the game service: for each, the one place that writes
// its body and the one place that reads its answer and applies it to the
// player profile, the game data hub and the record files. Screens decide when
// to call and what to do around a call (dialogs, page and scene changes) and
// come here for everything on the wire.
//
// Bodies are element runs with no whitespace. Texts the player typed are
// XML-escaped; numbers and URL-encoded record texts need no escaping. Every
// body whose <id> is not empty ends with the session token, <token>…</token>.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class OauthProvider { SinaWeibo, WeChat };

// GetBulletin kinds: the three gift packs and the bulletin board.
enum class BulletinKind { HolidayPack = 1, EventPack = 2, DailyPack = 3, Board = 4 };

class ServiceOperations {
public:
    // Method names; each request's tag is its method name.
    static constexpr const char* kRegister = "Register";
    static constexpr const char* kLogin = "login";
    static constexpr const char* kOauthLogin = "OauthLogin";
    static constexpr const char* kGetUserInfo = "GetUserInfo";
    static constexpr const char* kGetBackpack = "GetBackpack";
    static constexpr const char* kGetAllPetData = "GetAllPetData";
    static constexpr const char* kUpdateUserInfo = "UpdateUserInfo";
    static constexpr const char* kUpdatePetData = "UpdatePetData";
    static constexpr const char* kUpdateBackpack = "UpdateBackpack";
    static constexpr const char* kGetBulletin = "GetBulletin";
    static constexpr const char* kGetDraw = "GetDraw";
    static constexpr const char* kReceivePrizes = "ReceivePrizes";
    static constexpr const char* kSetNickname = "SetNickname";
    static constexpr const char* kGetTop = "GetTop";

    // Messages the answers lead to (shown through HttpUtils::makeTextFun).
    static constexpr const wchar_t* kMsgRegistered = L"注册成功";
    static constexpr const wchar_t* kMsgUserExistsLog = L"该用户已存在";
    static constexpr const wchar_t* kMsgUserExists = L"该用户名已存在";
    static constexpr const wchar_t* kMsgLoginFailedLog = L"登陆失败";
    static constexpr const wchar_t* kMsgLoginRefused = L"登陆失败,请检查账号或密码是否有误";
    static constexpr const wchar_t* kMsgOauthRefused = L"登陆失败,请重试";
    static constexpr const wchar_t* kMsgLoginRetry = L"登陆失败，请重试";
    static constexpr const wchar_t* kMsgLoggedIn = L"登陆成功";
    static constexpr const wchar_t* kMsgReadingUserData = L"读取用户数据....";
    static constexpr const wchar_t* kMsgRenamed = L"修改成功";
    static constexpr const wchar_t* kMsgRenameFailed = L"修改失败，请重试";
    static constexpr const wchar_t* kMsgFetchFailed = L"获取失败，请检查网络后重试";
    // Refusals that say why (the answer's "reason").
    static constexpr const wchar_t* kMsgPasswordLength = L"密码长度不符合要求";
    static constexpr const wchar_t* kMsgAddressRefused = L"请输入正确的邮箱";
    static constexpr const wchar_t* kMsgThrottled = L"操作太频繁，请稍后再试";
    static constexpr const wchar_t* kMsgRegisterFailed = L"注册失败，请重试";
    static constexpr const wchar_t* kMsgReloaded = L"已载入您在其他设备上的进度";
    static constexpr const wchar_t* kMsgUndrawableName = L"名字含有无法显示的字符";

    // The longest session token and pack id the service issues (a token is
    // 64 hexadecimal digits); a longer one in an answer is refused.
    static constexpr size_t kMaxTokenLength = 64;
    static constexpr size_t kMaxPackIdLength = 64;
    // The most of one item a gift-pack prize gives (the service holds no more).
    static constexpr int kMaxPrizeAmount = 1'000'000;

    // Sign-in state: the profile's "userID", empty while signed out.
    static std::string userId();
    static bool signedIn();
    // Clears "userID" and the session token that belongs to it.
    static void signOut();

    // ---- Bodies ----
    static std::string registerBody(std::string_view email, std::string_view password);
    // Ends with the profile's "deviceToken" as <devicetoken> when it holds one.
    static std::string loginBody(std::string_view email, std::string_view password);
    // Sends the profile's "weiboUNIID" / "wechatUNIID"; username and avatar always empty.
    static std::string oauthLoginBody(OauthProvider provider);
    // GetUserInfo, GetBackpack and GetAllPetData.
    static std::string accountBody();
    // The ten upload values; "MYDIAMOND" read with default 5000.
    static std::string updateUserInfoFullBody();
    static std::string updateUserInfoScoreBody(int bestScore);
    static std::string updateUserInfoKillBody(int bestKill);
    // The prepared upload text of a writable record file; none (with a log
    // line) when the file cannot be read or is empty: nothing is then sent.
    static std::optional<std::string> recordUploadText(const char* file);
    static std::optional<std::string> updatePetDataBody();
    static std::optional<std::string> updateBackpackBody();
    // Kind 4 always goes with an empty id.
    static std::string getBulletinBody(BulletinKind kind);
    static std::string getDrawBody() { return {}; }
    static std::string receivePrizesBody(std::string_view packId);
    static std::string setNicknameBody(std::string_view nickname);
    // type is "myscore" or "mykill"; the id is empty while signed out.
    static std::string getTopBody(std::string_view type);

    // ---- Answers (the body text of an answer that succeeded) ----
    // "status" of the answer; 1 is success, anything else (a missing one too) refusal.
    static int readStatus(const std::string& answer);
    // The refusal's "reason" ("" when it gives none), and the message shown
    // for it (none for a reason the player is not told about).
    static std::string reasonOf(const std::string& answer);
    static std::optional<std::wstring> reasonMessage(std::string_view reason);
    // Status 1: logs and toasts success. Otherwise the message of the
    // refusal's reason; "user exists" for "taken" or for no reason at all.
    static bool applyRegister(const std::string& answer);
    // Status 1 with a user id above 0 and a session token of at most
    // kMaxTokenLength bytes: stores the account, nickname, id and token.
    // Otherwise logs and toasts the refusal (the screen empties the password box).
    // A refusal that carries "retryAfter" (failed logins are being slowed
    // down) toasts retryLaterMessage instead of the wrong-password message.
    static bool applyLogin(const std::string& answer, std::string_view email);
    // The refusal's "retryAfter" in seconds; 0 when absent.
    static int retryAfterSeconds(const std::string& answer);
    // "登陆失败次数过多，请N秒后再试", in minutes (rounded up) from one minute on.
    static std::wstring retryLaterMessage(int seconds);
    static bool applyOauthLogin(const std::string& answer, OauthProvider provider);
    // Writes every field the answer carries to the profile, zeros included,
    // brought into the profile's range (ProfileBounds). None, with nothing
    // written, when the answer lacks one of the eight account values (the
    // bests are written when present); otherwise whether the service knew
    // progress (PETNUM, MYEXP or HEROLV above 0).
    static std::optional<bool> applyUserInfo(const std::string& answer);
    // The login screen's rule for a player the service knew: tutorials skipped.
    static void markReturningPlayer();
    // GetBackpack (itemdata.xml) and GetAllPetData (petdata.xml): a received
    // property-list dictionary replaces the writable file; an empty result
    // (the account has none stored) or a broken answer leaves it as it was.
    // `handlerName` names the empty-answer log line.
    enum class RecordDownload { Replaced, NoneStored, Refused };
    static RecordDownload applyRecordDownload(const std::string& answer, const char* file, const char* handlerName);
    // Kinds 1-3. True when the pack is on offer (then stored in the hub): it
    // has a pack id of at most kMaxPackIdLength bytes and at least one prize.
    // A prize whose item is not one of the bag's (1 to kLastItemNumber) or
    // whose amount is not 1 to kMaxPrizeAmount is refused: its slot is empty.
    static bool applyGiftPack(const std::string& answer, BulletinKind kind);
    // The pack id last offered for `kind`, and taking that offer back.
    static const std::string& offeredPackId(BulletinKind kind);
    static void withdrawOffer(BulletinKind kind);
    // Kind 4: the board's text into the hub. True when there was text.
    static bool applyBulletin(const std::string& answer);
    // The eight lucky-wheel weights, each held to 0..GameData::kMaxDrawWeight;
    // a missing one keeps its value.
    static bool applyDraw(const std::string& answer);
    // Status 1: profile "nickname" := typed, success message; else the failure message.
    static bool applySetNickname(const std::string& answer, std::string_view typed);
    // The top list document for the leaderboards to parse; none when empty.
    static std::optional<std::string> topListText(const std::string& answer);

private:
    static std::string idElement(std::string_view id);
    static std::string withToken(std::string body, std::string_view id);
    static bool storeSignIn(const std::string& answer);
};
