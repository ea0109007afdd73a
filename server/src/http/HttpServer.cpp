/*
 * Serves HTTP or HTTPS through libmicrohttpd. bind() opens the socket and starts the daemon and
 * its helper threads; serve() blocks until stop() and then shuts everything down in order.
 * answerRequest() gathers each request into an Exchange, and the route decides whether its handler
 * runs on the event thread, on a worker queue or answers later; for the last two the connection is
 * suspended until the reply is ready. Connection records, deadlines and per-address counts are
 * guarded by trackMutex_, the queues, the stopping flag and the count of later answers by
 * workMutex_.
 */
#include "http/HttpServer.h"

#include "http/DescriptorBudget.h"
#include "http/RequestFraming.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <strings.h>

namespace trailmark {

// The state of one request, created on the first answerRequest() call for it and deleted in
// completed(). While the connection is suspended, the thread producing the reply is the one that
// writes here; resuming the connection hands the exchange back to the event thread.
struct HttpServer::Exchange {
    MHD_Connection* connection = nullptr;
    Request request;
    Reply reply;
    bool dispatched = false;
    // Set only once `reply` is complete. It is atomic because another thread may set it: an event
    // thread that reads true also sees the finished reply.
    std::atomic<bool> answered = false;
    bool refused = false; // the body went over the cap: nothing more is read
};

namespace {

std::string readFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read the TLS ") + what + " " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kernel's ceiling for a listen backlog: asking for more is silently cut
// to it, asking for less (the old habit of 5) makes connect bursts wait for
// SYN retries.
int systemMaxBacklog() {
    // An unreadable file or a value that is not positive falls back to the constant compiled in.
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int value = 0;
    if (in >> value && value > 0) return value;
    return SOMAXCONN;
}

// The processors this process may run on: fewer than the machine has when it
// is pinned (taskset, a container's cpuset), and event threads beyond them
// only take turns on the same processors.
unsigned usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // hardware_concurrency() may return 0 when the number is unknown, hence the floor of one.
    return std::max(1u, std::thread::hardware_concurrency());
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 127 become where char is signed.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text doubles as the key for per-address counts and for the proxy check, so one client must
// always give the same text. A missing address or another address family gives "?", and such peers
// share one count.
std::string addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (!address) return text;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // On a socket that takes both families an IPv4 client shows up as an IPv6 address with the
        // IPv4 one in its last four bytes. Printing just those bytes gives the same text as a
        // plain IPv4 connection would.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

// Every header line as received, with its length: a value cut short at a
// NUL would hide the rest from the checks.
MHD_Result collectField(void* target, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
                        std::size_t valueSize) {
    // The views point into libmicrohttpd's memory for this request, so the collected fields must
    // not outlive it; answerRequest() copies what it keeps.
    if (key)
        static_cast<std::vector<RequestFraming::Field>*>(target)->push_back(
            {std::string_view(key, keySize), value ? std::string_view(value, valueSize) : std::string_view()});
    return MHD_YES;
}

// Keeps the lines in the order they are reported, one entry for each header line, without
// splitting lists inside a line.
MHD_Result collectForwardedFor(void* target, MHD_ValueKind, const char* key, const char* value) {
    if (key && strcasecmp(key, "X-Forwarded-For") == 0)
        static_cast<std::vector<std::string>*>(target)->emplace_back(value ? value : "");
    return MHD_YES;
}

// emplace leaves an existing key alone, so the first of several equal arguments wins: `a=1&a=2`
// gives "1". An argument without a value is stored as an empty string.
MHD_Result collectArgument(void* target, MHD_ValueKind, const char* key, const char* value) {
    if (key) static_cast<std::map<std::string, std::string>*>(target)->emplace(key, value ? value : "");
    return MHD_YES;
}

} // namespace

// libmicrohttpd calls plain functions; these pass each call on to its server.
struct HttpServerCallbacks {
    static MHD_Result request(void* self, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* uploadData, std::size_t* uploadSize, void** exchange) {
        return static_cast<HttpServer*>(self)->answerRequest(connection, url, method, version, uploadData, uploadSize,
                                                             exchange)
                   ? MHD_YES
                   : MHD_NO;
    }

