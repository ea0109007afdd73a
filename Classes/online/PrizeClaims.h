// Gift packs claimed on this device that the service has not yet recorded as
// claimed. A claim is saved in the commit that adds the pack's items and kept
// until the service answers that it recorded it, or no longer offers the pack
// (which it does once the claim is recorded). Until then every map entry sends
// ReceivePrizes again and an offer of the same pack is ignored, so a pack's
// items are added once however often the game is started and whatever the
// network does. Claims belong to the account that made them.
#pragma once

#include <string>
#include <vector>

class PrizeClaims {
public:
    struct Claim {
        std::string userId;
        int kind = 0; // the BulletinKind of the pack's offer
        std::string packId;
        bool operator==(const Claim&) const = default;
    };

    // Every saved claim, of any account.
    static std::vector<Claim> all();
    // Saves a claim of the signed-in account (in the open transaction, when
    // the claim's items are being added in one). False when signed out.
    static bool add(int kind, const std::string& packId);
    // Whether the signed-in account has an unrecorded claim of that pack.
    static bool pending(int kind, const std::string& packId);
    // The service offers `offeredPackId` for `kind`: claims of the signed-in
    // account for any other pack of that kind are done with (the service
    // offers a pack only until the account's claim of it is recorded). False
    // when the offer is one of the account's own pending claims and must not
    // be shown.
    static bool offerMayBeShown(int kind, const std::string& offeredPackId);
    // Sends ReceivePrizes for one claim of the signed-in account; an answer
    // with status 1 drops it.
    static void report(int kind, const std::string& packId);
    // report() for every claim of the signed-in account.
    static void reportAll();

private:
    static bool save(const std::vector<Claim>& claims);
};
