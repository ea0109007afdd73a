/*
 * Runs the hub's record methods against real plist files in a temporary folder. A read copies one
 * numbered entry of a file into the hub's loaded record, and a write stores the loaded record
 * under a number, so most tests load, change, write and read again. PETNUM in the key-value store
 * holds the highest pet number and has to agree with the entries in the pet file. Where a file
 * must stay untouched, the tests compare its bytes and do not rely on what the hub reads from it.
 */
#include "support/DataDirs.h"

#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "resources/Plist.h"
#include "storage/KeyValueStore.h"

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class RecordFilesTest : public DataDirs {
protected:
    void SetUp() override {
        DataDirs::SetUp();
        data = GameData::shareGameData();
        data->petdata = PetRecord{};
        data->itemdata = ItemRecord{};
        data->enemydata = EnemyRecord{};
    }
    // Pets 0..last in the writable pet file, with PETNUM to match.
    void givePets(int last) {
        // `last` is included: givePets(3) writes pet0 to pet3, four pets, and sets PETNUM to 3.
        std::vector<std::string> pets;
        for (int i = 0; i <= last; ++i) pets.push_back(petJson(i));
        writeRecords(petFile(), "pet", pets);
        glen::KeyValueStore::shared().setInt(profile::PETNUM, last);
    }
    fs::path petFile() const { return writable / RecordFiles::kPetFile; }
    fs::path itemFile() const { return writable / RecordFiles::kItemFile; }
    std::string petName(int n) {
        PetRecord keep = data->petdata;
        data->petdata = PetRecord{};
        data->petdata.name = "<none>";
        data->readPetJson(n);
        std::string name = data->petdata.name;
        data->petdata = keep;
        return name;
    }
    GameData* data = nullptr;
};

TEST_F(RecordFilesTest, ReadingAMissingPetLeavesTheLoadedOne) {
    givePets(1);
    data->readPetJson(1);
    EXPECT_EQ(data->petdata.name, "pet 1");
    EXPECT_EQ(data->petdata.hp, 301);
    data->readPetJson(7);
    EXPECT_EQ(data->petdata.name, "pet 1");
    fs::remove(petFile());
    // pet0 was in the file until it was removed, so an answer from an earlier parse would show up
    // as "pet 0".
    data->readPetJson(0);
    EXPECT_EQ(data->petdata.name, "pet 1");
}

TEST_F(RecordFilesTest, WritesStoreTheHubRecordsUnderTheGivenNumber) {
    givePets(0);
    // The ampersand and the angle brackets have a meaning in XML and must be escaped in the plist.
    data->petdata.name = "新名字 & <co>";
    data->petdata.hp = 42;
    data->resetPetJson(1);
    EXPECT_EQ(petName(1), "新名字 & <co>");
    EXPECT_EQ(petName(0), "pet 0");

    // Enemies come from the resource folder, and their keys start with "pet" too; g_enemyId picks
    // the number.
    std::ofstream(resources / RecordFiles::kEnemyFile) << glen::Plist::serialize(
        {{"pet3", glen::PlistValue("[{\"name\":\"Bat\",\"hp\":90,\"speed\":1.5,\"type\":1}]")}});
    data->g_enemyId = 3;
    data->readEnemyJson();
    EXPECT_EQ(data->enemydata.name, "Bat");
    EXPECT_FLOAT_EQ(data->enemydata.speed, 1.5f);
    // Stores the loaded enemy, not the loaded pet, as pet 2. The expected text below has the
    // enemy's hp 90 and name, but no speed.
    data->saveDefault(2);
    auto stored = glen::Plist::readFile(petFile().string());
    EXPECT_EQ(stored["pet2"].asString(),
              "[{\"ap\":0,\"exp\":0,\"hp\":90,\"level\":0,\"mp\":0,\"name\":\"Bat\",\"picture\":0,"
              "\"skills1\":0,\"skills2\":0,\"skills3\":0,\"type\":1}]\n");
}

TEST_F(RecordFilesTest, ItemWritesAddTheDeltaToTheLoadedAmount) {
    writeRecords(itemFile(), "item",
                 {"[{\"type\":0,\"amount\":1,\"name\":\"a\",\"info\":\"i\"}]",
                  "[{\"type\":1,\"amount\":5,\"name\":\"ticket\",\"info\":\"spin\"}]"});
    data->readWplJson(1);
    // The second argument is a change, not a new amount: the 5 loaded by the line above and -2
    // give 3. The item therefore has to be loaded before the call.
    data->resetItemJson(1, -2);
    data->readWplJson(1);
    EXPECT_EQ(data->itemdata.amount, 3);
    EXPECT_EQ(data->itemdata.name, "ticket");
    data->readWplJson(0);
    EXPECT_EQ(data->itemdata.amount, 1);
}

