// Accounts that stay right across devices and dishonest clients, on both
// stores: revisions and stale uploads, uploads beyond what play gives,
// review and board removal, refusal reasons, drawable names and bulletins
// the game can read.
#include "admin/AdminCommands.h"
#include "store/PostgresStore.h"
#include "store/SqliteStore.h"
#include "support/ServiceFixture.h"

#include <tinyxml2.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Records are uploaded percent-encoded. This one stands for a plist element holding the word pets,
// and GetAllPetData is expected to return it decoded.
const std::string petRecord = "%3Cplist%3Epets%3C%2Fplist%3E";
const std::string itemRecord = "%3Cplist%3Eitems%3C%2Fplist%3E";

// Runs its tests once for each store kind. Client calls go through the service, while operator
// commands run directly on the same store and clock, so each side sees what the other wrote.
class AccountTrustTest : public ServiceTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }

    // Asks through GetUserInfo, a read, so that checking the revision does not itself move it.
    std::int64_t revisionOf(const Session& session) {
        return client().call("GetUserInfo", withSession(session, "")).json()["revision"].asInt64();
    }
    // The account's revision beside a record file, as GetBackpack and GetAllPetData answer it.
    static std::string revisionBeside(const SoapTestClient::Answer& answer) {
        // Goes from the envelope to the body, the response and its result; the revision is a later
        // sibling of the result, not a child of it. The words "unparsed" and "none" cannot equal a
        // number, so a comparison with the expected revision fails and shows which step was
        // missing.
        tinyxml2::XMLDocument document;
        if (document.Parse(answer.body.c_str()) != tinyxml2::XML_SUCCESS) return "unparsed";
        const auto* response = document.RootElement()->FirstChildElement()->FirstChildElement();
        const auto* result = response ? response->FirstChildElement() : nullptr;
        const auto* revision = result ? result->NextSiblingElement("revision") : nullptr;
        return revision && revision->GetText() ? revision->GetText() : "none";
    }
    int admin(std::vector<std::string> arguments) {
        // Both streams are emptied first, so after a call they hold the output of that command
        // alone. The return value is the command's exit code.
        out.str("");
        err.str("");
        AdminCommands commands(service().store(), service().clock, out, err);
        return commands.run(arguments);
    }
    // Leaderboard rows are shared for up to a second.
    std::string board(const std::string& type) {
        // Two seconds takes the clock past that sharing time, so the rows are fresh. Each call
        // therefore moves the service's time, which matters to tests that compare times or depend
        // on elapsed minutes.
        service().clock.advance(std::chrono::seconds(2));
        return client().call("GetTop", "<id></id>" + el("type", type)).result();
    }
    std::ostringstream out, err;
};