    // Runs when a request is over, whether it was answered or broken off, and is the one place an
    // Exchange is freed. Clearing the pointer makes the next request on a kept-alive connection
    // start with a new Exchange.
    static void completed(void* self, MHD_Connection* connection, void** exchange, MHD_RequestTerminationCode) {
        auto* server = static_cast<HttpServer*>(self);
        delete static_cast<HttpServer::Exchange*>(*exchange);
        *exchange = nullptr;
        // The connection now waits for its next request.
        server->armDeadline(connection,
                            std::chrono::seconds(server->options_.keepAliveSeconds + server->options_.headerSeconds));
    }

    // Opens and closes the record of one connection. trackMutex_ is held throughout, so the reaper
    // and the refusal code never find a record whose descriptor is already closed.
    static void connection(void* self, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
        auto* server = static_cast<HttpServer*>(self);
        std::lock_guard lock(server->trackMutex_);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const auto* client = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            HttpServer::Tracked tracked;
            // The duplicate keeps the socket open after libmicrohttpd closes its own descriptor.
            // Its number therefore cannot be reused by a new connection while the record exists,
            // and a late shutdown() cannot hit a stranger.
            tracked.fd = info ? fcntlDup(info->connect_fd) : -1;
            // Without its duplicate no deadline could end the connection: it
            // ends now, like one the descriptors had no room for.
            if (tracked.fd < 0 && info) {
                ::shutdown(info->connect_fd, SHUT_RDWR);
                server->reportShortage("no descriptor left for a new connection (" + std::string(std::strerror(errno)) +
                                       "): closed it");
            }
            // A new connection gets the same allowance as one between requests: the idle time plus
            // the time to send a header. With 15 and 10 seconds that makes 25.
            tracked.deadline = HttpServer::Clock::now() +
                               std::chrono::seconds(server->options_.keepAliveSeconds + server->options_.headerSeconds);
            // Accepting is checked before the count, in parallel on every event
            // thread: a connection that still goes over the limit ends here.
            if (!server->admitConnection(addressText(client ? client->client_addr : nullptr), tracked) &&
                tracked.fd >= 0)
                ::shutdown(tracked.fd, SHUT_RDWR);
            // A refused connection is recorded as well. Its closing notice then finds the record,
            // closes the duplicate and takes back the count that admitConnection() added.
            server->tracked_[connection] = std::move(tracked);
            // From here libmicrohttpd stops accepting: later connections wait
            // in the backlog until one closes.
            if (server->tracked_.size() >= static_cast<std::size_t>(server->options_.maxConnections))
                server->reportShortage("the connection limit is reached: new connections wait in the listen backlog");
        } else {
            const auto it = server->tracked_.find(connection);
            if (it != server->tracked_.end()) {
                // A connection answered before its request was read to the
                // end is closed by the lingerer: libmicrohttpd has closed its
                // descriptor, and ours is the socket's last.
                if (it->second.fd >= 0 && it->second.linger && server->lingerer_)
                    server->lingerer_->take(it->second.fd);
                else if (it->second.fd >= 0)
                    ::close(it->second.fd);
                // An empty address marks a connection that was never counted. Dropping entries
                // that reach zero keeps the map to addresses with open connections.
                if (!it->second.address.empty()) {
                    const auto count = server->connectionsPerAddress_.find(it->second.address);
                    if (count != server->connectionsPerAddress_.end() && --count->second <= 0)
                        server->connectionsPerAddress_.erase(count);
                }
                server->tracked_.erase(it);
            }
        }
    }

    static MHD_Result accept(void* self, const sockaddr* address, socklen_t) {
        return static_cast<HttpServer*>(self)->acceptFrom(addressText(address)) ? MHD_YES : MHD_NO;
    }

