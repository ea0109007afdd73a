/*
 * Runs the HTTP client against small servers in the same process, on loopback ports, to provoke
 * success, server errors, refusals, time-outs, size limits and connection reuse. A test sends
 * requests and then drains the completion queue; the callbacks run in that drain and copy the
 * outcome into an Answer owned by the test. Server handlers run on other threads, so the flags and
 * ports they share with the test are atomic or guarded by a mutex. The client is one shared
 * instance, so the tear-downs put back the limits that tests change.
 */
#include "net/HttpClient.h"

#include "core/CompletionQueue.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using glen::HttpClient;
using glen::HttpRequest;
using glen::HttpResponse;
using glen::Ptr;

namespace {

// Sets an outside flag when destroyed, which lets a test see when the last reference goes. The
// flag must outlive the object.
struct Target : glen::Ref {
    explicit Target(bool* gone) : gone_(gone) {}
    ~Target() override { *gone_ = true; }
    bool* gone_;
};

// The status starts at -1, which differs both from an HTTP status and from the 0 of a request that
// got no response, so an untouched record is recognisable.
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
            // Body and headers come back in one string, so a single comparison shows that all
            // three arrived unchanged.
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
            // Waiting gives up the mutex, so the tear-down can set the flag. The predicate covers
            // a release that came before the wait as well as spurious wake-ups, and the 10 s bound
            // it in any case.
            stallRelease.wait_for(lock, 10s, [this] { return released; });
            res.set_content("late", "text/plain");
        });
        server.set_keep_alive_max_count(1); // close at once, so stop() need not wait
        // Binding to a free port avoids clashes with other programs, and doing it before the
        // thread starts means url() can use the number at once.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // The loop that follows holds the test back until the server runs, because a stop() issued
        // before that would have nothing to stop and the join would hang.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        HttpClient::instance().setTimeouts(30s, 60s);
    }
    void TearDown() override {
        {
            // The flag changes under the mutex, so a handler that has just tested it and is about
            // to sleep cannot miss the notification.
            std::lock_guard lock(stallMutex);
            released = true;
        }
        stallRelease.notify_all();
        // The stalled handler has to be released before this point: the listening thread ends only
        // after its handlers have, and the join would otherwise sit out the rest of the 10 s.
        server.stop();
        thread.join();
        HttpClient::instance().setTimeouts(30s, 60s);
    }

    std::string url(const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // The callback holds the answer by reference, so the answer must stay alive until the
    // completion queue has been drained.
    Ptr<HttpRequest> post(const std::string& to, Answer& answer, glen::Ref* target = nullptr) {
        auto req = HttpRequest::create();
        req->setMethod(HttpRequest::Method::Post);
        req->setUrl(to);
        req->setHeaders({"Content-Type: text/xml; charset=utf-8", "SOAPAction: http://ns.example/login"});
        static const char body[] = "<a>\xE5\xB0\x8F\0zero</a>";
        // The body holds a zero byte, so its length comes from the array and not from a string
        // function: 16 bytes with the terminator, 15 to send. Measured as a C string it would end
        // after 6.
        req->setRequestData(body, sizeof body - 1);
        req->setTag("login");
        req->setResponseCallback(target, [&answer](HttpClient&, HttpResponse& r) {
            answer.delivered = true;
            answer.succeeded = r.succeeded();
            answer.status = r.responseCode();
            // Copying by range keeps zero bytes that a C string would end at.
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
    // Read and written under stallMutex.
    bool released = false;
};

TEST_F(HttpClientTest, SuccessfulPostCarriesHeadersAndBinaryBody) {
    Answer answer;
    HttpClient::instance().send(post(url("/soap"), answer));
    EXPECT_FALSE(answer.delivered); // never on the caller's stack
    // Once this returns the answers have been delivered, so the checks need no waiting of their
    // own.
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    EXPECT_TRUE(answer.succeeded);
    EXPECT_EQ(answer.status, 200);
    // The length is given explicitly because the expected text contains a zero byte, at which the
    // plain constructor would stop.
    EXPECT_EQ(
        answer.body,
        std::string("echo:<a>\xE5\xB0\x8F\0zero</a>|http://ns.example/login|text/xml; charset=utf-8",
                    sizeof("echo:<a>\xE5\xB0\x8F\0zero</a>|http://ns.example/login|text/xml; charset=utf-8") - 1));
    EXPECT_EQ(answer.tag, "login");
    EXPECT_EQ(answer.error, "");
}

TEST_F(HttpClientTest, ServerErrorIsDeliveredAsNotSucceededWithItsBody) {
    Answer answer;
    HttpClient::instance().send(post(url("/fault"), answer));
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    // An HTTP error counts as not succeeded, yet status and body still reach the caller, who may
    // need the fault text.
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, "<fault/>");
}

TEST_F(HttpClientTest, RefusedConnectionGivesAnErrorText) {
    // A port that was just free and has no listener.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialising leaves the port at 0, which asks the system to choose a free one when
    // binding.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The chosen port is read back before the socket is closed. The socket was bound but never
    // listened, so a connection to that port finds nobody.
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);

    Answer answer;
    // The port is stored in network byte order and has to be converted before it goes into the
    // URL.
    HttpClient::instance().send(post("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/", answer));
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    EXPECT_FALSE(answer.succeeded);
    // Status 0 tells that no HTTP response arrived at all; the reason is in the error text.
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.error.empty());
}

