#include "http/TrustedProxies.h"
#include "support/ServiceFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace trailmark::test {

namespace {

TEST(TrustedProxies, TheClientIsTheRightMostForwardedAddressNoProxyVouchesFor) {
    const TrustedProxies proxies({"127.0.0.1", "10.0.0.7", "::1"});
    struct Case {
        const char* peer;
        std::vector<std::string> forwardedFor;
        const char* client;
    };
    const Case cases[] = {
        {"127.0.0.2", {"203.0.113.9"}, "127.0.0.2"}, // an untrusted peer names nobody
        {"127.0.0.1", {}, "127.0.0.1"},
        {"127.0.0.1", {"203.0.113.9"}, "203.0.113.9"},
        {"::1", {" 203.0.113.9 "}, "203.0.113.9"},
        // What the client wrote itself sits left of what the proxy appended.
        {"127.0.0.1", {"6.6.6.6, 203.0.113.9"}, "203.0.113.9"},
        {"127.0.0.1", {"6.6.6.6", "203.0.113.9"}, "203.0.113.9"},
        // A chain of trusted proxies is walked past.
        {"127.0.0.1", {"6.6.6.6, 203.0.113.9, 10.0.0.7"}, "203.0.113.9"},
        {"127.0.0.1", {"10.0.0.7"}, "10.0.0.7"},
        {"127.0.0.1", {"2001:DB8:0:0::1"}, "2001:db8::1"},
        {"127.0.0.1", {"::ffff:198.51.100.4"}, "198.51.100.4"},
        // Malformed values count as none.
        {"127.0.0.1", {""}, "127.0.0.1"},
        {"127.0.0.1", {"unknown"}, "127.0.0.1"},
        {"127.0.0.1", {"203.0.113.9:4711"}, "127.0.0.1"},
        {"127.0.0.1", {"[2001:db8::1]"}, "127.0.0.1"},
        {"127.0.0.1", {"203.0.113.9,"}, "127.0.0.1"},
        {"127.0.0.1", {"6.6.6.6, junk"}, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& value : c.forwardedFor) shown += "[" + value + "]";
        EXPECT_EQ(proxies.clientAddress(c.peer, c.forwardedFor), c.client) << c.peer << " " << shown;
    }
    EXPECT_EQ(TrustedProxies::parseList("127.0.0.1, ::1").size(), 2u);
    for (const char* bad : {"", "127.0.0.1,", "localhost", "10.0.0.0/8"})
        EXPECT_THROW(TrustedProxies::parseList(bad), std::invalid_argument) << bad;
}

// The service behind a proxy on 127.0.0.1; other loopback addresses stand for
// clients that reach it directly.
class TrustedProxyTest : public ServiceTest {
protected:
    RunningService::Setup setup() const override {
        auto s = ServiceTest::setup();
        s.http.trustedProxies = {"127.0.0.1"};
        s.http.maxConnectionsPerAddress = 4;
        s.registrationsBurst = 3;
        return s;
    }

    Json::Value guess(SoapTestClient& from, const std::string& email) {
        return from.call("login", el("email", email) + el("password", "wrong")).json();
    }
};

TEST_F(TrustedProxyTest, AForwardedAddressFromAnUntrustedPeerIsIgnored) {
    const auto owner = signUp("owner@example.com");
    auto direct = newClient();
    direct->sendFrom("127.0.0.2");
    const auto policy = LoginThrottle::accountPolicy();
    // A new forged address with every guess: all of them count against the real one.
    for (int i = 0; i <= policy.freeFailures; ++i) {
        direct->forwardFor("203.0.113." + std::to_string(i + 1));
        const auto answer = guess(*direct, owner.email);
        EXPECT_EQ(answer["status"].asInt(), 0);
        EXPECT_FALSE(answer.isMember("retryAfter")) << i;
    }
    direct->forwardFor("198.51.100.1");
    EXPECT_TRUE(guess(*direct, owner.email).isMember("retryAfter"));
    const auto lines = service().logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" 127.0.0.2 login "), std::string::npos) << lines.back();
}

