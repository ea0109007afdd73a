// The settings panel: the sound switches and the volume slider as the player
// moves them, and logout with its three uploads against the real service,
// including a refused upload and record files with nothing to upload.
#include "OnlineScreenFixture.h"

#include "NodeLookup.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "map/LevelScene.h"
#include "media/SoundEngine.h"
#include "online/InstallLayer_one.h"
#include "online/ServiceOperations.h"
#include "shell/Audio.h"
#include "storage/KeyValueStore.h"
#include "ui/MenuItem.h"
#include "widgets/ConfirmPopup.h"
#include "widgets/ScreenHelpers.h"

namespace {

glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }
GameData* hub() { return GameData::shareGameData(); }

} // namespace

// Opens the settings panel the way a player does, from the map's button, and offers the taps that
// the tests below share.
class SettingsScreens : public OnlineScreenFixture {
protected:
    // The map is created on the first call and kept in map_, so a second call opens a new panel on
    // the same map. The result is null if no panel appeared; callers assert on it before use.
    InstallLayer_one* openFromMap() {
        if (!map_) {
            map_ = LevelScene::create();
            show(map_.get());
            frames(2);
        }
        tapNode(buttonShowing(map_.get(), "level_shez1.png"));
        frames(1);
        wait(0.5);
        return childOf<InstallLayer_one>(map_.get());
    }
    // The logout button, then 确定 on its question.
    // The question that is asking (not one still fading from an earlier answer).
    static ConfirmPopup* askingQuestion(InstallLayer_one* panel) {
        // After a refused logout the old question may still be a child of the panel while it
        // fades, so the first ConfirmPopup found could be the wrong one.
        for (auto& c : panel->getChildren())
            if (auto* q = dynamic_cast<ConfirmPopup*>(c.get()); q && !q->isClosing()) return q;
        return nullptr;
    }
    // Returns right after the confirming tap, with the uploads still to be answered; callers step
    // frames to let the answers in. A failed ASSERT leaves this helper but not the test that
    // called it.
    void logOut(InstallLayer_one* panel) {
        tapNode(firstItem(named<glen::Menu>(panel, "logoutMenu")));
        ConfirmPopup* question = askingQuestion(panel);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(named<glen::LabelTTF>(question, "question")->getString(), InstallLayer_one::kAskLogout);
        wait(0.35);
        tapNode(named<glen::MenuItem>(question, "confirmButton"));
    }
    // After the wait the panel has left the map, so the pointer passed in must not be used again;
    // openFromMap() gives the next one.
    void close(InstallLayer_one* panel) {
        tapNode(firstItem(named<glen::Menu>(panel, "closeMenu")));
        wait(0.5);
    }
    // The slider's track in world space, from its left to its right end.
    glen::Vec2 trackPoint(glen::Slider* slider, float share) {
        // A share outside 0 to 1 gives a point beyond the track: on a track 200 wide, -0.2 lies 40
        // to the left of it and 1.2 lies 40 past its right end.
        const glen::Size s = slider->getContentSize();
        return slider->convertToWorldSpace({s.width * share, s.height / 2});
    }
    glen::Ptr<LevelScene> map_;
};