    static void log(void* self, const char* format, va_list arguments) {
        // vsnprintf cuts longer messages to 511 characters and still ends them with a NUL.
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        auto* server = static_cast<HttpServer*>(self);
        // Refused connections come in floods: said once an interval, where
        // --quiet still shows it.
        if (text.find("connection limit") != std::string::npos || text.find("resource limit") != std::string::npos ||
            text.find("accepting connection") != std::string::npos)
            server->reportShortage(text);
        else
            server->logger_.info("http: " + text);
    }

    // Close-on-exec keeps client sockets out of any program the process starts; an inherited copy
    // would hold the connection open after both descriptors here are closed.
    static int fcntlDup(int fd) { return fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1; }
};

// Names are stored in lower case, so the argument must be too: "Content-Length" finds nothing. The
// pointer refers into this request and is null when the header is absent.
const std::string* HttpServer::Request::header(const std::string& lowerCaseName) const {
    const auto it = headers.find(lowerCaseName);
    return it == headers.end() ? nullptr : &it->second;
}

HttpServer::HttpServer(Options options, Handler handler, Logger& logger, Route route, DeferredHandler deferred)
    : options_(std::move(options)), handler_(std::move(handler)), logger_(logger), route_(std::move(route)),
      deferred_(std::move(deferred)), trustedProxies_(options_.trustedProxies) {
    // Reading both files here makes a missing one fail at construction, before any port is opened.
    if (usesTls()) {
        certificatePem_ = readFile(options_.tlsCertificate, "certificate");
        keyPem_ = readFile(options_.tlsKey, "key");
    }
    // At least one thread must serve hashWork_, because requests without a route and those for
    // missing network workers end up there. Zero network threads is a valid setting.
    options_.threads = std::max(1, options_.threads);
    options_.networkThreads = std::max(0, options_.networkThreads);
    options_.keepAliveSeconds = std::max(1, options_.keepAliveSeconds);
    options_.headerSeconds = std::max(1, options_.headerSeconds);
    options_.bodySeconds = std::max(1, options_.bodySeconds);
    // The budget replaces the configured maximum, so the daemon's limit, the shortage check and
    // the log lines all use the reduced number. Descriptors opened after this point are not
    // counted and come out of the headroom.
    const auto budget = DescriptorBudget::plan(options_.maxConnections);
    options_.maxConnections = budget.connections;
    if (budget.capped())
        logger_.notice("http: " + budget.describe());
    else
        logger_.info("http: " + budget.describe());
    LingeringClose::Limits lingering;
    lingering.sockets = static_cast<std::size_t>(budget.lingeringSockets);
    // Under TLS the pointer stays null, and connection() closes the descriptor directly even when
    // the record is marked to linger.
    if (!usesTls()) lingerer_ = std::make_unique<LingeringClose>(lingering);
}

HttpServer::~HttpServer() {
    stop();
    if (daemon_) {
        // serve() was never called: shut down here.
        refuseNewConnections();
        stopWorkers();
        awaitLaterAnswers();
        if (reaper_.joinable()) reaper_.join();
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
    // serve() sets this to -1 after closing it, so the descriptor is not closed a second time
    // here.
    if (listenFd_ >= 0) ::close(listenFd_);
}

// Must succeed before serve(), which returns without serving when there is no daemon. The result
// is the port actually in use.
int HttpServer::bind() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.port);
    // The first lookup accepts only numeric addresses and so never waits for a name server; the
    // second allows host names. Only the first address found is used.
    if (getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
        hints.ai_flags = AI_PASSIVE;
        if (getaddrinfo(options_.host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
            throw std::runtime_error("cannot listen on " + options_.host + ": not an address");
    }
    const std::string where = options_.host + ":" + port;
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(found);
        throw std::runtime_error("cannot listen on " + where + ": " + std::strerror(errno));
    }
    const int on = 1;
    // Lets a restarted server take the port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    backlog_ = systemMaxBacklog();
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, backlog_) != 0) {
        // Saved first, since freeaddrinfo() and close() may overwrite errno before the message is
        // built.
        const int error = errno;
        freeaddrinfo(found);
        ::close(fd);
        throw std::runtime_error("cannot listen on " + where + " (" + std::strerror(error) + ")");
    }
    freeaddrinfo(found);
    // With port 0 the kernel picks a free port, so the real number has to be read back from the
    // socket.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    boundPort_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                   : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    listenFd_ = fd;
    startDaemon();
    return boundPort_;
}

