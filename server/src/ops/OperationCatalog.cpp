#include "ops/OperationCatalog.h"

namespace trailmark {

const std::vector<std::string>& OperationCatalog::profileCounters() {
    static const std::vector<std::string> names{"MYDIAMOND", "MYZOBEAN",   "PETNUM", "MYEXP",     "HEROLV",
                                                "MYSCORE",   "DOUBLECOIN", "MYKILL", "DOUBLEEXP", "LOTTERYNUM"};
    return names;
}

const std::vector<OperationCatalog::Operation>& OperationCatalog::all() {
    static const std::vector<Operation> operations = [] {
        const Field id{"id", false};
        const Field token{"token", true};
        std::vector<Field> update{id};
        for (const auto& counter : profileCounters()) update.push_back({counter, true});
        update.push_back(token);
        return std::vector<Operation>{
            {"Register", {{"email", false}, {"password", false}}, "Creates an e-mail account."},
            {"login",
             {{"email", false}, {"password", false}, {"devicetoken", true}},
             "Signs in; answers userID, nickname, a session token and devicetoken, a token for this device. "
             "A device that sends back the devicetoken of an earlier sign-in of the account is paused only by its "
             "own failed logins, never by guesses from elsewhere; without one, a login is served as before."},
            {"OauthLogin",
             {{"getfrom", false}, {"key", false}, {"username", true}, {"avatar", true}},
             "Signs in with a provider's unique id (only when the service allows it)."},
            {"GetUserInfo", {id, token}, "The account's stored counters."},
            {"GetBackpack", {id, token}, "The stored item record file."},
            {"GetAllPetData", {id, token}, "The stored pet record file."},
            {"UpdateUserInfo", update, "Stores counters; best score and best kills only ever rise."},
            {"UpdatePetData", {id, {"patdata", false}, token}, "Stores the URL-encoded pet record file."},
            {"UpdateBackpack",
             {id, {"deviceid", true}, {"itemdata", false}, token},
             "Stores the URL-encoded item record file."},
            {"GetBulletin", {id, {"type", false}, token}, "Kinds 1-3: an unclaimed gift pack; kind 4: the bulletin."},
            {"GetDraw", {}, "The eight lucky-wheel weights."},
            {"ReceivePrizes", {id, {"pid", false}, token}, "Marks a gift pack claimed."},
            {"SetNickname", {id, {"nickname", false}, token}, "Changes the name shown on leaderboards."},
            {"GetTop", {{"id", false}, {"type", false}, token}, "Top 50 by best score or best kills."},
        };
    }();
    return operations;
}

const OperationCatalog::Operation* OperationCatalog::find(std::string_view name) {
    for (const auto& operation : all()) {
        if (operation.name == name) return &operation;
    }
    return nullptr;
}

} // namespace trailmark
