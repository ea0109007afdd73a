// Each operation's main path over real HTTP, read the way the game reads the answers.
#include "ops/RecordText.h"
#include "support/ServiceFixture.h"

#include <tinyxml2.h>

#include <cctype>
#include <set>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Drives the service through its HTTP client and checks the answers, running each TEST_P once on
// SQLite and once on PostgreSQL. A test usually signs up an account, wraps its request in that
// session with withSession, and reads the reply as JSON, as plain text or, for leaderboards,
// through readBoard. Some tests also reach past HTTP into the service's store to seed data, or
// move its clock forward so that no real time has to pass. Record files go up through urlEncode,
// which turns blanks into plus signs and other reserved or non-ASCII bytes into percent escapes.
std::string urlEncode(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // isalnum depends on the locale and may accept bytes above 127, so the second check keeps
        // the bytes of UTF-8 characters out of this branch. The loop variable is unsigned because
        // isalnum is undefined for negative values other than EOF.
        if (std::isalnum(c) && c < 128)
            out.push_back(static_cast<char>(c));
        else if (c == ' ')
            out.push_back('+');
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            // High four bits first, then the low four: byte 0xE5 gives hex[14] and hex[5], so the
            // output is %E5.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Holds what a careless round trip would damage: a DOCTYPE, tabs and newlines, raw UTF-8, and
// entities that must come back still escaped as &amp; and &lt;.
const std::string petFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n\t<key>pet0</key>\n"
    "\t<string>[{\"name\":\"\xE5\xB0\x8F\xE7\x81\xAB\",\"level\":3,\"note\":\"a &amp; b &lt; "
    "c\"}]</string>\n</dict>\n</plist>";

struct BoardRow {
    std::string name;
    long value;
};
// rank and best stay text so that a test can tell an empty answer, given to a signed-out caller,
// from "0", given to a player without a best.
struct Board {
    std::string rank, best;
    std::vector<BoardRow> rows;
};

// Reads a GetTop result as the leaderboard screen does: the root's first
// attribute, its "myscore" attribute, then three child elements per row.
Board readBoard(const std::string& text) {
    tinyxml2::XMLDocument document;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a Board. After a failed parse the root may be null, and the caller
    // then gets an empty board.
    EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    Board board;
    const auto* root = document.RootElement();
    if (!root) return board;
    // Taken by position, not by name: an attribute written ahead of the rank would be read as the
    // rank.
    board.rank = root->FirstAttribute() ? root->FirstAttribute()->Value() : "";
    board.best = root->Attribute("myscore") ? root->Attribute("myscore") : "";
    for (auto* row = root->FirstChildElement(); row; row = row->NextSiblingElement()) {
        // The three cells are also found by position. Each step passes a null on to the next, so a
        // short row doesn't crash; it yields an empty name or the value -1, which no score in
        // these tests equals.
        const auto* number = row->FirstChildElement();
        const auto* name = number ? number->NextSiblingElement() : nullptr;
        const auto* value = name ? name->NextSiblingElement() : nullptr;
        board.rows.push_back({name && name->GetText() ? name->GetText() : "",
                              value && value->GetText() ? std::atol(value->GetText()) : -1});
    }
    return board;
}

// Every operation means the same on both stores.
class OperationsTest : public ServiceTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }
};

