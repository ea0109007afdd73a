// The six picture pages that teach the first battles. Each is shown once per
// installation when its subject first comes up, remembered in the profile
// bools "Newbie_guide_1".."Newbie_guide_6"; while a page is open the director
// is paused and the pause and shop buttons and the battle's Back key are off.
// A page waits while the pause screen is open, and none opens once the fight
// is decided.
#pragma once

class GameLayer;

namespace BattleTutorial {

// Tag of the invisible tap catcher's menu on the battle layer.
constexpr int kNewbieMenuTag = 17480;

struct Page {
    const char* picture;
    float x, y;
    bool swallows;
};
// Pages 1..6.
const Page& page(int step);
bool seen(int step);

// Shows page `step` at once (common to all steps).
void showPage(GameLayer& battle, int step);
void openMenu(GameLayer& battle);

// Triggers.
void onPlayStart(GameLayer& battle);            // start of play and the end of every clear
void onHeroButton(GameLayer& battle, int slot); // before a hero skill is paid
void addNewbie2(GameLayer& battle);
void addNewbie3(GameLayer& battle);
void addNewbie4(GameLayer& battle);
void addNewbie5(GameLayer& battle);
void addNewbie6(GameLayer& battle);

} // namespace BattleTutorial
