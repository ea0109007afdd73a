// The operator's commands, their effect on what players receive, and a restart
// of the service keeping everything.
#include "admin/AdminCommands.h"
#include "support/ServiceFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Runs the operator's commands in process against the store of a live service, then checks through
// client calls what players get. Two tests instead start the service binary through the shell, to
// cover its command line and the migration. A command's text stays in the fixture's streams only
// until the next command, so a test must look at it before running another. The restart and
// migration tests also swap the service underneath, and carry sessions taken earlier over to the
// new one.
class AdminTest : public ServiceTest {
protected:
    // Clears both streams first, so a match in out can only come from this command. The command
    // object is built anew from service().store() on each call, so nothing holds on to a store
    // that a restart has replaced. Returns the command's exit code: the tests expect 0 for
    // success, 2 for arguments it refuses and 1 for a removal that finds no entry.
    int admin(std::vector<std::string> arguments) {
        out.str("");
        err.str("");
        AdminCommands commands(service().store(), service().clock, out, err);
        return commands.run(arguments);
    }
    std::ostringstream out, err;
};

// The seeded welcome entry holds number 1, so the added one is listed as 2. Numbers are not
// positions: 2 is still in use when 1 is removed.
TEST_F(AdminTest, BulletinEntriesAreAddedListedAndRemoved) {
    ASSERT_EQ(admin({"bulletin", "add", "Maintenance at 02:00"}), 0);
    ASSERT_EQ(admin({"bulletin", "list"}), 0);
    EXPECT_NE(out.str().find("Welcome"), std::string::npos);
    EXPECT_NE(out.str().find("2\tMaintenance at 02:00"), std::string::npos);
    ASSERT_EQ(admin({"bulletin", "remove", "1"}), 0);
    // Comparing the whole answer, not a part of it, shows both that the new entry is served and
    // that the welcome entry is gone.
    const auto text = client().call("GetBulletin", "<id></id>" + el("type", "4")).result();
    EXPECT_EQ(text, "<bulletin><entry><text>Maintenance at 02:00</text></entry></bulletin>");
    // The same well-formed command fails the second time because entry 1 no longer exists, hence 1
    // and not the 2 given for an empty text.
    EXPECT_EQ(admin({"bulletin", "remove", "1"}), 1);
    EXPECT_EQ(admin({"bulletin", "add", ""}), 2);
}

TEST_F(AdminTest, GiftPacksAreSetShownAndCleared) {
    const auto me = signUp("packs@example.com");
    // Each prize is item:count. Order is kept, so the sixth, 24:5, comes back at index 5 as the
    // pair of strings 24 and 5.
    ASSERT_EQ(admin({"pack", "set", "event", "summer-2024", "1:2", "20:1", "21:1", "22:1", "23:1", "24:5"}), 0);
    const auto offer = client().call("GetBulletin", withSession(me, el("type", "2"))).json();
    EXPECT_EQ(offer["pid"].asString(), "summer-2024");
    ASSERT_EQ(offer["prize"].size(), 6u);
    EXPECT_EQ(offer["prize"][5][0].asString(), "24");
    EXPECT_EQ(offer["prize"][5][1].asString(), "5");
    ASSERT_EQ(admin({"pack", "list"}), 0);
    EXPECT_NE(out.str().find("event\tsummer-2024\t1:2"), std::string::npos);
    ASSERT_EQ(admin({"pack", "clear", "daily"}), 0);
    // A cleared pack gives an empty result, not a fault or an empty JSON object.
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "3"))).result(), "");

    struct Refused {
        std::vector<std::string> arguments;
    };
    // One broken rule per row: unknown pack kind, space in the pid, count of zero, item that is no
    // number, seven prizes where six were accepted above, and no prizes.
    const Refused refused[] = {
        {{"pack", "set", "weekly", "p", "1:1"}},
        {{"pack", "set", "event", "bad pid", "1:1"}},
        {{"pack", "set", "event", "p", "1:0"}},
        {{"pack", "set", "event", "p", "x:1"}},
        {{"pack", "set", "event", "p", "1:1", "1:1", "1:1", "1:1", "1:1", "1:1", "1:1"}},
        {{"pack", "set", "event", "p"}},
    };
    for (const auto& r : refused) EXPECT_EQ(admin(r.arguments), 2) << r.arguments.size();
    // Most refused rows also aimed at the event pack, so the old pid shows that none of them wrote
    // anything before failing.
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "2"))).json()["pid"].asString(), "summer-2024");
}