TEST_P(OperationsTest, RegisterThenLoginAnswersIdNicknameAndToken) {
    auto registered = client().call("Register", el("email", "Hero@Example.com") + el("password", "pw12345"));
    EXPECT_EQ(registered.httpStatus, 200);
    EXPECT_EQ(registered.json()["status"].asInt(), 1);

    // The address is matched without regard to case.
    auto again = client().call("Register", el("email", "hero@example.COM") + el("password", "other"));
    // The same address in other capitals counts as taken, so the second Register is refused and
    // its password "other" is not the one that works below.
    EXPECT_EQ(again.json()["status"].asInt(), 0);

    auto login = client().call("login", el("email", "HERO@example.com") + el("password", "pw12345"));
    const auto json = login.json();
    EXPECT_EQ(json["status"].asInt(), 1);
    EXPECT_GT(json["userID"].asInt(), 0);
    EXPECT_FALSE(json["nickname"].asString().empty());
    EXPECT_EQ(json["token"].asString().size(), 64u);

    // The wrong password is the right one less its last character, so a comparison that stopped at
    // the shorter length would let it in. A refusal is still HTTP 200; only the status field
    // tells, and no token may come with it.
    auto wrong = client().call("login", el("email", "hero@example.com") + el("password", "pw1234"));
    EXPECT_EQ(wrong.httpStatus, 200);
    EXPECT_EQ(wrong.json()["status"].asInt(), 0);
    EXPECT_FALSE(wrong.json().isMember("token"));
    auto unknown = client().call("login", el("email", "nobody@example.com") + el("password", "pw12345"));
    EXPECT_EQ(unknown.json()["status"].asInt(), 0);

    // No account without a password, nor with one longer than 128 bytes.
    const std::pair<const char*, std::string> refused[] = {{"empty@example.com", ""},
                                                           {"long@example.com", std::string(129, 'p')}};
    // The login with the same details shows that the refused Register left no usable account
    // behind. 129 bytes is one over the limit.
    for (const auto& [email, password] : refused) {
        const auto answer = client().call("Register", el("email", email) + el("password", password));
        EXPECT_EQ(answer.httpStatus, 200) << email;
        EXPECT_EQ(answer.json()["status"].asInt(), 0) << email;
        EXPECT_EQ(client().call("login", el("email", email) + el("password", password)).json()["status"].asInt(), 0);
    }
}

TEST_P(OperationsTest, OauthLoginCreatesOneAccountPerProviderKey) {
    const auto fragment = [](const std::string& provider, const std::string& key) {
        return el("getfrom", provider) + el("key", key) + "<username></username><avatar></avatar>";
    };
    // An account is identified by provider and key together: the same pair finds the same user
    // again, with a new token for each login, while the same key under another provider is a
    // different user.
    auto first = client().call("OauthLogin", fragment("SinaWeibo", "uniid-1")).json();
    auto second = client().call("OauthLogin", fragment("SinaWeibo", "uniid-1")).json();
    auto wechat = client().call("OauthLogin", fragment("wechat", "uniid-1")).json();
    EXPECT_EQ(first["status"].asInt(), 1);
    EXPECT_EQ(first["userID"], second["userID"]);
    EXPECT_NE(first["token"], second["token"]);
    EXPECT_NE(first["userID"], wechat["userID"]);
    // A provider the service doesn't know and an empty key are both refused. Were an empty key
    // accepted, all callers without one would share a single account.
    EXPECT_EQ(client().call("OauthLogin", fragment("myspace", "k")).json()["status"].asInt(), 0);
    EXPECT_EQ(client().call("OauthLogin", fragment("wechat", "")).json()["status"].asInt(), 0);
}

TEST_P(OperationsTest, NewAccountHasZeroCountersAndNoRecordFiles) {
    const auto me = signUp("new@example.com");
    // The loop below compares whole JSON values, type included, so a missing field, which reads as
    // null, or the string "0" would fail as well as a wrong number.
    const auto info = client().call("GetUserInfo", withSession(me, "")).json();
    for (const char* key :
         {"MYDIAMOND", "ZOBEAN", "PETNUM", "MYEXP", "HEROLV", "DOUBLECOIN", "DOUBLEEXP", "LOTTERYNUM"})
        EXPECT_EQ(info[key], Json::Value(0)) << key;
    const auto backpack = client().call("GetBackpack", withSession(me, ""));
    EXPECT_EQ(backpack.httpStatus, 200);
    // Having no record yet is a normal answer, HTTP 200 with an empty result, and not an error.
    EXPECT_EQ(backpack.result(), "");
    EXPECT_EQ(client().call("GetAllPetData", withSession(me, "")).result(), "");
}

