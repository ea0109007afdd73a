/*
 * Tests the title screen from its first press to the way out. The first group calls firstRunSetUp
 * directly and looks at what it leaves in three places: the profile store, the record files in the
 * writable folder and the shared GameData. The second group opens the title and follows its
 * loading, where a list of pictures is requested, completions are counted and the play button
 * appears once every distinct file is in. The last ones press the play and back buttons and check
 * which layer or scene follows.
 */
#include "support/GameScreenFixture.h"

#include <sqlite3.h>

#include <fstream>
#include <set>

#include "NodeLookup.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordCodec.h"
#include "data/RecordFiles.h"
#include "director/Director.h"
#include "map/ExitLayer.h"
#include "map/LevelScene.h"
#include "online/DengluLayer.h"
#include "render/TextureCache.h"
#include "resources/FileUtils.h"
#include "shell/MenuGameScene.h"
#include "storage/KeyValueStore.h"

using glen::KeyValueStore;

namespace {
KeyValueStore& store() { return KeyValueStore::shared(); }
GameData* data() { return GameData::shareGameData(); }

// Every key the profile holds, read straight from its database.
std::set<std::string> storedKeys() {
    // Goes around KeyValueStore with a separate read-only connection, so keys the test never
    // thought of show up as well. If the database cannot be opened or the query fails, the set is
    // empty.
    std::set<std::string> keys;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store().path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key FROM kv", -1, &st, nullptr);
        // A failed prepare leaves st null, which skips the loop; finalizing a null statement does
        // nothing.
        while (st && sqlite3_step(st) == SQLITE_ROW)
            keys.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // Needed even when the open failed, since SQLite may still hand back a handle that has to be
    // closed.
    sqlite3_close(db);
    return keys;
}
} // namespace

class MenuGameSceneTest : public GameScreenFixture {
protected:
    void TearDown() override {
        // Drops the test's own reference to the title before the base fixture takes its
        // surroundings down.
        title_.reset();
        GameScreenFixture::TearDown();
    }
    MenuGameScene* openTitle() {
        title_ = MenuGameScene::create();
        show(title_.get());
        return title_.get();
    }
    // The stream is a temporary that closes at the end of the statement, so the list is on disk
    // before the title reads it. Call this before openTitle or addload.
    void writeList(const std::string& text) { std::ofstream(dir_ / MenuGameScene::kLoadListFile) << text; }
    glen::Ptr<MenuGameScene> title_;
};

TEST_F(MenuGameSceneTest, FirstPressWritesExactlyTheStartingProfile) {
    store().setInt(profile::HEROLV, 2); // left from nothing: overwritten by the set-up
    MenuGameScene::firstRunSetUp();
    const std::set<std::string> expected = {
        profile::firstinit, profile::SKILL1,     profile::SKILL2,    profile::SKILL3,     profile::MYDIAMOND,
        profile::MYZOBEAN,  profile::PETNUM,     profile::MYEXP,     profile::HEROLV,     profile::MYSCORE,
        profile::MYKILL,    profile::DOUBLECOIN, profile::DOUBLEEXP, profile::LOTTERYNUM, profile::oldUser,
        profile::first,     profile::firstf,     profile::PETTYPE};
    // Comparing whole sets catches an extra key as well as a missing one; a key added to the
    // set-up has to be added above.
    EXPECT_EQ(storedKeys(), expected);
    EXPECT_TRUE(store().getBool(profile::firstinit, false));
    EXPECT_EQ(store().getInt(profile::SKILL1, 0), 6);
    EXPECT_EQ(store().getInt(profile::SKILL2, 0), 5);
    EXPECT_EQ(store().getInt(profile::SKILL3, 0), 4);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 5000);
    // The fallback of -1 tells a stored 0 from a key that was never written. The boolean checks
    // below do the same by passing the opposite of the expected value.
    for (const char* key :
         {profile::MYZOBEAN, profile::PETNUM, profile::MYEXP, profile::HEROLV, profile::MYSCORE, profile::MYKILL,
          profile::DOUBLECOIN, profile::DOUBLEEXP, profile::LOTTERYNUM, profile::PETTYPE})
        EXPECT_EQ(store().getInt(key, -1), 0) << key;
    EXPECT_FALSE(store().getBool(profile::oldUser, true));
    EXPECT_TRUE(store().getBool(profile::first, false));
    EXPECT_TRUE(store().getBool(profile::firstf, false));
    EXPECT_EQ(data()->g_area, 1);
    EXPECT_EQ(data()->g_enemyId, 0);
    EXPECT_EQ(data()->g_catchRate, 100);
    EXPECT_GT(data()->enemydata.hp, 0);
}