TEST_F(RecordFilesTest, ReviseChangesOneMemberAndLeavesTheOldPetLoaded) {
    givePets(2);
    data->revisePetdataINT(2, PET_HP, 777);
    // Nothing was loaded before the call, so it has read pet 2 itself: 302 is the 300 + 2 from the
    // file. The new 777 is only in the file until the next read.
    EXPECT_EQ(data->petdata.hp, 302); // as before the change
    data->revisePetdata(2, PET_NAME, "Rex");
    // The value is passed as text but must be stored as a number, since a string in this place
    // would read back as 0. Each change also has to start from the file: the loaded pet still has
    // hp 302, and writing that back would undo the 777.
    data->revisePetdata(2, PET_LEVEL, "3");
    data->readPetJson(2);
    EXPECT_EQ(data->petdata.hp, 777);
    EXPECT_EQ(data->petdata.name, "Rex");
    EXPECT_EQ(data->petdata.level, 3);
    EXPECT_EQ(data->petdata.ap, 12);

    // No record: nothing is invented from the pet that happens to be loaded.
    std::string before = slurp(petFile());
    data->revisePetdataINT(9, PET_HP, 1);
    EXPECT_EQ(slurp(petFile()), before);
}

TEST_F(RecordFilesTest, ClearingAnAbsentPetLeavesTheFileAsItWas) {
    givePets(1);
    std::string before = slurp(petFile());
    // Clearing a number that has no entry must not even rewrite the file in another layout, hence
    // the comparison of bytes.
    data->clearPetJson(5);
    EXPECT_EQ(slurp(petFile()), before);
    data->clearPetJson(1);
    EXPECT_EQ(petName(1), "<none>");
    EXPECT_EQ(petName(0), "pet 0");
}

TEST_F(RecordFilesTest, RemovingAPetKeepsNumbersContiguous) {
    givePets(3);
    // The pets above the removed one move down by one: 2 becomes 1 and 3 becomes 2. The last key
    // disappears and PETNUM goes from 3 to 2, so the numbers 0..PETNUM have no gap.
    ASSERT_TRUE(data->removePet(1));
    EXPECT_EQ(glen::KeyValueStore::shared().getInt(profile::PETNUM), 2);
    EXPECT_EQ(petName(0), "pet 0");
    EXPECT_EQ(petName(1), "pet 2");
    EXPECT_EQ(petName(2), "pet 3");
    EXPECT_EQ(petName(3), "<none>");
    EXPECT_EQ(glen::Plist::readFile(petFile().string()).size(), 3u);

    ASSERT_TRUE(data->removePet(2)); // the newest
    EXPECT_EQ(petName(1), "pet 2");
    EXPECT_EQ(petName(2), "<none>");
    EXPECT_FALSE(data->removePet(5));
    // Two pets are left at this point. Removing pet 0 moves "pet 2" into its place, and PETNUM
    // becomes 0, which means one pet and not none.
    ASSERT_TRUE(data->removePet(0));
    EXPECT_EQ(petName(0), "pet 2");
    EXPECT_FALSE(data->removePet(0)); // never the last pet
    EXPECT_EQ(glen::KeyValueStore::shared().getInt(profile::PETNUM), 0);
}

TEST_F(RecordFilesTest, AFileChangedOnDiskIsReadAgainAndOurOwnWritesAreSeen) {
    givePets(2);
    EXPECT_EQ(petName(1), "pet 1");
    // Replaced by someone else (a download, a reset): a new file.
    writeRecords(petFile(), "pet", {petJson(0), petJson(11), petJson(2)});
    EXPECT_EQ(petName(1), "pet 11");
    // Rewritten in place with the same size: the modification time tells.
    std::string text = slurp(petFile());
    text.replace(text.find("pet 11"), 6, "pet 12");
    {
        // Opening for both reading and writing does not truncate, so the same file is changed in
        // place. "pet 11" and "pet 12" have the same length, so the size gives no hint either.
        std::fstream out(petFile(), std::ios::in | std::ios::out | std::ios::binary);
        out << text;
    }
    // The rewrite can fall into the same clock tick as the earlier write. Moving the time on by
    // two seconds makes the change visible whatever the file system's resolution.
    fs::last_write_time(petFile(), fs::last_write_time(petFile()) + std::chrono::seconds(2));
    EXPECT_EQ(petName(1), "pet 12");
    // Our own write is what the next read sees, and what the file holds.
    data->readPetJson(2);
    data->petdata.name = "mine";
    const uint64_t writes = RecordFiles::writeCount();
    data->resetPetJson(2);
    // One reset is one write of the file.
    EXPECT_EQ(RecordFiles::writeCount(), writes + 1);
    EXPECT_EQ(petName(2), "mine");
    EXPECT_NE(slurp(petFile()).find("mine"), std::string::npos);
    // Gone from disk: nothing is read from the old parse.
    fs::remove(petFile());
    EXPECT_EQ(petName(2), "<none>");
}