TEST_P(OperationsTest, FullAndShortUpdateUserInfoForms) {
    const auto me = signUp("counts@example.com");
    // The names differ by direction: the upload sends MYZOBEAN, while GetUserInfo returns the same
    // counter as ZOBEAN.
    const std::string full = el("MYDIAMOND", "5000") + el("MYZOBEAN", "7") + el("PETNUM", "3") + el("MYEXP", "120") +
                             el("HEROLV", "2") + el("MYSCORE", "900") + el("DOUBLECOIN", "30") + el("MYKILL", "4") +
                             el("DOUBLEEXP", "60") + el("LOTTERYNUM", "1");
    auto stored = client().call("UpdateUserInfo", withSession(me, full));
    EXPECT_EQ(stored.httpStatus, 200) << stored.body;
    auto info = client().call("GetUserInfo", withSession(me, "")).json();
    EXPECT_EQ(info["MYDIAMOND"].asInt(), 5000);
    EXPECT_EQ(info["ZOBEAN"].asInt(), 7);
    EXPECT_EQ(info["PETNUM"].asInt(), 3);
    EXPECT_EQ(info["MYEXP"].asInt(), 120);
    EXPECT_EQ(info["HEROLV"].asInt(), 2);
    EXPECT_EQ(info["DOUBLECOIN"].asInt(), 30);
    EXPECT_EQ(info["DOUBLEEXP"].asInt(), 60);
    EXPECT_EQ(info["LOTTERYNUM"].asInt(), 1);

    // Best values only ever rise, in the full form and in the short forms alike.
    client().call("UpdateUserInfo", withSession(me, el("MYSCORE", "500")));
    client().call("UpdateUserInfo", withSession(me, el("MYKILL", "9")));
    auto lowered = full;
    // "<MYSCORE>900" is 9 + 3 = 12 characters, and the replacement is just as long, so the closing
    // tag after it stays intact.
    lowered.replace(lowered.find("<MYSCORE>900"), 12, "<MYSCORE>100");
    client().call("UpdateUserInfo", withSession(me, lowered));
    info = client().call("GetUserInfo", withSession(me, "")).json();
    // The 900 has by now survived a short upload of 500 and a full one of 100. The kills rose from
    // 4 to 9 in the short form and kept that value when the full form sent 4 again.
    EXPECT_EQ(info["MYSCORE"].asInt(), 900);
    EXPECT_EQ(info["MYKILL"].asInt(), 9);
    client().call("UpdateUserInfo", withSession(me, el("MYSCORE", "1200")));
    EXPECT_EQ(client().call("GetUserInfo", withSession(me, "")).json()["MYSCORE"].asInt(), 1200);
}

TEST_P(OperationsTest, RecordFilesComeBackAsTheFileText) {
    const auto me = signUp("records@example.com");
    // The file is XML inside an XML request, so it travels URL-encoded. The service has to decode
    // it once before storing, since the reads below expect the plain text back, byte for byte.
    auto up = client().call("UpdatePetData", withSession(me, el("patdata", urlEncode(petFile))));
    EXPECT_EQ(up.httpStatus, 200) << up.body;
    // This file has a CR LF on purpose. An XML parser turns a raw CR LF into a single LF, so only
    // the escaped form %0D%0A brings the pair through the request unchanged.
    const std::string items =
        "<?xml version=\"1.0\"?>\r\n<plist><dict><key>item1</key><string>[{\"amount\":2}]</string></dict></plist>";
    up = client().call("UpdateBackpack", withSession(me, "<deviceid></deviceid>" + el("itemdata", urlEncode(items))));
    EXPECT_EQ(up.httpStatus, 200) << up.body;
    EXPECT_EQ(client().call("GetAllPetData", withSession(me, "")).result(), petFile);
    EXPECT_EQ(client().call("GetBackpack", withSession(me, "")).result(), items);

    // Each account has its own files.
    const auto other = signUp("other@example.com");
    EXPECT_EQ(client().call("GetAllPetData", withSession(other, "")).result(), "");
}