TEST_F(MenuGameSceneTest, RecordFilesAreCopiedBeforePetZeroIsRead) {
    ASSERT_FALSE(std::filesystem::exists(dir_ / RecordFiles::kPetFile));
    MenuGameScene::firstRunSetUp();
    for (const char* f :
         {RecordFiles::kPetFile, RecordFiles::kItemFile, RecordFiles::kPetOriginalFile, RecordFiles::kItemOriginalFile})
        EXPECT_TRUE(std::filesystem::exists(dir_ / f)) << f;
    // The expected pet is decoded from the shipped file itself, so the test holds when the pack's
    // data changes. An empty pet in GameData would mean that the read came before the copy.
    PetRecord shipped;
    ASSERT_TRUE(
        RecordCodec::decode(RecordFiles::readValue(std::string(MARBLEGLEN_RESOURCE_DIR) + "/" + RecordFiles::kPetFile,
                                                   RecordFiles::petKey(0)),
                            shipped));
    EXPECT_FALSE(shipped.name.empty());
    EXPECT_EQ(data()->petdata, shipped);
}

TEST_F(MenuGameSceneTest, LaterPressesChangeNothing) {
    MenuGameScene::firstRunSetUp();
    // These values differ from what the set-up writes (5000, 0 and area 1), so a second set-up
    // would be noticed.
    store().setInt(profile::MYDIAMOND, 123);
    store().setInt(profile::HEROLV, 1);
    data()->g_area = 3;
    MenuGameScene::firstRunSetUp();
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 123);
    EXPECT_EQ(store().getInt(profile::HEROLV, 0), 1);
    EXPECT_EQ(data()->g_area, 3);
}

TEST_F(MenuGameSceneTest, ClearedProfileWithKeptFilesDoesNotCopyThemAgain) {
    // A player's own pet file from before, and a profile that only remembers the copy.
    PetRecord own;
    own.name = "kept";
    own.type = 3;
    own.level = 2;
    ASSERT_TRUE(RecordFiles::writeValue(RecordFiles::writablePath(RecordFiles::kPetFile), RecordFiles::petKey(0),
                                        RecordCodec::encode(own)));
    // Only the copy flag is set, not firstinit: the press still runs the set-up but has to leave
    // the files alone. The absent item original below shows that no copying took place.
    store().setBool(profile::first, true);
    MenuGameScene::firstRunSetUp();
    EXPECT_EQ(data()->petdata.name, "kept");
    EXPECT_FALSE(std::filesystem::exists(dir_ / RecordFiles::kItemOriginalFile));
}

TEST_F(MenuGameSceneTest, ARecordFileThatCannotBePutInPlaceIsKeptAndPlacedByTheNextCommit) {
    // A folder where the pet file should go makes its replacement fail after
    // the set-up's commit: the store keeps the saved contents, the game reads
    // them, and a later commit puts the file in place.
    std::filesystem::create_directory(dir_ / RecordFiles::kPetFile);
    MenuGameScene::firstRunSetUp();
    EXPECT_TRUE(store().getBool(profile::firstinit, false));
    EXPECT_TRUE(store().getBool(profile::first, false));
    EXPECT_FALSE(data()->petdata.name.empty());
    EXPECT_FALSE(std::filesystem::is_regular_file(dir_ / RecordFiles::kPetFile));
    // The store holds the contents that could not be placed, which is why the pet above could be
    // read without a file.
    ASSERT_NE(store().pendingFile(RecordFiles::kPetFile), nullptr);

    std::filesystem::remove(dir_ / RecordFiles::kPetFile);
    // Any write will do here: its commit also places the waiting file, after which nothing is
    // pending.
    store().setInt(profile::MYDIAMOND, 123);
    EXPECT_EQ(store().pendingFile(RecordFiles::kPetFile), nullptr);
    for (const char* f :
         {RecordFiles::kPetFile, RecordFiles::kItemFile, RecordFiles::kPetOriginalFile, RecordFiles::kItemOriginalFile})
        EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / f)) << f;
    // Blanks the pet in memory, so a name afterwards can only come from the new read.
    data()->petdata = PetRecord{};
    data()->readPetJson(0);
    EXPECT_FALSE(data()->petdata.name.empty());
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 123);
}