void HttpServer::startDaemon() {
    // MHD_ALLOW_SUSPEND_RESUME is required: without it, requests could not be parked while workers
    // or later answers are busy with them.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG | MHD_USE_TURBO;
    if (usesTls()) flags |= MHD_USE_TLS;
    // A positive setting is taken as given. Otherwise the count follows the usable processors up
    // to eight: 2 gives 2 threads, 64 gives 8.
    int eventThreads = options_.eventThreads;
    if (eventThreads <= 0) eventThreads = static_cast<int>(std::clamp(usableProcessors(), 1u, 8u));
    // libmicrohttpd closes the socket it listens on when it stops (or fails
    // to start); ours is closed once serving ends.
    const int daemonFd = ::fcntl(listenFd_, F_DUPFD_CLOEXEC, 0);
    if (daemonFd < 0) throw std::runtime_error(std::string("cannot start serving: ") + std::strerror(errno));
    std::vector<MHD_OptionItem> items = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&HttpServerCallbacks::log), this},
        {MHD_OPTION_LISTEN_SOCKET, daemonFd, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, eventThreads, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, options_.keepAliveSeconds, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, options_.maxConnections, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, 32 * 1024, nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&HttpServerCallbacks::completed), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&HttpServerCallbacks::connection), this},
    };
    if (usesTls()) {
        // libmicrohttpd gets pointers to the PEM text, which is why the text lives in members
        // rather than in local strings.
        items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(certificatePem_.c_str())});
        items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(keyPem_.c_str())});
    }
    // The array needs its own end marker, besides the one that closes the argument list of
    // MHD_start_daemon().
    items.push_back({MHD_OPTION_END, 0, nullptr});
    // The per-address limit is kept here rather than by libmicrohttpd, which
    // cannot spare the trusted proxies.
    daemon_ = MHD_start_daemon(flags, 0, &HttpServerCallbacks::accept, this, &HttpServerCallbacks::request, this,
                               MHD_OPTION_ARRAY, items.data(), MHD_OPTION_END);
    if (!daemon_) {
        if (usesTls())
            throw std::runtime_error("cannot load the TLS certificate " + options_.tlsCertificate + " or key " +
                                     options_.tlsKey);
        throw std::runtime_error("cannot start serving on port " + std::to_string(boundPort_));
    }
    // Threads start only after the daemon does, so the exceptions above leave none to join.
    // Requests that arrive in between wait in their queue, as each worker checks the queue before
    // it sleeps.
    for (int i = 0; i < options_.threads; ++i) hashWork_.threads.emplace_back([this] { workLoop(hashWork_); });
    for (int i = 0; i < options_.networkThreads; ++i)
        networkWork_.threads.emplace_back([this] { workLoop(networkWork_); });
    reaper_ = std::thread([this] { reapLoop(); });
}

void HttpServer::serve() {
    {
        std::unique_lock lock(stateMutex_);
        // The flag is tested before waiting, so a stop() that came before serve() is not lost.
        stateChanged_.wait(lock, [this] { return stopRequested_; });
    }
    if (!daemon_) return;
    refuseNewConnections();
    // Every queued request is answered (and its connection resumed) before the
    // daemon goes: libmicrohttpd must not stop with suspended connections.
    stopWorkers();
    // Once stopWorkers() has set stopping_, answerRequest() turns new later requests away with
    // 503. The count can therefore only fall, and this wait ends when the last open one is
    // answered; a handler that never answers would hold it forever.
    awaitLaterAnswers();
    if (reaper_.joinable()) reaper_.join();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    // Connections still waiting in the backlog are refused now, not left to
    // time out.
    ::close(listenFd_);
    listenFd_ = -1;
}