TEST_P(OperationsTest, DailyPackIsOfferedUntilClaimedAndAgainNextDay) {
    const auto me = signUp("gifts@example.com");
    auto offer = client().call("GetBulletin", withSession(me, el("type", "3"))).json();
    ASSERT_TRUE(offer.isMember("pid")) << offer;
    ASSERT_TRUE(offer["prize"].isArray());
    ASSERT_GE(offer["prize"].size(), 1u);
    // A prize is a pair of strings, its numbers included; the holiday test below shows the same
    // shape with known values.
    EXPECT_TRUE(offer["prize"][0][0].isString());
    EXPECT_TRUE(offer["prize"][0][1].isString());
    const std::string pid = offer["pid"].asString();

    // No holiday or event pack on a fresh installation.
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "1"))).result(), "");
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "2"))).result(), "");

    // Claiming the same pack twice answers 1 both times, so a client that lost the first reply can
    // simply ask again. An unknown id answers 0.
    EXPECT_EQ(client().call("ReceivePrizes", withSession(me, el("pid", pid))).json()["status"].asInt(), 1);
    EXPECT_EQ(client().call("ReceivePrizes", withSession(me, el("pid", pid))).json()["status"].asInt(), 1);
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "3"))).result(), "");
    EXPECT_EQ(client().call("ReceivePrizes", withSession(me, el("pid", "no-such-pack"))).json()["status"].asInt(), 0);

    // Another player still sees it; tomorrow it is on offer again under a new id.
    const auto other = signUp("gifts2@example.com");
    EXPECT_EQ(client().call("GetBulletin", withSession(other, el("type", "3"))).json()["pid"].asString(), pid);
    // Only the service's own clock moves. The session from before must still be accepted a day
    // later, as the next call uses it again.
    service().clock.advance(std::chrono::hours(24));
    const auto tomorrow = client().call("GetBulletin", withSession(me, el("type", "3"))).json();
    ASSERT_TRUE(tomorrow.isMember("pid"));
    EXPECT_NE(tomorrow["pid"].asString(), pid);
}

TEST_P(OperationsTest, HolidayPackFromAdminIsClaimedOncePerPid) {
    // The leading 1 is the pack type that GetBulletin asks for below, and "spring" is the id it is
    // claimed by. The pairs must come back in this order.
    service().store().setGiftPack({1, "spring", {{"21", "2"}, {"1", "3"}}});
    const auto me = signUp("holiday@example.com");
    auto offer = client().call("GetBulletin", withSession(me, el("type", "1"))).json();
    EXPECT_EQ(offer["pid"].asString(), "spring");
    ASSERT_EQ(offer["prize"].size(), 2u);
    EXPECT_EQ(offer["prize"][1][0].asString(), "1");
    EXPECT_EQ(offer["prize"][1][1].asString(), "3");
    client().call("ReceivePrizes", withSession(me, el("pid", "spring")));
    // Unlike the daily pack, this one keeps its id, so a claim still holds after thirty days.
    service().clock.advance(std::chrono::hours(24 * 30));
    EXPECT_EQ(client().call("GetBulletin", withSession(me, el("type", "1"))).result(), "");
}

TEST_P(OperationsTest, BulletinIsAnXmlDocumentOfEntries) {
    // The text holds a tag-like word, an ampersand and quotes. It comes back whole only if it is
    // escaped once as bulletin text and the bulletin again as part of the reply.
    service().store().addBulletinEntry("Second <news> & \"quotes\"", 0);
    const auto answer = client().call("GetBulletin", "<id></id>" + el("type", "4"));
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(answer.result().c_str()), tinyxml2::XML_SUCCESS) << answer.body;
    std::vector<std::string> entries;
    for (auto* entry = document.RootElement()->FirstChildElement(); entry; entry = entry->NextSiblingElement())
        entries.push_back(entry->FirstChildElement()->GetText());
    // One entry was added here, yet two are expected: a fresh store already holds a welcome entry,
    // and it is listed first.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].find("Welcome"), std::string::npos);
    EXPECT_EQ(entries[1], "Second <news> & \"quotes\"");
}

TEST_P(OperationsTest, DrawAnswersEightWeights) {
    const auto answer = client().call("GetDraw", "");
    const auto json = answer.json();
    int total = 0;
    for (int cell = 0; cell < 8; ++cell) {
        // The type is asserted before the value is read, because asInt throws on a value it can't
        // convert, such as a string. The keys are the texts "0" to "7".
        ASSERT_TRUE(json[std::to_string(cell)]["probability"].isInt()) << answer.body;
        total += json[std::to_string(cell)]["probability"].asInt();
    }
    // The single weights may be zero, but with a total of zero there would be nothing to draw
    // from.
    EXPECT_GT(total, 0);
}

