/*
 * Keeps pack ids in one in-memory set that starts empty with each process, and uses it to switch
 * off the matching offer flags in GameData.
 */
#include "data/ClaimedPacks.h"

#include <set>

#include "data/GameData.h"

namespace {

std::set<std::string>& claimed() {
    static std::set<std::string> ids;
    return ids;
}

} // namespace

bool ClaimedPacks::claimedThisLaunch(const std::string& packId) { return claimed().count(packId) != 0; }

void ClaimedPacks::remember(const std::string& packId) { claimed().insert(packId); }

bool ClaimedPacks::dropClaimedOffers() {
    GameData* d = GameData::shareGameData();
    bool any = false;
    // The daily, holiday and event packs, each with its offer flag and pack id.
    for (auto [onOffer, packId] :
         {std::pair{&d->g_meiriLibao, &d->pid_meiri}, std::pair{&d->g_jieriLibao, &d->pid_jieri},
          std::pair{&d->g_huodongLibao, &d->pid_huodong}}) {
        if (*onOffer && claimedThisLaunch(*packId)) *onOffer = false;
        // Read after the line above, so a flag just cleared no longer counts as an offer.
        any = any || *onOffer;
    }
    return any;
}