TEST_F(MenuGameSceneTest, AMissingResourceSavesNothingOfTheFirstRunAndTheNextPressSetsUpAgain) {
    // An installation without its item file: the press sets up nothing.
    std::filesystem::create_directory(dir_ / "pack");
    // Links everything except the item file into a pack of its own, which leaves the real
    // resources untouched.
    for (const auto& entry : std::filesystem::directory_iterator(MARBLEGLEN_RESOURCE_DIR))
        if (entry.path().filename() != RecordFiles::kItemFile)
            std::filesystem::create_symlink(entry.path(), dir_ / "pack" / entry.path().filename());
    // The pack is the only search path, so the item file cannot be found in the full resource
    // folder instead.
    glen::FileUtils::instance().setSearchPaths({(dir_ / "pack").string()});
    MenuGameScene::firstRunSetUp();
    EXPECT_FALSE(store().getBool(profile::firstinit, false));
    EXPECT_FALSE(store().getBool(profile::first, false));
    // The pet file was available in the pack, yet it is not left behind: the copies and the
    // profile values are saved together or not at all.
    EXPECT_FALSE(std::filesystem::exists(dir_ / RecordFiles::kPetFile));

    glen::FileUtils::instance().setSearchPaths({dir_.string(), MARBLEGLEN_RESOURCE_DIR});
    MenuGameScene::firstRunSetUp();
    EXPECT_TRUE(store().getBool(profile::first, false));
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 0), 5000);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / RecordFiles::kItemFile));
}

TEST_F(MenuGameSceneTest, PlayButtonComesWithTheLastDistinctFileOfTheRealList) {
    const auto list = MenuGameScene::readLoadList();
    const std::set<std::string> distinct(list.begin(), list.end());
    ASSERT_GT(list.size(), distinct.size()); // the pack's list repeats some atlases
    MenuGameScene* title = openTitle();
    EXPECT_FALSE(title->playButtonShown());
    frames(3);
    // The total counts distinct names, while the load count takes in every answer, repeats
    // included. The button came at the completion numbered distinct.size(), so in a real load no
    // repeat was answered before the last new file.
    EXPECT_EQ(title->getLoadTotal(), static_cast<int>(distinct.size()));
    EXPECT_EQ(title->getLoadCount(), static_cast<int>(list.size()));
    EXPECT_EQ(title->playShownAtCompletion(), static_cast<int>(distinct.size()));
    EXPECT_TRUE(title->playButtonShown());
    EXPECT_FALSE(named<glen::LabelTTF>(title, "percentLabel")->isVisible());
    EXPECT_FALSE(named<glen::Sprite>(title, "loadingSprite")->isVisible());
    for (const auto& name : distinct) EXPECT_NE(glen::TextureCache::instance().textureForKey(name), nullptr) << name;
}

