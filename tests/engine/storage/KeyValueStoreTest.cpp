/*
 * Checks that the SQLite-backed key-value store keeps types apart, writes through to disk, and
 * commits values and files together or not at all. Durability is tested with forked children that
 * die by a signal, after which the parent reopens the store and compares what is left. Other tests
 * change the database through a second connection to tell values remembered in memory from those
 * on disk. Each test works in its own temporary directory, and the one that redirects the shared
 * store puts the writable path back at the end.
 */
#include "storage/KeyValueStore.h"

#include "core/DurableWrites.h"
#include "core/Log.h"
#include "resources/FileUtils.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using glen::KeyValueStore;

namespace {

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and neighbouring tests apart.
        // Anything left under the same name is removed first, so the store starts without a file.
        dir = fs::temp_directory_path() / ("glen_kv_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "store.sqlite").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::string path;
};

TEST_F(KeyValueStoreTest, EachTypeReadsBackAndAbsentKeysGiveTheDefault) {
    KeyValueStore kv(path);
    ASSERT_TRUE(kv.usable());
    EXPECT_EQ(kv.getInt("MYDIAMOND", 5000), 5000);
    // The default of the read above was not stored: the same key now gives 0, the default used
    // when none is passed.
    EXPECT_EQ(kv.getInt("MYDIAMOND"), 0);
    EXPECT_TRUE(kv.getBool("isSound", true));
    EXPECT_FLOAT_EQ(kv.getFloat("INSTALLVALUE", 1.0f), 1.0f);
    EXPECT_EQ(kv.getString("userID", "none"), "none");

    // The smallest int is written as a subtraction because 2147483648 alone does not fit in an
    // int.
    EXPECT_TRUE(kv.setInt("MYDIAMOND", -2147483647 - 1));
    EXPECT_TRUE(kv.setBool("isSound", false));
    EXPECT_TRUE(kv.setFloat("INSTALLVALUE", 0.3f));
    EXPECT_TRUE(kv.setString("nickname", "小明 🐉"));
    EXPECT_TRUE(kv.setInt("第几格", 7));
    EXPECT_TRUE(kv.setString("empty", ""));

    EXPECT_EQ(kv.getInt("MYDIAMOND", 1), -2147483647 - 1);
    EXPECT_FALSE(kv.getBool("isSound", true));
    EXPECT_EQ(kv.getFloat("INSTALLVALUE"), 0.3f); // exact, not merely close
    EXPECT_EQ(kv.getString("nickname"), "小明 🐉");
    EXPECT_EQ(kv.getInt("第几格"), 7);
    // A stored empty string is a value, so it wins over the default.
    EXPECT_EQ(kv.getString("empty", "x"), "");
}

TEST_F(KeyValueStoreTest, AReadWithAnotherTypeGivesTheDefault) {
    KeyValueStore kv(path);
    // All four values mean one or true in some form, so each could be converted. The defaults
    // below therefore come back because of the type, not because the text or number is unreadable.
    kv.setInt("n", 1);
    kv.setString("s", "1");
    kv.setBool("b", true);
    kv.setFloat("f", 1.0f);
    EXPECT_FALSE(kv.getBool("n", false));
    EXPECT_EQ(kv.getString("n", "d"), "d");
    EXPECT_EQ(kv.getInt("s", 9), 9);
    EXPECT_EQ(kv.getInt("b", 9), 9);
    EXPECT_EQ(kv.getInt("f", 9), 9);
    EXPECT_EQ(kv.getFloat("n", 2.5f), 2.5f);
    // Rewriting with a new type changes the key's type.
    kv.setBool("n", true);
    EXPECT_TRUE(kv.getBool("n"));
    EXPECT_EQ(kv.getInt("n", 9), 9);
}

TEST_F(KeyValueStoreTest, AWriteSurvivesAKillRightAfterItReturns) {
    // The child uses the pipe to tell the parent that its writes have returned, so the kill cannot
    // arrive too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened after the fork, since an SQLite connection must not be carried from a parent into
        // its child.
        KeyValueStore kv(path);
        // The key PETNUM is written twice, so the reopened store must show the later value. The
        // chain stops at the first failure and the child then sends 'n'.
        bool ok = kv.setInt("PETNUM", 41) && kv.setInt("PETNUM", 42) && kv.setString("userID", "u-17") &&
                  kv.setBool("first", true) && kv.setFloat("INSTALLVALUE", 0.25f);
        char byte = ok ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        ::pause(); // killed here, with the store still open
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child has written. The parent has closed its own write end, so a child that
    // dies early gives 0 here instead of a hang.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms that the child was ended by the signal. Its destructors never ran, so what the
    // parent reads next was saved by the writes themselves and not by closing the store.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(byte, 'y');

    KeyValueStore kv(path);
    EXPECT_EQ(kv.getInt("PETNUM"), 42);
    EXPECT_EQ(kv.getString("userID"), "u-17");
    EXPECT_TRUE(kv.getBool("first"));
    EXPECT_EQ(kv.getFloat("INSTALLVALUE"), 0.25f);
}

// Returns the whole file byte for byte. A missing file gives an empty string, so a comparison with
// expected text fails instead of crashing.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(KeyValueStoreTest, ATransactionIsSeenAtOnceAndSavedOnlyWhenItsOutermostPartCommits) {
    // Destroyed means the transaction leaves its scope without commit or rollback.
    // JoinedPartRolledBack means that the inner part rolls back and the outer one then tries to
    // commit.
    enum class End { Commit, Rollback, Destroyed, JoinedPartRolledBack };
    const struct {
        End end;
        bool saved;
    } cases[] = {
        {End::Commit, true}, {End::Rollback, false}, {End::Destroyed, false}, {End::JoinedPartRolledBack, false}};
    for (const auto& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        KeyValueStore kv(path);
        ASSERT_TRUE(kv.setInt("MYZOBEAN", 100));
        std::ofstream(dir / "items.xml") << "old";
        // Taken after the set-up write, so the comparisons below count only what the transaction
        // adds.
        const uint64_t commits = kv.writeCount();
        bool committed = false;
        {
            auto t = kv.transaction();
            EXPECT_TRUE(kv.setInt("MYZOBEAN", 40));
            EXPECT_TRUE(kv.setString("pack", "p-1"));
            EXPECT_TRUE(kv.replaceFile("items.xml", "new"));
            {
                // A transaction opened while another is active joins it. Its commit reports
                // success but saves nothing yet, as the unchanged writeCount() below shows.
                auto joined = kv.transaction();
                kv.setInt("MYDIAMOND", 1000);
                if (c.end == End::JoinedPartRolledBack)
                    joined.rollback();
                else
                    EXPECT_TRUE(joined.commit());
            }
            // Seen inside, not yet on disk.
            EXPECT_EQ(kv.getInt("MYZOBEAN"), 40);
            // This holds even after the joined part rolled back: nothing is undone until the
            // outermost transaction ends.
            EXPECT_EQ(kv.getInt("MYDIAMOND"), 1000);
            ASSERT_NE(kv.pendingFile("items.xml"), nullptr);
            EXPECT_EQ(kv.pendingFile("items.xml")->contents, "new");
            // The new contents wait in memory, where pendingFile() shows them, while the file on
            // disk keeps its old text.
            EXPECT_EQ(fileText(dir / "items.xml"), "old");
            EXPECT_EQ(kv.writeCount(), commits);
            // After a joined rollback this commit must return false, because the outer part may
            // not save what the inner part gave up.
            if (c.end == End::Commit || c.end == End::JoinedPartRolledBack) committed = t.commit();
            if (c.end == End::Rollback) t.rollback();
        }
        EXPECT_EQ(committed, c.saved);
        EXPECT_FALSE(kv.inTransaction());
        EXPECT_EQ(kv.pendingFile("items.xml"), nullptr);
        // Three values and a file were changed, yet the count rises by one on success and not at
        // all otherwise.
        EXPECT_EQ(kv.writeCount(), commits + (c.saved ? 1 : 0)) << "one synced commit for the whole action";
        // A second store reads what is on disk, while kv may answer from memory. Checking both
        // shows that a rollback also restores the remembered values.
        KeyValueStore reread(path);
        EXPECT_EQ(reread.getInt("MYZOBEAN"), c.saved ? 40 : 100);
        EXPECT_EQ(reread.getInt("MYDIAMOND"), c.saved ? 1000 : 0);
        EXPECT_EQ(reread.getString("pack"), c.saved ? "p-1" : "");
        EXPECT_EQ(kv.getInt("MYZOBEAN"), c.saved ? 40 : 100);
        EXPECT_EQ(fileText(dir / "items.xml"), c.saved ? "new" : "old");
    }
}

