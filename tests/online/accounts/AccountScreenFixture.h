// The first-play screens (login, hero look, intro comic) headless on the
// game's resource pack, on a device set up as the title's first play press
// leaves it, under a bare layer in place of the title. The service is either a scripted
// one of the test's own or the real trailmark-service, started once for a
// suite on a loopback port with OAuth sign-in turned on. The host bridge
// records every call and every log line is kept.
#pragma once

#include "support/EngineFixture.h"

#include "online/DengluLayer.h"
#include "shell/RecordingHostBridge.h"
#include "support/ServiceProcess.h"

#include <filesystem>
#include <string>
#include <vector>

#include "scene/Layer.h"

class AccountScreenFixture : public glen::test::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    static void useEndpoint(int port);
    // The real service for this suite (started on first use, stopped with the suite).
    static int realService();
    static void TearDownTestSuite();
    static std::filesystem::path serviceLog();

    // Opens the login screen over that layer, as the play button does.
    DengluLayer* openLogin();
    glen::Layer* title() const { return title_.get(); }
    glen::Scene* running() const;
    template <class T>
    T* childOf(glen::Node* parent) const {
        for (auto& c : parent->getChildren())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The running scene's layer of type T, or none.
    template <class T>
    T* runningLayer() const {
        glen::Scene* s = running();
        return s ? childOf<T>(s) : nullptr;
    }

    void wait(double seconds) { host().advance(seconds); }
    void tapNode(glen::Node* node);
    // Taps the box and types into it.
    void type(glen::EditBox* box, const std::string& text);

    RecordingHostBridge& bridge() { return *bridge_; }
    std::vector<std::string> toasts() const;
    const std::vector<std::string>& logLines() const { return logLines_; }
    bool logged(const std::string& line) const;
    // No log line of the game or of the real service holds `secret`.
    void expectNowhereInLogs(const std::string& secret) const;

    glen::Ptr<glen::Layer> title_;
    glen::Ptr<glen::Scene> titleScene_;

private:
    RecordingHostBridge* bridge_ = nullptr;
    std::vector<std::string> logLines_;
    static inline ServiceProcess service_;
};