// Follows one setting through three places: the control on the panel, the stored value and the
// sound engine. Closing and reopening the panel then shows that a new panel starts from the stored
// values.
TEST_F(SettingsScreens, SwitchesAndSliderAreStoredAndHeardAtOnce) {
    // Music is started first so that the music switch has something to stop.
    Audio::sharedAudio()->playBackgourndMusic("Sound/GameBG.mp3");
    InstallLayer_one* panel = openFromMap();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getZOrder(), 999);
    EXPECT_EQ(hub()->g_configTab, 4);
    EXPECT_TRUE(named<glen::Switch>(panel, "musicSwitch")->isOn());
    EXPECT_TRUE(named<glen::Switch>(panel, "effectsSwitch")->isOn());
    EXPECT_FLOAT_EQ(named<glen::Slider>(panel, "volumeSlider")->getValue(), 1.0f);
    // Signed out: the login page, not the account page.
    EXPECT_TRUE(named<glen::Node>(panel, "loginPage")->isVisible());
    EXPECT_FALSE(named<glen::Node>(panel, "accountPage")->isVisible());
    snapshot("01_opened");

    auto& sound = glen::SoundEngine::shared();
    // Remembered because the engine may not report music as playing; the check that it comes back
    // near the end applies only if it was playing here.
    const bool musicWasPlaying = sound.isMusicPlaying();
    tapNode(named<glen::Switch>(panel, "musicSwitch"));
    wait(0.3);
    EXPECT_FALSE(named<glen::Switch>(panel, "musicSwitch")->isOn());
    // The default passed to the store is the opposite of the expected value here, so a key that
    // was never written fails the check too. Each switch is stored under two keys, and both have
    // to change.
    EXPECT_FALSE(store().getBool(profile::isSound, true));
    EXPECT_FALSE(store().getBool(profile::INSTALLBG, true));
    EXPECT_FALSE(sound.isMusicPlaying());
    tapNode(named<glen::Switch>(panel, "effectsSwitch"));
    wait(0.3);
    EXPECT_FALSE(store().getBool(profile::isSound_e, true));
    EXPECT_FALSE(store().getBool(profile::INSTALLEFFECT, true));
    const int sounding = sound.playingEffects(); // the map button's click may still sound
    Audio::sharedAudio()->playEffect("Sound/Button.mp3");
    // Compares the count before and after the call, not with zero, since an earlier click may
    // still be counted.
    EXPECT_EQ(sound.playingEffects(), sounding);

    struct SliderCase {
        float share; // of the track
        float value;
    };
    // The first case drags to the middle of the track. The second ends left of the track and must
    // stop at 0 instead of going negative.
    for (const SliderCase& c : {SliderCase{0.5f, 0.5f}, SliderCase{-0.2f, 0.0f}}) {
        drag(trackPoint(named<glen::Slider>(panel, "volumeSlider"), 0.9f),
             trackPoint(named<glen::Slider>(panel, "volumeSlider"), c.share));
        EXPECT_NEAR(named<glen::Slider>(panel, "volumeSlider")->getValue(), c.value, 0.02f) << c.share;
        EXPECT_NEAR(store().getFloat(profile::INSTALLVALUE, 1.0f), c.value, 0.02f) << c.share;
        EXPECT_NEAR(sound.musicVolume(), c.value, 0.02f) << c.share;
        EXPECT_NEAR(sound.effectsVolume(), c.value, 0.02f) << c.share;
    }
    // All the way left is silence for both, stored as 0.0.
    EXPECT_EQ(store().getFloat(profile::INSTALLVALUE, 1.0f), 0.0f);
    // Compared exactly, unlike the 0.02 tolerance in the loop: a tiny leftover volume would not be
    // silence.
    EXPECT_EQ(sound.musicVolume(), 0.0f);
    EXPECT_EQ(sound.effectsVolume(), 0.0f);
    EXPECT_TRUE(loggedPart("pSlider->getValue() = 0.000000"));
    snapshot("02_switched_off");

    close(panel);
    // The panel must be gone from the map, not just hidden, or the next openFromMap() could find
    // the old one.
    EXPECT_EQ(childOf<InstallLayer_one>(map_.get()), nullptr);
    EXPECT_TRUE(hub()->g_noPopup);
    panel = openFromMap();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(named<glen::Switch>(panel, "musicSwitch")->isOn());
    EXPECT_FALSE(named<glen::Switch>(panel, "effectsSwitch")->isOn());
    EXPECT_EQ(named<glen::Slider>(panel, "volumeSlider")->getValue(), 0.0f);

    // Music back on is heard at once again.
    tapNode(named<glen::Switch>(panel, "musicSwitch"));
    // The volume is still 0 at this point, so the checks look at the stored switch and at whether
    // music plays, not at loudness.
    wait(0.3);
    EXPECT_TRUE(store().getBool(profile::isSound, false));
    EXPECT_TRUE(store().getBool(profile::INSTALLBG, false));
    if (musicWasPlaying) {
        EXPECT_TRUE(sound.isMusicPlaying());
    }
    // The drag ends past the right end of the track, so the value must stop at exactly 1.0.
    drag(trackPoint(named<glen::Slider>(panel, "volumeSlider"), 0.1f),
         trackPoint(named<glen::Slider>(panel, "volumeSlider"), 1.2f));
    EXPECT_EQ(sound.musicVolume(), 1.0f);
}

// One logout scenario. The name becomes part of the account's address and of the test's name, so
// it must be unique and made of letters, digits or underscores. A missing or empty record file
// does not block the reset; a refused upload does.
struct LogoutCase {
    const char* name;
    bool brokenPetFile;  // the service refuses its upload
    bool missingPetFile; // nothing to upload
    bool emptyItemFile;  // nothing to upload
    bool resets;
};

class Logout : public SettingsScreens, public ::testing::WithParamInterface<LogoutCase> {};