TEST_F(KeyValueStoreTest, AKillAtAnyDurableWriteOfACommitLeavesAllOfItOrNone) {
    // Each round kills a child right after the k-th durable write of one
    // commit of two values and two files, until a round runs to its end; the
    // next open finds either all of it or (had the kill come before the
    // commit) none of it.
    for (uint64_t k = 1;; ++k) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            // The inner scope closes this store before the fork, so the child does not inherit an
            // open connection.
            KeyValueStore kv(path);
            ASSERT_TRUE(kv.setInt("MYZOBEAN", 100) && kv.setInt("MYDIAMOND", 0));
        }
        std::ofstream(dir / "pets.xml") << "pets before";
        std::ofstream(dir / "items.xml") << "items before";
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore kv(path);
            // The limit is relative to the current count, so durable writes made while opening the
            // store do not use up any of the k steps.
            glen::durable::stopAfter(glen::durable::count() + k);
            auto t = kv.transaction();
            kv.setInt("MYZOBEAN", 40);
            kv.setInt("MYDIAMOND", 1000);
            kv.replaceFile("pets.xml", "pets after");
            kv.replaceFile("items.xml", "items after");
            ::_exit(t.commit() ? 0 : 3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status);
        // A round ends either by the signal or with exit code 0. The child's code 3 means that
        // commit() itself reported failure, and it fails the test here.
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "round " << k;

        KeyValueStore kv(path); // a row left in the journal is applied here
        // One value decides which state the round is compared with. The other value and both files
        // must then agree with it, so a mixture of old and new fails.
        const bool after = kv.getInt("MYZOBEAN") == 40;
        EXPECT_EQ(kv.getInt("MYZOBEAN"), after ? 40 : 100) << "round " << k;
        EXPECT_EQ(kv.getInt("MYDIAMOND"), after ? 1000 : 0) << "round " << k;
        EXPECT_EQ(fileText(dir / "pets.xml"), after ? "pets after" : "pets before") << "round " << k;
        EXPECT_EQ(fileText(dir / "items.xml"), after ? "items after" : "items before") << "round " << k;
        EXPECT_TRUE(after) << "round " << k << ": the commit is the first durable write, so every stop comes after it";
        EXPECT_EQ(kv.pendingFile("pets.xml"), nullptr);
        if (!killed) {
            // One commit plus two steps for each of two files makes five durable writes. Rounds 1
            // to 5 are killed, and round 6 is the first to reach its end.
            EXPECT_EQ(k, 6u) << "a commit, then a synced file and its rename for each file";
            break;
        }
        // Bounds the loop in case the child is killed in each round.
        ASSERT_LT(k, 20u);
    }
}

