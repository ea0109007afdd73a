// Malformed and hostile requests: each gets a clear refusal and changes nothing.
#include "support/ServiceFixture.h"

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Sends the live service requests it must turn down: raw posts where the envelope itself is
// broken, ordinary calls where only a value is bad. Refusals appear as SOAP faults with status
// 500, as plain 413 or 404 answers, or as status 0 inside a normal answer for failed sign-ups and
// logins. Several tests then make a valid request to show that stored data is unchanged or that
// the service still answers.
class BadInputTest : public ServiceTest {};

TEST_F(BadInputTest, BrokenEnvelopesAnswerAFault) {
    const std::string ns = client().serviceNamespace();
    struct Case {
        const char* what;
        std::string body;
        std::string action;
    };
    // Apart from the flaw named in what, a row is kept plausible: the unknown method, for
    // instance, comes with a matching SOAPAction, so the mismatch check cannot be what refuses it.
    const Case cases[] = {
        {"not XML", "this is not xml", ns + "GetDraw"},
        {"unclosed element", "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>",
         ns + "GetDraw"},
        {"no envelope", "<GetDraw xmlns=\"" + ns + "\"/>", ns + "GetDraw"},
        {"SOAP 1.2 envelope",
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><GetDraw xmlns=\"" + ns +
             "\"/></e:Body></e:Envelope>",
         ns + "GetDraw"},
        {"empty body",
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/></soap:Envelope>",
         ns + "GetDraw"},
        {"unknown method", SoapTestClient::envelope("DropTables", ns, ""), ns + "DropTables"},
        {"wrong namespace", SoapTestClient::envelope("GetDraw", "http://elsewhere/", ""), ns + "GetDraw"},
        {"wrong SOAPAction", SoapTestClient::envelope("GetDraw", ns, ""), ns + "GetTop"},
        {"missing SOAPAction", SoapTestClient::envelope("GetDraw", ns, ""), ""},
        {"missing element", SoapTestClient::envelope("login", ns, el("email", "a@b.com")), ns + "login"},
        {"unexpected element", SoapTestClient::envelope("GetDraw", ns, el("admin", "1")), ns + "GetDraw"},
        {"nested element", SoapTestClient::envelope("GetTop", ns, "<id><x/></id>" + el("type", "myscore")),
         ns + "GetTop"},
        {"repeated element", SoapTestClient::envelope("GetTop", ns, "<id></id><id></id>" + el("type", "myscore")),
         ns + "GetTop"},
        {"bad GetTop type", SoapTestClient::envelope("GetTop", ns, "<id></id>" + el("type", "best")), ns + "GetTop"},
        {"bad bulletin kind", SoapTestClient::envelope("GetBulletin", ns, "<id></id>" + el("type", "9")),
         ns + "GetBulletin"},
    };
    for (const auto& c : cases) {
        // post sends body and action just as given, which the rows with a wrong or empty
        // SOAPAction depend on.
        const auto answer = client().post(c.body, c.action);
        // SOAP 1.1 over HTTP reports faults with status 500, also when the client is to blame.
        EXPECT_EQ(answer.httpStatus, 500) << c.what << ": " << answer.body;
        EXPECT_FALSE(answer.faultString().empty()) << c.what << ": " << answer.body;
    }
    // A quoted SOAPAction, as many toolkits send it, is the same action.
    EXPECT_EQ(client().post(SoapTestClient::envelope("GetDraw", ns, ""), "\"" + ns + "GetDraw\"").httpStatus, 200);
}

TEST_F(BadInputTest, DocumentTypeDeclarationsAreRefusedBeforeAnyEntityIsRead) {
    const std::string ns = client().serviceNamespace();
    // lol2 would expand to four times lol. Were it expanded, the fault would be about a bad GetTop
    // type, so the check for "document type" below tells the two apart.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><GetTop xmlns=\"" +
        ns + "\"><id></id><type>&lol2;</type></GetTop></soap:Body></soap:Envelope>";
    // Spelled in lower case, which XML does not accept as a declaration, yet the same refusal is
    // expected. substr(38) drops the opening characters of the helper's envelope because a prolog
    // is already written here; the number must follow any change to that opening.
    const std::string external = "<?xml version=\"1.0\"?><!doctype x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>" +
                                 SoapTestClient::envelope("GetTop", ns, "<id></id><type>&xxe;</type>").substr(38);
    for (const auto& body : {bomb, external}) {
        const auto answer = client().post(body, ns + "GetTop");
        EXPECT_EQ(answer.httpStatus, 500);
        EXPECT_NE(answer.faultString().find("document type"), std::string::npos) << answer.body;
    }
}

