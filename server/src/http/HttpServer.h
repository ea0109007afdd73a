#pragma once

#include "common/Logger.h"
#include "http/LingeringClose.h"
#include "http/TrustedProxies.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace trailmark {

// An event-driven HTTP/1.1 server (libmicrohttpd on epoll) that hands every
// complete request to a pool of worker threads. Idle and half-sent connections
// cost a socket and a few kilobytes, never a thread, so keep-alive clients and
// slow senders cannot take the workers away from other callers. Each request
// must arrive within a deadline for its header and one for its body, however
// slowly it trickles in; bodies are capped whatever their framing; heads whose
// framing could be read two ways are refused (RequestFraming); connections
// are limited in all (by the open-file budget too) and per client address.
class HttpServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 8080;                    // 0 picks a free port
        std::string tlsCertificate, tlsKey; // PEM files: serve HTTPS
        int threads = 64;                   // workers running the calls that may wait long (password hashes)
        // Workers of their own for calls that wait on the network (a remote
        // database), so a flood of slow calls of the other kind cannot hold
        // them up; 0: none, such calls go to the workers above.
        int networkThreads = 0;
        int eventThreads = 0; // 0: one per processor the process may use, at most 8
        std::size_t maxRequestBytes = 1 << 20;
        int keepAliveSeconds = 5; // silence after which a connection is closed
        // A request's header must be complete this long after the connection is
        // ready for it (idle time counts: a slow first byte cannot be told from
        // a pause), and its body this long after the header.
        int headerSeconds = 5;
        int bodySeconds = 10;
        // Cut to what the open-file limit allows (see DescriptorBudget).
        int maxConnections = 10000;
        int maxConnectionsPerAddress = 256; // 0: no limit
        // Reverse proxies (IP addresses) whose X-Forwarded-For names the
        // client; they are spared the per-address connection limit, which
        // the proxy applies per client itself. Throws std::invalid_argument
        // (from the constructor) on an entry that is not an address.
        std::vector<std::string> trustedProxies;
        // Refused connections (no descriptor, the connection limit) are
        // logged at most once in this many seconds.
        int shortageReportSeconds = 10;
    };

    struct Request {
        std::string method;
        std::string path;
        // The client: the TCP peer, or, from a trusted proxy, the address it forwards.
        std::string remoteAddress;
        std::map<std::string, std::string> headers; // names in lower case
        std::map<std::string, std::string> query;
        std::string body;
        const std::string* header(const std::string& lowerCaseName) const;
    };
    struct Reply {
        Reply() = default;
        Reply(int status, std::string contentType, std::string body,
              std::vector<std::pair<std::string, std::string>> headers = {})
            : status(status), contentType(std::move(contentType)), body(std::move(body)), headers(std::move(headers)) {}
        int status = 200;
        std::string contentType = "text/plain";
        std::string body;
        // Further header lines (name, value).
        std::vector<std::pair<std::string, std::string>> headers;
    };
    using Handler = std::function<Reply(const Request&)>;
    // Where a request is answered: on the event thread that read it (no
    // thread hand-off), on the workers when it may wait long (a password
    // hash), on the network workers when it waits for a remote database, or
    // later by the deferred handler (Later): the event thread starts it and
    // goes on with other connections, and whoever finishes the call answers.
    enum class Lane { EventThread, Workers, NetworkWorkers, Later };
    using Route = std::function<Lane(const Request&)>;
    // Answers a request, from any thread, exactly once.
    using Answer = std::function<void(Reply)>;
    using DeferredHandler = std::function<void(const Request&, Answer)>;

    // Without a route, every request goes to the workers. Requests routed
    // Later go to the deferred handler (the handler when there is none).
    HttpServer(Options options, Handler handler, Logger& logger, Route route = {}, DeferredHandler deferred = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens with the system's largest backlog, and starts serving
    // in the background; returns the port (useful with port 0). Throws on failure.
    int bind();
    // Blocks until stop() is called.
    void serve();
    void stop();
    bool usesTls() const { return !options_.tlsCertificate.empty(); }
    const Options& options() const { return options_; }
    int listenBacklog() const { return backlog_; }

    // Connections open right now (for tests and the operator's view).
    std::size_t openConnections();
    // Requests routed Later whose answer has not come yet: their connections
    // wait, suspended, for whoever finishes the call.
    std::size_t answersAwaited();
    // Requests waiting for a hashing worker or a network worker, and those
    // answered Later still open (the operator's metrics).
    struct QueueDepths {
        std::size_t hashing = 0, network = 0, later = 0;
    };
    QueueDepths queueDepths();

    // The state of one request while it is read, answered and sent (libmicrohttpd's per-request pointer).
    struct Exchange;

private:
    using Clock = std::chrono::steady_clock;
    struct Tracked {
        int fd = -1; // a duplicate: shutting it down ends the connection, and it is never reused meanwhile
        Clock::time_point deadline = Clock::time_point::max();
        std::string address; // the peer, when it counts against the per-address limit
        bool linger = false; // answered before its request was read to the end: see LingeringClose
    };

    friend struct HttpServerCallbacks;

    // libmicrohttpd's answer: true to go on with the connection, false to close it.
    bool answerRequest(MHD_Connection* connection, const char* url, const char* method, const char* version,
                       const char* uploadData, std::size_t* uploadSize, void** exchange);
    // thenClose: the connection ends once this answer is sent.
    bool queueReply(MHD_Connection* connection, const Reply& reply, bool thenClose = false);
    void refuseBodyMidway(MHD_Connection* connection);
    void lingerOnClose(MHD_Connection* connection);
    // Logs a refused connection, at most once every shortageReportSeconds.
    void reportShortage(const std::string& what);
    void armDeadline(MHD_Connection* connection, Clock::duration after);
    void disarmDeadline(MHD_Connection* connection);
    void reapLoop();
    Reply run(const Request& request);
    // Starts a request routed Later on its suspended connection.
    void runLater(Exchange* exchange);
    // Waits until every request routed Later has been answered.
    void awaitLaterAnswers();
    void startDaemon();
    // Counts a new connection against its address; false when that goes over the limit.
    bool admitConnection(const std::string& peer, Tracked& tracked);
    // libmicrohttpd's accept policy: refuses a connection over its address's
    // limit before it costs anything, and every connection once stopping.
    bool acceptFrom(const std::string& peer);
    // Closes each new connection at once from now on. libmicrohttpd's own way,
    // MHD_quiesce_daemon, races its event threads for the listening socket
    // under epoll and can abort the process.
    void refuseNewConnections() { refusingConnections_ = true; }

    Options options_;
    Handler handler_;
    Logger& logger_;
    Route route_;
    DeferredHandler deferred_;
    std::string certificatePem_, keyPem_;
    int listenFd_ = -1; // ours; libmicrohttpd listens on (and closes) a duplicate
    std::atomic<bool> refusingConnections_{false};
    int boundPort_ = 0;
    int backlog_ = 0;
    MHD_Daemon* daemon_ = nullptr;
    std::unique_ptr<LingeringClose> lingerer_; // plain HTTP only; outlives the daemon

    std::mutex shortageMutex_;
    Clock::time_point lastShortageReport_{};
    std::size_t shortagesUnreported_ = 0;

    std::mutex trackMutex_;
    std::unordered_map<MHD_Connection*, Tracked> tracked_;
    std::unordered_map<std::string, int> connectionsPerAddress_;
    TrustedProxies trustedProxies_;

    // The requests waiting for each kind of worker, and those workers.
    struct WorkQueue {
        std::condition_variable ready;
        std::deque<Exchange*> waiting;
        std::vector<std::thread> threads;
    };
    void workLoop(WorkQueue& queue);
    void stopWorkers(); // answers every queued request first
    std::mutex workMutex_;
    std::condition_variable reaperWake_;
    WorkQueue hashWork_, networkWork_;
    bool stopping_ = false;
    // Requests routed Later and not answered yet: libmicrohttpd must not stop
    // while their connections are suspended.
    std::size_t laterOpen_ = 0;
    std::condition_variable laterAnswered_;
    std::thread reaper_;

    std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    bool stopRequested_ = false;
};

} // namespace trailmark