TEST_F(TrustedProxyTest, GuessesThroughTheProxyAreThrottledPerForwardedAddressAndCountedPerAccount) {
    const auto owner = signUp("owner@example.com");
    const auto pair = LoginThrottle::accountPolicy();
    const auto wide = LoginThrottle::accountWidePolicy();
    auto viaProxy = newClient(); // from 127.0.0.1, the trusted proxy
    auto from = [&](const std::string& address) -> SoapTestClient& {
        viaProxy->forwardFor("6.6.6.6, " + address); // the left entry is the client's own say
        return *viaProxy;
    };
    int failures = 0;
    for (int i = 0; i <= pair.freeFailures; ++i, ++failures)
        EXPECT_FALSE(guess(from("203.0.113.1"), owner.email).isMember("retryAfter")) << i;
    EXPECT_TRUE(guess(from("203.0.113.1"), owner.email).isMember("retryAfter"));
    // The second address is checked at once: the first one's pause is its own.
    auto second = guess(from("203.0.113.2"), owner.email);
    EXPECT_EQ(second["status"].asInt(), 0);
    EXPECT_FALSE(second.isMember("retryAfter"));
    ++failures;

    // Past the per-address pauses, guesses spread over forwarded addresses
    // still add up on the account.
    const std::vector<std::string> spread = {"203.0.113.1", "203.0.113.2", "203.0.113.3", "203.0.113.4"};
    for (std::size_t i = 0; failures <= wide.freeFailures; ++i, ++failures) {
        service().clock.advance(std::chrono::milliseconds(pair.maxPauseMs));
        EXPECT_FALSE(guess(from(spread[i % spread.size()]), owner.email).isMember("retryAfter")) << i;
    }
    EXPECT_TRUE(guess(from("203.0.113.99"), owner.email).isMember("retryAfter"));
    // The owner, from where he signed in before, is spared the account-wide pause.
    viaProxy->forwardFor("");
    EXPECT_EQ(logIn(owner.email, "secret1").id, owner.id);
}

TEST_F(TrustedProxyTest, TheRegistrationBudgetFollowsTheForwardedAddress) {
    auto viaProxy = newClient();
    auto reg = [&](const std::string& address, const std::string& email) {
        viaProxy->forwardFor(address);
        return viaProxy->call("Register", el("email", email) + el("password", "pw")).json();
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reg("203.0.113.1", "a" + std::to_string(i) + "@example.com")["status"].asInt(), 1) << i;
    const auto refused = reg("203.0.113.1", "a3@example.com");
    EXPECT_EQ(refused["status"].asInt(), 0);
    EXPECT_GE(refused["retryAfter"].asInt(), 1);
    EXPECT_EQ(reg("203.0.113.2", "b@example.com")["status"].asInt(), 1);
    EXPECT_EQ(reg("", "c@example.com")["status"].asInt(), 1); // the proxy's own address has its own budget
}

// A keep-alive connection from `source`, or -1.
int connectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the connection answers a WSDL request (within a bounded wait).
bool answers(int fd) {
    static constexpr char request[] = "GET /Service/TrailmarkService?wsdl HTTP/1.1\r\nHost: t\r\n\r\n";
    if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) < 0) return false;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1) return false;
    char head[16] = {};
    const auto got = ::recv(fd, head, sizeof head - 1, 0);
    return got > 0 && std::string(head).rfind("HTTP/1.1 200", 0) == 0;
}

TEST_F(TrustedProxyTest, TheTrustedProxyIsNotHeldToTheConnectionsPerAddress) {
    auto openAndAsk = [&](const char* source, int count) {
        std::vector<int> fds;
        int answered = 0;
        for (int i = 0; i < count; ++i) {
            const int fd = connectFrom(source, service().port());
            if (fd < 0) continue;
            fds.push_back(fd);
            answered += answers(fd);
        }
        for (const int fd : fds) ::close(fd);
        return answered;
    };
    EXPECT_EQ(openAndAsk("127.0.0.2", 6), 4);
    EXPECT_EQ(openAndAsk("127.0.0.1", 12), 12);
}

} // namespace

} // namespace trailmark::test