TEST_F(AdminTest, LotteryWeightsAreSetAndServed) {
    // Weights go by position: the eighth argument lands under key 7. Seven zeros are fine as long
    // as one weight is positive; the all-zero set below is refused.
    ASSERT_EQ(admin({"weights", "set", "0", "0", "0", "0", "0", "0", "0", "1"}), 0);
    const auto json = client().call("GetDraw", "").json();
    EXPECT_EQ(json["7"]["probability"].asInt(), 1);
    EXPECT_EQ(json["0"]["probability"].asInt(), 0);
    EXPECT_EQ(admin({"weights", "set", "0", "0", "0", "0", "0", "0", "0", "0"}), 2);
    EXPECT_EQ(admin({"weights", "set", "1", "2", "3"}), 2);
    EXPECT_EQ(admin({"weights", "set", "1", "1", "1", "1", "1", "1", "1", "-1"}), 2);
    // Three refused sets came in between, so a 1 for key 7 is left from the first set.
    ASSERT_EQ(admin({"weights", "show"}), 0);
    EXPECT_NE(out.str().find("7\t1"), std::string::npos);
}

TEST_F(AdminTest, AccountsAreListedWithoutSecrets) {
    signUp("listed@example.com", "hidden-password");
    ASSERT_EQ(admin({"accounts", "list"}), 0);
    EXPECT_NE(out.str().find("listed@example.com"), std::string::npos);
    // Encoded Argon2 hashes carry this word, so a match would mean the listing prints password
    // hashes.
    EXPECT_EQ(out.str().find("argon2"), std::string::npos);
    EXPECT_EQ(admin({"accounts", "list", "0"}), 2);
    EXPECT_EQ(admin({"frobnicate"}), 2);
}

// Uses its own cli.db, apart from the fixture's database. No step here fills it beforehand, so
// finding the welcome entry shows that the admin command seeds a store as well.
TEST_F(AdminTest, TheBinaryRunsAdminCommandsOnADatabaseFile) {
    const auto file = (folder_ / "cli.db").string();
    const std::string binary = TRAILMARK_SERVICE_BINARY;
    // The single quotes make the shell pass the text as one argument.
    const std::string add = binary + " admin --db sqlite:" + file + " bulletin add 'From the command line' > /dev/null";
    ASSERT_EQ(std::system(add.c_str()), 0);
    const std::string list =
        binary + " admin --db sqlite:" + file + " bulletin list > " + (folder_ / "out.txt").string();
    ASSERT_EQ(std::system(list.c_str()), 0);
    std::ifstream listed(folder_ / "out.txt");
    std::string text((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("From the command line"), std::string::npos);
    EXPECT_NE(text.find("Welcome"), std::string::npos);
    const std::string bad = binary + " admin --db sqlite:" + file + " weights set 1 2 2> /dev/null";
    // Only non-zero is checked, since the value std::system returns is platform-defined and need
    // not equal the exit code.
    EXPECT_NE(std::system(bad.c_str()), 0);
}

TEST_F(AdminTest, RestartKeepsAccountsSessionsRecordsAndContent) {
    const auto me = signUp("durable@example.com");
    client().call("UpdateUserInfo", withSession(me, el("MYDIAMOND", "4321") + el("MYSCORE", "88")));
    client().call("UpdateBackpack", withSession(me, "<deviceid></deviceid>" + el("itemdata", "%3Cplist%2F%3E")));
    client().call("SetNickname", withSession(me, el("nickname", "Durable")));
    // Claims the daily pack on offer. After the restart the same request must be empty; a lost
    // claim would offer the pack again.
    const auto pid = client().call("GetBulletin", withSession(me, el("type", "3"))).json()["pid"].asString();
    client().call("ReceivePrizes", withSession(me, el("pid", pid)));
    ASSERT_EQ(admin({"weights", "set", "1", "2", "3", "4", "5", "6", "7", "8"}), 0);

    restart();

    const auto info = client().call("GetUserInfo", withSession(me, "")).json(); // the old token still works
    EXPECT_EQ(info["MYDIAMOND"].asInt(), 4321);
    EXPECT_EQ(info["MYSCORE"].asInt(), 88);
    EXPECT_EQ(info["nickname"].asString(), "Durable");
    EXPECT_EQ(client().call("GetBackpack", withSession(me, "")).result(), "<plist/>");
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "3"))).result(), "");
    EXPECT_EQ(client().call("GetDraw", "").json()["7"]["probability"].asInt(), 8);
    EXPECT_EQ(logIn("durable@example.com", "secret1").id, me.id);
    // Seeding happens once: the restarted store still has a single welcome entry.
    EXPECT_EQ(service().store().bulletin().size(), 1u);
}

