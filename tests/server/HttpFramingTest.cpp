// Request heads whose framing two readers could take differently are refused
// (RFC 9112), and a refusal sent before the body is read reaches the client.
#include "support/RawConnection.h"
#include "support/ServiceFixture.h"

#include <cstdio>
#include <fstream>

using namespace trailmark;
using namespace trailmark::test;

namespace {

const std::string ns = "http://trailmark.marbleglen.local/";

class HttpFramingTest : public ServiceTest {};

std::string head(const std::string& requestLine, const std::string& fields) {
    return requestLine + "\r\n" + fields + "\r\n";
}

std::string chunked(const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

} // namespace

TEST_F(HttpFramingTest, HeadsThatCouldBeReadTwoWaysAreRefusedAndTheConnectionCloses) {
    const int port = service().port();
    const auto owner = signUp("owner@example.com");
    const std::string draw = SoapTestClient::envelope("GetDraw", ns, "");
    const std::string length = "Content-Length: " + std::to_string(draw.size()) + "\r\n";
    const std::string action = "SOAPAction: " + ns + "GetDraw\r\n";
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string line = "POST /Service/TrailmarkService HTTP/1.1";
    // Sent after each request on the same connection: it runs only when the
    // service kept reading, and then as its own call.
    const std::string hidden =
        SoapTestClient::envelope("UpdateUserInfo", ns, withSession(owner, el("MYDIAMOND", "999")));
    const std::string smuggled =
        head(line, host + "SOAPAction: " + ns + "UpdateUserInfo\r\nContent-Length: " + std::to_string(hidden.size()) +
                       "\r\n") +
        hidden;
    struct Case {
        const char* name;
        std::string request;
        const char* status; // the first answer's status line
        bool staysOpen;
    };
    const Case cases[] = {
        {"plain", head(line, host + action + length) + draw, "HTTP/1.1 200", true},
        {"chunked", head(line, host + action + "Transfer-Encoding: chunked\r\n") + chunked(draw), "HTTP/1.1 200", true},
        {"a length and a coding",
         head(line, host + action + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") + chunked(draw),
         "HTTP/1.1 400", false},
        {"a blank before the colon", head(line, host + action + "Transfer-Encoding : chunked\r\n") + chunked(draw),
         "HTTP/1.1 400", false},
        {"a tab before the colon", head(line, host + "SOAPAction\t: " + ns + "GetDraw\r\n" + length) + draw,
         "HTTP/1.1 400", false},
        {"differing lengths", head(line, host + action + length + "Content-Length: 4\r\n") + draw, "HTTP/1.1 400",
         false},
        {"a list of differing lengths",
         head(line, host + action + "Content-Length: " + std::to_string(draw.size()) + ", 4\r\n") + draw,
         "HTTP/1.1 400", false},
        {"the same length twice", head(line, host + action + length + length) + draw, "HTTP/1.1 200", true},
        {"a length that is no number", head(line, host + action + "Content-Length: +12\r\n") + draw, "HTTP/1.1 400",
         false},
        {"a control character", head(line, host + "X-Note: a\x01z\r\n" + action + length) + draw, "HTTP/1.1 400",
         false},
        {"DEL in a value", head(line, host + "X-Note: a\x7fz\r\n" + action + length) + draw, "HTTP/1.1 400", false},
        {"a tab in a value", head(line, host + "X-Note: a\tz\r\n" + action + length) + draw, "HTTP/1.1 200", true},
        {"a coding layered on chunked",
         head(line, host + action + "Transfer-Encoding: gzip, chunked\r\n") + chunked(draw), "HTTP/1.1 501", false},
        {"an unknown coding", head(line, host + action + "Transfer-Encoding: gzip\r\n") + chunked(draw), "HTTP/1.1 501",
         false},
        {"chunked twice",
         head(line, host + action + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") + chunked(draw),
         "HTTP/1.1 501", false},
        {"an absolute-form target",
         head("POST http://127.0.0.1/Service/TrailmarkService HTTP/1.1", host + action + length) + draw, "HTTP/1.1 200",
         true},
        {"an absolute-form target with a query",
         head("POST HTTP://game.example.com:80/Service/TrailmarkService?wsdl HTTP/1.1", host + action + length) + draw,
         "HTTP/1.1 200", true},
        {"HTTP/1.1 without Host", head(line, action + length) + draw, "HTTP/1.1 400", false},
        {"a coding in HTTP/1.0",
         head("POST /Service/TrailmarkService HTTP/1.0", action + "Transfer-Encoding: chunked\r\n") + chunked(draw),
         "HTTP/1.1 400", false},
        {"two Host headers", head(line, host + host + action + length) + draw, "HTTP/1.1 400", false},
        {"HTTP/1.0 without Host",
         head("POST /Service/TrailmarkService HTTP/1.0", action + length + "Connection: keep-alive\r\n") + draw,
         "HTTP/1.1 200", true},
    };
    for (const auto& c : cases) {
        RawConnection connection(port, "127.0.0.1");
        ASSERT_TRUE(connection.send(c.request + smuggled)) << c.name;
        const auto answer = connection.read(std::chrono::seconds(5), [&](const std::string& text) {
            return c.staysOpen ? text.find("UpdateUserInfoResponse") != std::string::npos : false;
        });
        EXPECT_TRUE(answer.starts_with(c.status)) << c.name << ": " << answer.substr(0, 120);
        if (c.staysOpen) {
            EXPECT_NE(answer.find("UpdateUserInfoResponse"), std::string::npos) << c.name;
        } else {
            EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.name;
            EXPECT_TRUE(connection.closedWithin(std::chrono::seconds(5))) << c.name;
            EXPECT_EQ(answer.find("UpdateUserInfoResponse"), std::string::npos) << c.name;
            EXPECT_FALSE(connection.wasReset()) << c.name;
        }
        // Only the requests that kept the connection ran the call after them.
        const auto diamonds = client().call("GetUserInfo", withSession(owner, "")).json()["MYDIAMOND"].asInt();
        EXPECT_EQ(diamonds, c.staysOpen ? 999 : 0) << c.name;
        if (c.staysOpen) client().call("UpdateUserInfo", withSession(owner, el("MYDIAMOND", "0")));
    }
}

// Python's urllib sends the whole body before it reads the answer, and
// reports a reset in place of an answer it has not read yet.
TEST_F(HttpFramingTest, AnOrdinaryClientReadsThe413) {
    if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const auto script = folder_ / "post.py";
    std::ofstream(script) << R"(import sys, urllib.request, urllib.error
url = "http://127.0.0.1:%s/Service/TrailmarkService" % sys.argv[1]
body = b"<" + b"a" * (3 << 20)
def chunks():
    for i in range(48):
        yield b"a" * 65536
for name, data in (("declared", body), ("chunked", chunks())):
    request = urllib.request.Request(url, data=data, method="POST",
                                     headers={"SOAPAction": "http://trailmark.marbleglen.local/GetDraw"})
    try:
        urllib.request.urlopen(request, timeout=20)
        print(name, "answered")
    except urllib.error.HTTPError as error:
        print(name, error.code, error.read().decode().strip())
    except Exception as error:
        print(name, "failed:", type(error).__name__, error)
)";
    const std::string command = "python3 " + script.string() + " " + std::to_string(service().port()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("declared 413 request body too large"), std::string::npos) << output;
    EXPECT_NE(output.find("chunked 413 request body too large"), std::string::npos) << output;
    EXPECT_EQ(client().call("GetDraw", "").httpStatus, 200);
}
