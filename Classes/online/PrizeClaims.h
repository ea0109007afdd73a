// Gift packs claimed on this device. A claim is saved in the commit that adds
// the pack's items. Until the service answers that it recorded the claim,
// every map entry sends ReceivePrizes again; and for as long as the service
// offers that pack an offer of it is ignored, since an offer may have been
// answered before the claim reached the service. A claim is dropped once the
// service offers another pack of its kind. So a pack's items are added once
// however often the game is started and whatever the network does. Claims
// belong to the account that made them.
#pragma once

#include <string>
#include <vector>

class PrizeClaims {
public:
    struct Claim {
        std::string userId;
        int kind = 0; // the BulletinKind of the pack's offer
        std::string packId;
        bool recorded = false; // the service answered that it recorded the claim
    };

    // Every saved claim, of any account.
    static std::vector<Claim> all();
    // Saves a claim of the signed-in account (in the open transaction, when
    // the claim's items are being added in one). False when signed out.
    static bool add(int kind, const std::string& packId);
    // Whether the signed-in account has a claim of that pack that the service
    // has not recorded yet.
    static bool pending(int kind, const std::string& packId);
    // The service offers `offeredPackId` for `kind`: claims of the signed-in
    // account for any other pack of that kind are done with. False when the
    // account has claimed this pack here, so the offer must not be shown.
    static bool offerMayBeShown(int kind, const std::string& offeredPackId);
    // Sends ReceivePrizes for one claim of the signed-in account; an answer
    // with status 1 drops it.
    static void report(int kind, const std::string& packId);
    // report() for every claim of the signed-in account not yet recorded.
    static void reportAll();

private:
    static bool save(const std::vector<Claim>& claims);
    static bool same(const Claim& a, const std::string& userId, int kind, const std::string& packId);
};
