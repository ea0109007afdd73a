// Gift packs claimed in this launch, by pack id. A pack whose id is here is
// never claimed or sent again, whatever the service offers; the gift window
// and the world map's glowing gift button both read it.
#pragma once

#include <string>

class ClaimedPacks {
public:
    // Posted through the notification centre when the last pack on offer has
    // been claimed: the map's gift button stops glowing.
    static constexpr const char* kAllClaimed = "giftPacksAllClaimed";

    static bool claimedThisLaunch(const std::string& packId);
    static void remember(const std::string& packId);
    // Clears the hub's offer flags of packs already claimed in this launch;
    // true when a pack is still on offer (the map's gift button then glows).
    static bool dropClaimedOffers();
};