TEST_P(OperationsTest, NicknameChangesWhatTheBoardShows) {
    const auto me = signUp("nick@example.com");
    EXPECT_EQ(client()
                  .call("SetNickname", withSession(me, el("nickname", "\xE5\xB0\x8F\xE7\x81\xAB")))
                  .json()["status"]
                  .asInt(),
              1);
    // The score is needed for the name to show at all, since an account without a best has no row
    // on the board.
    client().call("UpdateUserInfo", withSession(me, el("MYSCORE", "10")));
    auto board = readBoard(client().call("GetTop", "<id></id>" + el("type", "myscore")).result());
    ASSERT_EQ(board.rows.size(), 1u);
    EXPECT_EQ(board.rows[0].name, "\xE5\xB0\x8F\xE7\x81\xAB");
    EXPECT_EQ(client()
                  .call("login", el("email", "nick@example.com") + el("password", "secret1"))
                  .json()["nickname"]
                  .asString(),
              "\xE5\xB0\x8F\xE7\x81\xAB");

    // The length limit counts characters, not bytes: sixteen Chinese characters fit.
    std::string sixteen;
    // Each of these characters takes three bytes, so the name is 48 bytes long but only 16
    // characters.
    for (int i = 0; i < 16; ++i) sixteen += "\xE7\x81\xAB";
    EXPECT_EQ(client().call("SetNickname", withSession(me, el("nickname", sixteen))).json()["status"].asInt(), 1);
    // In order: empty, blanks only, 17 ASCII letters, 17 characters of mixed width, a control
    // character, and a byte that opens a two-byte UTF-8 sequence but is followed by a plain
    // letter.
    const std::vector<std::string> refused{"", "   ", "abcdefghijklmnopq", sixteen + "a", "tab\tname", "bad\xC3utf8"};
    for (const auto& bad : refused) {
        const auto answer = client().call("SetNickname", withSession(me, el("nickname", bad)));
        EXPECT_EQ(answer.httpStatus, 200) << bad;
        EXPECT_EQ(answer.json()["status"].asInt(), 0) << bad;
    }
    // The last accepted name is still there, so none of the refused calls changed it.
    EXPECT_EQ(client().call("GetUserInfo", withSession(me, "")).json()["nickname"].asString(), sixteen);
}

TEST_P(OperationsTest, BoardsRankByBestAndBreakTiesByWhoWasFirst) {
    const auto a = signUp("a@example.com");
    const auto b = signUp("b@example.com");
    const auto c = signUp("c@example.com");
    const auto idle = signUp("idle@example.com");
    client().call("SetNickname", withSession(a, el("nickname", "Ann")));
    client().call("SetNickname", withSession(b, el("nickname", "Bob")));
    client().call("SetNickname", withSession(c, el("nickname", "Cy")));
    // The order of these calls decides the test: Bob reaches 300 before Ann, so he stands above
    // her although her account is older.
    client().call("UpdateUserInfo", withSession(b, el("MYSCORE", "300")));
    client().call("UpdateUserInfo", withSession(a, el("MYSCORE", "300"))); // same value, reached later
    client().call("UpdateUserInfo", withSession(c, el("MYSCORE", "500")));
    client().call("UpdateUserInfo", withSession(a, el("MYKILL", "2")));

    auto board = readBoard(client().call("GetTop", withSession(a, el("type", "myscore"))).result());
    ASSERT_EQ(board.rows.size(), 3u);
    EXPECT_EQ(board.rows[0].name, "Cy");
    EXPECT_EQ(board.rows[1].name, "Bob");
    EXPECT_EQ(board.rows[2].name, "Ann");
    EXPECT_EQ(board.rows[2].value, 300);
    // Tied players don't share a rank. Ann has the same 300 as Bob but is third, which matches her
    // row.
    EXPECT_EQ(board.rank, "3");
    EXPECT_EQ(board.best, "300");

    // Each board is ranked by its own value: Ann is third by score and first by kills, and the
    // players without kills have no row here.
    auto kills = readBoard(client().call("GetTop", withSession(a, el("type", "mykill"))).result());
    ASSERT_EQ(kills.rows.size(), 1u);
    EXPECT_EQ(kills.rank, "1");
    EXPECT_EQ(kills.best, "2");

    // A player without a best stands behind everyone who has one.
    auto mine = readBoard(client().call("GetTop", withSession(idle, el("type", "myscore"))).result());
    // Three players have a score, so the idle one is 3 + 1 = fourth, though the board has no row
    // for that account.
    EXPECT_EQ(mine.rank, "4");
    EXPECT_EQ(mine.best, "0");

    // Signed out: the rows, with empty own rank and best.
    auto anonymous = readBoard(client().call("GetTop", "<id></id>" + el("type", "myscore")).result());
    EXPECT_EQ(anonymous.rows.size(), 3u);
    EXPECT_EQ(anonymous.rank, "");
    EXPECT_EQ(anonymous.best, "");
}