// Fills SQLite through a running service, stops it, copies with the binary, then starts a service
// on the PostgreSQL copy and reads everything back with the old sessions.
TEST_F(AdminTest, MigrateCopiesEverythingIntoAnEmptyPostgresqlDatabase) {
    SKIP_WITHOUT_STORE(StoreKind::Postgres);
    const auto me = signUp("moved@example.com");
    const auto rival = signUp("rival@example.com");
    // The rival must reach 90 before the other player does: the tie is decided by that order, and
    // the copy has to preserve it.
    client().call("UpdateUserInfo", withSession(rival, el("MYSCORE", "90")));
    client().call("UpdateUserInfo", withSession(me, el("MYDIAMOND", "4321") + el("MYSCORE", "90")));
    client().call("UpdateBackpack", withSession(me, "<deviceid></deviceid>" + el("itemdata", "%3Cplist%2F%3E")));
    // The name holds one backslash, and the bulletin text below a line break too: characters a
    // copy could easily alter, so both are compared exactly afterwards.
    client().call("SetNickname", withSession(me, el("nickname", "Moved\\Slash")));
    const auto pid = client().call("GetBulletin", withSession(me, el("type", "3"))).json()["pid"].asString();
    client().call("ReceivePrizes", withSession(me, el("pid", pid)));
    ASSERT_EQ(admin({"weights", "set", "1", "2", "3", "4", "5", "6", "7", "8"}), 0);
    ASSERT_EQ(admin({"bulletin", "add", "Line one\nline two \\ done"}), 0);
    // An account off the boards, with a refused upload kept for review.
    const auto gone = signUp("gone@example.com");
    client().call("UpdateUserInfo", withSession(gone, el("MYSCORE", "2147483647")));
    ASSERT_EQ(admin({"board", "remove", gone.id}), 0);
    // Read after this player's last write, so the copied account must show exactly this revision.
    const auto revision = client().call("GetUserInfo", withSession(me, "")).json()["revision"].asInt64();
    // Stops the service so that it cannot write to the SQLite file during the copy.
    client_.reset();
    service_.reset();

    TestDatabase target(StoreKind::Postgres, folder_);
    const std::string binary = TRAILMARK_SERVICE_BINARY;
    const auto report = (folder_ / "migrate.txt").string();
    // Standard error is sent to the report as well, so a failed run prints its reason in the
    // assertion below.
    const std::string migrate = binary + " admin migrate --from sqlite:" + databaseFile().string() + " --to '" +
                                target.location() + "' > " + report + " 2>&1";
    const int status = std::system(migrate.c_str());
    std::ifstream listed(report);
    const std::string text((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << text;
    // Three sign-ups, each leaving one session and no login since, give 3 rows in both tables.
    EXPECT_NE(text.find("accounts\t3 rows in SQLite\t3 in PostgreSQL"), std::string::npos) << text;
    EXPECT_NE(text.find("sessions\t3 rows in SQLite\t3 in PostgreSQL"), std::string::npos) << text;
    EXPECT_EQ(text.find("DIFFERENT"), std::string::npos) << text;
    // A second copy into the now full database is refused and changes nothing.
    EXPECT_NE(std::system(migrate.c_str()), 0);

    service_ = std::make_unique<RunningService>(target, setup());
    client_ = newClient();
    const auto info = client().call("GetUserInfo", withSession(me, "")).json(); // the old token still works
    EXPECT_EQ(info["MYDIAMOND"].asInt(), 4321);
    EXPECT_EQ(info["nickname"].asString(), "Moved\\Slash");
    EXPECT_EQ(info["revision"].asInt64(), revision);
    ASSERT_EQ(service().store().reviews(5).size(), 1u);
    EXPECT_EQ(service().store().reviews(5).front().id, std::stoll(gone.id));
    client().call("UpdateUserInfo", withSession(gone, el("MYSCORE", "95")));
    // Removal from the boards moves along with the account: 95 is uploaded, yet the score still
    // reads 0.
    EXPECT_EQ(client().call("GetUserInfo", withSession(gone, "")).json()["MYSCORE"].asInt(), 0);
    EXPECT_EQ(client().call("GetBackpack", withSession(me, "")).result(), "<plist/>");
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "3"))).result(), "");
    EXPECT_EQ(client().call("GetDraw", "").json()["7"]["probability"].asInt(), 8);
    EXPECT_EQ(service().store().bulletin().back().text, "Line one\nline two \\ done");
    // The tie still goes to who reached 90 first, and new rows continue after the copied ones.
    EXPECT_EQ(service().store().standing(GameStore::Board::Score, std::stoll(me.id))->rank, 2);
    client().call("UpdateUserInfo", withSession(me, el("MYSCORE", "91")));
    EXPECT_EQ(service().store().standing(GameStore::Board::Score, std::stoll(me.id))->rank, 1);
    const auto newcomer = signUp("new@example.com");
    // Catches a PostgreSQL id sequence left behind the copied rows, which would hand out numbers
    // already taken.
    EXPECT_GT(std::stoll(newcomer.id), std::stoll(gone.id));
    EXPECT_EQ(logIn("moved@example.com", "secret1").id, me.id);
    // The device keeps its token across the move.
    const auto again =
        client()
            .call("login", el("email", me.email) + el("password", "secret1") + el("devicetoken", me.deviceToken))
            .json();
    EXPECT_EQ(again["devicetoken"].asString(), me.deviceToken);
    // The service runs on target, a local destroyed before the fixture's own members, so client
    // and service must go first.
    client_.reset();
    service_.reset();
}

} // namespace