TEST_P(AccountTrustTest, EveryAcceptedWriteMovesTheRevisionOnByOneAndRefusalsDoNot) {
    const auto me = signUp("writer@example.com");
    EXPECT_EQ(revisionOf(me), 0);
    // The type 3 bulletin carries the id of a prize pack, which the ReceivePrizes row of the table
    // needs in order to be accepted.
    const auto pid = client().call("GetBulletin", withSession(me, el("type", "3"))).json()["pid"].asString();
    // The order matters: six accepted writes take the revision from 0 to 6, and the three refusals
    // after them must leave it at 6. Each refusal has an accepted counterpart with the same
    // method, so it is the value that is refused and not the call.
    const struct {
        const char* method;
        std::string fragment;
        bool accepted;
    } writes[] = {
        {"UpdateUserInfo", el("MYDIAMOND", "10"), true},
        {"UpdateUserInfo", el("MYSCORE", "50"), true},
        {"UpdatePetData", el("patdata", petRecord), true},
        {"UpdateBackpack", "<deviceid></deviceid>" + el("itemdata", itemRecord), true},
        {"ReceivePrizes", el("pid", pid), true},
        {"SetNickname", el("nickname", "小明"), true},
        {"UpdateUserInfo", el("MYDIAMOND", "-1"), false},
        {"ReceivePrizes", el("pid", "no-such-pack"), false},
        {"SetNickname", el("nickname", "\xF0\x9F\x98\x80"), false},
    };
    std::int64_t revision = 0;
    for (const auto& w : writes) {
        const auto answer = client().call(w.method, withSession(me, w.fragment)).json();
        ASSERT_EQ(answer["status"].asInt(), w.accepted ? 1 : 0) << w.method << " " << w.fragment;
        if (w.accepted) {
            // The expected revision is raised before the comparison, so the first accepted write
            // must answer 1 and the sixth 6.
            EXPECT_EQ(answer["revision"].asInt64(), ++revision) << w.method;
        }
        // Reads the revision back after every write, refused ones included, so the stored number
        // is checked and not just the one in the answer.
        EXPECT_EQ(revisionOf(me), revision) << w.method << " " << w.fragment;
    }
    // Every read of the account tells the revision it holds.
    EXPECT_EQ(revisionBeside(client().call("GetBackpack", withSession(me, ""))), std::to_string(revision));
    EXPECT_EQ(revisionBeside(client().call("GetAllPetData", withSession(me, ""))), std::to_string(revision));
    EXPECT_EQ(client().call("GetAllPetData", withSession(me, "")).result(), "<plist>pets</plist>");
    const auto login = client().call("login", el("email", me.email) + el("password", "secret1")).json();
    EXPECT_EQ(login["revision"].asInt64(), revision);
}

TEST_P(AccountTrustTest, TwoDevicesRacingLoseNoAcceptedProgressSilently) {
    const auto phone = signUp("two@example.com");
    const auto tablet = logIn("two@example.com", "secret1");
    const auto held = std::to_string(revisionOf(phone)); // both devices downloaded this revision
    // The revision sent along is the one the upload was made from. It still matches the account
    // here, so the write is accepted and moves the account on, which leaves the tablet's copy
    // behind.
    const auto first =
        client().call("UpdateUserInfo", withSession(phone, el("MYDIAMOND", "9100") + el("revision", held))).json();
    ASSERT_EQ(first["status"].asInt(), 1);
    const auto now = first["revision"].asInt64();

    // The tablet's uploads were made from the older copy: refused, nothing stored.
    const struct {
        const char* method;
        std::string fragment;
    } staleUploads[] = {
        {"UpdateUserInfo", el("MYDIAMOND", "100")},
        {"UpdatePetData", el("patdata", petRecord)},
        {"UpdateBackpack", "<deviceid></deviceid>" + el("itemdata", itemRecord)},
    };
    for (const auto& upload : staleUploads) {
        // Each upload names the revision from before the phone's write. The refusal carries the
        // account's current revision, so a client can tell how far it is behind without another
        // call.
        const auto answer = client().call(upload.method, withSession(tablet, upload.fragment + el("revision", held)));
        EXPECT_EQ(answer.json()["status"].asInt(), 0) << upload.method;
        EXPECT_EQ(answer.json()["reason"].asString(), "stale") << upload.method;
        EXPECT_EQ(answer.json()["revision"].asInt64(), now) << upload.method;
    }
    const auto info = client().call("GetUserInfo", withSession(tablet, "")).json();
    EXPECT_EQ(info["MYDIAMOND"].asInt(), 9100);
    EXPECT_EQ(info["revision"].asInt64(), now);
    // The phone never uploaded pets, so an empty record shows that the tablet's refused pet upload
    // stored nothing.
    EXPECT_EQ(client().call("GetAllPetData", withSession(tablet, "")).result(), "");

    // Reloaded, the tablet goes on from the phone's progress.
    const auto reloaded =
        client()
            .call("UpdatePetData", withSession(tablet, el("patdata", petRecord) + el("revision", std::to_string(now))))
            .json();
    EXPECT_EQ(reloaded["status"].asInt(), 1);
    EXPECT_EQ(reloaded["revision"].asInt64(), now + 1);

    // A client that sends no revision is served as before.
    const auto old = client().call("UpdateUserInfo", withSession(tablet, el("MYDIAMOND", "9000"))).json();
    EXPECT_EQ(old["status"].asInt(), 1);
    EXPECT_EQ(client().call("GetUserInfo", withSession(phone, "")).json()["MYDIAMOND"].asInt(), 9000);
    // A revision that is not a number makes the request itself invalid: it is answered with an
    // HTTP error and not with a status 0 refusal.
    const auto malformed =
        client().call("UpdateUserInfo", withSession(phone, el("MYDIAMOND", "1") + el("revision", "x")));
    EXPECT_EQ(malformed.httpStatus, 500);
}

