// The desktop stand-in for the Android host, seen the way scripts see it
// (through the node dump's "overlays"), and the recording bridge's playback of
// a successful sign-in.
#include <gtest/gtest.h>

#include <json/value.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "automation/TreeDump.h"
#include "data/ProfileKeys.h"
#include "desktop/HeadlessHost.h"
#include "director/Director.h"
#include "notify/NotificationCenter.h"
#include "resources/FileUtils.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "shell/DesktopHostBridge.h"
#include "shell/RecordingHostBridge.h"
#include "storage/KeyValueStore.h"

namespace fs = std::filesystem;

namespace {

// A full-screen layer that counts the touches that reach it.
class TouchCounter : public glen::Layer {
public:
    int touches = 0;
    bool touchBegan(const glen::Touch&) override {
        ++touches;
        return true;
    }
};

// Gives each test its own writable folder, a headless host and a running scene whose one layer
// counts touches. The four sign-in notifications are collected in posted_ by name, so a test can
// check which ones were sent and in what order.
class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random suffix keeps runs that share the temp folder from using each other's profile
        // and pictures.
        dir_ = fs::temp_directory_path() / ("marbleglen-bridge-" + std::to_string(rd()));
        fs::create_directories(dir_);
        glen::FileUtils::instance().setWritablePath(dir_.string());
        host_ = std::make_unique<glen::HeadlessHost>();
        auto scene = glen::Scene::create();
        auto layer = glen::makeRef<TouchCounter>();
        scene->addChild(layer.get());
        layer->setTouchEnabled(true, 0, true);
        // A plain pointer that owns nothing: the local reference ends with SetUp, and from then on
        // the layer lives only as long as its scene holds it.
        counter_ = layer.get();
        glen::Director::getInstance()->runWithScene(scene.get());
        // The lambda keeps the bare name pointer, which is fine here because the names are string
        // literals and outlive the observers.
        for (const char* name :
             {"weiboLoginSucceed", "weixinLoginSucceed", "weiboLoginSucceed2", "weixinLoginSucceed2"})
            glen::NotificationCenter::shared().addObserver(this, name,
                                                           [this, name](glen::Ref*) { posted_.push_back(name); });
    }
    void TearDown() override {
        // The observers capture this, so they have to go before the fixture does; otherwise a
        // later post would write to a dead posted_.
        glen::NotificationCenter::shared().removeAllObservers(this);
        host_.reset();
        // With an error code the removal does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The overlays of the dump as "kind:text".
    std::vector<std::string> overlays() const {
        std::vector<std::string> out;
        const Json::Value root = glen::TreeDump::dumpScene();
        for (const auto& o : root["overlays"]) out.push_back(o["kind"].asString() + ":" + o["text"].asString());
        return out;
    }

    fs::path dir_;
    std::unique_ptr<glen::HeadlessHost> host_;
    TouchCounter* counter_ = nullptr;
    std::vector<std::string> posted_;
};

TEST_F(HostBridgeTest, DesktopDialogIsModalAndToastsFadeOnTheirOwn) {
    DesktopHostBridge bridge(*host_);
    // This tap shows that the layer hears touches at this spot, so the unchanged count under the
    // dialog means the dialog took the second one.
    host_->tap({320, 300});
    EXPECT_EQ(counter_->touches, 1);

    bridge.showDialog("正在登录...");
    host_->stepFrames(1);
    EXPECT_EQ(overlays(), (std::vector<std::string>{"dialog:正在登录..."}));
    host_->tap({320, 300});
    EXPECT_EQ(counter_->touches, 1); // the dialog takes the touch
    bridge.hideDialog();
    bridge.hideDialog(); // harmless a second time
    EXPECT_TRUE(overlays().empty());
    host_->tap({320, 300});
    EXPECT_EQ(counter_->touches, 2);

    bridge.makeTextFun("one");
    bridge.makeTextFun("two");
    host_->stepFrames(1);
    // Toasts do not replace each other: both are listed, in the order they were made.
    EXPECT_EQ(overlays(), (std::vector<std::string>{"toast:one", "toast:two"}));
    host_->tap({320, 220});
    EXPECT_EQ(counter_->touches, 3); // a toast takes no touches
    // No call hides a toast; letting 2.1 seconds pass is enough to clear both.
    host_->advance(2.1);
    EXPECT_TRUE(overlays().empty());
}