TEST_F(MenuGameSceneTest, RepeatsThatArriveEarlyDoNotBringThePlayButtonEarly) {
    for (const char* f : {"a.png", "b.png", "c.png"}) writePicture(f, 4, 4, {255, 0, 0, 255});
    // Five entries naming three files. The carriage return and the blank line check that line
    // endings and empty lines do not become names of their own.
    writeList("a.png\nb.png\na.png\nc.png\r\n\nb.png\n");
    MenuGameScene* title = openTitle();
    title->addload(); // before the scheduled load: these requests are answered later
    EXPECT_EQ(title->getLoadTotal(), 3);
    title->loadingCallBack("a.png", nullptr);
    title->loadingCallBack("a.png", nullptr); // a repeat, answered before the other files
    title->loadingCallBack("b.png", nullptr);
    title->loadingCallBack("b.png", nullptr);
    EXPECT_FALSE(title->playButtonShown());
    // Four answers are in, but only two of three files: 200 / 3 gives 66 in whole percent.
    // Counting answers instead would have shown the button by now.
    EXPECT_EQ(title->getLoadPercent(), 66);
    title->loadingCallBack("c.png", nullptr);
    EXPECT_TRUE(title->playButtonShown());
    // c.png is the third distinct file but the fifth answer, and the stored number counts answers.
    EXPECT_EQ(title->playShownAtCompletion(), 5);
    frames(3); // the real answers change nothing more
    EXPECT_EQ(title->playShownAtCompletion(), 5);
    EXPECT_EQ(title->getLoadPercent(), 100);
}

TEST_F(MenuGameSceneTest, MissingLoadListStillOffersThePlayButton) {
    // With no files there is no completion to bring the button, so the title has to offer it by
    // itself.
    writeList("");
    MenuGameScene* title = openTitle();
    frames(2);
    EXPECT_EQ(title->getLoadTotal(), 0);
    EXPECT_TRUE(title->playButtonShown());
}

TEST_F(MenuGameSceneTest, PlayOpensTheLoginScreenUntilALoginOrGuestStartHasCompleted) {
    MenuGameScene* title = openTitle();
    wait(1.5); // loaded, and the button has grown
    ASSERT_TRUE(title->playButtonShown());
    tapNode(named<glen::Menu>(title, "playMenu")->getChildren().front().get());
    EXPECT_TRUE(store().getBool(profile::firstinit, false));
    wait(1.2);
    // The login screen is a layer on top of the title, not a new scene, so the running scene is
    // still the title's parent after the wait.
    EXPECT_EQ(glen::Director::getInstance()->getRunningScene(), title->getParent());
    ASSERT_NE(childOf<DengluLayer>(title), nullptr);
    EXPECT_EQ(childOf<DengluLayer>(title)->getZOrder(), 999);

    // Once "first_denglu" is set the same button goes to the world map.
    childOf<DengluLayer>(title)->removeFromParent(true);
    // Sets the flag directly in place of a real login; the button reads it at the press, so the
    // title need not be reopened.
    store().setBool(profile::first_denglu, true);
    tapNode(named<glen::Menu>(title, "playMenu")->getChildren().front().get());
    wait(1.2);
    auto* running = glen::Director::getInstance()->getRunningScene();
    ASSERT_NE(running, nullptr);
    EXPECT_NE(childOf<LevelScene>(running), nullptr);
}

TEST_F(MenuGameSceneTest, BackOpensTheExitPromptAndASecondBackClosesIt) {
    MenuGameScene* title = openTitle();
    data()->g_noPopup = true;
    back();
    ASSERT_NE(childOf<ExitLayer>(title), nullptr);
    // The title stops listening to the keypad while the prompt is up, so the second back goes to
    // the prompt; closing it turns the title's keypad on again.
    EXPECT_FALSE(title->isKeypadEnabled());
    back();
    wait(0.3);
    EXPECT_EQ(childOf<ExitLayer>(title), nullptr);
    EXPECT_TRUE(title->isKeypadEnabled());
}

TEST_F(MenuGameSceneTest, ThePercentageLabelFollowsOnceAFrame) {
    for (const char* f : {"a.png", "b.png", "c.png", "d.png"}) writePicture(f, 4, 4, {255, 0, 0, 255});
    writeList("a.png\nb.png\nc.png\nd.png\n");
    MenuGameScene* title = openTitle();
    title->addload();
    title->loadingCallBack("a.png", nullptr);
    title->loadingCallBack("b.png", nullptr);
    // Nothing is drawn between completions of one frame: the text waits for the frame.
    EXPECT_EQ(named<glen::LabelTTF>(title, "percentLabel")->getString(), "");
    // One frame run by hand brings the label up to date: two of the four files are in, hence 50%.
    glen::Director::getInstance()->frame(1.0 / 60, false);
    EXPECT_EQ(named<glen::LabelTTF>(title, "percentLabel")->getString(), "50%");
}