TEST_F(BadInputTest, BodiesOverOneMebibyteAreRefusedUnread) {
    const auto me = signUp("big@example.com");
    // 2 << 20 is 2,097,152 bytes, twice the limit. The text is no valid record either, but that
    // would give 500, so 413 shows that size decided.
    const std::string huge(2 << 20, 'A');
    const auto answer = client().call("UpdatePetData", withSession(me, el("patdata", huge)));
    EXPECT_EQ(answer.httpStatus, 413);
    // The service keeps serving afterwards.
    EXPECT_EQ(client().call("GetDraw", "").httpStatus, 200);
}

TEST_F(BadInputTest, InjectionStringsAreJustText) {
    const std::string hostileEmail = "x'); DROP TABLE accounts; --@evil.com";
    // Refused as an address with status 0 in a normal answer, not with a fault.
    EXPECT_EQ(client().call("Register", el("email", hostileEmail) + el("password", "p")).json()["status"].asInt(), 0);
    EXPECT_EQ(
        client().call("login", el("email", "' OR '1'='1") + el("password", "' OR '1'='1")).json()["status"].asInt(), 0);

    const auto me = signUp("inject@example.com");
    const std::string hostileName = "';DROP--&lt;b&gt;\""; // arrives as ';DROP--<b>"
    EXPECT_EQ(client().call("SetNickname", withSession(me, el("nickname", hostileName))).json()["status"].asInt(), 1);
    // Gives the player a score, so that the name shows up on the board read below.
    client().call("UpdateUserInfo", withSession(me, el("MYSCORE", "5")));

    // The name comes back intact and the answers stay well-formed.
    const auto login = client().call("login", el("email", "inject@example.com") + el("password", "secret1"));
    // JSON returns the angle brackets raw, while the board, being XML, must escape them again.
    EXPECT_EQ(login.json()["nickname"].asString(), "';DROP--<b>\"");
    const auto board = client().call("GetTop", "<id></id>" + el("type", "myscore"));
    EXPECT_NE(board.result().find("<name>';DROP--&lt;b&gt;\"</name>"), std::string::npos) << board.body;
    // One account means that the hostile registration added none and that the table is still
    // there.
    EXPECT_EQ(service().store().accounts(10, 0).size(), 1u);
}

TEST_F(BadInputTest, BadCountersAndRecordFilesChangeNothing) {
    const auto me = signUp("careful@example.com");
    // Stores a good record first, so the final read can tell a refused upload from one that
    // overwrote it.
    client().call("UpdatePetData", withSession(me, el("patdata", "%3Cplist%2F%3E")));
    // Trailing letters, nothing at all, a number above the 32-bit maximum of 2147483647, and a
    // fraction: none may be cut down to a usable value.
    for (const char* value : {"12abc", "", "99999999999", "1.5"}) {
        const auto answer = client().call("UpdateUserInfo", withSession(me, el("MYSCORE", value)));
        EXPECT_EQ(answer.httpStatus, 500) << value;
        EXPECT_NE(answer.faultString().find("MYSCORE"), std::string::npos);
    }
    EXPECT_EQ(client().call("UpdateUserInfo", withSession(me, "")).httpStatus, 500);
    // Decoded, these are an unclosed element, an escape that is not hexadecimal, text without
    // markup, and an element holding control character 1, which XML 1.0 forbids.
    for (const char* upload : {"%3Cplist%3E", "%ZZ", "plain+text", "%3Ca%3E%01%3C%2Fa%3E"}) {
        const auto answer = client().call("UpdatePetData", withSession(me, el("patdata", upload)));
        EXPECT_EQ(answer.httpStatus, 500) << upload;
    }
    EXPECT_EQ(client().call("GetAllPetData", withSession(me, "")).result(), "<plist/>");
    EXPECT_EQ(client().call("GetUserInfo", withSession(me, "")).json()["MYSCORE"].asInt(), 0);
}

TEST_F(BadInputTest, GetWithoutWsdlQueryAndOtherPathsAreNotServed) {
    // Even the service's own path answers a plain GET like an unknown one.
    EXPECT_EQ(client().get("/Service/TrailmarkService").httpStatus, 404);
    EXPECT_EQ(client().get("/etc/passwd").httpStatus, 404);
}

} // namespace
