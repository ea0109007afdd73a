/*
 * Describes the service's operations as data: each one's name, request fields and a description of
 * what it does and answers. all() builds the table on its first call and returns the same one from
 * then on, and find() searches it by name. The counter names come from profileCounters(), which
 * all() uses to make up the fields of UpdateUserInfo.
 */
#include "ops/OperationCatalog.h"

namespace trailmark {

const std::vector<std::string>& OperationCatalog::profileCounters() {
    // The order here is the order in which the counters appear among the fields of UpdateUserInfo.
    static const std::vector<std::string> names{"MYDIAMOND", "MYZOBEAN",   "PETNUM", "MYEXP",     "HEROLV",
                                                "MYSCORE",   "DOUBLECOIN", "MYKILL", "DOUBLEEXP", "LOTTERYNUM"};
    return names;
}

const std::vector<OperationCatalog::Operation>& OperationCatalog::all() {
    // The lambda runs once, and the language makes concurrent first calls wait for it. The vector
    // is const and lives until the program ends, so references and pointers into it stay good.
    static const std::vector<Operation> operations = [] {
        const Field id{"id", false};
        // The flag is true for fields like this one, revision and devicetoken, and false for those
        // such as email and password.
        const Field token{"token", true};
        // The revision the upload was made from: refused as stale when the
        // account has moved on since.
        const Field revision{"revision", true};
        // Gives thirteen fields: id, the ten counters, revision and token. A counter added to
        // profileCounters() joins the operation without a change here.
        std::vector<Field> update{id};
        for (const auto& counter : profileCounters()) update.push_back({counter, true});
        update.push_back(revision);
        update.push_back(token);
        // These shared endings begin with a space because they are appended to a finished
        // sentence. This one serves all five operations whose answers report the revision after a
        // write.
        const std::string revised = " The answer's JSON has \"revision\", the account's revision after the write.";
        // Shared by the three uploads, UpdateUserInfo, UpdatePetData and UpdateBackpack, so that
        // their stale rule reads the same.
        const std::string uploaded = " With <revision>, stored only while the account is at that revision; otherwise "
                                     "{\"status\":0,\"reason\":\"stale\",\"revision\":CURRENT}.";
        // Stops in mid-sentence: whoever appends it must go on with the list of reasons, as login
        // does.
        const std::string signIn = " The answer's JSON also has \"revision\", the account's revision; refusals carry "
                                   "\"reason\": ";
        // Each entry gives name, fields and description. GetBackpack and GetAllPetData add a
        // fourth part naming revision, which they return in an element of its own beside the
        // record file.
        return std::vector<Operation>{
            {"Register",
             {{"email", false}, {"password", false}},
             "Creates an e-mail account. A refusal carries \"reason\": \"taken\", \"password\" (empty or over 128 "
             "bytes), \"address\" or \"throttled\" (with \"retryAfter\" seconds)."},
            {"login",
             {{"email", false}, {"password", false}, {"devicetoken", true}},
             "Signs in; answers userID, nickname, a session token and devicetoken, a token for this device. "
             "A device that sends back the devicetoken of an earlier sign-in of the account is paused only by its "
             "own failed logins, never by guesses from elsewhere; without one, a login is served as before." +
                 signIn + "\"wrong\", \"address\" or \"throttled\" (with \"retryAfter\" seconds)."},
            {"OauthLogin",
             {{"getfrom", false}, {"key", false}, {"username", true}, {"avatar", true}},
             "Signs in with a provider's unique id (only when the service allows it). The answer's JSON also has "
             "\"revision\"."},
            {"GetUserInfo", {id, token}, "The account's stored counters and its \"revision\"."},
            {"GetBackpack",
             {id, token},
             "The stored item record file; the account's revision (read before the file) in <revision>.",
             {"revision"}},
            {"GetAllPetData",
             {id, token},
             "The stored pet record file; the account's revision (read before the file) in <revision>.",
             {"revision"}},
            {"UpdateUserInfo", update,
             "Stores counters; best score and best kills only ever rise. A value below 0 is refused with "
             "\"reason\":\"balance\", a rise beyond what play can give with \"reason\":\"rise\" (kept for "
             "review); nothing is stored then." +
                 uploaded + revised},
            {"UpdatePetData",
             {id, {"patdata", false}, revision, token},
             "Stores the URL-encoded pet record file." + uploaded + revised},
            {"UpdateBackpack",
             {id, {"deviceid", true}, {"itemdata", false}, revision, token},
             "Stores the URL-encoded item record file." + uploaded + revised},
            {"GetBulletin", {id, {"type", false}, token}, "Kinds 1-3: an unclaimed gift pack; kind 4: the bulletin."},
            {"GetDraw", {}, "The eight lucky-wheel weights."},
            {"ReceivePrizes", {id, {"pid", false}, token}, "Marks a gift pack claimed." + revised},
            {"SetNickname",
             {id, {"nickname", false}, token},
             "Changes the name shown on leaderboards. A name the game's fonts cannot draw, or otherwise unacceptable, "
             "is refused with \"reason\":\"name\"." +
                 revised},
            {"GetTop", {{"id", false}, {"type", false}, token}, "Top 50 by best score or best kills."},
        };
    }();
    return operations;
}

// The match is exact and case-sensitive: "login" is found, while "Login" gives nullptr, which
// callers have to check for. The pointer leads into the static table, so it must not be freed and
// stays valid.
const OperationCatalog::Operation* OperationCatalog::find(std::string_view name) {
    // A linear scan is enough for fourteen entries.
    for (const auto& operation : all()) {
        if (operation.name == name) return &operation;
    }
    return nullptr;
}

} // namespace trailmark
