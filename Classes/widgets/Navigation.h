// How screens open one another without knowing each other: a screen names the
// screen it wants and the registry builds it with the builder registered under
// that name. The shell registers every builder when the program starts
// (shell/ScreenRoutes.cpp), so a screen folder never includes another's
// headers.
#pragma once

#include <functional>

#include "core/Ref.h"
#include "scene/Node.h"
#include "scene/Scene.h"

// The screens one folder opens from another.
enum class Screen {
    WorldMap,       // scene: the world map
    Battle,         // scene: the battle, for the values the hub holds (area, enemy, mode)
    Squad,          // scene: the squad screen, on the panel g_configTab names
    Comic,          // scene: the intro comic
    LuckyWheel,     // scene: the lucky wheel, reading the ticket count (item 1) first
    Shop,           // popup; the variant is a ShopMode
    VipCards,       // popup
    GiftPanel,      // popup: the gift window, without the packs claimed in this launch
    Leaderboard,    // popup; the variant is the leaderboard type
    LevelRanks,     // popup: the map's ranking board
    Bulletin,       // popup: the bulletin board
    LaunchBulletin, // popup: the bulletin once per launch; none while one is up or when it has no entry
    Settings,       // popup: the settings and account panel
    HeroLook,       // popup: the hero look choice
};

// Shop modes: plain (map, squad screen), the battle's top bar (the fight is
// held while it is open and resumed when it closes), the battle's
// not-enough-diamonds prompt (the shop goes on the prompt's parent).
enum ShopMode { kShopPlain = 0, kShopBattle = 1, kShopPrompt = 2 };

class Navigation {
public:
    using SceneBuilder = std::function<glen::Ptr<glen::Scene>()>;
    // Builds a popup meant for `parent` (which it may look at, never changes);
    // `variant` picks among a screen's forms (the shop's mode...).
    using PopupBuilder = std::function<glen::Ptr<glen::Node>(glen::Node* parent, int variant)>;
    // True when the node is an open popup of the screen (one that is closing is not).
    using Recognizer = std::function<bool(const glen::Node*)>;

    // A second registration of a screen replaces the first.
    static void registerScene(Screen screen, SceneBuilder build);
    static void registerPopup(Screen screen, PopupBuilder build, Recognizer isOpen = {});

    // A new scene of the screen; none when it cannot be built. A screen that
    // was never registered as a scene is a misuse.
    static glen::Ptr<glen::Scene> scene(Screen screen);
    // Replaces the running scene with the screen through the game's 1-second
    // fade; false, with a log line, when the scene could not be built.
    static bool replaceScene(Screen screen);

    // A new popup of the screen for `parent`, not yet added; none when it is
    // not to be shown or cannot be built.
    static glen::Ptr<glen::Node> popup(Screen screen, glen::Node* parent, int variant = 0);
    // Adds the popup over `parent` at `z`; false, with a log line, when there
    // is no parent or the popup could not be built.
    static bool openPopup(Screen screen, glen::Node* parent, int z, int variant = 0);
    // Whether `node` is an open popup of the screen; false for a screen
    // registered without a recognizer.
    static bool isOpen(Screen screen, const glen::Node* node);

    // The screen's name for log lines ("shop", "world map").
    static const char* name(Screen screen);
};