TEST_P(AccountTrustTest, UploadsBeyondPlayAreRefusedKeptForReviewAndNeverRanked) {
    const auto cheat = signUp("cheat@example.com");
    // The first balances are what the device holds (guest play included).
    ASSERT_EQ(client()
                  .call("UpdateUserInfo", withSession(cheat, el("MYDIAMOND", "5000") + el("LOTTERYNUM", "3")))
                  .json()["status"]
                  .asInt(),
              1);
    // A negative value is refused as "balance", and one too far above what is stored as "rise".
    // Some rows pair a bad field with an acceptable one, because one bad field must refuse the
    // whole upload.
    const struct {
        std::string fields;
        const char* reason;
    } refusals[] = {
        {el("MYDIAMOND", "-5"), "balance"},
        {el("MYZOBEAN", "0") + el("LOTTERYNUM", "-1"), "balance"},
        {el("MYSCORE", "2147483647"), "rise"},
        {el("MYKILL", "2147483647"), "rise"},
        {el("MYZOBEAN", "2147483647"), "rise"},
        {el("LOTTERYNUM", "2147483647"), "rise"},
        {el("MYDIAMOND", "2147483647") + el("MYSCORE", "100"), "rise"},
    };
    for (const auto& r : refusals) {
        const auto answer = client().call("UpdateUserInfo", withSession(cheat, r.fields)).json();
        EXPECT_EQ(answer["status"].asInt(), 0) << r.fields;
        EXPECT_EQ(answer["reason"].asString(), r.reason) << r.fields;
    }
    // Nothing of a refused upload is stored, the best sent along included.
    auto info = client().call("GetUserInfo", withSession(cheat, "")).json();
    EXPECT_EQ(info["MYDIAMOND"].asInt(), 5000);
    EXPECT_EQ(info["MYSCORE"].asInt(), 0);
    EXPECT_EQ(info["ZOBEAN"].asInt(), 0);
    EXPECT_EQ(board("myscore").find("2147483647"), std::string::npos);
    // No kill count was ever accepted in this test, so this board must have no row at all, while
    // the score board is searched for the refused number.
    EXPECT_EQ(board("mykill").find("<row>"), std::string::npos);

    // The rises are kept for the operator, newest first; the balances are not.
    const auto reviews = service().store().reviews(10);
    // Five of the seven refusals have the reason "rise"; the two with "balance" are not kept.
    // Newest first puts the last row of the table, the diamonds sent with a score, in front and
    // the refused score at the back.
    ASSERT_EQ(reviews.size(), 5u);
    EXPECT_EQ(reviews.front().id, std::stoll(cheat.id));
    EXPECT_NE(reviews.front().what.find("MYDIAMOND 5000 -> 2147483647"), std::string::npos) << reviews.front().what;
    EXPECT_NE(reviews.back().what.find("MYSCORE 2147483647"), std::string::npos) << reviews.back().what;

    // What play can give passes: the best one battle reaches, and ten
    // minutes' diamonds ten minutes later.
    const auto best = client().call("UpdateUserInfo", withSession(cheat, el("MYSCORE", "8266062"))).json();
    EXPECT_EQ(best["status"].asInt(), 1);
    // The rise allowed for a balance grows with the time passed. From the stored 5000 to 705000 is
    // 700000 diamonds, so the clock has to move ten minutes before this upload.
    service().clock.advance(std::chrono::minutes(10));
    const auto earned = client().call("UpdateUserInfo", withSession(cheat, el("MYDIAMOND", "705000"))).json();
    EXPECT_EQ(earned["status"].asInt(), 1);
    EXPECT_NE(board("myscore").find("<value>8266062</value>"), std::string::npos);
}