// Only sets the flag and wakes serve(), which does the actual shutdown on its own thread. Calling
// it more than once does no harm.
void HttpServer::stop() {
    {
        std::lock_guard lock(stateMutex_);
        stopRequested_ = true;
    }
    stateChanged_.notify_all();
}

std::size_t HttpServer::openConnections() {
    std::lock_guard lock(trackMutex_);
    return tracked_.size();
}

std::size_t HttpServer::answersAwaited() {
    std::lock_guard lock(workMutex_);
    return laterOpen_;
}

// A first check before libmicrohttpd takes the connection. It reads the count without adding to
// it, so several event threads can pass at the same moment; admitConnection() settles that.
bool HttpServer::acceptFrom(const std::string& peer) {
    if (refusingConnections_) return false;
    if (options_.maxConnectionsPerAddress <= 0 || trustedProxies_.contains(peer)) return true;
    std::lock_guard lock(trackMutex_);
    const auto it = connectionsPerAddress_.find(peer);
    return it == connectionsPerAddress_.end() || it->second < options_.maxConnectionsPerAddress;
}

bool HttpServer::admitConnection(const std::string& peer, Tracked& tracked) {
    // Called under trackMutex_.
    if (options_.maxConnectionsPerAddress <= 0 || trustedProxies_.contains(peer)) return true;
    tracked.address = peer;
    // Counts even when it refuses, to match the decrement on closing. With a limit of 2, a third
    // connection raises the count to 3 and is refused; its closing brings it back to 2.
    return ++connectionsPerAddress_[peer] <= options_.maxConnectionsPerAddress;
}

void HttpServer::reportShortage(const std::string& what) {
    const auto now = Clock::now();
    std::unique_lock lock(shortageMutex_);
    // The zero time point means nothing was reported yet, so the first shortage is always logged.
    // Those within the interval are only counted: after three of them, the next report ends with
    // "3 more such since the last report".
    if (lastShortageReport_ != Clock::time_point{} &&
        now - lastShortageReport_ < std::chrono::seconds(options_.shortageReportSeconds)) {
        ++shortagesUnreported_;
        return;
    }
    const auto more = shortagesUnreported_;
    shortagesUnreported_ = 0;
    lastShortageReport_ = now;
    // Released before logging, so threads that only need to add to the count do not wait for the
    // write.
    lock.unlock();
    logger_.error("http: " + what + " (open connections at most " + std::to_string(options_.maxConnections) +
                  (more > 0 ? "; " + std::to_string(more) + " more such since the last report" : std::string()) + ")");
}

// Replaces the earlier deadline instead of extending it. A connection whose record is gone is
// ignored.
void HttpServer::armDeadline(MHD_Connection* connection, Clock::duration after) {
    std::lock_guard lock(trackMutex_);
    const auto it = tracked_.find(connection);
    if (it != tracked_.end()) it->second.deadline = Clock::now() + after;
}

// The greatest time point is never reached, so the reaper leaves the connection alone until a
// deadline is armed again.
void HttpServer::disarmDeadline(MHD_Connection* connection) {
    std::lock_guard lock(trackMutex_);
    const auto it = tracked_.find(connection);
    if (it != tracked_.end()) it->second.deadline = Clock::time_point::max();
}

// Wakes every 100 milliseconds, so a deadline may be enforced about that much late. workMutex_ is
// released before trackMutex_ is taken; the two are never held together here.
void HttpServer::reapLoop() {
    for (;;) {
        {
            std::unique_lock lock(workMutex_);
            if (reaperWake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) return;
        }
        const auto now = Clock::now();
        std::size_t closed = 0;
        {
            std::lock_guard lock(trackMutex_);
            for (auto& [connection, tracked] : tracked_) {
                if (tracked.deadline > now || tracked.fd < 0) continue;
                // The event loop sees the end of the stream and closes the connection itself.
                ::shutdown(tracked.fd, SHUT_RDWR);
                // Keeps the same connection from being shut down and counted again on later
                // rounds, before its closing notice arrives. The descriptor itself is closed
                // there, not here.
                tracked.deadline = Clock::time_point::max();
                ++closed;
            }
        }
        if (closed > 0)
            logger_.info("http: closed " + std::to_string(closed) +
                         " connection(s) that did not send a whole request in time");
    }
}

