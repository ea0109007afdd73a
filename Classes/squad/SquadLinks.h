// Where the squad screen reaches screens that live elsewhere: the world map,
// the shop and the lucky wheel, each in one place.
#pragma once

namespace glen {
class Node;
}

namespace squadlinks {

// The world map through the game's 1-second fade.
void backToMap();
// The top bar's buttons: the shop over `screen`, opened as the world map's
// own diamond (1), ZoBean (2) and shop (3) buttons open it.
void openShop(glen::Node* screen, int button);
// The lucky wheel, from the bag's ticket (item 1); the wheel spends the ticket.
void openLuckyWheel();

} // namespace squadlinks