TEST_P(AccountTrustTest, TheOperatorReviewsRefusalsAndTakesAnAccountOffTheBoards) {
    const auto cheat = signUp("sly@example.com");
    const auto honest = signUp("fair@example.com");
    ASSERT_EQ(client().call("SetNickname", withSession(cheat, el("nickname", "Sly"))).json()["status"].asInt(), 1);
    client().call("UpdateUserInfo", withSession(cheat, el("MYSCORE", "5000000") + el("MYKILL", "900")));
    client().call("UpdateUserInfo", withSession(honest, el("MYSCORE", "1000")));
    // This best is beyond what is accepted, so it is refused and becomes the entry that the review
    // command lists. The 5000000 stored before it stays on the board until the removal below.
    client().call("UpdateUserInfo", withSession(cheat, el("MYSCORE", "9999999")));
    ASSERT_EQ(admin({"review"}), 0);
    // A row is the id, address, nickname, time and refused value, separated by tabs. The time
    // matches only while nothing has moved the clock before the refused upload, so a call to
    // board() must not be placed above it.
    EXPECT_NE(out.str().find(cheat.id + "\tsly@example.com\tSly\t2023-11-14 22:13:20\tMYSCORE 9999999"),
              std::string::npos)
        << out.str();

    ASSERT_EQ(admin({"board", "remove", cheat.id}), 0) << err.str();
    for (const char* type : {"myscore", "mykill"}) EXPECT_EQ(board(type).find("Sly"), std::string::npos) << type;
    // It stays off: a later upload's best is not stored.
    EXPECT_EQ(client().call("UpdateUserInfo", withSession(cheat, el("MYSCORE", "6000000"))).json()["status"].asInt(),
              1);
    EXPECT_EQ(board("myscore").find("Sly"), std::string::npos);
    // Zero, and not the earlier 5000000, shows that the removal also cleared the stored best.
    EXPECT_EQ(client().call("GetUserInfo", withSession(cheat, "")).json()["MYSCORE"].asInt(), 0);
    // The rank index follows through its rebuild, which look-ups do not wait for.
    std::string standing;
    // Waits in real time, at most 100 times 50 ms or about five seconds, because the rebuild runs
    // beside the calls. The honest player becomes first once the removed account no longer counts.
    for (int attempt = 0; attempt < 100; ++attempt) {
        standing = client().call("GetTop", withSession(honest, el("type", "myscore"))).result();
        if (standing.find("rank=\"1\"") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(standing.find("rank=\"1\""), std::string::npos) << standing;

    // Exit code 1 means a well-formed command that could not be done, here for an unknown account;
    // 2 means an argument that cannot be used, such as "x" for an id or 0 for a count.
    EXPECT_EQ(admin({"board", "remove", "999999"}), 1);
    EXPECT_NE(err.str().find("no account 999999"), std::string::npos);
    EXPECT_EQ(admin({"board", "remove", "x"}), 2);
    EXPECT_EQ(admin({"review", "0"}), 2);
}

TEST_P(AccountTrustTest, RegisterAndLoginRefusalsSayWhy) {
    signUp("taken@example.com");
    // The capital in "Taken@" shows that addresses are compared without regard to case. An empty
    // password and one of 129 characters share a reason. A wrong password and an unknown address
    // both answer "wrong", so a login does not tell which accounts exist.
    const struct {
        const char* method;
        std::string fragment;
        const char* reason;
    } cases[] = {
        {"Register", el("email", "Taken@example.com") + el("password", "pw"), "taken"},
        {"Register", el("email", "short@example.com") + el("password", ""), "password"},
        {"Register", el("email", "long@example.com") + el("password", std::string(129, 'p')), "password"},
        {"Register", el("email", "not an address") + el("password", "pw"), "address"},
        {"login", el("email", "not an address") + el("password", "pw"), "address"},
        {"login", el("email", "taken@example.com") + el("password", "wrong"), "wrong"},
        {"login", el("email", "nobody@example.com") + el("password", "pw"), "wrong"},
    };
    for (const auto& c : cases) {
        const auto answer = client().call(c.method, c.fragment).json();
        EXPECT_EQ(answer["status"].asInt(), 0) << c.fragment;
        EXPECT_EQ(answer["reason"].asString(), c.reason) << c.fragment;
    }
    // A few failures on, the account's logins from here are slowed down.
    Json::Value throttled;
    // The first pass runs because a null Json::Value gives an empty string for "reason". The wrong
    // login in the table above already counts as a failure, so the loop allows up to six more and
    // does not pin the exact number at which the throttling starts.
    for (int attempt = 0; attempt < 6 && throttled["reason"].asString() != "throttled"; ++attempt)
        throttled = client().call("login", el("email", "taken@example.com") + el("password", "wrong")).json();
    EXPECT_EQ(throttled["reason"].asString(), "throttled");
    EXPECT_GE(throttled["retryAfter"].asInt(), 1);
}

TEST_P(AccountTrustTest, NamesTheFontsCannotDrawAreRefused) {
    const auto me = signUp("names@example.com");
    // The accepted names come first, so the last of them must still be the stored nickname once
    // the refusals have run. That is what the final check of this test looks for.
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Bob 1~", true},
        {"小明", true},
        {"\xEF\xBC\xA1\xEF\xBC\xA2", true},             // full-width letters
        {"\xE3\x80\x8C\xE5\xA5\xBD\xE3\x80\x8D", true}, // CJK brackets
        {"\xF0\x9F\x98\x80", false},                    // an emoji
        {"Zo\xC3\xAB", false},
        {"\xCE\xA9mega", false},
        {"\xEA\xB0\x80", false},             // a Hangul syllable
        {"\xE3\x80\x80\xE3\x80\x80", false}, // ideographic spaces only
    };
    for (const auto& c : cases) {
        const auto answer = client().call("SetNickname", withSession(me, el("nickname", c.name))).json();
        EXPECT_EQ(answer["status"].asInt(), c.accepted ? 1 : 0) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(answer["reason"].asString(), "name") << c.name;
        }
    }
    EXPECT_EQ(client().call("GetUserInfo", withSession(me, "")).json()["nickname"].asString(),
              "\xE3\x80\x8C\xE5\xA5\xBD\xE3\x80\x8D");
}

