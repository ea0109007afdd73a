/*
 * Answers the game's calls: a request is checked against the catalog, sent to a handler by its
 * method name, and comes back as an answer with a log summary, or as a fault. Refusals the game
 * can act on are normal answers with status 0. Sign-in hands out a token whose digest the store
 * keeps, and later calls prove themselves with it. Uploads may name the account revision they were
 * made from and are refused as stale once the account has moved on. Leaderboard rows are cached in
 * memory under a generation number shared by the handlers.
 */
#include "ops/TrailmarkOperations.h"

#include "ops/OperationCatalog.h"
#include "ops/RecordText.h"
#include "security/EmailRule.h"
#include "security/SessionTokens.h"
#include "soap/XmlEscape.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>
#include <vector>

namespace trailmark {

namespace {

std::string compactJson(const Json::Value& value) {
    // Built once: its settings are a JSON document of their own, whose
    // making cost more than writing a short answer. Writing is const and
    // safe from any thread.
    static const Json::StreamWriterBuilder writer = [] {
        Json::StreamWriterBuilder settings;
        settings["indentation"] = "";
        // Without this setting the writer would turn characters beyond ASCII, such as those in
        // nicknames, into escapes.
        settings["emitUTF8"] = true;
        return settings;
    }();
    // The game reads JSON answers from the raw envelope text, where an entity
    // reference would not be decoded: write markup characters as JSON escapes
    // so none is needed. Outside strings JSON never holds these characters.
    std::string out;
    // Going byte by byte is right for UTF-8, since the bytes of a longer character are all 0x80 or
    // above and cannot match one of the three. A JSON parser turns the escapes back into the same
    // characters, so the value is unchanged.
    for (char c : Json::writeString(writer, value)) {
        switch (c) {
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

TrailmarkOperations::Outcome status(int value, const std::string& summary) {
    Json::Value answer;
    answer["status"] = value;
    return {compactJson(answer), summary};
}

// A refusal with its reason, for the game to tell the player why.
TrailmarkOperations::Outcome refused(const char* reason, const std::string& summary) {
    Json::Value answer;
    answer["status"] = 0;
    answer["reason"] = reason;
    return {compactJson(answer), summary};
}

// An accepted write, with the account's revision after it.
TrailmarkOperations::Outcome accepted(std::int64_t revision, const std::string& summary) {
    Json::Value answer;
    answer["status"] = 1;
    answer["revision"] = static_cast<Json::Int64>(revision);
    return {compactJson(answer), summary};
}

// An upload made from an older copy of the account than the one stored.
TrailmarkOperations::Outcome stale(std::int64_t revision) {
    Json::Value answer;
    answer["status"] = 0;
    answer["reason"] = "stale";
    answer["revision"] = static_cast<Json::Int64>(revision);
    return {compactJson(answer), "refused: stale, the account is at revision " + std::to_string(revision)};
}

// What a call refused for a full hashing queue is told to wait: about the
// time the queue takes to move on.
constexpr std::int64_t hashQueueFullMs = 1000;

TrailmarkOperations::Outcome retryLater(std::int64_t waitMs, const std::string& summary) {
    Json::Value answer;
    answer["status"] = 0;
    answer["reason"] = "throttled";
    // Rounds up to whole seconds: 1 ms is told as 1 and 1001 ms as 2. Rounding down would invite
    // the next call before the wait is over.
    answer["retryAfter"] = static_cast<Json::Int64>((waitMs + 999) / 1000);
    return {compactJson(answer), summary};
}

// A decimal integer with an optional minus sign, in the range of the game's 32-bit values.
std::optional<std::int64_t> parseCounter(const std::string& text) {
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // Reading into 64 bits lets the range test below see a value just outside 32 bits: 2147483648
    // parses here and is refused there. A plus sign, a space or trailing text fails the parse.
    auto [next, error] = std::from_chars(begin, end, value);
    if (text.empty() || error != std::errc() || next != end) return std::nullopt;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return value;
}

std::optional<GameStore::AccountId> parseAccountId(const std::string& text) {
    // Eighteen digits fit in 64 bits, which is why the result of from_chars below needs no check;
    // a longer limit would need one. Leading zeros are taken, so "007" is 7, while "000" is
    // refused by the test for a positive id.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    GameStore::AccountId id = 0;
    std::from_chars(text.data(), text.data() + text.size(), id);
    return id > 0 ? std::optional(id) : std::nullopt;
}

std::size_t codePoints(const std::string& text) {
    // Counts the bytes that are not continuation bytes (binary 10xxxxxx), so a three-byte
    // ideograph counts as one. The count is right only for valid UTF-8.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The code points of text already checked to be UTF-8.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte, and each following byte then adds
        // six bits. For E4 B8 AD the length is 3 and the mask 0x0F, so the point grows from 0x4 to
        // 0x138 to 0x4E2D.
        char32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
        // The size test keeps a sequence cut off at the end from being read past the text.
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

// Marks that reorder the text around them: a name holding one can show as
// another player's, or turn the rows after it on the leaderboard around.
bool isDirectionControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Characters that show as nothing or as a blank: a name made only of them is no name.
bool isBlank(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0xAD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200D) || c == 0x202F || c == 0x205F || (c >= 0x2060 && c <= 0x2064) || c == 0x3000 ||
           c == 0x3164 || c == 0xFEFF || c == 0xFFA0;
}

// What the game's fonts draw: printable ASCII, CJK punctuation, the CJK
// ideographs and the half- and full-width forms. Anything else shows as an
// empty box on every leaderboard.
bool isDrawable(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

bool acceptableNickname(const std::string& name) {
    // The UTF-8 check has to come before codePoints() and decodeUtf8(), which both take valid text
    // for granted. The limit of 16 is in code points, so sixteen ideographs pass although they
    // fill 48 bytes.
    if (name.empty() || !RecordText::isValidUtf8(name) || codePoints(name) > 16) return false;
    const auto drawn = decodeUtf8(name);
    if (!std::all_of(drawn.begin(), drawn.end(), isDrawable)) return false;
    if (std::any_of(name.begin(), name.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7f;
        }))
        return false;
    const auto points = decodeUtf8(name);
    if (std::any_of(points.begin(), points.end(),
                    [](char32_t c) { return (c >= 0x80 && c < 0xA0) || isDirectionControl(c); }))
        return false;
    // Blanks are allowed beside other characters, so "A B" passes. A name of ideographic spaces
    // (0x3000) gets this far, because isDrawable() accepts them, and is refused here.
    return !std::all_of(points.begin(), points.end(), isBlank);
}

} // namespace

TrailmarkOperations::TrailmarkOperations(GameStore& store, PasswordHasher& hasher, LoginThrottle& throttle,
                                         const Clock& clock, Settings settings)
    : store_(store), hasher_(hasher), throttle_(throttle), clock_(clock), settings_(std::move(settings)),
      registerBudget_(clock, settings_.registrationsBurst, settings_.registrationIntervalMs),
      deviceTokens_(store.secretKey(DeviceTokens::keyName)) {
    // Instances that share a database share the Register budget, as the login throttle.
    if (store.sharesThrottleState()) registerBudget_.shareThrough(store);
    // A method needs an entry both here and in OperationCatalog: call() answers a name found in
    // only one of them as unknown.
    handlers_ = {
        {"Register", &TrailmarkOperations::registerAccount},
        {"login", &TrailmarkOperations::login},
        {"OauthLogin", &TrailmarkOperations::oauthLogin},
        {"GetUserInfo", &TrailmarkOperations::getUserInfo},
        {"GetBackpack", &TrailmarkOperations::getBackpack},
        {"GetAllPetData", &TrailmarkOperations::getAllPetData},
        {"UpdateUserInfo", &TrailmarkOperations::updateUserInfo},
        {"UpdatePetData", &TrailmarkOperations::updatePetData},
        {"UpdateBackpack", &TrailmarkOperations::updateBackpack},
        {"GetBulletin", &TrailmarkOperations::getBulletin},
        {"GetDraw", &TrailmarkOperations::getDraw},
        {"ReceivePrizes", &TrailmarkOperations::receivePrizes},
        {"SetNickname", &TrailmarkOperations::setNickname},
        {"GetTop", &TrailmarkOperations::getTop},
    };
}

// Runs before a handler reads the request, so a handler can take a field found by name to be the
// only one of that name. Values are not judged here: an element may be present and empty, and
// handlers test for that themselves.
void TrailmarkOperations::checkFields(const SoapRequest& request) {
    const auto* operation = OperationCatalog::find(request.method());
    if (!operation) throw clientFault("unknown method " + request.method());
    for (const auto& [name, value] : request.fields()) {
        // The init capture is there because a lambda could not capture a structured binding
        // directly before C++20.
        const bool known = std::any_of(operation->fields.begin(), operation->fields.end(),
                                       [&name = name](const auto& field) { return field.name == name; });
        if (!known) throw clientFault("unexpected element " + name + " in " + request.method());
        if (std::count_if(request.fields().begin(), request.fields().end(),
                          [&name = name](const auto& f) { return f.first == name; }) > 1)
            throw clientFault("element " + name + " appears more than once");
    }
    for (const auto& field : operation->fields) {
        if (!field.optional) request.require(field.name);
    }
}

TrailmarkOperations::Outcome TrailmarkOperations::call(const SoapRequest& request, const Caller& caller) {
    const auto handler = handlers_.find(request.method());
    if (!OperationCatalog::find(request.method()) || handler == handlers_.end())
        throw clientFault("unknown method " + request.method());
    checkFields(request);
    return (this->*handler->second)(request, caller);
}

// Only UpdateUserInfo is answered from a store callback; the other methods run to their end
// through call() and are answered before this returns. In both cases a handler's fault travels
// through answer as an exception pointer with an empty outcome, while a success comes with a null
// pointer.
void TrailmarkOperations::callThen(const SoapRequest& request, const Caller& caller, Answer answer) {
    if (request.method() != "UpdateUserInfo") {
        Outcome outcome;
        try {
            outcome = call(request, caller);
        } catch (...) {
            answer({}, std::current_exception());
            return;
        }
        // Called outside the try block on purpose: an exception thrown by answer itself would
        // otherwise land in the catch and call it a second time.
        answer(std::move(outcome), nullptr);
        return;
    }
    GameStore::CounterUpdate update;
    GameStore::AccountId id = 0;
    int present = 0;
    std::optional<Outcome> refusal;
    // The same steps in the same order as updateUserInfo() up to the write, so a rule changed in
    // one has to be changed in the other. Faults must not leave this function as throws, hence the
    // catch around the whole preparation.
    try {
        checkFields(request);
        id = requireAuthorised(request);
        present = readCounters(request, update);
        update.expectedRevision = readRevision(request);
        update.atMillis = clock_.nowMillis();
        refusal = refuseUpload(id, update);
    } catch (...) {
        answer({}, std::current_exception());
        return;
    }
    if (refusal) return answer(std::move(*refusal), nullptr);
    const bool bests = update.bestScore || update.bestKill;
    // The callback holds this, so the object has to live until it has run. It takes answer by move
    // and just the flag and the count from the update, and nothing after this call may use answer.
    store_.updateCountersThen(
        id, update,
        [this, bests, present, answer = std::move(answer)](GameStore::WriteResult result, std::exception_ptr error) {
            if (error) return answer({}, error);
            Outcome outcome;
            try {
                // uploadAnswer() throws when the account is gone. The catch turns that into an
                // answer, since an exception leaving the callback would not reach whoever waits
                // for the reply.
                outcome = uploadAnswer(result, present);
            } catch (...) {
                return answer({}, std::current_exception());
            }
            // Needed only when a best was sent and the store reports the write as done. It comes
            // before the answer, so the boards have been told by the time the player hears of the
            // success.
            if (bests && result) boardsChanged();
            answer(std::move(outcome), nullptr);
        });
}

std::optional<std::int64_t> TrailmarkOperations::readRevision(const SoapRequest& request) {
    const auto text = request.field("revision");
    // An absent revision is allowed and means the upload is not compared with the stored one in
    // refuseUpload(). An element that is there but empty, negative or followed by other text is a
    // fault and is not treated as absent.
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    const auto [next, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (text->empty() || error != std::errc() || next != text->data() + text->size() || value < 0)
        throw clientFault("revision must be a whole number of 0 or more");
    return value;
}

std::optional<TrailmarkOperations::Outcome> TrailmarkOperations::refuseUpload(GameStore::AccountId id,
                                                                              const GameStore::CounterUpdate& update) {
    // Balances and bests are judged on their own; only a rise of diamonds,
    // ZoBeans or tickets needs the stored account, so the short forms cost
    // no read.
    GameStore::Profile before;
    // Must name the same three balances as the early return in PlayLimits::check(). Without any of
    // them check() returns before it looks at the stored account, so the empty one passed for
    // short forms is never judged. A balance added there but not here would be measured against
    // nothing.
    if (update.diamond || update.zobean || update.lotteryNum) {
        auto stored = store_.profile(id);
        if (!stored) throw clientFault("no such account");
        // An upload from an older copy is refused before it is judged: its
        // values may lag the stored ones, and the device reloads anyway.
        if (update.expectedRevision && *update.expectedRevision != stored->revision) return stale(stored->revision);
        before = std::move(*stored);
    }
    const auto refusal = settings_.playLimits.check(before, update, update.atMillis);
    if (!refusal) return std::nullopt;
    // Only a rise is marked for review. A negative value is just refused, and the game is told a
    // different reason for each.
    if (refusal->kind == PlayLimits::Refusal::Kind::Balance) return refused("balance", "refused: " + refusal->what);
    store_.markForReview(id, update.atMillis, refusal->what);
    return refused("rise", "refused and kept for review: " + refusal->what);
}

TrailmarkOperations::Outcome TrailmarkOperations::uploadAnswer(const GameStore::WriteResult& result, int present) {
    if (!result.found) throw clientFault("no such account");
    // refuseUpload() may already have compared revisions, but only for uploads with a balance and
    // only at the time of its read. The store's own verdict covers the short forms and a write
    // that landed in between.
    if (result.stale) return stale(result.revision);
    return accepted(result.revision, "stored " + std::to_string(present) + " values");
}

// Gives the id only if the token belongs to one of its sessions, and nothing for a bad id, a
// misplaced token or an unknown one. Callers choose what to make of that: requireAuthorised()
// throws, while setNickname() and receivePrizes() answer with status 0.
std::optional<GameStore::AccountId> TrailmarkOperations::authorise(const SoapRequest& request) {
    const auto id = parseAccountId(request.require("id"));
    const auto& fields = request.fields();
    // The token must be the body's last element.
    if (!id || fields.empty() || fields.back().first != "token") return std::nullopt;
    const std::string& token = fields.back().second;
    if (!SessionTokens::looksLikeToken(token)) return std::nullopt;
    // signedIn() stores digests and not tokens, so the one presented has to be digested before it
    // can be compared.
    const auto digest = SessionTokens::digestOf(token);
    // A match here saves the second lookup. A token that fits no session costs both.
    if (SessionTokens::matchesAny(digest, store_.sessionDigests(*id))) return id;
    // The digests remembered here may predate a login just answered by another instance.
    if (SessionTokens::matchesAny(digest, store_.freshSessionDigests(*id))) return id;
    return std::nullopt;
}

GameStore::AccountId TrailmarkOperations::requireAuthorised(const SoapRequest& request) {
    if (request.require("id").empty()) throw clientFault("this method needs a signed-in id");
    const auto id = authorise(request);
    if (!id) throw clientFault("not signed in: the token does not belong to this id");
    return *id;
}

TrailmarkOperations::Outcome TrailmarkOperations::signedIn(GameStore::AccountId id, const std::string& how,
                                                           const std::string& deviceToken) {
    const std::string token = SessionTokens::newToken();
    // The store gets only the digest, so the token in this answer cannot be read back later; a
    // device that loses it has to sign in again. The last argument passes on the configured number
    // of sessions per account.
    store_.addSession(id, SessionTokens::digestOf(token), clock_.nowMillis(), settings_.sessionsPerAccount);
    const auto profile = store_.profile(id);
    Json::Value answer;
    answer["status"] = 1;
    answer["userID"] = static_cast<Json::Int64>(id);
    // A profile that cannot be found does not fail the sign-in: the nickname is then empty and the
    // revision 0.
    answer["nickname"] = profile ? profile->nickname : std::string();
    answer["token"] = token;
    // The OAuth path passes no device token, and the element is then left out of the answer.
    if (!deviceToken.empty()) answer["devicetoken"] = deviceToken;
    answer["revision"] = static_cast<Json::Int64>(profile ? profile->revision : 0);
    return {compactJson(answer), "signed in (" + how + ") id " + std::to_string(id)};
}

// The checks run from cheap to costly: form of the input, existing account, hashing slot, address
// budget, and then the hash itself. The refusals before the hash spend none of its work.
TrailmarkOperations::Outcome TrailmarkOperations::registerAccount(const SoapRequest& request, const Caller& caller) {
    const auto& email = request.require("email");
    const auto& password = request.require("password");
    if (email.size() > EmailRule::maxLength || !EmailRule::isLegal(email))
        return refused("address", "refused: illegal e-mail");
    if (password.empty() || password.size() > 128) return refused("password", "refused: password empty or too long");
    // Accounts are looked up and kept apart by this key, while the address is also handed to the
    // store as typed. login() has to derive the key in the same way or it would not find the
    // account.
    const auto key = EmailRule::canonicalKey(email);
    if (store_.findEmailAccount(key)) return refused("taken", "refused: account exists");
    const auto ticket = hasher_.admit(PasswordHasher::Priority::Ordinary, caller.address);
    if (!ticket) return retryLater(hashQueueFullMs, "refused: too many password hashes waiting");
    // Taken only once a hashing slot is held, so a call turned away for a full queue, or for a
    // taken address, uses up none of the caller's budget.
    if (const auto wait = registerBudget_.take(caller.address); wait > 0)
        return retryLater(wait, "refused: too many registrations from this address");
    const auto hash = hasher_.hash(*ticket, password);
    // An empty hash means hashing failed. It must not reach the store, where it would leave an
    // account with no usable password.
    if (hash.empty()) throw SoapFault(SoapFault::Kind::Server, "the password could not be hashed");
    const auto id = store_.createEmailAccount(email, key, hash, clock_.nowMillis());
    // Another call may have registered the same key since the lookup above, as hashing lies in
    // between. The store then gives no id, and the player gets the same answer as from the early
    // check.
    if (!id) return refused("taken", "refused: account exists");
    return status(1, "registered id " + std::to_string(*id));
}

TrailmarkOperations::Outcome TrailmarkOperations::login(const SoapRequest& request, const Caller& caller) {
    const auto& email = request.require("email");
    const auto& password = request.require("password");
    // Nothing this long can sign in: refused before it is kept anywhere, the
    // throttle's keys included.
    // No account has an address the e-mail rule refuses: saying so gives
    // nothing away, and such a call is refused before anything is kept.
    if (email.size() > EmailRule::maxLength || !EmailRule::isLegal(email))
        return refused("address", "refused: illegal e-mail");
    // The same limit of 128 bytes as in registerAccount(), so a password that could be registered
    // is not turned away here.
    if (password.empty() || password.size() > 128) return refused("wrong", "refused: password over its length");
    const auto key = EmailRule::canonicalKey(email);
    const auto account = store_.findEmailAccount(key);
    // A device token of this account: only its own failures count against
    // this attempt. Any other (none, forged, another account's) is no token.
    const auto presented = request.field("devicetoken");
    std::string device;
    if (presented && account) {
        if (const auto id = deviceTokens_.check(account->id, *presented)) device = *id;
    }
    // Once the throttle lets an attempt through, it has to be told how the attempt ended. Each
    // return below is preceded by recordFailure(), recordSuccess() or abandonAttempt(), and a new
    // one needs the same.
    if (const auto wait = throttle_.waitBeforeAttempt(key, caller.address, device); wait > 0)
        return retryLater(wait, "refused: too many failed logins");
    // A player who has signed in before hashes in the slots kept for
    // returning players; other checks may be refused when too many wait.
    const bool returning = account && !store_.sessionDigests(account->id).empty();
    const auto ticket = hasher_.admit(
        returning ? PasswordHasher::Priority::Returning : PasswordHasher::Priority::Ordinary, caller.address);
    if (!ticket) {
        // The password was never looked at, so the attempt is given up and not counted as a
        // failure: a busy server must not lock a player out.
        throttle_.abandonAttempt(key, caller.address, device);
        return retryLater(hashQueueFullMs, "refused: too many password checks waiting");
    }
    bool verified = false;
    try {
        // An unknown address is checked against a decoy and leaves verified false. It thus costs
        // hashing work too and gets the same "wrong" answer as a bad password.
        if (account)
            verified = hasher_.verify(*ticket, account->passwordHash, password);
        else
            hasher_.verifyAgainstDecoy(*ticket, password);
    } catch (...) {
        // The check itself failed (storage trouble): it counts neither way.
        throttle_.abandonAttempt(key, caller.address, device);
        throw;
    }
    if (!verified) {
        throttle_.recordFailure(key, caller.address, device);
        return refused("wrong", "refused: wrong e-mail or password");
    }
    throttle_.recordSuccess(key, caller.address, device);
    // account is set from here on, because verified can become true only in the branch that had
    // one. The plain password is at hand only during a sign-in, so this is where an old hash can
    // be renewed, on the ticket already held. If hashing fails, the old hash stays and the sign-in
    // goes on.
    if (hasher_.needsRehash(account->passwordHash)) {
        if (auto fresh = hasher_.hash(*ticket, password); !fresh.empty())
            store_.replacePasswordHash(account->id, fresh);
    }
    // A device that showed its token keeps it, and with it its own count.
    return signedIn(account->id, device.empty() ? "e-mail" : "e-mail, known device",
                    device.empty() ? deviceTokens_.issue(account->id) : *presented);
}

TrailmarkOperations::Outcome TrailmarkOperations::oauthLogin(const SoapRequest& request, const Caller&) {
    // The switch is tested before the fields are read, so with it off every call gets the same
    // answer whatever it carries.
    if (!settings_.allowUnverifiedOauth) return status(0, "refused: provider sign-in is switched off");
    const auto& provider = request.require("getfrom");
    const auto& key = request.require("key");
    if (provider != "SinaWeibo" && provider != "wechat") return status(0, "refused: unknown provider");
    if (key.empty() || key.size() > 128 || !RecordText::isValidUtf8(key)) return status(0, "refused: bad provider key");
    // Provider and key together stand for the account, and the first sign-in with a pair creates
    // it. There is no separate registration and no throttle or hashing on this path.
    const auto id = store_.findOrCreateOauthAccount(provider, key, clock_.nowMillis());
    return signedIn(id, provider);
}

TrailmarkOperations::Outcome TrailmarkOperations::getUserInfo(const SoapRequest& request, const Caller&) {
    const auto id = requireAuthorised(request);
    const auto profile = store_.profile(id);
    if (!profile) throw clientFault("no such account");
    const auto& c = profile->counters;
    Json::Value answer;
    answer["userID"] = static_cast<Json::Int64>(id);
    answer["nickname"] = profile->nickname;
    answer["MYDIAMOND"] = static_cast<Json::Int64>(c.diamond);
    // The download calls this counter ZOBEAN, while the refusal text from PlayLimits calls it
    // MYZOBEAN.
    answer["ZOBEAN"] = static_cast<Json::Int64>(c.zobean);
    answer["PETNUM"] = static_cast<Json::Int64>(c.petNum);
    answer["MYEXP"] = static_cast<Json::Int64>(c.exp);
    answer["HEROLV"] = static_cast<Json::Int64>(c.heroLevel);
    answer["DOUBLECOIN"] = static_cast<Json::Int64>(c.doubleCoin);
    answer["DOUBLEEXP"] = static_cast<Json::Int64>(c.doubleExp);
    answer["LOTTERYNUM"] = static_cast<Json::Int64>(c.lotteryNum);
    answer["MYSCORE"] = static_cast<Json::Int64>(c.bestScore);
    answer["MYKILL"] = static_cast<Json::Int64>(c.bestKill);
    answer["revision"] = static_cast<Json::Int64>(profile->revision);
    return {compactJson(answer), "ok"};
}

TrailmarkOperations::Outcome TrailmarkOperations::downloadRecord(const SoapRequest& request,
                                                                 GameStore::RecordKind kind) {
    const auto id = requireAuthorised(request);
    // The revision is read before the file: a write landing in between makes
    // the file newer than the revision told, so the device's next upload is
    // refused and reloads, and nothing is overwritten unseen.
    const auto profile = store_.profile(id);
    if (!profile) throw clientFault("no such account");
    // An account with no file yet is not an error: the answer is an empty text with the revision,
    // and the log summary says none was stored. The false below leaves the escaping to the
    // envelope, unlike getTop(), which passes true for text it has escaped itself.
    auto text = store_.record(id, kind);
    // The result text is the file as it stands, so the revision goes beside it.
    return {text.value_or(std::string()), text ? "ok" : "ok (none stored)", false,
            "<revision>" + std::to_string(profile->revision) + "</revision>"};
}

TrailmarkOperations::Outcome TrailmarkOperations::getBackpack(const SoapRequest& request, const Caller&) {
    return downloadRecord(request, GameStore::RecordKind::Items);
}

TrailmarkOperations::Outcome TrailmarkOperations::getAllPetData(const SoapRequest& request, const Caller&) {
    return downloadRecord(request, GameStore::RecordKind::Pets);
}

int TrailmarkOperations::readCounters(const SoapRequest& request, GameStore::CounterUpdate& update) {
    // Paired by index with profileCounters(), so both lists must keep the same ten entries in the
    // same order. A swapped pair would store one counter as another without any error.
    std::optional<std::int64_t>* targets[] = {
        &update.diamond,   &update.zobean,     &update.petNum,   &update.exp,       &update.heroLevel,
        &update.bestScore, &update.doubleCoin, &update.bestKill, &update.doubleExp, &update.lotteryNum};
    const auto& names = OperationCatalog::profileCounters();
    int present = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto text = request.field(names[i]);
        if (!text) continue;
        const auto value = parseCounter(*text);
        // An element that is present but empty ends here too, since parseCounter() refuses empty
        // text. The update may be half filled by then, which does no harm, as the throw leaves
        // both callers before they use it.
        if (!value) throw clientFault(names[i] + " must be a whole number in the 32-bit range");
        *targets[i] = *value;
        ++present;
    }
    // Keeps an upload without any counter from reaching the store as an accepted write.
    if (present == 0) throw clientFault("UpdateUserInfo carries no value");
    return present;
}

TrailmarkOperations::Outcome TrailmarkOperations::updateUserInfo(const SoapRequest& request, const Caller&) {
    const auto id = requireAuthorised(request);
    GameStore::CounterUpdate update;
    const int present = readCounters(request, update);
    update.expectedRevision = readRevision(request);
    // One reading of the clock serves the allowance in PlayLimits::check(), the review mark and
    // the write, so the three agree on when the upload came.
    update.atMillis = clock_.nowMillis();
    if (auto refusal = refuseUpload(id, update)) return std::move(*refusal);
    const auto result = store_.updateCounters(id, update);
    // Throws if the account is gone, in which case the boards are not told of anything.
    auto outcome = uploadAnswer(result, present);
    if (result && (update.bestScore || update.bestKill)) boardsChanged();
    return outcome;
}

TrailmarkOperations::Outcome TrailmarkOperations::storeRecord(const SoapRequest& request, const char* field,
                                                              GameStore::RecordKind kind) {
    const auto id = requireAuthorised(request);
    const auto decoded = RecordText::urlDecode(request.require(field));
    if (!decoded || !RecordText::isStorableDocument(*decoded))
        throw clientFault(std::string(field) + " is not a URL-encoded XML document; the stored file is unchanged");
    // readRevision() is evaluated before storeRecord() is entered, so a malformed revision faults
    // with the stored file untouched. The comparison of revisions is left to the store, which
    // reports the outcome in the result.
    const auto result = store_.storeRecord(id, kind, *decoded, clock_.nowMillis(), readRevision(request));
    if (!result.found) throw clientFault("no such account");
    if (result.stale) return stale(result.revision);
    // The size is that of the decoded text: "a%20b" arrives as 5 characters and is logged as 3
    // bytes.
    return accepted(result.revision, "stored " + std::to_string(decoded->size()) + " bytes");
}

TrailmarkOperations::Outcome TrailmarkOperations::updatePetData(const SoapRequest& request, const Caller&) {
    // The element is spelled patdata, and the catalog has to list it the same way, because
    // checkFields() refuses names it does not know.
    return storeRecord(request, "patdata", GameStore::RecordKind::Pets);
}

TrailmarkOperations::Outcome TrailmarkOperations::updateBackpack(const SoapRequest& request, const Caller&) {
    return storeRecord(request, "itemdata", GameStore::RecordKind::Items);
}

std::string TrailmarkOperations::bulletinText(const std::vector<GameStore::BulletinEntry>& entries) {
    std::string text = "<bulletin>";
    // Escapes the entry for the bulletin document itself. The envelope escapes the finished
    // document again, so the game still has well-formed XML after undoing that outer layer.
    for (const auto& entry : entries) text += "<entry><text>" + xmlEscapeText(entry.text) + "</text></entry>";
    return text + "</bulletin>";
}

std::string TrailmarkOperations::offeredPid(const GameStore::GiftPack& pack) const {
    // A kind 3 pack gets a hyphen and the UTC day as eight digits (year, month, day) added to its
    // id. Claims are recorded under the whole id, so such a pack can be claimed again after
    // midnight UTC, while the other kinds can be claimed once per pid.
    if (pack.kind != 3) return pack.pid;
    const std::time_t seconds = static_cast<std::time_t>(clock_.nowMillis() / 1000);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, so calls on several threads do not overwrite each
    // other's result as they could with gmtime.
    gmtime_r(&seconds, &utc);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &utc);
    return pack.pid + "-" + day;
}

TrailmarkOperations::Outcome TrailmarkOperations::getBulletin(const SoapRequest& request, const Caller&) {
    const auto kind = parseCounter(request.require("type"));
    if (!kind || *kind < 1 || *kind > 4) throw clientFault("type must be 1, 2, 3 or 4");
    if (*kind == 4) {
        // The bulletin may be read without signing in, but an id that is given has to be backed by
        // its token. The gift packs of types 1 to 3 always need a sign-in.
        if (!request.require("id").empty()) requireAuthorised(request);
        return {bulletinText(store_.bulletin()), "ok"};
    }
    const auto id = requireAuthorised(request);
    const auto pack = store_.giftPack(static_cast<int>(*kind));
    if (!pack) return {"", "ok (no pack)"};
    const auto pid = offeredPid(*pack);
    // Has to ask with the id from offeredPid(), since that is what receivePrizes() marks. With the
    // bare pid a daily pack would never show as claimed.
    if (store_.hasClaimed(id, pid)) return {"", "ok (already claimed)"};
    Json::Value answer;
    answer["pid"] = pid;
    // Made an array at once, so a pack without prizes still gives an empty list and not a null.
    answer["prize"] = Json::Value(Json::arrayValue);
    for (const auto& prize : pack->prizes) {
        Json::Value pair(Json::arrayValue);
        pair.append(prize.item);
        pair.append(prize.amount);
        answer["prize"].append(pair);
    }
    return {compactJson(answer), "ok (pack " + pid + ")"};
}

TrailmarkOperations::Outcome TrailmarkOperations::getDraw(const SoapRequest&, const Caller&) {
    const auto weights = store_.drawWeights();
    // Starting as an object gives an empty object when there are no weights. The keys are the cell
    // numbers as text, counted from 0.
    Json::Value answer(Json::objectValue);
    for (std::size_t cell = 0; cell < weights.size(); ++cell)
        answer[std::to_string(cell)]["probability"] = weights[cell];
    return {compactJson(answer), "ok"};
}

TrailmarkOperations::Outcome TrailmarkOperations::receivePrizes(const SoapRequest& request, const Caller&) {
    const auto id = request.require("id").empty() ? std::nullopt : authorise(request);
    if (!id) return status(0, "refused: not signed in");
    const auto& pid = request.require("pid");
    // The pid must match a pack on offer at this moment. A daily pack fetched before midnight UTC
    // and claimed after it has a new id by then and is refused.
    for (int kind = 1; kind <= 3; ++kind) {
        const auto pack = store_.giftPack(kind);
        if (pack && offeredPid(*pack) == pid) {
            // Claiming twice is harmless: the mark is only ever set.
            const auto revision = store_.markClaimed(*id, pid, clock_.nowMillis());
            if (!revision) return status(0, "refused: no such account");
            return accepted(*revision, "claimed " + pid);
        }
    }
    return status(0, "refused: pack not on offer");
}

TrailmarkOperations::Outcome TrailmarkOperations::setNickname(const SoapRequest& request, const Caller&) {
    const auto id = request.require("id").empty() ? std::nullopt : authorise(request);
    if (!id) return status(0, "refused: not signed in");
    const auto& nickname = request.require("nickname");
    if (!acceptableNickname(nickname)) return refused("name", "refused: unacceptable nickname");
    const auto revision = store_.setNickname(*id, nickname);
    if (!revision) return status(0, "refused: no such account");
    // The cached rows hold nicknames, so a rename puts them out of date just as a new best does.
    boardsChanged();
    return accepted(*revision, "ok");
}

TrailmarkOperations::Outcome TrailmarkOperations::getTop(const SoapRequest& request, const Caller&) {
    const auto& type = request.require("type");
    if (type != "myscore" && type != "mykill") throw clientFault("type must be myscore or mykill");
    const auto board = type == "myscore" ? GameStore::Board::Score : GameStore::Board::Kill;
    // Both stay empty for a caller without an id and for an account that has no standing on this
    // board; neither case is an error.
    std::string rank, best;
    if (!request.require("id").empty()) {
        const auto id = requireAuthorised(request);
        // The caller's own standing is read afresh on each call. Only the rows, which are the same
        // for everyone, come from the cache.
        if (const auto standing = store_.standing(board, id)) {
            rank = std::to_string(standing->rank);
            best = std::to_string(standing->best);
        }
    }
    // Escaped part by part, as the envelope would escape the whole.
    return {xmlEscapeText("<top rank=\"" + rank + "\" myscore=\"" + best + "\">") + boardRows(board) +
                xmlEscapeText("</top>"),
            "ok", true};
}

std::string TrailmarkOperations::boardRows(GameStore::Board board) {
    auto& cached = boards_[board == GameStore::Board::Score ? 0 : 1];
    // Read before the rows are fetched. If a best changes meanwhile, the rows are filed under the
    // older number and the next call builds them again; read afterwards, outdated rows could pass
    // for current ones.
    const auto generation = boardGeneration_.load();
    const auto now = clock_.nowMillis();
    {
        std::lock_guard lock(boardMutex_);
        // The age limit bounds how long rows can be served even if the generation does not move.
        // The test against builtAtMillis rebuilds them after the clock was set back, when the age
        // would be negative and look fresh.
        if (cached.generation == generation && now - cached.builtAtMillis < boardMaxAgeMillis &&
            now >= cached.builtAtMillis)
            return cached.rows;
    }
    std::string rows;
    // The mutex is not held during this read, so a slow query does not hold up calls that can use
    // the cache. Several callers may build the rows at once, and the last to finish leaves its
    // copy there.
    for (const auto& row : store_.topRows(board, settings_.boardRows)) {
        rows += "<row><rank>" + std::to_string(row.rank) + "</rank><name>" + xmlEscapeText(row.nickname) +
                "</name><value>" + std::to_string(row.value) + "</value></row>";
    }
    // Names were escaped above for the row, and now the whole row is escaped for the envelope,
    // matching the outer element in getTop(). Caching this form saves the work on later calls.
    rows = xmlEscapeText(rows);
    std::lock_guard lock(boardMutex_);
    cached = {rows, now, generation};
    return rows;
}

} // namespace trailmark