void HttpServer::stopWorkers() {
    {
        // Set under the mutex the waiting threads use, so none can test the flag, miss the change
        // and then sleep through the notification.
        std::lock_guard lock(workMutex_);
        stopping_ = true;
    }
    for (auto* queue : {&hashWork_, &networkWork_}) queue->ready.notify_all();
    reaperWake_.notify_all();
    for (auto* queue : {&hashWork_, &networkWork_}) {
        for (auto& worker : queue->threads) worker.join();
        queue->threads.clear();
    }
}

void HttpServer::workLoop(WorkQueue& queue) {
    for (;;) {
        Exchange* exchange = nullptr;
        {
            std::unique_lock lock(workMutex_);
            queue.ready.wait(lock, [&] { return stopping_ || !queue.waiting.empty(); });
            // An empty queue here means the server is stopping. While requests remain the worker
            // goes on taking them, so the queue is drained before the thread ends.
            if (queue.waiting.empty()) return;
            exchange = queue.waiting.front();
            queue.waiting.pop_front();
        }
        exchange->reply = run(exchange->request);
        exchange->answered = true;
        // Must be the last use of the exchange: once resumed, the event thread may send the reply
        // and completed() may delete it at any moment.
        MHD_resume_connection(exchange->connection);
    }
}

void HttpServer::runLater(Exchange* exchange) {
    // The connection is suspended already: the answer may come on any thread,
    // even before the handler returns.
    auto answer = [this, exchange](Reply reply) {
        exchange->reply = std::move(reply);
        exchange->answered = true;
        MHD_resume_connection(exchange->connection);
        {
            // Counted down only after the connection is resumed, so a count of zero tells the
            // shutdown that no such connection is still suspended.
            std::lock_guard lock(workMutex_);
            --laterOpen_;
        }
        laterAnswered_.notify_all();
    };
    // Without a deferred handler the ordinary one runs right here, on the event thread.
    if (!deferred_) return answer(run(exchange->request));
    try {
        // The lambda holds just two pointers, so moving from it leaves it usable for the 500 reply
        // below. Each request must be answered once, as every answer lowers laterOpen_.
        deferred_(exchange->request, std::move(answer));
        return;
    } catch (const std::exception& error) {
        logger_.error("unexpected failure while starting a request: " + std::string(error.what()));
    } catch (...) {
        logger_.error("unexpected failure while starting a request");
    }
    // The handler threw before taking the request on: it never answers.
    answer({500, "text/plain", "internal error\n"});
}

void HttpServer::awaitLaterAnswers() {
    std::unique_lock lock(workMutex_);
    laterAnswered_.wait(lock, [this] { return laterOpen_ == 0; });
}

// Turns any exception into a 500 reply. One that escaped on a worker would end the process, and on
// an event thread it would unwind through libmicrohttpd's C code.
HttpServer::Reply HttpServer::run(const Request& request) {
    try {
        return handler_(request);
    } catch (const std::exception& error) {
        logger_.error("unexpected failure while answering a request: " + std::string(error.what()));
    } catch (...) {
        logger_.error("unexpected failure while answering a request");
    }
    return {500, "text/plain", "internal error\n"};
}

// The body is copied, so the reply may be a temporary, as the refusals are. False means nothing
// was queued, and answerRequest() passes that on to close the connection.
bool HttpServer::queueReply(MHD_Connection* connection, const Reply& reply, bool thenClose) {
    MHD_Response* response =
        MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return false;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    if (thenClose) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const bool queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response) == MHD_YES;
    // Gives up only this function's reference; a queued response keeps its own until it is sent.
    MHD_destroy_response(response);
    return queued;
}