TEST_P(AccountTrustTest, BulletinsLargerThanTheGameReadsAreRefusedWithTheLimit) {
    EXPECT_EQ(admin({"bulletin", "add", std::string(400, 'a')}), 0);
    EXPECT_EQ(admin({"bulletin", "add", std::string(401, 'a')}), 1);
    EXPECT_NE(err.str().find("at most 400 characters"), std::string::npos) << err.str();
    // Counted in characters, as the game cuts them: 400 ideographs are 1,200 bytes.
    std::string ideographs;
    for (int i = 0; i < 400; ++i) ideographs += "\xE5\xA5\xBD";
    EXPECT_EQ(admin({"bulletin", "add", ideographs}), 0);
    // Markup characters grow most in the answer (escaped twice).
    const std::string heavy(400, '&');
    // Adds until a bulletin is refused. The bound of 400 ends the loop if that never happens, and
    // since admin() empties err each time, the text checked next belongs to the last, refused
    // command.
    int added = 0;
    while (admin({"bulletin", "add", heavy}) == 0 && added < 400) ++added;
    EXPECT_NE(err.str().find("at most 1048576"), std::string::npos) << err.str();
    // Escaped twice, one ampersand takes nine bytes, so a bulletin of 400 takes about 3600 and
    // roughly 290 would fill 1048576 bytes. More than 200 is a loose lower bound that leaves room
    // for the rest of the answer.
    EXPECT_GT(added, 200);
    const auto answer = client().call("GetBulletin", "<id></id>" + el("type", "4"));
    EXPECT_LE(answer.body.size(), std::size_t{1} << 20);
    // Less than 4000 bytes may be left over, about one more of these bulletins with its wrapping,
    // so the limit is not applied much too early.
    EXPECT_GT(answer.body.size(), (std::size_t{1} << 20) - 4000);
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountTrustTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeKindName);