TEST_F(RecordFilesTest, ADamagedFileIsNeverOverwritten) {
    // DataDirs makes only the resource folder, and a plain ofstream does not create missing
    // folders.
    fs::create_directories(writable);
    // The text breaks off inside the first entry. If a writer took the failed parse for an empty
    // file, it would replace whatever could still be rescued.
    const std::string damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>pet0</key><string>[{";
    std::ofstream(petFile()) << damaged;
    // With PETNUM at 1, pet 0 is not the last pet, so removePet has to refuse because of the file
    // and not because of that rule.
    glen::KeyValueStore::shared().setInt(profile::PETNUM, 1);
    data->petdata.name = "x";
    data->resetPetJson(0);
    data->clearPetJson(0);
    EXPECT_FALSE(data->removePet(0));
    EXPECT_EQ(slurp(petFile()), damaged);
    EXPECT_EQ(glen::KeyValueStore::shared().getInt(profile::PETNUM), 1);
}

TEST_F(RecordFilesTest, FirstRunCopiesOnceAndResetRestoresTheOriginals) {
    writeRecords(resources / RecordFiles::kPetFile, "pet", {petJson(0), petJson(1)});
    writeRecords(resources / RecordFiles::kItemFile, "item", {"[{\"amount\":1}]"});
    // The original holds a different pet from the working file, so the checks below can tell which
    // of the two was copied.
    writeRecords(resources / RecordFiles::kPetOriginalFile, "pet", {petJson(5)});
    // The item original is missing at first: the copy must be retried next time.
    auto& store = glen::KeyValueStore::shared();
    EXPECT_FALSE(RecordFiles::copyOnFirstRun());
    // The flag is set only after all four files are in place. Setting it after a partial copy
    // would keep the next start from trying again.
    EXPECT_FALSE(store.getBool(profile::first));
    writeRecords(resources / RecordFiles::kItemOriginalFile, "item", {"[{\"amount\":9}]"});
    EXPECT_TRUE(RecordFiles::copyOnFirstRun());
    EXPECT_TRUE(store.getBool(profile::first));
    for (const char* f :
         {RecordFiles::kPetFile, RecordFiles::kItemFile, RecordFiles::kPetOriginalFile, RecordFiles::kItemOriginalFile})
        EXPECT_TRUE(fs::exists(writable / f)) << f;
    EXPECT_EQ(petName(1), "pet 1");

    // A pet the player has changed: a second copy from the resources would bring back "pet 0".
    data->petdata.name = "mine";
    data->resetPetJson(0);
    EXPECT_TRUE(RecordFiles::copyOnFirstRun()); // already done: nothing copied over
    EXPECT_TRUE(RecordFiles::copyPetAndItemFilesIfDue());
    EXPECT_EQ(petName(0), "mine");

    EXPECT_TRUE(RecordFiles::restoreOriginals());
    EXPECT_EQ(petName(0), "pet 5");
    // The original has a single pet, so pet1 must be gone. Restoring replaces the file and does
    // not merge into it.
    EXPECT_EQ(petName(1), "<none>");
    data->readWplJson(0);
    EXPECT_EQ(data->itemdata.amount, 9);
}

// A reader nobody here wrote must accept the files we write.
TEST_F(RecordFilesTest, PythonPlistlibReadsOurRecordFiles) {
    givePets(0);
    // These characters pass through two layers, JSON inside XML, each with its own escaping.
    data->petdata.name = "火龙 <&> \"q\"\ttab";
    data->petdata.hp = 1234;
    data->resetPetJson(1);
    ItemRecord item{20, 2, "捕捉卡", "line1\nline2"};
    data->itemdata = item;
    // Adds 1 to the loaded amount of 2, hence the 3 at the end of the expected output. No item
    // file exists yet, so the write has to create it.
    data->resetItemJson(20, 1);

    // Besides decoding the values, the script checks the stored form: members in sorted order, no
    // space after a colon or comma, and a newline at the end.
    const std::string script =
        "import plistlib, json, sys\n"
        "pets = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "items = plistlib.load(open(sys.argv[2], 'rb'))\n"
        "p = json.loads(pets['pet1'])[0]\n"
        "i = json.loads(items['item20'])[0]\n"
        "assert sorted(pets) == ['pet0', 'pet1'], sorted(pets)\n"
        "assert list(p) == sorted(p), list(p)\n"
        "assert pets['pet1'].endswith(']\\n') and '\": ' not in pets['pet1'] and ', \"' not in pets['pet1']\n"
        "sys.stdout.buffer.write((p['name'] + '|' + str(p['hp']) + '|' + i['name'] + '|' + i['info'] + '|' + "
        "str(i['amount'])).encode('utf-8'))\n";
    fs::path scriptFile = root / "check.py";
    std::ofstream(scriptFile) << script;
    // Standard error is joined to the output, so that a failed assert in the script shows its
    // message in the test's failure text.
    std::string command =
        "python3 '" + scriptFile.string() + "' '" + petFile().string() + "' '" + itemFile().string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    int status = ::pclose(pipe);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "火龙 <&> \"q\"\ttab|1234|捕捉卡|line1\nline2|3");
}

} // namespace