// Signs in, fills the device with recognisable data, prepares the record files for the case and
// logs out. The reset cases then expect cleared data and the login page. The refused case expects
// the data untouched, then mends the pet file and logs out a second time.
TEST_P(Logout, ResetsOnlyWhenEveryUploadSucceeded) {
    const LogoutCase c = GetParam();
    signUpFresh(std::string("logout.") + c.name + "@test.cn");
    const std::string userId = ServiceOperations::userId();
    ASSERT_FALSE(userId.empty());
    ASSERT_TRUE(RecordFiles::copyOnFirstRun());
    // The values differ from what a reset leaves, so a reset can't be mistaken for no change: the
    // three skills are 1, 2, 3 here and 6, 5, 4 afterwards. The same list is used again to prove
    // that a refused logout changed none of them.
    const std::pair<const char*, int> values[] = {
        {profile::MYDIAMOND, 777}, {profile::MYZOBEAN, 12}, {profile::HEROLV, 2},
        {profile::MYEXP, 9},       {profile::MYSCORE, 300}, {profile::SKILL1, 1},
        {profile::SKILL2, 2},      {profile::SKILL3, 3},    {profile::PETTYPE, 1}};
    for (const auto& [key, value] : values) store().setInt(key, value);
    store().setString(profile::weiboUNIID, "weibo-key");
    store().setBool(profile::oldUser, true);
    store().setBool(profile::firstHero, true);
    hub()->g_meiriLibao = true;
    hub()->g_area = 3;
    const std::string originalPets = slurp(writableFile(RecordFiles::kPetFile));
    std::string pets = originalPets;
    // Adds a second pet just before the last closing dict tag, so the document stays whole yet
    // differs from the original. Without that tag in the file, rfind would return npos and insert
    // would throw.
    pets.insert(pets.rfind("</dict>"), "<key>pet1</key><string>[{\"name\":\"kept\"}]</string>");
    // Replaces pets itself and not only the file, because the refused case later compares the file
    // with this variable.
    if (c.brokenPetFile) pets = "<plist><dict><key>pet0</key>"; // not a whole document
    writeFile(writableFile(RecordFiles::kPetFile), pets);
    if (c.missingPetFile) std::filesystem::remove(writableFile(RecordFiles::kPetFile));
    if (c.emptyItemFile) writeFile(writableFile(RecordFiles::kItemFile), "");
    // Read after the case has changed the files, so it holds what the logout itself must leave
    // alone.
    const std::string items = slurp(writableFile(RecordFiles::kItemFile));

    // The panel is opened after signing in, which is why it shows the account page straight away.
    InstallLayer_one* panel = openFromMap();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(named<glen::Node>(panel, "accountPage")->isVisible());
    EXPECT_EQ(named<glen::LabelTTF>(panel, "nicknameLabel")->getString(),
              "昵称  :  " + store().getString(profile::nickname, ""));
    EXPECT_EQ(named<glen::LabelTTF>(panel, "accountLabel")->getString(), std::string("logout.") + c.name + "@test.cn");
    bridge().clear();
    // The question first: 取消 and Back send nothing and clear nothing.
    for (bool byBack : {false, true}) {
        tapNode(firstItem(named<glen::Menu>(panel, "logoutMenu")));
        ConfirmPopup* question = childOf<ConfirmPopup>(panel);
        ASSERT_NE(question, nullptr);
        wait(0.35);
        if (byBack)
            back();
        else
            tapNode(named<glen::MenuItem>(question, "cancelButton"));
        // Gives the question time to leave the panel, so the next round of the loop finds its own
        // question and not this one.
        wait(0.5);
        EXPECT_EQ(childOf<ConfirmPopup>(panel), nullptr);
        EXPECT_TRUE(panel->isOpen());
        EXPECT_TRUE(bridge().calls().empty());
        EXPECT_EQ(ServiceOperations::userId(), userId);
    }
    logOut(panel);
    // The loop above proved that the bridge holds no calls yet, so the first one recorded belongs
    // to this logout.
    EXPECT_EQ(bridge().calls().front().method, "showDialog");
    EXPECT_EQ(bridge().calls().front().text, "正在注销账号....");
    frames(3); // the three answers, one after another
    // The dialog must close last, whatever the outcome: in the refused case the toast therefore
    // comes before it.
    EXPECT_EQ(bridge().calls().back().method, "hideDialog");
    EXPECT_FALSE(panel->loggingOut());
    snapshot(std::string("after_logout_") + c.name);

    if (c.resets) {
        EXPECT_TRUE(toasts().empty());
        EXPECT_TRUE(logged("clearAccountData"));
        EXPECT_EQ(ServiceOperations::userId(), "");
        EXPECT_EQ(store().getString(profile::userToken, ""), "");
        // The default "x" tells a key stored as empty from a key that is absent, which would
        // return "x" and fail.
        EXPECT_EQ(store().getString(profile::weiboUNIID, "x"), "");
        EXPECT_EQ(store().getInt(profile::MYDIAMOND, -1), 0); // not the first-run 5000
        EXPECT_EQ(store().getInt(profile::SKILL1, 0), 6);
        EXPECT_EQ(store().getInt(profile::SKILL2, 0), 5);
        EXPECT_EQ(store().getInt(profile::SKILL3, 0), 4);
        for (const char* key : {profile::MYZOBEAN, profile::HEROLV, profile::MYEXP, profile::MYSCORE, profile::PETTYPE})
            EXPECT_EQ(store().getInt(key, -1), 0) << key;
        EXPECT_FALSE(store().getBool(profile::oldUser, true));
        EXPECT_FALSE(store().getBool(profile::firstHero, true));
        // The extra pet is gone again. In the case without a pet file this also shows that the
        // reset puts the file back.
        EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), originalPets);
        EXPECT_FALSE(hub()->g_meiriLibao);
        EXPECT_EQ(hub()->g_area, 1);
        EXPECT_EQ(hub()->g_catchRate, 100);
        EXPECT_EQ(hub()->g_petType, 0);
        EXPECT_TRUE(named<glen::Node>(panel, "loginPage")->isVisible());
        EXPECT_FALSE(named<glen::Node>(panel, "accountPage")->isVisible());
        // Ends the reset cases; everything below applies to the refused upload.
        return;
    }
    // Refused: nothing local changed, still signed in, and logout can be tried again.
    EXPECT_EQ(toasts(), std::vector<std::string>{"切换账号失败，请重试"});
    EXPECT_FALSE(logged("clearAccountData"));
    EXPECT_EQ(ServiceOperations::userId(), userId);
    EXPECT_EQ(store().getString(profile::weiboUNIID, ""), "weibo-key");
    for (const auto& [key, value] : values) EXPECT_EQ(store().getInt(key, -1), value) << key;
    EXPECT_TRUE(store().getBool(profile::oldUser, false));
    // The files are compared as whole texts, so a rewrite with different content would show even
    // when the file is the broken one.
    EXPECT_EQ(slurp(writableFile(RecordFiles::kPetFile)), pets);
    EXPECT_EQ(slurp(writableFile(RecordFiles::kItemFile)), items);
    EXPECT_TRUE(hub()->g_meiriLibao);
    EXPECT_EQ(hub()->g_area, 3);
    EXPECT_TRUE(named<glen::Node>(panel, "accountPage")->isVisible());

    // With the file mended, a second logout sends all three again and resets.
    writeFile(writableFile(RecordFiles::kPetFile), originalPets);
    // Drops the toast of the refused attempt, so the empty list checked below speaks for the
    // second logout alone.
    bridge().clear();
    wait(0.3); // the first question has faded
    logOut(panel);
    frames(3);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(ServiceOperations::userId(), "");
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, -1), 0);
    EXPECT_TRUE(named<glen::Node>(panel, "loginPage")->isVisible());
}