void HttpServer::refuseBodyMidway(MHD_Connection* connection) {
    // libmicrohttpd takes a reply only before the body or after all of it, and
    // this body is read no further: on plain HTTP the refusal is written to the
    // socket directly, before the connection is closed. (Under TLS the
    // connection is only closed.)
    if (usesTls()) return;
    // The Content-Length of 23 is the length of the last line with its newline and must change
    // with that text. sending `sizeof refusal - 1` leaves out the closing NUL.
    static constexpr char refusal[] = "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\n"
                                      "Content-Type: text/plain\r\nContent-Length: 23\r\n\r\n"
                                      "request body too large\n";
    // The lock keeps the closing notice from closing the descriptor during the send. MSG_DONTWAIT
    // matters for the same reason: a client that does not read must not stall every thread that
    // needs this mutex.
    std::lock_guard lock(trackMutex_);
    const auto it = tracked_.find(connection);
    if (it == tracked_.end() || it->second.fd < 0) return;
    (void)::send(it->second.fd, refusal, sizeof refusal - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(it->second.fd, SHUT_WR);
    it->second.linger = true;
}

// Only marks the record; connection() acts on it at closing. Closing a socket with unread input
// makes TCP send a reset, which can discard the reply before the client has read it.
void HttpServer::lingerOnClose(MHD_Connection* connection) {
    std::lock_guard lock(trackMutex_);
    const auto it = tracked_.find(connection);
    if (it != tracked_.end()) it->second.linger = true;
}

// Called several times for one request: with the header, with each piece of the body, with no data
// at the end of the body, and again after a suspended connection is resumed. A null *state marks
// the first call. Returning false makes libmicrohttpd close the connection.
bool HttpServer::answerRequest(MHD_Connection* connection, const char* url, const char* method, const char* version,
                               const char* uploadData, std::size_t* uploadSize, void** state) {
    auto* exchange = static_cast<Exchange*>(*state);
    if (!exchange) {
        // The header is complete: from here the body has its own deadline.
        exchange = new Exchange;
        *state = exchange;
        exchange->connection = connection;
        exchange->request.method = method ? method : "";
        exchange->request.path = RequestFraming::originPath(url ? url : "");
        const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const std::string peer = addressText(info ? info->client_addr : nullptr);
        std::vector<RequestFraming::Field> fields;
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collectField, &fields);
        for (const auto& field : fields)
            exchange->request.headers.emplace(lowerCase(std::string(field.name)), std::string(field.value));
        // The socket's own address stands unless the peer is listed in trustedProxies_; from other
        // peers X-Forwarded-For has no effect on it.
        exchange->request.remoteAddress = peer;
        if (trustedProxies_.contains(peer)) {
            // Every X-Forwarded-For line counts: a proxy may add its own line
            // after the one the client sent.
            std::vector<std::string> forwardedFor;
            MHD_get_connection_values(connection, MHD_HEADER_KIND, collectForwardedFor, &forwardedFor);
            exchange->request.remoteAddress = trustedProxies_.clientAddress(peer, forwardedFor);
        }
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &exchange->request.query);
        armDeadline(connection, std::chrono::seconds(options_.bodySeconds));
        if (const auto refusal = RequestFraming::check(version ? version : "", fields)) {
            // Where this request ends cannot be told for sure: nothing after
            // its head is read as a request.
            exchange->refused = true;
            logger_.info(exchange->request.remoteAddress + " " + exchange->request.method + " " +
                         exchange->request.path + " -> HTTP " + std::to_string(refusal->status) + " (" +
                         refusal->reason + ")");
            lingerOnClose(connection);
            return queueReply(connection, {refusal->status, "text/plain", refusal->reason + "\n"}, true);
        }
        if (const auto* length = exchange->request.header("content-length")) {
            unsigned long long declared = 0;
            // Text that is not a number, or a number too large for the type, sets `error` and is
            // refused like a length over the cap.
            const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), declared);
            if (error != std::errc() || declared > options_.maxRequestBytes) {
                // Refused before a byte of the body is read.
                exchange->refused = true;
                logger_.info(exchange->request.remoteAddress + " " + exchange->request.method + " " +
                             exchange->request.path + " -> HTTP 413 (declared " + *length + " bytes)");
                lingerOnClose(connection);
                return queueReply(connection, {413, "text/plain", "request body too large\n"}, true);
            }
            // The declared length has passed the cap by now, so a client cannot make this reserve
            // more than maxRequestBytes.
            exchange->request.body.reserve(static_cast<std::size_t>(declared));
        }
        return true;
    }
    if (exchange->refused) return false;
    if (*uploadSize > 0) {
        // The cap itself is allowed: with a cap of 1000 and 900 bytes held, 100 more are accepted
        // and 101 are refused.
        if (exchange->request.body.size() + *uploadSize > options_.maxRequestBytes) {
            // A chunked body has no length to refuse it by in advance: it is cut
            // off where it passes the cap, and nothing more is read.
            exchange->refused = true;
            logger_.info(exchange->request.remoteAddress + " " + exchange->request.method + " " +
                         exchange->request.path + " -> HTTP 413 (body over " +
                         std::to_string(options_.maxRequestBytes) + " bytes)");
            *uploadSize = 0;
            refuseBodyMidway(connection);
            return false;
        }
        // Setting *uploadSize to zero afterwards tells libmicrohttpd the whole piece was taken;
        // otherwise it would offer the rest again.
        exchange->request.body.append(uploadData, *uploadSize);
        *uploadSize = 0;
        return true;
    }
    // Reached on the call after a resume, when a worker or a later answer has filled in the reply.
    if (exchange->answered) return queueReply(connection, exchange->reply);
    // Handed over but not answered yet: a further call must not run the handler a second time.
    if (exchange->dispatched) return true;
    // The whole request has arrived, so time spent in the handler must not count against the
    // client. completed() arms the deadline for the next request.
    disarmDeadline(connection);
    exchange->dispatched = true;
    const Lane lane = route_ ? route_(exchange->request) : Lane::Workers;
    // The handler runs on libmicrohttpd's own thread, and the other connections of that thread
    // wait until it returns.
    if (lane == Lane::EventThread) {
        exchange->reply = run(exchange->request);
        exchange->answered = true;
        return queueReply(connection, exchange->reply);
    }
    if (lane == Lane::Later) {
        {
            // Checking stopping_ and counting the request under one lock means the shutdown either
            // sees it in laterOpen_ or it gets the 503.
            std::lock_guard lock(workMutex_);
            if (stopping_) {
                exchange->answered = true;
                exchange->reply = {503, "text/plain", "the service is stopping\n"};
                return queueReply(connection, exchange->reply);
            }
            ++laterOpen_;
        }
        MHD_suspend_connection(connection);
        runLater(exchange);
        return true;
    }
    // Without network threads nobody would empty networkWork_, so those requests go to the other
    // queue.
    WorkQueue& queue = lane == Lane::NetworkWorkers && options_.networkThreads > 0 ? networkWork_ : hashWork_;
    {
        std::lock_guard lock(workMutex_);
        if (stopping_) {
            exchange->answered = true;
            exchange->reply = {503, "text/plain", "the service is stopping\n"};
            return queueReply(connection, exchange->reply);
        }
        // Suspended before it is queued, and under the lock, so no worker can resume the
        // connection before it is suspended. The same lock keeps requests from joining a queue its
        // workers have already left.
        MHD_suspend_connection(connection);
        queue.waiting.push_back(exchange);
    }
    queue.ready.notify_one();
    return true;
}

// One lock gives figures from the same moment. Requests a worker has already taken are not in the
// first two, while the third covers every later answer still open.
HttpServer::QueueDepths HttpServer::queueDepths() {
    std::lock_guard lock(workMutex_);
    return {hashWork_.waiting.size(), networkWork_.waiting.size(), laterOpen_};
}

} // namespace trailmark