TEST_F(HttpClientTest, StalledServerTimesOutAndTheNextRequestFollows) {
    HttpClient::instance().setTimeouts(2s, 1s);
    Answer slow, quick;
    // Started before both sends, so the measured time covers the stalled request and the one
    // behind it.
    auto start = std::chrono::steady_clock::now();
    HttpClient::instance().send(post(url("/stall"), slow));
    HttpClient::instance().send(post(url("/soap"), quick));
    glen::CompletionQueue::instance().drainInOrder();
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(slow.delivered);
    EXPECT_FALSE(slow.succeeded);
    EXPECT_FALSE(slow.error.empty());
    EXPECT_LT(waited, 4s);        // the 1 s read time-out, not the 10 s stall
    EXPECT_TRUE(quick.succeeded); // queued behind the stalled one, then on a new connection
}

TEST_F(HttpClientTest, TheRequestKeepsItsTargetAliveUntilDelivery) {
    bool gone = false;
    Answer answer;
    {
        // The local pointer goes at the end of this block. From then on only the pending request
        // can keep the target alive.
        auto target = glen::makePtr<Target>(&gone);
        HttpClient::instance().send(post(url("/soap"), answer, target.get()));
    }
    EXPECT_FALSE(gone);
    glen::CompletionQueue::instance().drainInOrder();
    EXPECT_TRUE(answer.delivered);
    // Delivery must also let go of the target, or it would leak.
    EXPECT_TRUE(gone);
}

TEST_F(HttpClientTest, HttpsUrlsAreAccepted) {
    // No TLS server here: a refused https connection must fail as a transport
    // error, not as an unsupported protocol.
    Answer answer;
    // Expects nothing to listen on port 1 of the local machine.
    HttpClient::instance().send(post("https://127.0.0.1:1/", answer));
    glen::CompletionQueue::instance().drainInOrder();
    ASSERT_TRUE(answer.delivered);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.error.find("Protocol"), std::string::npos) << answer.error;
}