TEST_P(OperationsTest, BoardAndRankChangeAsSoonAsABestRises) {
    const auto a = signUp("first@example.com");
    const auto b = signUp("second@example.com");
    client().call("SetNickname", withSession(a, el("nickname", "Ann")));
    client().call("SetNickname", withSession(b, el("nickname", "Bob")));
    client().call("UpdateUserInfo", withSession(a, el("MYSCORE", "100")));
    client().call("UpdateUserInfo", withSession(b, el("MYSCORE", "50")));
    // This read has to come before the rise: it makes the service produce the board once, so an
    // answer kept from it and reused would show up below as the old order.
    auto before = readBoard(client().call("GetTop", withSession(b, el("type", "myscore"))).result());
    ASSERT_EQ(before.rows.size(), 2u);
    EXPECT_EQ(before.rows[0].name, "Ann");
    EXPECT_EQ(before.rank, "2");

    client().call("UpdateUserInfo", withSession(b, el("MYSCORE", "150")));
    auto after = readBoard(client().call("GetTop", withSession(b, el("type", "myscore"))).result());
    ASSERT_EQ(after.rows.size(), 2u);
    EXPECT_EQ(after.rows[0].name, "Bob");
    EXPECT_EQ(after.rows[0].value, 150);
    EXPECT_EQ(after.rank, "1");
    EXPECT_EQ(after.best, "150");
    // Ann sent nothing in between; her rank falls only because Bob passed her.
    auto passed = readBoard(client().call("GetTop", withSession(a, el("type", "myscore"))).result());
    EXPECT_EQ(passed.rank, "2");
}

TEST_P(OperationsTest, BoardShowsAtMostFiftyRows) {
    for (int i = 1; i <= 55; ++i) {
        ASSERT_TRUE(service().store().createEmailAccount("p" + std::to_string(i) + "@x.com",
                                                         "p" + std::to_string(i) + "@x.com", "h", 0));
    }
    // Each score is the account's id times ten. Ids run from 1 to 55 in the fresh store, so the
    // top row is 550 and the fiftieth belongs to id 6, with 60; the five lowest are cut off.
    for (const auto& account : service().store().accounts(100, 0)) {
        GameStore::CounterUpdate update;
        update.bestScore = account.id * 10;
        service().store().updateCounters(account.id, update);
    }
    auto board = readBoard(client().call("GetTop", "<id></id>" + el("type", "myscore")).result());
    ASSERT_EQ(board.rows.size(), 50u);
    EXPECT_EQ(board.rows.front().value, 550);
    EXPECT_EQ(board.rows.back().value, 60);
}

TEST_P(OperationsTest, WsdlDescribesEveryOperation) {
    const auto answer = client().get("/Service/TrailmarkService?wsdl");
    EXPECT_EQ(answer.httpStatus, 200);
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(answer.body.c_str()), tinyxml2::XML_SUCCESS);
    // tinyxml2 doesn't resolve namespaces, so the prefix is part of the name searched for. A WSDL
    // with another prefix would fail here even if it meant the same.
    const auto* portType = document.RootElement()->FirstChildElement("wsdl:portType");
    ASSERT_NE(portType, nullptr);
    std::set<std::string> names;
    for (auto* op = portType->FirstChildElement("wsdl:operation"); op; op = op->NextSiblingElement("wsdl:operation"))
        names.insert(op->Attribute("name"));
    const std::set<std::string> expected{"Register",       "login",         "OauthLogin",     "GetUserInfo",
                                         "GetBackpack",    "GetAllPetData", "UpdateUserInfo", "UpdatePetData",
                                         "UpdateBackpack", "GetBulletin",   "GetDraw",        "ReceivePrizes",
                                         "SetNickname",    "GetTop"};
    // The sets must match both ways, so a new operation has to be added to this list too. A set
    // hides repeats: an operation described twice would not be noticed.
    EXPECT_EQ(names, expected);
    const std::string body = answer.body;
    EXPECT_NE(body.find("soapAction=\"http://trailmark.marbleglen.local/GetTop\""), std::string::npos);
    EXPECT_NE(body.find("style=\"document\""), std::string::npos);
    // The port is left out because it differs from one running service to the next.
    EXPECT_NE(body.find("location=\"http://127.0.0.1:"), std::string::npos);
}

