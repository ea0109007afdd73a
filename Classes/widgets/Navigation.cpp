/*
 * Keeps a table from Screen to the callbacks that build it, so callers open screens by enum value
 * alone. Registration fills an entry; scene() and popup() look it up and run its builder, and
 * replaceScene() and openPopup() go on to put the result on show. An empty result stops either
 * path before the running scene or the parent is touched.
 */
#include "widgets/Navigation.h"

#include <map>

#include "core/Log.h"
#include "widgets/ScreenHelpers.h"

namespace {

struct Entry {
    Navigation::SceneBuilder scene;
    Navigation::PopupBuilder popup;
    Navigation::Recognizer isOpen;
};

// Filled before main by the shell's static registration, read on the rendering thread.
std::map<Screen, Entry>& routes() {
    // Built on the first call, so a static registration in another source file finds a ready map
    // whatever the order of initialisation.
    static std::map<Screen, Entry> table;
    return table;
}

// Looks up without operator[], which would add an empty entry for a screen nobody registered.
const Entry* find(Screen screen) {
    auto it = routes().find(screen);
    return it == routes().end() ? nullptr : &it->second;
}

} // namespace

// The whole entry is overwritten, so a screen is either a scene or a popup: registering one form
// drops the builder of the other.
void Navigation::registerScene(Screen screen, SceneBuilder build) { routes()[screen] = {std::move(build), {}, {}}; }

void Navigation::registerPopup(Screen screen, PopupBuilder build, Recognizer isOpen) {
    routes()[screen] = {{}, std::move(build), std::move(isOpen)};
}

glen::Ptr<glen::Scene> Navigation::scene(Screen screen) {
    const Entry* e = find(screen);
    if (!e || !e->scene) {
        glen::misuse("Navigation::scene", "the %s is not registered as a scene", name(screen));
        return {};
    }
    return e->scene();
}

bool Navigation::replaceScene(Screen screen) {
    auto next = scene(screen);
    if (!next) {
        glen::log("the %s could not be built", name(screen));
        return false;
    }
    screens::replaceWithFade(next.get());
    return true;
}

glen::Ptr<glen::Node> Navigation::popup(Screen screen, glen::Node* parent, int variant) {
    const Entry* e = find(screen);
    if (!e || !e->popup) {
        glen::misuse("Navigation::popup", "the %s is not registered as a popup", name(screen));
        return {};
    }
    return e->popup(parent, variant);
}

bool Navigation::openPopup(Screen screen, glen::Node* parent, int z, int variant) {
    // Without a parent the builder is not run at all; the empty pointer then takes the same
    // failure path as a builder that returned none.
    auto node = parent ? popup(screen, parent, variant) : glen::Ptr<glen::Node>();
    if (!node) {
        glen::log("the %s could not be opened", name(screen));
        return false;
    }
    parent->addChild(node.get(), z);
    return true;
}

bool Navigation::isOpen(Screen screen, const glen::Node* node) {
    const Entry* e = find(screen);
    // The recognizer is tested before the call because calling an empty std::function throws.
    return node && e && e->isOpen && e->isOpen(node);
}

const char* Navigation::name(Screen screen) {
    switch (screen) {
    case Screen::WorldMap: return "world map";
    case Screen::Battle: return "battle";
    case Screen::Squad: return "squad screen";
    case Screen::Comic: return "intro comic";
    case Screen::LuckyWheel: return "lucky wheel";
    case Screen::Shop: return "shop";
    case Screen::VipCards: return "VIP card window";
    case Screen::GiftPanel: return "gift window";
    case Screen::Leaderboard: return "leaderboard";
    case Screen::LevelRanks: return "ranking board";
    case Screen::Bulletin: return "bulletin";
    case Screen::LaunchBulletin: return "launch bulletin";
    case Screen::Settings: return "settings panel";
    case Screen::HeroLook: return "hero look choice";
    }
    return "unknown screen";
}
