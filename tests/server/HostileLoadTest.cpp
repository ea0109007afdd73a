// The service attacked from loopback as anyone on the internet could: slow
// senders, idle connections, oversized and odd bodies, attribute bombs,
// floods of registrations and guesses, pipelined calls, forged Host headers.
#include "support/RawConnection.h"
#include "support/ServiceFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

using namespace trailmark;
using namespace trailmark::test;
using Steady = std::chrono::steady_clock;

namespace {

// Sends the service awkward traffic from several loopback addresses and checks that it is refused
// or cut off while other players are still served. RawConnection puts bytes straight on a socket,
// for requests that are trickled, wrongly framed, pipelined or sent under another Host; the
// remaining cases go through the fixture's SOAP clients. HostileLoadTest sets small limits and
// short deadlines, so that the tests reach them within seconds. Connections and registrations are
// limited by source address, which is why the roles in a test use different 127.0.0.x addresses.
const std::string ns = "http://trailmark.marbleglen.local/";

std::string postHeader(int port, const std::string& method, const std::string& framing) {
    return "POST /Service/TrailmarkService HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: " + ns + method + "\r\n" + framing + "\r\n";
}

std::string post(int port, const std::string& method, const std::string& fragment) {
    const auto body = SoapTestClient::envelope(method, ns, fragment);
    return postHeader(port, method, "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

int countOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

bool hasAnswers(const std::string& text, int answers) { return countOf(text, "</soap:Envelope>") >= answers; }

class HostileLoadTest : public ServiceTest {
protected:
    RunningService::Setup setup() const override {
        auto s = ServiceTest::setup();
        s.http.threads = 4;
        s.http.keepAliveSeconds = 1;
        s.http.headerSeconds = 1;
        s.http.bodySeconds = 1;
        s.http.maxConnectionsPerAddress = 16;
        s.registrationsBurst = 3;
        return s;
    }
};

} // namespace

TEST_F(HostileLoadTest, SlowSendersAndIdleConnectionsHoldNoThreadAndAreCutOffInTime) {
    const int port = service().port();
    // Idle keep-alive connections, each after one answered call, outnumbering the four workers.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (const char* from : {"127.0.0.3", "127.0.0.4"}) {
        for (int i = 0; i < 16; ++i) {
            idle.push_back(std::make_unique<RawConnection>(port, from));
            ASSERT_TRUE(idle.back()->send(post(port, "GetDraw", "")));
            ASSERT_TRUE(
                hasAnswers(idle.back()->read(std::chrono::seconds(5), [](auto& t) { return hasAnswers(t, 1); }), 1));
        }
    }
    // Slow senders: a header and a body that trickle in a byte at a time,
    // never silent for long enough to meet the idle time-out.
    std::vector<std::unique_ptr<RawConnection>> slowHeaders, slowBodies;
    const std::string header = postHeader(port, "GetDraw", "Content-Length: 500\r\n");
    for (int i = 0; i < 8; ++i) {
        slowBodies.push_back(std::make_unique<RawConnection>(port, "127.0.0.5"));
        ASSERT_TRUE(slowBodies.back()->send(header));
    }
    // The address's limit of 16 refuses a 17th connection at once. Which one
    // of them is cut depends on the order the event threads count them in.
    std::vector<std::unique_ptr<RawConnection>> fromOneAddress;
    for (int i = 0; i < 17; ++i) fromOneAddress.push_back(std::make_unique<RawConnection>(port, "127.0.0.2"));
    const auto cutBy = Steady::now() + std::chrono::seconds(3);
    std::size_t cut = 0;
    while (Steady::now() < cutBy) {
        cut = 0;
        for (auto& c : fromOneAddress) cut += c->closedWithin(std::chrono::milliseconds(0));
        if (cut > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(cut, 1u);
    for (auto& c : fromOneAddress)
        if (!c->closedWithin(std::chrono::milliseconds(0))) slowHeaders.push_back(std::move(c));
    ASSERT_EQ(slowHeaders.size(), 16u);

    // With all of that held, another player's calls are answered, a read and
    // calls that wait for a hash and a commit...
    EXPECT_EQ(client().call("GetDraw", "").httpStatus, 200);
    const auto player = signUp("player@example.com");
    EXPECT_EQ(client().call("UpdateUserInfo", withSession(player, el("MYSCORE", "5"))).json()["status"].asInt(), 1);
    // ...while the slow senders are still connected.
    const auto start = Steady::now();
    std::size_t step = 0;
    int headersOpen = 16, bodiesOpen = 8;
    while ((headersOpen > 0 || bodiesOpen > 0) && Steady::now() - start < std::chrono::seconds(6)) {
        headersOpen = bodiesOpen = 0;
        for (auto& c : slowHeaders)
            headersOpen +=
                c->send(header.substr(step % header.size(), 1)) && !c->closedWithin(std::chrono::milliseconds(0));
        for (auto& c : slowBodies) bodiesOpen += c->send("x") && !c->closedWithin(std::chrono::milliseconds(0));
        if (step == 0) {
            EXPECT_EQ(headersOpen, 16);
            EXPECT_EQ(bodiesOpen, 8);
        }
        ++step;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // Idle time-out plus header deadline, body deadline: all were cut off well within the loop's bound.
    EXPECT_EQ(headersOpen, 0);
    EXPECT_EQ(bodiesOpen, 0);
    EXPECT_GT(step, 2u);
    for (auto& c : idle)
        EXPECT_TRUE(c->closedWithin(std::chrono::milliseconds(0))); // idle ones too, after a second's silence
    EXPECT_EQ(client().call("GetDraw", "").httpStatus, 200);
}

TEST_F(HostileLoadTest, BodiesPastTheCapAreRefusedHoweverFramed) {
    const int port = service().port();
    const auto owner = signUp("owner@example.com");
    // A declared length past the cap: refused before a byte of the body is sent.
    {
        RawConnection c(port, "127.0.0.1");
        ASSERT_TRUE(c.send(postHeader(port, "GetDraw", "Content-Length: 2097152\r\n")));
        EXPECT_TRUE(c.read(std::chrono::seconds(5)).starts_with("HTTP/1.1 413"));
    }
    // Chunked: a 1.5 MiB pet record, and an endless body; neither is read past the cap.
    const std::string record = "%3Cplist%3E" + std::string(1536 * 1024, 'a') + "%3C%2Fplist%3E";
    const auto full = SoapTestClient::envelope("UpdatePetData", ns, withSession(owner, el("patdata", record)));
    for (const bool endless : {false, true}) {
        RawConnection c(port, "127.0.0.1");
        ASSERT_TRUE(c.send(postHeader(port, "UpdatePetData", "Transfer-Encoding: chunked\r\n")));
        std::size_t sent = 0;
        const std::string filler(64 * 1024, 'a');
        for (int i = 0; i < 256; ++i) {
            const std::string piece = endless ? filler : full.substr(sent, 64 * 1024);
            if (piece.empty() ||
                !c.send((std::stringstream() << std::hex << piece.size()).str() + "\r\n" + piece + "\r\n"))
                break;
            sent += piece.size();
        }
        if (!endless) c.send("0\r\n\r\n");
        EXPECT_TRUE(c.read(std::chrono::seconds(5)).starts_with("HTTP/1.1 413")) << (endless ? "endless" : "record");
        EXPECT_TRUE(c.closedWithin(std::chrono::seconds(2)));
        EXPECT_LT(sent, 16u << 20);
    }
    EXPECT_EQ(client().call("GetAllPetData", withSession(owner, "")).result(), "");
    // A body without a length, sent until half-close, is no body: the call is refused and nothing stored.
    {
        RawConnection c(port, "127.0.0.1");
        const auto small =
            SoapTestClient::envelope("UpdatePetData", ns, withSession(owner, el("patdata", "%3Cplist%2F%3E")));
        ASSERT_TRUE(c.send(postHeader(port, "UpdatePetData", "") + small));
        c.finishSending();
        const auto answer =
            c.read(std::chrono::seconds(5), [](auto& t) { return t.find("\r\n\r\n") != std::string::npos; });
        EXPECT_FALSE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 200);
    }
    EXPECT_EQ(client().call("GetAllPetData", withSession(owner, "")).result(), "");
}

TEST_F(HostileLoadTest, AttributeBombsAreRefusedBeforeTheParserSeesThem) {
    const auto owner = signUp("owner@example.com");
    auto attributes = [](int count) {
        std::string text;
        char name[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, " a%d=\"\"", i);
            text += name;
        }
        return text;
    };
    std::string manyElements;
    for (int i = 0; i < 2000; ++i) manyElements += "<x" + attributes(4) + "/>";
    std::string deep;
    for (int i = 0; i < 200; ++i) deep = "<d>" + deep + "</d>";
    const struct {
        const char* name;
        std::string body;
        const char* reason;
    } cases[] = {
        {"70,000 attributes on one element",
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"" + attributes(70000) +
             "><soap:Body><GetDraw xmlns=\"" + ns + "\"/></soap:Body></soap:Envelope>",
         "attributes"},
        {"8,000 attributes over many elements", SoapTestClient::envelope("GetDraw", ns, manyElements), "attributes"},
        {"elements nested 200 deep", SoapTestClient::envelope("GetDraw", ns, deep), "nested"},
    };
    for (const auto& c : cases) {
        const auto answer = client().post(c.body, ns + "GetDraw");
        EXPECT_EQ(answer.httpStatus, 500) << c.name;
        EXPECT_NE(answer.faultString().find(c.reason), std::string::npos) << c.name << ": " << answer.faultString();
    }
    // A record file carrying a bomb is not stored either.
    std::string bomb = "%3Cplist";
    for (int i = 0; i < 5000; ++i) bomb += "%20a" + std::to_string(i) + "%3D%22%22";
    bomb += "%2F%3E";
    EXPECT_EQ(client().call("UpdatePetData", withSession(owner, el("patdata", bomb))).httpStatus, 500);
    EXPECT_EQ(client().call("GetAllPetData", withSession(owner, "")).result(), "");
}

TEST_F(HostileLoadTest, RegistrationHasABudgetPerAddressAndReturningPlayersKeepHashSlots) {
    const auto player = signUp("player@example.com"); // signed in before: a returning player
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(client()
                      .call("Register", el("email", "n" + std::to_string(i) + "@example.com") + el("password", "pw"))
                      .json()["status"]
                      .asInt(),
                  1);
    const auto refused = client().call("Register", el("email", "n4@example.com") + el("password", "pw")).json();
    EXPECT_EQ(refused["status"].asInt(), 0);
    EXPECT_GE(refused["retryAfter"].asInt(), 1);
    auto other = newClient();
    other->sendFrom("127.0.0.2");
    EXPECT_EQ(other->call("Register", el("email", "n5@example.com") + el("password", "pw")).json()["status"].asInt(),
              1);
    service().clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(client().call("Register", el("email", "n4@example.com") + el("password", "pw")).json()["status"].asInt(),
              1);

    // Every slot ordinary hashing may use is taken, as by a registration flood.
    auto first = service().hasher().trySlot(PasswordHasher::Priority::Ordinary);
    auto second = service().hasher().trySlot(PasswordHasher::Priority::Ordinary);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(service().hasher().trySlot(PasswordHasher::Priority::Ordinary));
    auto newcomer = std::async(std::launch::async, [&] {
        auto c = newClient();
        c->sendFrom("127.0.0.3");
        return c->call("Register", el("email", "late@example.com") + el("password", "pw")).json()["status"].asInt();
    });
    // The returning player signs in all the same; the newcomer waits for a slot.
    EXPECT_EQ(logIn(player.email, "secret1").id, player.id);
    EXPECT_EQ(newcomer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    first.reset();
    second.reset();
    EXPECT_EQ(newcomer.get(), 1);
}

// The service's four workers here: ordinary hashes may hold two of them,
// one for each client address, and no more wait.
TEST_F(HostileLoadTest, AHashFloodIsRefusedAtOnceWhileReturningPlayersSignIn) {
    const auto player = signUp("player@example.com");
    auto first = service().hasher().trySlot(PasswordHasher::Priority::Ordinary);
    auto second = service().hasher().trySlot(PasswordHasher::Priority::Ordinary);
    ASSERT_TRUE(first && second);
    const auto fromAddress = [&](const std::string& address) {
        auto c = newClient();
        c->sendFrom(address);
        return c;
    };
    const auto waitForAdmitted = [&](int count) {
        const auto deadline = Steady::now() + std::chrono::seconds(5);
        while (service().hasher().ordinaryAdmitted() < count && Steady::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return service().hasher().ordinaryAdmitted() == count;
    };
    auto waiting = std::async(std::launch::async, [&] {
        return fromAddress("127.0.0.3")->call("Register", el("email", "a@example.com") + el("password", "pw")).json();
    });
    ASSERT_TRUE(waitForAdmitted(1));
    // Past its address's share, and past the queue, a call is refused at once.
    const auto sameAddress =
        fromAddress("127.0.0.3")->call("Register", el("email", "b@example.com") + el("password", "pw")).json();
    EXPECT_EQ(sameAddress["status"].asInt(), 0);
    EXPECT_GE(sameAddress["retryAfter"].asInt(), 1);
    auto alsoWaiting = std::async(std::launch::async, [&] {
        return fromAddress("127.0.0.4")->call("login", el("email", "nobody@example.com") + el("password", "pw")).json();
    });
    ASSERT_TRUE(waitForAdmitted(2));
    for (const char* method : {"login", "Register"}) {
        const auto full =
            fromAddress("127.0.0.5")->call(method, el("email", "c@example.com") + el("password", "pw")).json();
        EXPECT_EQ(full["status"].asInt(), 0) << method;
        EXPECT_GE(full["retryAfter"].asInt(), 1) << method;
    }
    // A refused login is no failure: that address is not slowed down for it.
    EXPECT_EQ(service().throttle().waitBeforeAttempt("c@example.com", "127.0.0.5"), 0);
    service().throttle().abandonAttempt("c@example.com", "127.0.0.5");
    // The returning player goes ahead of both.
    EXPECT_EQ(logIn(player.email, "secret1").id, player.id);
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    first.reset();
    second.reset();
    EXPECT_EQ(waiting.get()["status"].asInt(), 1);
    EXPECT_EQ(alsoWaiting.get()["status"].asInt(), 0);
    EXPECT_TRUE(waitForAdmitted(0));
}

TEST_F(HostileLoadTest, AStrangerGuessingCannotLockTheOwnerOut) {
    const auto owner = signUp("owner@example.com");
    auto stranger = newClient();
    stranger->sendFrom("127.0.0.2");
    const auto policy = LoginThrottle::accountPolicy();
    int refusedUnchecked = 0;
    for (int i = 0; i < 2 * policy.lockAfterFailures; ++i) {
        const auto answer =
            stranger->call("login", el("email", owner.email) + el("password", "guess" + std::to_string(i))).json();
        EXPECT_EQ(answer["status"].asInt(), 0);
        refusedUnchecked += answer.isMember("retryAfter");
        service().clock.advance(std::chrono::milliseconds(policy.maxPauseMs));
    }
    EXPECT_GT(refusedUnchecked, 0); // the stranger is locked out
    EXPECT_TRUE(
        stranger->call("login", el("email", owner.email) + el("password", "secret1")).json().isMember("retryAfter"));
    EXPECT_EQ(logIn(owner.email, "secret1").id, owner.id); // the owner is not
}

TEST_F(HostileLoadTest, FieldsLongerThanTheirRuleAreRefusedBeforeTheyAreKept) {
    const auto before = service().throttle().entries();
    for (int i = 0; i < 5; ++i) {
        const std::string email = std::string(300 + i, 'x') + "@example.com";
        EXPECT_EQ(client().call("login", el("email", email) + el("password", "pw")).json()["status"].asInt(), 0);
        EXPECT_EQ(client()
                      .call("login", el("email", "a" + std::to_string(i) + "@example.com") +
                                         el("password", std::string(129, 'p')))
                      .json()["status"]
                      .asInt(),
                  0);
    }
    EXPECT_EQ(service().throttle().entries(), before);
    EXPECT_EQ(client()
                  .call("Register", el("email", std::string(243, 'y') + "@example.com") + el("password", "pw"))
                  .json()["status"]
                  .asInt(),
              0); // 255 bytes
}

TEST_F(HostileLoadTest, TheListenBacklogIsTheSystemsMaximum) {
    std::ifstream limit("/proc/sys/net/core/somaxconn");
    int somaxconn = 0;
    ASSERT_TRUE(limit >> somaxconn);
    EXPECT_EQ(service().server().http().listenBacklog(), somaxconn);
    // The kernel's own view of the listening socket (ss shows the backlog as Send-Q).
    const std::string command = "ss -Hltn 'sport = :" + std::to_string(service().port()) + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512] = {};
    const bool got = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    if (!got) GTEST_SKIP() << "ss is not available";
    char state[32] = {};
    int receiveQueue = 0, sendQueue = 0;
    ASSERT_EQ(std::sscanf(line, "%31s %d %d", state, &receiveQueue, &sendQueue), 3) << line;
    EXPECT_EQ(sendQueue, somaxconn);
}

TEST_F(HostileLoadTest, PipelinedCallsAreAnsweredInOrder) {
    const int port = service().port();
    RawConnection c(port, "127.0.0.1");
    ASSERT_TRUE(c.send(post(port, "GetDraw", "") + post(port, "GetBulletin", "<id></id><type>4</type>") +
                       post(port, "GetDraw", "")));
    const auto answers = c.read(std::chrono::seconds(5), [](auto& t) { return hasAnswers(t, 3); });
    ASSERT_EQ(countOf(answers, "HTTP/1.1 200"), 3) << answers;
    const auto draw = answers.find("GetDrawResponse");
    const auto bulletin = answers.find("GetBulletinResponse");
    EXPECT_LT(draw, bulletin);
    EXPECT_LT(bulletin, answers.rfind("GetDrawResponse"));
}

TEST_F(HostileLoadTest, TheWsdlAddressIgnoresTheHostHeader) {
    const int port = service().port();
    RawConnection c(port, "127.0.0.1");
    ASSERT_TRUE(c.send("GET /Service/TrailmarkService?wsdl HTTP/1.1\r\nHost: evil.example.com\r\n\r\n"));
    const auto answer =
        c.read(std::chrono::seconds(5), [](auto& t) { return t.find("</wsdl:definitions>") != std::string::npos; });
    EXPECT_EQ(answer.find("evil"), std::string::npos);
    EXPECT_NE(answer.find("location=\"http://127.0.0.1:" + std::to_string(port) + "/Service/TrailmarkService\""),
              std::string::npos);
}

namespace {
class PublicUrlTest : public ServiceTest {
protected:
    RunningService::Setup setup() const override {
        auto s = ServiceTest::setup();
        s.http.publicUrl = "https://game.example.com/";
        return s;
    }
};
} // namespace

TEST_F(PublicUrlTest, TheWsdlAddressComesFromTheSettings) {
    const auto answer = client().get("/Service/TrailmarkService?wsdl");
    EXPECT_NE(answer.body.find("location=\"https://game.example.com/Service/TrailmarkService\""), std::string::npos);
}

TEST_F(HostileLoadTest, NamesThatHideOrReorderTextAreRefused) {
    const auto player = signUp("player@example.com");
    ASSERT_EQ(client().call("SetNickname", withSession(player, el("nickname", "Keeper"))).json()["status"].asInt(), 1);
    const struct {
        std::string sent; // as it stands in the envelope
        int status;
    } cases[] = {
        {"Bob&#0;by", 0},
        {"&#x0000;", 0},
        {"A&#00;", 0},
        {"\u200B\u200C", 0},
        {"\u2060", 0},
        {"\uFEFF \u200B", 0},
        {"abc\u202Edef", 0},
        {"\u2066x\u2069", 0},
        // Letters the game's fonts cannot draw.
        {"Zo\u00EB", 0},
        {"A\u200Db", 0},
        {"  Bob", 1},
    };
    for (const auto& c : cases) {
        const auto answer = client().call("SetNickname", withSession(player, "<nickname>" + c.sent + "</nickname>"));
        EXPECT_EQ(answer.json()["status"].asInt(), c.status) << c.sent;
        if (c.status == 0) {
            EXPECT_EQ(client().call("GetUserInfo", withSession(player, "")).json()["nickname"].asString(), "Keeper")
                << c.sent;
        }
    }
}