TEST_F(KeyValueStoreTest, FilesAreOnlyReplacedBesideTheStore) {
    KeyValueStore kv(path);
#ifndef NDEBUG
    // A debug build dies on this misuse, whereas a build with NDEBUG logs it and returns false, so
    // the two need different checks. The threadsafe style starts the test program afresh for the
    // dying statement instead of continuing from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(kv.replaceFile("../escape.xml", "x"), "misuse: KeyValueStore::replaceFile");
#else
    std::vector<std::string> lines;
    glen::setLogSink([&](const std::string& line) { lines.push_back(line); });
    for (const char* name : {"", ".", "..", "../escape.xml", "sub/file.xml", "profile.sqlite-wal"})
        EXPECT_FALSE(kv.replaceFile(name, "x")) << name;
    glen::setLogSink({});
    // The parent directory is where "../escape.xml" would have landed had the name been joined to
    // the store's directory.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.xml"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("misuse: KeyValueStore::replaceFile"), std::string::npos) << lines[0];
#endif
    // With no transaction open the replacement takes effect at once, so the file can be read
    // straight away.
    EXPECT_TRUE(kv.replaceFile("pets.xml", "pets"));
    EXPECT_EQ(fileText(dir / "pets.xml"), "pets");
}

// Runs SQL on the store's file through a second connection, as a stand-in for
// anything that changes the file behind the store's back.
void execBehind(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // SQLite sets the message only on failure, and sqlite3_free() accepts the null pointer left by
    // a success.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(KeyValueStoreTest, RepeatedReadsComeFromMemoryAndWritesGoThroughToDisk) {
    KeyValueStore kv(path);
    ASSERT_TRUE(kv.setInt("MYDIAMOND", 70));
    EXPECT_EQ(kv.getInt("MYDIAMOND"), 70);
    EXPECT_EQ(kv.getInt("MYZOBEAN", -1), -1); // an absent key is remembered as absent
    // Changes one key and inserts the other. The insert succeeds because reading an absent key
    // with a default created no row.
    execBehind(path, "UPDATE kv SET value = 1 WHERE key = 'MYDIAMOND';"
                     "INSERT INTO kv (key, type, value) VALUES ('MYZOBEAN', 1, 5)");
    // The disk now holds 1 and 5, so 70 and -1 can only come from memory. Another writer's changes
    // stay unseen for keys that this store has already read.
    EXPECT_EQ(kv.getInt("MYDIAMOND"), 70);
    EXPECT_EQ(kv.getInt("MYZOBEAN", -1), -1);
    // A type seen through the cache still decides what a read gives.
    EXPECT_FALSE(kv.getBool("MYDIAMOND", false));
    // A write replaces the remembered type along with the value, so the integer read that follows
    // falls back to its default.
    ASSERT_TRUE(kv.setString("MYDIAMOND", "x"));
    EXPECT_EQ(kv.getInt("MYDIAMOND", 3), 3);
    // The key is remembered as absent although a row now exists, so the write has to replace that
    // row and the memory of its absence.
    ASSERT_TRUE(kv.setInt("MYZOBEAN", 8));
    EXPECT_EQ(kv.getInt("MYZOBEAN", -1), 8);

    // A new store remembers nothing yet, so these reads show what reached the disk.
    KeyValueStore reopened(path);
    EXPECT_EQ(reopened.getString("MYDIAMOND"), "x");
    EXPECT_EQ(reopened.getInt("MYZOBEAN"), 8);
}

