#include "net/HttpClient.h"

#include "core/CompletionQueue.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using glen::HttpClient;
using glen::HttpRequest;
using glen::HttpResponse;
using glen::Ptr;

namespace {

struct Target : glen::Ref {
    explicit Target(bool* gone) : gone_(gone) {}
    ~Target() override { *gone_ = true; }
    bool* gone_;
};

struct Answer {
    bool delivered = false;
    bool succeeded = false;
    long status = -1;
    std::string body, error, tag;
};

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Post("/soap", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("echo:" + req.body + "|" + req.get_header_value("SOAPAction") + "|" +
                                req.get_header_value("Content-Type"),
                            "text/xml");
        });
        server.Post("/fault", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<fault/>", "text/xml");
        });
        server.Post("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(stallMutex);
            stallRelease.wait_for(lock, 10s, [this] { return released; });
            res.set_content("late", "text/plain");
        });
        server.set_keep_alive_max_count(1); // close at once, so stop() need not wait
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        HttpClient::instance().setTimeouts(30s, 60s);
    }
    void TearDown() override {
        {
            std::lock_guard lock(stallMutex);
            released = true;
        }
        stallRelease.notify_all();
        server.stop();
        thread.join();
        HttpClient::instance().setTimeouts(30s, 60s);
    }

    std::string url(const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

    Ptr<HttpRequest> post(const std::string& to, Answer& answer, glen::Ref* target = nullptr) {
        auto req = HttpRequest::create();
        req->setMethod(HttpRequest::Method::Post);
        req->setUrl(to);
        req->setHeaders({"Content-Type: text/xml; charset=utf-8", "SOAPAction: http://ns.example/login"});
        static const char body[] = "<a>\xE5\xB0\x8F\0zero</a>";
        req->setRequestData(body, sizeof body - 1);
        req->setTag("login");
        req->setResponseCallback(target, [&answer](HttpClient&, HttpResponse& r) {
            answer.delivered = true;
            answer.succeeded = r.succeeded();
            answer.status = r.responseCode();
            answer.body.assign(r.responseData().begin(), r.responseData().end());
            answer.error = r.errorBuffer();
            answer.tag = r.request()->tag();
        });
        return req;
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex stallMutex;
    std::condition_variable stallRelease;
    bool released = false;
};

TEST_F(HttpClientTest, SuccessfulPostCarriesHeadersAndBinaryBody) {
    Answer answer;
    HttpClient::instance().send(post(url("/soap"), answer));
    EXPECT_FALSE(answer.delivered); // never on the caller's stack
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    EXPECT_TRUE(answer.succeeded);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, std::string("echo:<a>\xE5\xB0\x8F\0zero</a>|http://ns.example/login|text/xml; charset=utf-8",
                                       sizeof("echo:<a>\xE5\xB0\x8F\0zero</a>|http://ns.example/login|text/xml; charset=utf-8") - 1));
    EXPECT_EQ(answer.tag, "login");
    EXPECT_EQ(answer.error, "");
}

TEST_F(HttpClientTest, ServerErrorIsDeliveredAsNotSucceededWithItsBody) {
    Answer answer;
    HttpClient::instance().send(post(url("/fault"), answer));
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, "<fault/>");
}

TEST_F(HttpClientTest, RefusedConnectionGivesAnErrorText) {
    // A port that was just free and has no listener.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);

    Answer answer;
    HttpClient::instance().send(post("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", answer));
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.error.empty());
}

TEST_F(HttpClientTest, StalledServerTimesOutWhileOthersComplete) {
    HttpClient::instance().setTimeouts(2s, 1s);
    Answer slow, quick;
    auto start = std::chrono::steady_clock::now();
    HttpClient::instance().send(post(url("/stall"), slow));
    HttpClient::instance().send(post(url("/soap"), quick));
    glen::CompletionQueue::instance().drainInOrder();
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(slow.delivered);
    EXPECT_FALSE(slow.succeeded);
    EXPECT_FALSE(slow.error.empty());
    EXPECT_LT(waited, 4s); // the 1 s read time-out, not the 10 s stall
    EXPECT_TRUE(quick.succeeded);
}

TEST_F(HttpClientTest, TheRequestKeepsItsTargetAliveUntilDelivery) {
    bool gone = false;
    Answer answer;
    {
        auto target = glen::makePtr<Target>(&gone);
        HttpClient::instance().send(post(url("/soap"), answer, target.get()));
    }
    EXPECT_FALSE(gone);
    glen::CompletionQueue::instance().drainInOrder();
    EXPECT_TRUE(answer.delivered);
    EXPECT_TRUE(gone);
}

TEST_F(HttpClientTest, HttpsUrlsAreAccepted) {
    // No TLS server here: a refused https connection must fail as a transport
    // error, not as an unsupported protocol.
    Answer answer;
    HttpClient::instance().send(post("https://127.0.0.1:1/", answer));
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.error.find("Protocol"), std::string::npos) << answer.error;
}

} // namespace
