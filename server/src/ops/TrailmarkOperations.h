#pragma once

#include "common/Clock.h"
#include "ops/PlayLimits.h"
#include "security/DeviceTokens.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "security/RegisterBudget.h"
#include "soap/SoapRequest.h"
#include "store/GameStore.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace trailmark {

// The fourteen operations of the game's service. Each takes a parsed call and
// answers the result element's text; refusals either answer a status other
// than 1 (operations whose answer has a status) or throw a SoapFault.
class TrailmarkOperations {
public:
    struct Settings {
        std::string serviceNamespace = "http://trailmark.marbleglen.local/";
        // Sign-in by a provider id the service cannot verify: off unless an operator turns it on.
        bool allowUnverifiedOauth = false;
        int sessionsPerAccount = 8;
        int boardRows = 50;
        // New accounts per client address: a burst, then one each interval.
        int registrationsBurst = 100;
        std::int64_t registrationIntervalMs = 10'000;
        // What play can give: uploads beyond it are refused and kept for review.
        PlayLimits playLimits;
    };
    struct Caller {
        std::string address;
    };
    struct Outcome {
        std::string resultText;
        std::string summary; // for the request log line; never holds a secret
        // resultText is XML-escaped for the envelope already (a board's rows
        // are escaped once when built, not on every call).
        bool escaped = false;
        // Elements after the result element in the method's response element
        // (already escaped): fields of answers whose result text is a
        // document the game stores as it stands.
        std::string trailer = {};
    };

    TrailmarkOperations(GameStore& store, PasswordHasher& hasher, LoginThrottle& throttle, const Clock& clock,
                        Settings settings);

    // Throws SoapFault for unknown methods, unexpected or missing elements and
    // refusals of operations that carry no status.
    Outcome call(const SoapRequest& request, const Caller& caller);
    // As call, but a call that waits for a commit (UpdateUserInfo) is
    // answered once its group is committed, from the store's writer thread,
    // with no thread waiting meanwhile; any other call, and every refusal, is
    // answered before this returns. The error is what call would have thrown.
    using Answer = std::function<void(Outcome outcome, std::exception_ptr error)>;
    void callThen(const SoapRequest& request, const Caller& caller, Answer answer);
    const Settings& settings() const { return settings_; }
    GameStore& store() { return store_; }

    // The pack id a kind is offered under right now: daily packs get the UTC
    // day appended so each day's pack can be claimed once.
    std::string offeredPid(const GameStore::GiftPack& pack) const;
    // GetBulletin kind 4's result text for these entries.
    static std::string bulletinText(const std::vector<GameStore::BulletinEntry>& entries);

private:
    using Handler = Outcome (TrailmarkOperations::*)(const SoapRequest&, const Caller&);

    Outcome registerAccount(const SoapRequest&, const Caller&);
    Outcome login(const SoapRequest&, const Caller&);
    Outcome oauthLogin(const SoapRequest&, const Caller&);
    Outcome getUserInfo(const SoapRequest&, const Caller&);
    Outcome getBackpack(const SoapRequest&, const Caller&);
    Outcome getAllPetData(const SoapRequest&, const Caller&);
    Outcome downloadRecord(const SoapRequest& request, GameStore::RecordKind kind);
    Outcome updateUserInfo(const SoapRequest&, const Caller&);
    // The operation's fields against its catalogue entry; throws a client fault.
    static void checkFields(const SoapRequest& request);
    // UpdateUserInfo's values; how many there are (at least one, or a client fault).
    static int readCounters(const SoapRequest& request, GameStore::CounterUpdate& update);
    // The optional <revision> of an upload (a client fault when it is not a number).
    static std::optional<std::int64_t> readRevision(const SoapRequest& request);
    // Checks an upload against the account and the play limits before it is
    // queued: the refusal to answer (a review is kept for a rise), or none.
    std::optional<Outcome> refuseUpload(GameStore::AccountId id, const GameStore::CounterUpdate& update);
    static Outcome uploadAnswer(const GameStore::WriteResult& result, int present);
    Outcome updatePetData(const SoapRequest&, const Caller&);
    Outcome updateBackpack(const SoapRequest&, const Caller&);
    Outcome getBulletin(const SoapRequest&, const Caller&);
    Outcome getDraw(const SoapRequest&, const Caller&);
    Outcome receivePrizes(const SoapRequest&, const Caller&);
    Outcome setNickname(const SoapRequest&, const Caller&);
    Outcome getTop(const SoapRequest&, const Caller&);

    // The account the call's id names, when its token belongs to that account.
    std::optional<GameStore::AccountId> authorise(const SoapRequest& request);
    GameStore::AccountId requireAuthorised(const SoapRequest& request);
    // deviceToken: handed to the device along with the session (none for provider sign-ins).
    Outcome signedIn(GameStore::AccountId id, const std::string& how, const std::string& deviceToken = {});
    Outcome storeRecord(const SoapRequest& request, const char* field, GameStore::RecordKind kind);

    // The rows part of a board answer, escaped for the envelope, shared by all
    // callers for a moment: it changes only when a best rises or a name
    // changes. Local changes drop it at once; the age limit bounds staleness
    // from other service instances.
    std::string boardRows(GameStore::Board board);
    void boardsChanged() { boardGeneration_.fetch_add(1); }
    struct CachedBoard {
        std::string rows;
        std::int64_t builtAtMillis = 0;
        std::uint64_t generation = ~std::uint64_t{0};
    };
    static constexpr std::int64_t boardMaxAgeMillis = 1000;

    GameStore& store_;
    PasswordHasher& hasher_;
    LoginThrottle& throttle_;
    const Clock& clock_;
    Settings settings_;
    RegisterBudget registerBudget_;
    DeviceTokens deviceTokens_;
    std::unordered_map<std::string, Handler> handlers_;
    std::atomic<std::uint64_t> boardGeneration_{0};
    std::mutex boardMutex_;
    CachedBoard boards_[2];
};

} // namespace trailmark
