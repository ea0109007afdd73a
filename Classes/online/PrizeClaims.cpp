/*
 * Keeps the claims as one JSON text under a single store key; each change loads the whole list,
 * edits it and writes it back. A claim starts unrecorded in add(), is sent through the account's
 * write queue by report(), and is marked when the service confirms it. It stays in the list after
 * that, because offerMayBeShown needs it to refuse the same pack, and goes when another pack of
 * its kind is offered.
 */
#include "online/PrizeClaims.h"

#include "online/AccountRevision.h"
#include "online/AccountWrites.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "data/ProfileKeys.h"

#include "core/Log.h"
#include "storage/KeyValueStore.h"

#include <json/json.h>

#include <algorithm>

namespace {

glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

} // namespace

std::vector<PrizeClaims::Claim> PrizeClaims::all() {
    std::vector<Claim> claims;
    const std::string text = store().getString(profile::PRIZECLAIMS, "");
    if (text.empty()) return claims;
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isArray()) {
        glen::log("PrizeClaims: the saved claims are not readable (%s); none is reported", errors.c_str());
        return claims;
    }
    for (const Json::Value& c : root) {
        // An entry looks like ["u1", 2, "p7", false]. The size is tested before the elements are
        // read, and a malformed entry is skipped without losing the others.
        if (!c.isArray() || c.size() != 4 || !c[0].isString() || !c[1].isInt() || !c[2].isString() || !c[3].isBool())
            continue;
        claims.push_back({c[0].asString(), c[1].asInt(), c[2].asString(), c[3].asBool()});
    }
    return claims;
}

bool PrizeClaims::save(const std::vector<Claim>& claims) {
    Json::Value root(Json::arrayValue);
    for (const Claim& c : claims) {
        Json::Value entry(Json::arrayValue);
        entry.append(c.userId);
        entry.append(c.kind);
        entry.append(c.packId);
        entry.append(c.recorded);
        root.append(entry);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return store().setString(profile::PRIZECLAIMS, Json::writeString(writer, root));
}

// Leaves `recorded` out, so a claim is found in either state.
bool PrizeClaims::same(const Claim& a, const std::string& userId, int kind, const std::string& packId) {
    return a.userId == userId && a.kind == kind && a.packId == packId;
}

bool PrizeClaims::add(int kind, const std::string& packId) {
    const std::string userId = ServiceOperations::userId();
    if (userId.empty()) return false;
    auto claims = all();
    // Claiming the same pack twice keeps the one entry and its recorded state; the result is still
    // that of the save.
    if (std::none_of(claims.begin(), claims.end(), [&](const Claim& c) { return same(c, userId, kind, packId); }))
        claims.push_back({userId, kind, packId, false});
    return save(claims);
}

bool PrizeClaims::pending(int kind, const std::string& packId) {
    const auto claims = all();
    const std::string userId = ServiceOperations::userId();
    return std::any_of(claims.begin(), claims.end(),
                       [&](const Claim& c) { return same(c, userId, kind, packId) && !c.recorded; });
}

bool PrizeClaims::offerMayBeShown(int kind, const std::string& offeredPackId) {
    const std::string userId = ServiceOperations::userId();
    auto claims = all();
    bool ownClaim = false;
    // With claims for p7 and p8 of one kind and p8 on offer, p7 is removed, p8 stays and the
    // result is false. Claims of other accounts or kinds are not touched. `recorded` is not
    // tested, so a confirmed claim blocks the offer too.
    const auto done = std::remove_if(claims.begin(), claims.end(), [&](const Claim& c) {
        if (c.userId != userId || c.kind != kind) return false;
        if (c.packId == offeredPackId) {
            ownClaim = true;
            return false;
        }
        glen::log("gift pack %s: the service no longer offers it; the claim is done", c.packId.c_str());
        return true;
    });
    // The store is written only when something was removed.
    if (done != claims.end()) {
        claims.erase(done, claims.end());
        save(claims);
    }
    return !ownClaim;
}

void PrizeClaims::report(int kind, const std::string& packId) {
    if (!ServiceOperations::signedIn()) return;
    const std::string userId = ServiceOperations::userId();
    // In the account's write queue: the claim moves the account's revision on.
    AccountWrites::shared().enqueue(
        ServiceOperations::kReceivePrizes, "onReceivePrizesCallback",
        [userId, packId]() -> std::optional<std::string> {
            // The body is made by a function, so the account is compared when the queue asks for
            // it; a claim must not go out under a user who signed in meanwhile.
            if (ServiceOperations::userId() != userId) return std::nullopt;
            return ServiceOperations::receivePrizesBody(packId);
        },
        [userId, kind, packId](AccountWrites::Delivery delivery, const std::string& text) {
            if (delivery != AccountWrites::Delivery::Succeeded) return;
            // A delivered request is not yet an accepted one. With any other status the claim
            // stays unrecorded, and reportAll picks it up again.
            if (ServiceOperations::readStatus(text) != 1) {
                glen::log("gift pack %s: the service did not record the claim; it is reported again", packId.c_str());
                return;
            }
            // Done before the early return below, so the new revision is adopted even if the claim
            // has gone from the list.
            AccountRevision::adoptAddition(text);
            // Loaded afresh: the list may have changed while the request was waiting, and saving
            // an older copy would undo that.
            auto claims = all();
            const auto at = std::find_if(claims.begin(), claims.end(),
                                         [&](const Claim& c) { return same(c, userId, kind, packId); });
            if (at == claims.end() || at->recorded) return;
            // Marked, not erased; without the entry the same pack could be shown again while the
            // service still offers it.
            at->recorded = true;
            save(claims);
            glen::log("gift pack %s: the service recorded the claim", packId.c_str());
        });
}

void PrizeClaims::reportAll() {
    const std::string userId = ServiceOperations::userId();
    // Walks over a copy of the list, so a save made by report()'s answer cannot disturb the loop.
    for (const Claim& c : all())
        if (c.userId == userId && !c.recorded) report(c.kind, c.packId);
}