// Strangers guessing slowly from many addresses pause every login of the
// account from a new address; the owner's device token signs in at once
// from anywhere, and only its own failures count against it.
TEST_P(OperationsTest, TheOwnersDeviceTokenSignsInWhileStrangersGuess) {
    const auto owner = signUp("owner@example.com");
    ASSERT_EQ(owner.deviceToken.size(), 96u);
    const auto other = signUp("other@example.com");
    std::vector<std::unique_ptr<SoapTestClient>> strangers;
    for (int i = 0; i < 8; ++i) {
        strangers.push_back(newClient());
        strangers.back()->sendFrom("127.0.0." + std::to_string(10 + i));
    }
    // Always logs in to the owner's account. With an empty device the element is left out
    // altogether rather than sent empty.
    const auto login = [&](SoapTestClient& from, const std::string& password, const std::string& device) {
        return from
            .call("login", el("email", owner.email) + el("password", password) +
                               (device.empty() ? "" : el("devicetoken", device)))
            .json();
    };
    // The 29 guesses take 29 x 1.7 = 49.3 seconds of service time. Each address makes only three
    // or four, 13.6 seconds apart, so it is their sum on the account that brings the pause.
    for (int i = 0; i < 29; ++i) {
        service().clock.advance(std::chrono::milliseconds(1700));
        login(*strangers[static_cast<std::size_t>(i % 8)], "guess" + std::to_string(i), "");
    }
    auto phone = newClient();
    phone->sendFrom("127.0.0.99"); // an address the owner never used
    // The password is right, yet the answer is a retryAfter: the pause also holds for correct
    // logins, so it gives no hint that a guess has hit.
    EXPECT_TRUE(login(*phone, "secret1", "").isMember("retryAfter"));
    // A forged token, another account's and a stranger's own are no token.
    std::string forged = owner.deviceToken;
    // Changes only the last character and keeps the length, so the token can't be turned away for
    // its size alone.
    forged.back() = forged.back() == '0' ? '1' : '0';
    for (const auto& token : {forged, other.deviceToken, std::string(96, 'a')})
        EXPECT_TRUE(login(*phone, "secret1", token).isMember("retryAfter")) << token;
    const auto signedIn = login(*phone, "secret1", owner.deviceToken);
    EXPECT_EQ(signedIn["status"].asInt(), 1);
    EXPECT_EQ(std::to_string(signedIn["userID"].asInt64()), owner.id);
    EXPECT_EQ(signedIn["devicetoken"].asString(), owner.deviceToken); // the device keeps its token

    // A stolen token guesses no faster than one device: its failures pause it.
    const auto policy = LoginThrottle::accountPolicy();
    // One failure more than the policy leaves free, sent with the owner's token from a stranger's
    // address. The right password with that token is then paused as well.
    for (int i = 0; i < policy.freeFailures + 1; ++i)
        EXPECT_EQ(login(*strangers[0], "wrong", owner.deviceToken)["status"].asInt(), 0);
    EXPECT_TRUE(login(*strangers[0], "secret1", owner.deviceToken).isMember("retryAfter"));
    // A token its device never failed with signs in meanwhile.
    const auto tablet = logIn(owner.email, "secret1");
    // Failures are counted for each token, so those made with the owner's first token don't hold
    // back a second one of the same account.
    EXPECT_EQ(login(*phone, "secret1", tablet.deviceToken)["status"].asInt(), 1);
}

// The last argument names each run after its store, so a failure report shows which of the two it
// came from.
INSTANTIATE_TEST_SUITE_P(Stores, OperationsTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeKindName);

} // namespace