// The WSDL tells other users of the service about the optional revisions.
class RevisionWsdlTest : public ServiceTest {};

TEST_F(RevisionWsdlTest, RevisionsAreOptionalElementsOfTheUploadsAndRecordAnswers) {
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(client().get("/Service/TrailmarkService?wsdl").body.c_str()), tinyxml2::XML_SUCCESS);
    // tinyxml2 does not resolve namespaces, so the elements are found by their literal prefixes. A
    // WSDL that used other prefixes for the same namespaces would not be found by this test.
    const auto* schema = document.RootElement()->FirstChildElement("wsdl:types")->FirstChildElement("s:schema");
    // Each element's children as "name/minOccurs", in order.
    auto sequenceOf = [&](const std::string& element) {
        std::vector<std::string> fields;
        for (auto* e = schema->FirstChildElement("s:element"); e; e = e->NextSiblingElement("s:element")) {
            if (element != e->Attribute("name")) continue;
            const auto* sequence = e->FirstChildElement("s:complexType")->FirstChildElement("s:sequence");
            for (auto* f = sequence->FirstChildElement("s:element"); f; f = f->NextSiblingElement("s:element"))
                fields.push_back(std::string(f->Attribute("name")) + "/" + f->Attribute("minOccurs"));
        }
        return fields;
    };
    using Fields = std::vector<std::string>;
    EXPECT_EQ(sequenceOf("UpdatePetData"), (Fields{"id/1", "patdata/1", "revision/0", "token/0"}));
    EXPECT_EQ(sequenceOf("UpdateBackpack"), (Fields{"id/1", "deviceid/0", "itemdata/1", "revision/0", "token/0"}));
    const auto update = sequenceOf("UpdateUserInfo");
    // The size is checked first because size() is unsigned: subtracting 2 from a smaller one would
    // wrap around to a huge index. Just the position before the last field is compared, so
    // counters can be added in front of it.
    ASSERT_GE(update.size(), 2u);
    EXPECT_EQ(update[update.size() - 2], "revision/0");
    EXPECT_EQ(sequenceOf("GetBackpackResponse"), (Fields{"GetBackpackResult/0", "revision/0"}));
    EXPECT_EQ(sequenceOf("GetAllPetDataResponse"), (Fields{"GetAllPetDataResult/0", "revision/0"}));
    // No revision element here: the answer of SetNickname is JSON and carries the revision inside
    // its result. The two record answers above hold a bare plist, so theirs has to stand beside
    // it.
    EXPECT_EQ(sequenceOf("SetNicknameResponse"), (Fields{"SetNicknameResult/0"}));
}

// The Register budget's refusal says it is one.
class RegisterBudgetReasonTest : public ServiceTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }
    RunningService::Setup setup() const override {
        RunningService::Setup s;
        // A budget of one lets the first registration through and refuses the next at once.
        s.registrationsBurst = 1;
        return s;
    }
};