// The last argument names each run after its case, as in
// Uploads/Logout.ResetsOnlyWhenEveryUploadSucceeded/refused, instead of by index.
INSTANTIATE_TEST_SUITE_P(Uploads, Logout,
                         ::testing::Values(LogoutCase{"all", false, false, false, true},
                                           LogoutCase{"refused", true, false, false, false},
                                           LogoutCase{"nopets", false, true, false, true},
                                           LogoutCase{"emptyitems", false, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses a seeded account, because its score, kills and nickname are known in advance and can be
// compared with what the login downloads.
TEST_F(SettingsScreens, LogInFromThePanelThenLogOutWithTheReset) {
    // Index 5 is player06, with a score of 10000 - 500 = 9500 and 500 - 25 = 475 kills.
    const SeededPlayer& me = players()[5];
    InstallLayer_one* panel = openFromMap();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(named<glen::Node>(panel, "loginPage")->isVisible());
    // The tap gives the box the focus, and the text then arrives through the host like real
    // typing; the register test uses setText instead.
    tapNode(named<glen::EditBox>(panel, "loginEmail"));
    host().typeText(me.email);
    tapNode(named<glen::EditBox>(panel, "loginPassword"));
    host().typeText(me.password);
    frames(1);
    EXPECT_EQ(named<glen::EditBox>(panel, "loginEmail")->getText(), me.email);
    snapshot("01_login_page");
    tapNode(buttonShowing(panel, "Install/dengluz9_1.png"));
    frames(3); // login, then the three downloads
    EXPECT_FALSE(ServiceOperations::userId().empty());
    EXPECT_EQ(toasts(), std::vector<std::string>{"登陆成功"});
    EXPECT_TRUE(named<glen::Node>(panel, "accountPage")->isVisible());
    EXPECT_FALSE(named<glen::Node>(panel, "loginPage")->isVisible());
    EXPECT_EQ(named<glen::LabelTTF>(panel, "accountLabel")->getString(), me.email);
    EXPECT_EQ(named<glen::LabelTTF>(panel, "nicknameLabel")->getString(), "昵称  :  " + me.nickname);
    // The device holds exactly what the account holds, its best included.
    EXPECT_EQ(store().getInt(profile::MYSCORE, -1), me.score);
    EXPECT_EQ(store().getInt(profile::MYKILL, -1), me.kills);
    Json::Value dump = snapshot("02_account_page");
    // The dump search skips hidden branches, so the address typed on the now hidden login page
    // doesn't count as a second match.
    EXPECT_EQ(nodesWithText(dump, me.email).size(), 1u);
    wait(1.2); // long enough for a scene change to have happened
    EXPECT_EQ(glen::Director::getInstance()->getRunningScene(), shown_.get());

    logOut(panel);
    frames(3);
    EXPECT_EQ(ServiceOperations::userId(), "");
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, -1), 0);
    EXPECT_TRUE(named<glen::Node>(panel, "loginPage")->isVisible());
    snapshot("03_logged_out");
}

// Each bad form must give one toast and stay on the register page; a good form then returns to the
// login page.
TEST_F(SettingsScreens, RegisterFromThePanelChecksTheFormInItsOrderAndReturnsToTheLoginPage) {
    InstallLayer_one* panel = openFromMap();
    ASSERT_NE(panel, nullptr);
    // Both pages have a button with this picture: on the login page it opens registration, on the
    // register page it submits. The search therefore starts from the page and not from the panel.
    tapNode(buttonShowing(named<glen::Node>(panel, "loginPage"), "Install/dengluz9.png"));
    frames(1);
    ASSERT_TRUE(named<glen::Node>(panel, "registerPage")->isVisible());
    EXPECT_FALSE(named<glen::Node>(panel, "loginPage")->isVisible());
    struct Case {
        const char* email;
        const char* password;
        const char* confirmation;
        const char* toast;
    };
    // The forms break several rules at once to fix the order of the checks. An empty address wins
    // over unequal passwords, and unequal passwords win over a malformed address. Two empty
    // passwords are equal, so the last form passes those checks and fails on the missing password.
    for (const Case& c :
         {Case{"", "a", "b", "请输入用户名"}, Case{"bad", "a", "b", "登陆密码不一致"},
          Case{"bad", "a", "a", "请输入正确的邮箱"}, Case{"new.one@test.cn", "", "", "请输入登陆密码"}}) {
        // Without this the toasts of earlier forms would add up, and the comparison with a single
        // toast would fail.
        bridge().clear();
        named<glen::EditBox>(panel, "registerEmail")->setText(c.email);
        named<glen::EditBox>(panel, "registerPassword")->setText(c.password);
        named<glen::EditBox>(panel, "registerConfirmation")->setText(c.confirmation);
        tapNode(buttonShowing(named<glen::Node>(panel, "registerPage"), "Install/dengluz9.png"));
        frames(1);
        EXPECT_EQ(toasts(), std::vector<std::string>{c.toast}) << c.email;
        EXPECT_TRUE(named<glen::Node>(panel, "registerPage")->isVisible()) << c.email;
    }
    bridge().clear();
    named<glen::EditBox>(panel, "registerEmail")->setText("panel.new@test.cn");
    named<glen::EditBox>(panel, "registerPassword")->setText("pw-123");
    named<glen::EditBox>(panel, "registerConfirmation")->setText("pw-123");
    tapNode(buttonShowing(named<glen::Node>(panel, "registerPage"), "Install/dengluz9.png"));
    frames(1);
    EXPECT_EQ(toasts(), std::vector<std::string>{"注册成功"});
    for (const auto& call : bridge().calls()) EXPECT_NE(call.method, "showDialog"); // no dialog on this panel
    EXPECT_TRUE(named<glen::Node>(panel, "loginPage")->isVisible());
    EXPECT_FALSE(named<glen::Node>(panel, "registerPage")->isVisible());
    // The password must not reach the log in any form of line, so this searches for it as a part
    // of each line collected since the test began.
    EXPECT_FALSE(loggedPart("pw-123"));
}