TEST_F(HostBridgeTest, DesktopSignInsAndTheShareSayTheyNeedThePhoneAndTheShareSavesAPicture) {
    DesktopHostBridge bridge(*host_);
    auto& store = glen::KeyValueStore::shared();
    // Both ids are blanked first, so the checks below show that the refused sign-ins stored
    // nothing.
    store.setString(profile::weiboUNIID, "");
    store.setString(profile::wechatUNIID, "");
    bridge.authSinaWeibo(1);
    bridge.authWeChat(2);
    host_->stepFrames(1);
    EXPECT_EQ(overlays(), (std::vector<std::string>{std::string("toast:") + DesktopHostBridge::kWeiboUnavailable,
                                                    std::string("toast:") + DesktopHostBridge::kWechatUnavailable}));
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(store.getString(profile::weiboUNIID), "");
    EXPECT_EQ(store.getString(profile::wechatUNIID), "");
    // Lets the two refusal toasts run out, so that the share's toast is the only overlay when the
    // count of 1 is checked.
    host_->advance(2.1);

    bridge.shareOnWechatMoments();
    host_->stepFrames(1);
    // The number is 1 because the folder is new and this is the first share. The name is appended
    // directly, so writablePath() has to end with a separator.
    const std::string picture = glen::FileUtils::instance().writablePath() + "share-1.png";
    EXPECT_TRUE(fs::is_regular_file(picture));
    EXPECT_GT(fs::file_size(picture), 0u);
    const auto shown = overlays();
    // An ASSERT, because the lines below index shown[0].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(picture), std::string::npos) << shown[0];
    // Position 0 means the text begins with the notice; the check above finds the picture's path
    // elsewhere in the same toast.
    EXPECT_EQ(shown[0].find(std::string("toast:") + DesktopHostBridge::kShareNeedsPhone), 0u) << shown[0];
}

TEST_F(HostBridgeTest, RecordingBridgePlaysASuccessfulSignInOnlyWhenAsked) {
    RecordingHostBridge bridge;
    auto& store = glen::KeyValueStore::shared();
    store.setString(profile::wechatUNIID, "");
    store.setString(profile::weiboUNIID, "");

    bridge.authWeChat(1); // nothing prepared: the sign-in does not succeed
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(store.getString(profile::wechatUNIID), "");

    bridge.succeedNextSignIn("wx-42");
    bridge.authWeChat(2);
    EXPECT_EQ(store.getString(profile::wechatUNIID), "wx-42");
    // Each sign-in is prepared separately, with the id it is to store.
    bridge.succeedNextSignIn("wb-7");
    bridge.authSinaWeibo(1);
    EXPECT_EQ(store.getString(profile::weiboUNIID), "wb-7");
    // The number passed in picks the notification: 2 for WeChat gives the name ending in 2, 1 for
    // Weibo the plain one. The unprepared first call adds nothing.
    EXPECT_EQ(posted_, (std::vector<std::string>{"weixinLoginSucceed2", "weiboLoginSucceed"}));

    // The sign-in that did not succeed is recorded too, while succeedNextSignIn is not. Index 1 is
    // therefore the second authWeChat, with its number kept as text.
    ASSERT_EQ(bridge.calls().size(), 3u);
    EXPECT_EQ(bridge.calls()[1].method, "authWeChat");
    EXPECT_EQ(bridge.calls()[1].text, "2");
}

} // namespace
