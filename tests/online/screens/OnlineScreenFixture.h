// The online screens headless on the game's resource pack, against a real
// trailmark-service started once for the suite on a loopback port and seeded
// like a live one: 60 ranked players (through the service's own operations)
// and a bulletin of five entries (through its admin commands).
#pragma once

#include "support/GameScreenFixture.h"
#include "support/ServiceProcess.h"

#include "scene/Layer.h"
#include "shell/RecordingHostBridge.h"

#include <json/value.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct SeededPlayer {
    std::string email, password, nickname;
    int score = 0, kills = 0;
};

class OnlineScreenFixture : public GameScreenFixture {
protected:
    static constexpr int kRankedPlayers = 60;
    static constexpr const char* kPassword = "seed-pass-1";

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The seeded players, best score first: player i scores 10000 - 100 i and
    // kills 500 - 5 i (so the kills board has the same order).
    static const std::vector<SeededPlayer>& players() { return players_; }
    static const std::vector<std::string>& bulletinTexts() { return bulletin_; }
    static ServiceProcess& service() { return service_; }

    // Signs in on this device through the game's own login operation.
    void signIn(const std::string& email, const std::string& password);
    // Registers a new account on the service and signs in with it.
    void signUpFresh(const std::string& email);

    // A plain screen to put a panel on, as the map and the result screens do;
    // shown on first use.
    glen::Layer* base();

    // A drag from `from` to `to` in `steps` moves, one frame each.
    void drag(glen::Vec2 from, glen::Vec2 to, int steps = 8);

    // Screenshot and tree dump of the running scene, kept under the build's
    // online_screens folder as <test>_<step>.png / .json; the dump is returned.
    Json::Value snapshot(const std::string& step);
    // Nodes of the dump whose "text" is `text` (visible ones only when asked).
    static std::vector<Json::Value> nodesWithText(const Json::Value& dump, const std::string& text,
                                                  bool visibleOnly = true);
    static std::vector<Json::Value> nodesWithTexture(const Json::Value& dump, const std::string& texture,
                                                     bool visibleOnly = true);

    RecordingHostBridge& bridge() { return *bridge_; }
    std::vector<std::string> toasts() const;
    bool logged(const std::string& line) const;
    bool loggedPart(const std::string& part) const;
    const std::vector<std::string>& logLines() const { return logLines_; }
    std::filesystem::path writableFile(const char* name) const { return dir_ / name; }
    static std::string slurp(const std::filesystem::path& file);
    static void writeFile(const std::filesystem::path& file, const std::string& text);

    template <class T>
    int countOf(glen::Node* parent) const {
        int n = 0;
        for (auto& c : parent->getChildren())
            if (dynamic_cast<T*>(c.get())) ++n;
        return n;
    }

private:
    static void seed();
    static inline ServiceProcess service_;
    static inline std::vector<SeededPlayer> players_;
    static inline std::vector<std::string> bulletin_;
    RecordingHostBridge* bridge_ = nullptr;
    std::vector<std::string> logLines_;
    glen::Ptr<glen::Layer> base_;
};