TEST_P(RegisterBudgetReasonTest, ARegistrationPastTheBudgetIsThrottled) {
    EXPECT_EQ(client().call("Register", el("email", "one@example.com") + el("password", "pw")).json()["status"].asInt(),
              1);
    // A different address is used, so the refusal cannot be for an address that is already taken.
    const auto second = client().call("Register", el("email", "two@example.com") + el("password", "pw")).json();
    EXPECT_EQ(second["status"].asInt(), 0);
    EXPECT_EQ(second["reason"].asString(), "throttled");
    EXPECT_GE(second["retryAfter"].asInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, RegisterBudgetReasonTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeKindName);

// A database of the previous schema gains the revisions, review and board
// columns with its accounts as they were.
class AccountSchemaTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(AccountSchemaTest, AnExistingDatabaseIsBroughtToRevisionsWithItsAccountsKept) {
    SKIP_WITHOUT_STORE(GetParam());
    const bool postgres = GetParam() == StoreKind::Postgres;
    // The random number keeps runs at the same time out of each other's folders.
    const auto folder =
        std::filesystem::temp_directory_path() / ("trailmark-schema-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    {
        TestDatabase database(GetParam(), folder);
        GameStore::AccountId id = 0;
        {
            // This inner block closes the store before the tables are changed underneath it; the
            // outer one ends the database before its folder is deleted.
            auto store = database.open();
            id = *store->createEmailAccount("old@example.com", "old@example.com", "hash", 1000);
            GameStore::CounterUpdate update;
            update.diamond = 777;
            update.bestScore = 42;
            ASSERT_TRUE(store->updateCounters(id, update));
        }
        // Back to the schema before revisions, as a database of the previous release is.
        database.exec("DROP TABLE reviews");
        // These columns and the reviews table must be what the newest schema step adds, because
        // the version below is set back by exactly one. When schemaVersion() goes up, this undoing
        // has to be changed to match the new step.
        for (const char* column : {"revision", "balances_at", "off_boards"})
            database.exec(std::string("ALTER TABLE accounts DROP COLUMN ") + column);
        // PostgreSQL keeps the version in a table of its own, SQLite in the user_version field of
        // the database file.
        database.exec(postgres
                          ? "UPDATE schema_version SET version = " + std::to_string(PostgresStore::schemaVersion() - 1)
                          : "PRAGMA user_version = " + std::to_string(SqliteStore::schemaVersion() - 1));
        // Opening the store again is what brings the schema up to date; the checks below then use
        // the upgraded database.
        auto store = database.open();
        const auto profile = store->profile(id);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->counters.diamond, 777);
        // The revision column was dropped after the first update, so the account starts again at
        // 0. The time of its balances is not known and stays empty instead of being given a
        // made-up value.
        EXPECT_EQ(profile->revision, 0);
        EXPECT_FALSE(profile->balancesAtMillis);
        GameStore::CounterUpdate update;
        update.diamond = 778;
        // Naming revision 0 shows that an upgraded account can take a conditional write straight
        // away, which moves it to 1.
        update.expectedRevision = 0;
        EXPECT_EQ(store->updateCounters(id, update).revision, 1);
        store->markForReview(id, 2000, "MYSCORE 9 above 8");
        EXPECT_EQ(store->reviews(5).size(), 1u);
        // The one row comes from the best of 42 stored before the upgrade. It has to be seen here
        // first, or the empty board after the removal would prove nothing.
        EXPECT_EQ(store->topRows(GameStore::Board::Score, 5).size(), 1u);
        EXPECT_TRUE(store->removeFromBoards(id));
        EXPECT_TRUE(store->topRows(GameStore::Board::Score, 5).empty());
    }
    // With an error code, remove_all reports a failure there instead of throwing, so a leftover
    // folder does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountSchemaTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeKindName);

} // namespace
