// Where the rest of the game opens the store and reward screens: the shop in
// one of its three modes, the VIP cards, the gift window and the lucky wheel.
// Callers name a screen here and never build one themselves.
#pragma once

#include <string>

#include "core/Ref.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace storeScreens {

// Shop modes: plain (map, squad screen), the battle's top bar (the fight is
// held while it is open and resumed when it closes), the battle's
// not-enough-diamonds prompt (the shop goes on the prompt's parent).
enum ShopMode { kShopPlain = 0, kShopBattle = 1, kShopPrompt = 2 };

// Adds the shop over `parent` at `z` (999 for modes 0 and 1, 9999 for mode 2).
// False when there is no parent or the shop could not be built.
bool openShop(glen::Node* parent, int mode, int z = 999);
// The VIP card window over `parent` at z 999, and the gift window over
// `parent` at `z`: 999 from the map's gift button, 9999 when the launch-time
// bulletin hands over to it as it closes.
bool openVipCards(glen::Node* parent);
bool openGiftPanel(glen::Node* parent, int z = 999);

// The lucky-wheel scene, reading the ticket count (item 1) first.
glen::Ptr<glen::Scene> wheelScene();
// Replaces the running scene with the wheel through the 1-second fade.
bool openWheel();
// Asks the service for the wheel's weights ("GetDraw") and stores them in the
// hub when they come; for a wheel opened without passing the map.
void fetchWheelWeights();

// The scene the wheel's return button goes to: the squad screen, which opens
// on the panel g_configTab names (the wheel sets the item bag).
glen::Ptr<glen::Scene> wheelReturnScene();

// Gift packs claimed in this launch, by pack id. A pack whose id is here is
// never claimed or sent again, whatever the service offers.
bool packClaimedThisLaunch(const std::string& packId);
void rememberClaimedPack(const std::string& packId);
// Clears the offer flags of packs already claimed in this launch; true when
// a pack is still on offer (the map's gift button then glows).
bool dropClaimedOffers();

} // namespace storeScreens