TEST_F(KeyValueStoreTest, AFailedWriteLeavesTheSavedValueVisible) {
    KeyValueStore kv(path);
    ASSERT_TRUE(kv.setInt("HEROLV", 1));
    ASSERT_EQ(kv.getInt("HEROLV"), 1);
    // The row already exists, so the next write updates it and the trigger aborts that update.
    // Other keys are not affected.
    execBehind(path, "CREATE TRIGGER refuse BEFORE UPDATE ON kv WHEN new.key = 'HEROLV' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The failure below is expected, so its log output is discarded.
    glen::setLogSink([](const std::string&) {});
    EXPECT_FALSE(kv.setInt("HEROLV", 2));
    glen::setLogSink({});
    // A store that changed its memory before the disk accepted the write would answer 2 here. The
    // line after it asks a fresh store, which has to read the disk.
    EXPECT_EQ(kv.getInt("HEROLV"), 1);
    EXPECT_EQ(KeyValueStore(path).getInt("HEROLV"), 1);
}

TEST_F(KeyValueStoreTest, AMalformedFileIsReportedAndNeverReplaced) {
    // The text does not begin with SQLite's header string, so it cannot be opened as a database.
    const std::string garbage = "this is not a database, but the player's only copy\n" + std::string(5000, 'x');
    std::ofstream(path, std::ios::binary) << garbage;
    std::vector<std::string> lines;
    glen::setLogSink([&](const std::string& l) { lines.push_back(l); });
    {
        KeyValueStore kv(path);
        EXPECT_FALSE(kv.usable());
        // Opening logs one line naming the file. The reads below add none and just give their
        // defaults, and the refused write adds the second line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(path), std::string::npos);
        EXPECT_EQ(kv.getInt("MYDIAMOND", 5000), 5000);
        EXPECT_EQ(kv.getString("userID", "d"), "d");
        EXPECT_FALSE(kv.setInt("MYDIAMOND", 1));
        EXPECT_EQ(lines.size(), 2u);
    }
    glen::setLogSink({});
    // Read after the store has been destroyed, so a change made while closing it would show up as
    // well.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST_F(KeyValueStoreTest, SharedStoreFollowsTheWritableDirectory) {
    auto& files = glen::FileUtils::instance();
    std::string before = files.writablePath();
    files.setWritablePath((dir / "a").string());
    // shared() is called anew each time instead of being kept in a reference, because which store
    // it stands for depends on the current writable path.
    KeyValueStore::shared().setInt("k", 1);
    files.setWritablePath((dir / "b").string());
    // The value was saved under directory a, so with b as the writable path the key is absent and
    // the default comes back.
    EXPECT_EQ(KeyValueStore::shared().getInt("k", -1), -1);
    EXPECT_TRUE(fs::exists(dir / "a" / KeyValueStore::kFileName));
    files.setWritablePath((dir / "a").string());
    // Going back to the first directory finds its value again: switching away neither moved nor
    // cleared it.
    EXPECT_EQ(KeyValueStore::shared().getInt("k", -1), 1);
    // The writable path belongs to a singleton and would otherwise keep pointing into a directory
    // that TearDown deletes.
    files.setWritablePath(before);
}

} // namespace