// A service that keeps connections open, as real ones do, and answers with
// the client port it saw, so a test can count the connections it accepted.
class KeepAliveServer {
public:
    KeepAliveServer() {
        server.Post("/port", [this](const httplib::Request& req, httplib::Response& res) {
            std::this_thread::sleep_for(50ms); // the burst overlaps
            {
                std::lock_guard lock(mutex);
                // A connection keeps its client port for life, so repeated calls over it add
                // nothing and the size of the set counts connections. The lock is needed because
                // handlers may run on several server threads.
                ports.insert(req.remote_port);
            }
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        server.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(200ms);
            res.set_content("slow", "text/plain");
        });
        server.Post("/big", [](const httplib::Request&, httplib::Response& res) {
            // 2 << 20 is 2,097,152 bytes, twice the client's usual limit of 1 << 20. Content set
            // in one go is sent with its length announced.
            res.set_content(std::string(2 << 20, 'x'), "text/plain");
        });
        server.Post("/bigchunked", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // The offset is the number of bytes written so far. With pieces of 64 KiB the
                // provider writes 32 times, reaches exactly 2 MiB and then ends the answer; the
                // stopping flag ends it sooner.
                if (offset >= (2u << 20) || stopping) {
                    sink.done();
                    return true;
                }
                const std::string piece(64 << 10, 'y');
                // A failed write, as when the client has hung up, returns false and ends the
                // provider.
                return sink.write(piece.data(), piece.size());
            });
        });
        server.Post("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // One byte goes out for each offset from 0 to 200, so 201 bytes at 50 ms each take
                // just over 10 s. The stopping flag cuts this to one more pause at most.
                if (stopping || offset > 200) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(50ms);
                return sink.write("z", 1);
            });
        });
        server.set_keep_alive_max_count(1000); // many calls on one connection, as a real service allows
        // At 1 s the server keeps an idle connection longer than the 700 ms pause in the idle
        // test, so it is the client that closes it there.
        server.set_keep_alive_timeout(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~KeepAliveServer() {
        // Set before stop(), so that running providers end at their next call and the join need
        // not wait for the whole trickle.
        stopping = true;
        server.stop();
        thread.join();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    size_t connections() {
        // Handlers may still be adding ports on the server's threads while the test asks.
        std::lock_guard lock(mutex);
        return ports.size();
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::set<int> ports;
};

class HttpClientLimitsTest : public HttpClientTest {
protected:
    void TearDown() override {
        // The client outlives the test, so a short idle time, deadline or size limit left behind
        // would disturb the tests that follow. The base class then restores the time-outs and
        // stops its server.
        HttpClient::instance().setIdleTime(2s);
        HttpClient::instance().setDeadline(120s);
        HttpClient::instance().setMaxAnswerBytes(1 << 20);
        HttpClientTest::TearDown();
    }
    // Sends a plain POST to each URL at once and delivers every answer.
    std::vector<Answer> sendAll(const std::vector<std::string>& urls, size_t limit = 0) {
        // Sized in full before the first send: each callback refers to its own element, and
        // growing the vector would move the elements away from under them.
        std::vector<Answer> answers(urls.size());
        for (size_t i = 0; i < urls.size(); ++i) {
            auto req = post(urls[i], answers[i]);
            // A limit of 0 leaves the client-wide limit in force; another value replaces it for
            // this request.
            req->setMaxAnswerBytes(limit);
            HttpClient::instance().send(req);
        }
        glen::CompletionQueue::instance().drainInOrder();
        // The drain has run the callbacks by now, so nothing refers to the elements when the
        // vector is handed over.
        return answers;
    }
};

TEST_F(HttpClientLimitsTest, ABurstToOneServiceSharesOneConnectionThatClosesWhenIdle) {
    KeepAliveServer service;
    // Short enough that the later pause of 700 ms clearly exceeds it, long enough for the next
    // call to follow within it.
    HttpClient::instance().setIdleTime(300ms);
    auto burst = sendAll(std::vector<std::string>(8, service.url("/port")));
    for (const auto& a : burst) EXPECT_TRUE(a.succeeded) << a.error;
    EXPECT_EQ(service.connections(), 1u);
    // Within the idle time the same connection carries the next call.
    auto next = sendAll({service.url("/port")});
    // The body is the client port the server saw, so equal bodies mean the same connection.
    EXPECT_EQ(next[0].body, burst[0].body);
    EXPECT_EQ(service.connections(), 1u);
    // After it the client has closed it: the next call needs a new one.
    std::this_thread::sleep_for(700ms);
    auto later = sendAll({service.url("/port")});
    EXPECT_TRUE(later[0].succeeded) << later[0].error;
    EXPECT_NE(later[0].body, burst[0].body);
    EXPECT_EQ(service.connections(), 2u);
}

TEST_F(HttpClientLimitsTest, WaitingForTheConnectionIsNotSilence) {
    KeepAliveServer service;
    // The read time-out of 500 ms is well over one answer's 200 ms, so a request could fail here
    // only if its time in the queue were counted.
    HttpClient::instance().setTimeouts(2s, 500ms);
    // Six answers of 200 ms each, one after another: the last waits 1 s for
    // the connection, longer than the read time-out.
    auto answers = sendAll(std::vector<std::string>(6, service.url("/slow")));
    for (const auto& a : answers) EXPECT_TRUE(a.succeeded) << a.error;
}

TEST_F(HttpClientLimitsTest, AnAnswerOverTheSizeLimitFails) {
    KeepAliveServer service;
    struct Case {
        const char* path;
        size_t requestLimit;
        bool succeeds;
    } cases[] = {
        {"/big", 0, false},              // announced length over the client's 1 MiB
        {"/bigchunked", 0, false},       // no length announced: counted as it arrives
        {"/big", 4u << 20, true},        // the request's own larger limit
        {"/bigchunked", 2u << 20, true}, // exactly at the limit
        {"/bigchunked", (2u << 20) - 1, false},
    };
    for (const auto& c : cases) {
        auto answers = sendAll({service.url(c.path)}, c.requestLimit);
        SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.requestLimit));
        EXPECT_EQ(answers[0].succeeded, c.succeeds) << answers[0].error;
        if (c.succeeds) {
            EXPECT_EQ(answers[0].body.size(), 2u << 20);
        } else {
            EXPECT_NE(answers[0].error.find("larger than"), std::string::npos) << answers[0].error;
            // Bytes that arrived before the limit was passed are dropped, so a caller never gets a
            // truncated body.
            EXPECT_TRUE(answers[0].body.empty());
        }
    }
}

TEST_F(HttpClientLimitsTest, ATrickledAnswerEndsAtTheDeadline) {
    KeepAliveServer service;
    HttpClient::instance().setTimeouts(2s, 1s); // a byte every 50 ms never looks silent
    HttpClient::instance().setDeadline(600ms);
    const auto start = std::chrono::steady_clock::now();
    auto answers = sendAll({service.url("/trickle")});
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(answers[0].succeeded);
    EXPECT_NE(answers[0].error.find("no complete answer within 600 ms"), std::string::npos) << answers[0].error;
    // The lower bound shows that the deadline ended the answer and not some earlier failure; 50 ms
    // are allowed for timer inaccuracy.
    EXPECT_GE(waited, 550ms);
    EXPECT_LT(waited, 3s); // the whole trickle would take over 10 s
    // The client still serves the next request.
    HttpClient::instance().setDeadline(120s);
    EXPECT_TRUE(sendAll({service.url("/port")})[0].succeeded);
}

} // namespace
