// Requests per second and 99th-percentile latency of GetTop and UpdateUserInfo
// with 32 concurrent keep-alive clients, against the same HTTP stack answering
// a fixed string in the same run; login's rate, which the password hash
// bounds, at the real (interactive) cost; and signed-in map entries (eight
// calls at once) at a rising rate while 1,000 kept-open connections stay
// connected, with the latency of an entry from its scheduled start; and a
// returning player's login while 512 clients flood the service with
// registrations and logins for unknown addresses, against the same login
// with no flood.
#include "common/Clock.h"
#include "common/Logger.h"
#include "http/ServiceHttpServer.h"
#include "ops/TrailmarkOperations.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "security/SessionTokens.h"
#include "server/support/KeepAliveClients.h"
#include "server/support/SoapBodies.h"
#include "store/SqliteStore.h"
#include "support/RatioLine.h"
#include "support/RunMode.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace trailmark;
using Steady = std::chrono::steady_clock;

namespace {

// Used in three ways: threads per scenario in hammer(), sessions prepared in main(), and accounts
// created for the login scenario. Bodies are looked up by client number without a bounds check, so
// the three have to stay equal.
constexpr int clients = 32;
using bench::discard;
using bench::envelope;
const std::string& ns = bench::serviceNamespace;

// What one run of hammer() measured. The defaults stand for a scenario that was not selected.
struct Result {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    long failures = 0;
};

// Processor time of this process, in all and for the long-lived threads by
// name (the HTTP event threads, the store's writer), so a scenario's time can
// be split: the client threads end with their scenario, and what they used
// shows in the process's total only.
struct ProcessorTimes {
    // Seconds of processor time, not wall time, so on several cores they can grow faster than the
    // clock.
    double total = 0, http = 0, writer = 0;

    // Takes a snapshot; a scenario's cost is the difference of two. The total comes from
    // getrusage, which still counts threads that have ended, while the named threads are read from
    // /proc, which lists only living ones.
    static ProcessorTimes now() {
        ProcessorTimes t;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& v) {
            return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) * 1e-6;
        };
        t.total = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        // /proc reports times in clock ticks. With the usual 100 ticks a second one tick is 0.01
        // s, so the per-thread figures are coarse and a very short scenario may show zero for
        // them.
        const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::FILE* file = std::fopen((task.path() / "stat").c_str(), "r");
            // A thread can end between the directory listing and the open; it is then left out of
            // the named sums.
            if (!file) continue;
            char line[1024] = {};
            const bool read = std::fgets(line, sizeof line, file) != nullptr;
            std::fclose(file);
            // The name stands in parentheses and may itself hold spaces or parentheses, so it is
            // taken from the first '(' to the last ')'. Counting fields from the start of the line
            // would go wrong with such a name.
            const char* open = read ? std::strchr(line, '(') : nullptr;
            const char* close = read ? std::strrchr(line, ')') : nullptr;
            if (!open || !close) continue;
            const std::string name(open + 1, close);
            unsigned long user = 0, system = 0;
            // After the name: state, then fields 4 to 13, then user and system time.
            if (std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
                continue;
            const double used = static_cast<double>(user + system) * tick;
            // The match is by thread name: renaming the writer thread or the HTTP library's
            // threads would silently move their time into clients().
            if (name.rfind("MHD-", 0) == 0)
                t.http += used;
            else if (name == "store-writer")
                t.writer += used;
        }
        return t;
    }
    // Later minus earlier, field by field. Both snapshots must be taken while the same named
    // threads are alive, or an ended thread's time would drop out of http or writer and make the
    // difference too small.
    ProcessorTimes operator-(const ProcessorTimes& o) const {
        return {total - o.total, http - o.http, writer - o.writer};
    }
    // Whatever the named threads did not use. Besides the client threads this takes in the main
    // thread, the log sampler and any other helper thread, so it is an upper bound for the
    // clients.
    double clients() const { return total - http - writer; }
};

// Runs `clients` threads, each posting bodyFor(client, i) on its own keep-alive connection.
Result hammer(int port, const std::string& method, double seconds,
              const std::function<std::string(int, long)>& bodyFor) {
    // Blocks until the client threads are done; calls holds a latency for each recorded call and a
    // count of failures.
    auto calls = bench::postFromClients(port, ns + method, clients, seconds, bodyFor);
    auto& all = calls.latenciesMs;
    const long failures = calls.failures;
    std::sort(all.begin(), all.end());
    Result result;
    result.requestsPerSecond = static_cast<double>(all.size()) / seconds;
    // Needs the sorted order. With 1,000 latencies this is index 990, with 50 it is index 49, the
    // slowest; the min keeps the index inside the vector, and an empty run gives 0 instead of
    // reading past the end.
    result.p99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.failures = failures;
    return result;
}

// The service stack in this process, on a fresh database.
struct Service {
    Service(const std::filesystem::path& file, PasswordHasher::Cost cost)
        : store({file.string(), 32, 5000, false}),
          hasher(cost, 4, PasswordHasher::Admission::forWorkers(4, ServiceHttpServer::Options{}.threads)),
          throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy()),
          operations(store, hasher, throttle, clock, settings()), server(operations, logger, httpOptions()) {
        // The port has to be known before the constructor returns, since callers read it at once,
        // so binding happens here and only the serving loop moves to the thread. By now all
        // members are constructed, so the thread sees a complete object.
        port = server.bind();
        thread = std::thread([this] { server.serve(); });
    }
    ~Service() {
        // stop() has to come before join(), which waits for serve() to return. Both have to happen
        // here, before the members the serving thread uses are destroyed; a std::thread still
        // joinable at its destruction would end the process.
        server.stop();
        thread.join();
    }
    static TrailmarkOperations::Settings settings() {
        // The uploads' made-up values pass as play, so every upload is stored.
        TrailmarkOperations::Settings s;
        // The largest 32-bit signed value, so the rising scores and diamond counts that updateBody
        // sends stay below both limits.
        s.playLimits.bestScore = s.playLimits.battleDiamondsPerMinute = 2147483647;
        return s;
    }
    // Also used for the fixed-string server in main(), so a change here applies to both sides of
    // the comparison. Port 0 lets the system choose a free port, which is why callers take the
    // port from bind().
    static ServiceHttpServer::Options httpOptions() {
        ServiceHttpServer::Options o;
        o.port = 0;
        return o;
    }
    // Members are constructed in the order of declaration and destroyed in reverse. The throttle
    // is given the clock, operations is given the store, hasher, throttle and clock, and the
    // server is given operations and the logger, so each has to stand after what it is given.
    SystemClock clock;
    Logger logger{Logger::Level::Quiet};
    SqliteStore store;
    PasswordHasher hasher;
    LoginThrottle throttle;
    TrailmarkOperations operations;
    ServiceHttpServer server;
    std::thread thread;
    int port = 0;
};

// Summary of one series of calls. With no latencies recorded the three times stay 0, which reads
// like a perfect result, so check calls as well before judging a goal.
struct Latencies {
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    std::size_t calls = 0;
    long failures = 0;
};

// Takes the calls by value because it sorts them. The median is the element at size / 2, so of
// four latencies it is the third smallest, with no averaging of the middle two.
Latencies latenciesOf(bench::ClientCalls calls) {
    auto& all = calls.latenciesMs;
    std::sort(all.begin(), all.end());
    Latencies l;
    l.calls = all.size();
    l.failures = calls.failures;
    if (all.empty()) return l;
    l.p50Ms = all[all.size() / 2];
    l.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    l.maxMs = all.back();
    return l;
}

// The same login measured twice on the same service, and how many flood calls were recorded
// between the start and the end of both flood threads.
struct FloodResult {
    Latencies alone, flooded;
    std::size_t floodCalls = 0;
};

// One returning player signing in again and again, alone and then while 512
// clients on 64 addresses register and log in to unknown addresses as fast
// as they are answered, at the real hash cost.
FloodResult returningLoginUnderFlood(const std::filesystem::path& file, double seconds) {
    // One service for both measurements, so alone and flooded differ by the load and not by the
    // database or the account.
    Service service(file, PasswordHasher::Cost::interactive());
    const std::string email = "returning@bench.com";
    service.store.createEmailAccount(email, email, service.hasher.hash("bench-password"), 0);
    // Built once and captured by reference by the login clients; it stays unchanged while they
    // run.
    const std::string login = envelope("login", "<email>" + email + "</email><password>bench-password</password>");
    // Signed in once: from now on a returning player.
    bench::postFromClients(service.port, ns + "login", 1, 0.01, [&](int, long) { return login; });
    FloodResult result;
    // Has to finish before the flood threads start, as it is the figure the flooded one is
    // compared with.
    result.alone =
        latenciesOf(bench::postFromClients(service.port, ns + "login", 1, seconds, [&](int, long) { return login; }));
    // Both flood threads add to this, hence atomic; the sum is read only after both are joined.
    std::atomic<std::size_t> floodCalls = 0;
    // Starts one flood thread, which runs 256 clients for one method; two such threads make the
    // 512. The method name is captured by copy because the parameter is gone once this lambda
    // returns, while the thread still uses it.
    const auto flood = [&](const char* method) {
        return std::thread([&, method] {
            const auto calls = bench::postFromClients(
                service.port, ns + method, 256, seconds + 1.0,
                [&](int c, long i) {
                    return envelope(method, "<email>flood" + std::to_string(c) + "-" + std::to_string(i) +
                                                "@bench.com</email><password>flood-password</password>");
                },
                64);
            floodCalls += calls.latenciesMs.size();
        });
    };
    std::thread registering = flood("Register"), guessing = flood("login");
    // Lets the flood build up before measuring. The flood lasts one second longer than the
    // measurement: with 3 s it runs from 0 to 4 s and the login is measured from 0.5 to 3.5 s,
    // leaving about half a second of load at the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    result.flooded =
        latenciesOf(bench::postFromClients(service.port, ns + "login", 1, seconds, [&](int, long) { return login; }));
    registering.join();
    guessing.join();
    result.floodCalls = floodCalls;
    return result;
}

// The goal: each service call at least 0.7 times as fast as the bare stack.
constexpr double goalRatio = 0.7;

// Prints one row without judging it when baseline is null or has a rate of 0, which also avoids a
// division by zero. A row with failures cannot meet the goal, however high its rate.
void print(const char* name, const Result& r, const Result* baseline) {
    std::printf("%-28s %10.0f req/s   p99 %7.2f ms   failures %ld", name, r.requestsPerSecond, r.p99Ms, r.failures);
    if (baseline && baseline->requestsPerSecond > 0) {
        const double ratio = r.requestsPerSecond / baseline->requestsPerSecond;
        std::printf("   %.3f of the fixed-string ceiling (goal %.1f: %s)", ratio, goalRatio,
                    ratio >= goalRatio && r.failures == 0 ? "met" : "NOT MET");
    }
    std::printf("\n");
}

// Keep-alive connections like the game's that make a call every few seconds
// (inside the service's idle time-out) and are otherwise silent, spread over a
// few loopback addresses as players behind different carriers would be.
class IdleCrowd {
public:
    // Connects everything before starting the thread, so fds_ is complete and no longer changes
    // when run() sizes its tables by it. A connection that cannot be made is counted and skipped,
    // so the crowd may be smaller than asked for.
    IdleCrowd(int port, int connections) : port_(port) {
        const std::string body = envelope("GetDraw", "");
        // A complete raw HTTP request, built once and sent unchanged by each connection.
        // Content-Length is taken from the body, as the server needs it to tell where one request
        // ends on a connection that stays open.
        request_ = "POST /Service/TrailmarkService HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; "
                   "charset=utf-8\r\nSOAPAction: " +
                   ns + "GetDraw\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        for (int i = 0; i < connections; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(0x7F000100u + 1 + static_cast<unsigned>(i % 8)); // 127.0.1.1 to .8
            sockaddr_in remote{};
            remote.sin_family = AF_INET;
            remote.sin_port = htons(static_cast<std::uint16_t>(port_));
            remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
                if (fd >= 0) ::close(fd);
                ++failures_;
                continue;
            }
            fds_.push_back(fd);
        }
        thread_ = std::thread([this] { run(); });
    }
    // The thread is joined before the sockets are closed: a descriptor closed while run() still
    // polls it could be reused for something else. run() notices stop_ within about one poll
    // time-out.
    ~IdleCrowd() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_) ::close(fd);
    }
    // The subtraction cannot go below zero, because run() counts each socket as closed at most
    // once. Sockets that never connected are not in fds_ and show in failures() instead.
    std::size_t open() const { return fds_.size() - static_cast<std::size_t>(closed_.load()); }
    long failures() const { return failures_; }

private:
    void run() {
        // Each connection calls once every 3 s, the calls spread evenly over that time.
        const auto start = Steady::now();
        // When each connection calls next. With 1,000 connections the first call of number 500 is
        // due 1,500 ms after the start, which makes about 333 calls a second for the whole crowd
        // instead of a burst every 3 s.
        std::vector<Steady::time_point> next(fds_.size());
        std::vector<bool> dead(fds_.size(), false);
        for (std::size_t i = 0; i < fds_.size(); ++i)
            next[i] = start + std::chrono::milliseconds(3000 * static_cast<long>(i) / static_cast<long>(fds_.size()));
        std::vector<pollfd> polls(fds_.size());
        char buffer[16384];
        while (!stop_) {
            const auto now = Steady::now();
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (!dead[i] && now >= next[i]) {
                    // A short send counts as a lost connection, since the rest of the request is
                    // not sent later. MSG_NOSIGNAL turns a write to a closed connection into an
                    // error; without it SIGPIPE would end the benchmark.
                    if (::send(fds_[i], request_.data(), request_.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(request_.size())) {
                        dead[i] = true;
                        ++closed_;
                    }
                    // Counted from the previous due time, not from now, so a late round does not
                    // shift the spread of the calls.
                    next[i] += std::chrono::seconds(3);
                }
                // poll() skips a negative descriptor and reports no events for it. That keeps
                // index i the same in all the tables and keeps a dead connection from being read
                // or counted again.
                polls[i] = {dead[i] ? -1 : fds_[i], POLLIN, 0};
            }
            // The 5 ms time-out bounds how late a due call is sent and how long stop_ goes
            // unnoticed.
            if (::poll(polls.data(), polls.size(), 5) <= 0) continue;
            for (std::size_t i = 0; i < fds_.size(); ++i) {
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                // The answer is read only to empty the socket and is not checked. A result of 0
                // means the server closed the connection, a negative one an error; either ends
                // this connection's part in the crowd.
                if (::recv(fds_[i], buffer, sizeof buffer, MSG_DONTWAIT) <= 0) {
                    dead[i] = true;
                    ++closed_;
                }
            }
        }
    }

    int port_;
    std::string request_;
    std::vector<int> fds_;
    // stop_ and closed_ are shared between run() and the owner's thread, so they are atomic.
    // failures_ is written only in the constructor, before the thread starts, and can be a plain
    // number.
    std::atomic<bool> stop_ = false;
    std::atomic<int> closed_ = 0;
    long failures_ = 0;
    std::thread thread_;
};

// One step of the rising rate: rate is what was scheduled, achieved is entries completed per
// second. Failures count single requests, so one entry can add up to eight.
struct EntryResult {
    double rate = 0;
    double achieved = 0;
    double p50Ms = 0, p99Ms = 0;
    long failures = 0;
};

// Map entries at a fixed rate, each the eight requests a signed-in player's
// map sends at once, on eight kept-open connections. An entry's latency runs
// from its scheduled start, so a service that falls behind shows it.
EntryResult mapEntries(int port, double rate, double seconds, const std::vector<std::string>& sessionFields) {
    // Each worker carries one entry at a time, so at most 16 are in progress. To hold 800 entries
    // a second an entry may take 20 ms on average (16 / 800); beyond that, entries start late and
    // the delay goes into their latency.
    constexpr int workers = 16;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Service/TrailmarkService?wsdl";
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"GetUserInfo", ""},
        {"GetBackpack", ""},
        {"GetAllPetData", ""},
        {"GetBulletin", "<type>1</type>"},
        {"GetBulletin", "<type>2</type>"},
        {"GetBulletin", "<type>3</type>"},
        {"GetDraw", ""},
        {"GetTop", "<type>myscore</type>"},
    };
    // Rounded down: 200 a second for 3 s gives 600 entries, 50 a second for 0.05 s gives 2.
    const long total = static_cast<long>(rate * seconds);
    std::atomic<long> nextEntry = 0;
    std::atomic<long> failures = 0;
    std::vector<std::vector<double>> latencies(workers);
    // Slightly in the future, so the workers can set up their curl handles before the first entry
    // is due.
    const auto start = Steady::now() + std::chrono::milliseconds(50);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            // Each worker has its own multi handle, as curl handles must not be used from two
            // threads at once. The multi handle also keeps the connections, so they stay open from
            // one entry to the next.
            CURLM* multi = curl_multi_init();
            std::vector<CURL*> easy;
            std::vector<curl_slist*> headers;
            // Sized once and kept outside the loop, because curl reads the bodies from here during
            // the transfer.
            std::vector<std::string> bodies(calls.size());
            for (std::size_t i = 0; i < calls.size(); ++i) {
                CURL* handle = curl_easy_init();
                curl_slist* h = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
                h = curl_slist_append(h, ("SOAPAction: " + ns + calls[i].first).c_str());
                // An empty Expect header stops curl from asking for "100 Continue" before a larger
                // body, which would add a round trip to the latency.
                h = curl_slist_append(h, "Expect:");
                curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
                curl_easy_setopt(handle, CURLOPT_HTTPHEADER, h);
                curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
                curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
                // Keeps curl from using signals for its time-outs, which is needed in a program
                // with several threads.
                curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
                easy.push_back(handle);
                headers.push_back(h);
            }
            for (;;) {
                // Workers claim entries from one shared counter, so a slow entry holds up its own
                // worker while the others go on with the next ones.
                const long entry = nextEntry++;
                if (entry >= total) break;
                const auto due =
                    start + std::chrono::microseconds(static_cast<long>(1e6 * static_cast<double>(entry) / rate));
                // Returns at once if the time has passed. Entry 100 at 200 a second is due 500 ms
                // after the start, whether or not the earlier ones have finished.
                std::this_thread::sleep_until(due);
                const auto& fields = sessionFields[static_cast<std::size_t>(entry) % sessionFields.size()];
                // Sessions are stored as the id element, the separator and the bare token, so each
                // call's own fields can go between the two. Entries go round the sessions: with 32
                // of them, entry 33 uses the second.
                const auto split = fields.find('\x1f');
                for (std::size_t i = 0; i < calls.size(); ++i) {
                    // GetDraw takes no fields; the others are the signed-in player's.
                    bodies[i] = calls[i].first == "GetDraw"
                                    ? envelope("GetDraw", "")
                                    : envelope(calls[i].first, fields.substr(0, split) + calls[i].second + "<token>" +
                                                                   fields.substr(split + 1) + "</token>");
                    // curl keeps this pointer and does not copy the text, so bodies[i] must not
                    // change until the transfer has ended. It is rewritten only for the next
                    // entry, after the handle was removed.
                    curl_easy_setopt(easy[i], CURLOPT_POSTFIELDS, bodies[i].data());
                    curl_easy_setopt(easy[i], CURLOPT_POSTFIELDSIZE, static_cast<long>(bodies[i].size()));
                    curl_multi_add_handle(multi, easy[i]);
                }
                int running = 0;
                // Drives all eight transfers until none is left; the poll sleeps until there is
                // something to do, for at most 100 ms. The entry is therefore as slow as its
                // slowest call.
                do {
                    curl_multi_perform(multi, &running);
                    if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
                } while (running);
                for (CURL* handle : easy) {
                    long status = 0;
                    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
                    // A call that got no answer has status 0 and so counts as failed too.
                    failures += status != 200;
                    // A handle has to leave the multi handle before it can be added again for the
                    // next entry.
                    curl_multi_remove_handle(multi, handle);
                }
                // Measured from due, not from when the worker got to it. Each worker writes to its
                // own vector, so no lock is needed.
                latencies[w].push_back(std::chrono::duration<double, std::milli>(Steady::now() - due).count());
            }
            // The header lists are freed after their handles, which refer to them until cleaned
            // up.
            for (std::size_t i = 0; i < easy.size(); ++i) {
                curl_easy_cleanup(easy[i]);
                curl_slist_free_all(headers[i]);
            }
            curl_multi_cleanup(multi);
        });
    }
    for (auto& t : threads) t.join();
    // Runs until the last worker is done, so entries that drag on past the schedule lower the
    // achieved rate: 600 entries finished after 3.2 s give 187.5 a second.
    const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    EntryResult result;
    result.rate = rate;
    result.achieved = static_cast<double>(all.size()) / elapsed;
    if (!all.empty()) {
        result.p50Ms = all[all.size() / 2];
        result.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    result.failures = failures;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // --smoke: every scenario once, for a moment, with a small crowd.
    bench::takeRunMode(argc, argv);
    // Smoke mode takes precedence over a length given as an argument.
    const double seconds = bench::smoke() ? 0.05 : argc > 1 ? std::atof(argv[1]) : 3.0;
    // An optional second argument runs one scenario alone (top, update, login, idle or flood), for profiling.
    const std::string only = argc > 2 ? argv[2] : "";
    // The write scenario takes turns with the ceiling this many times (a third
    // argument): its ratio is the median of the pairs, each pair having met
    // the same load.
    const int writePairs = bench::smoke() ? 1 : std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    // With no name given each scenario runs. A name that matches none runs none of them, and the
    // fixed-string baseline is measured in either case.
    auto wanted = [&](const char* scenario) { return only.empty() || only == scenario; };
    // Done before the client threads start, since curl's global set-up may not be safe beside
    // other threads.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::random_device random;
    // The random suffix keeps two runs at the same time from sharing database files.
    const auto folder = std::filesystem::temp_directory_path() / ("trailmark-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder);

    // The ceiling: the same HTTP stack and settings answering a fixed envelope.
    Logger quiet{Logger::Level::Quiet};
    // The handler below captures this by reference, so it has to outlive the server.
    const std::string fixed = envelope("GetDrawResponse", "<GetDrawResult>{\"0\":{\"probability\":1}}</GetDrawResult>");
    // The fixed answer never waits, as the service's reads: answered where it is read.
    HttpServer bare(
        Service::httpOptions(),
        [&](const HttpServer::Request&) {
            return HttpServer::Reply{200, "text/xml; charset=utf-8", fixed};
        },
        quiet, [](const HttpServer::Request&) { return HttpServer::Lane::EventThread; });
    const int barePort = bare.bind();
    std::thread bareThread([&] { bare.serve(); });

    // Raise the open-file limit for the crowd of connections below.
    rlimit files{};
    // Both ends of each connection live in this process, so 1,000 idle connections take about
    // 2,000 descriptors, more than a common soft limit of 1,024. Raising the soft limit to the
    // hard one needs no special rights. If it fails, the run goes on.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    Result baseline, top, update, login;
    FloodResult flood;
    std::vector<double> updateRatios, topRatios;
    std::vector<std::string> writeBreakdown, topBreakdown;
    // Written only by the sampler thread and read after that thread is joined, so it needs no
    // atomic.
    std::uintmax_t walPeak = 0;
    const int idleConnections = bench::smoke() ? 16 : 1000;
    std::vector<EntryResult> entries;
    std::size_t idleOpenAtEnd = 0;
    long idleFailures = 0;
    {
        // No call in this block signs in with a password, so the cheapest hash does. The block's
        // end stops this service before the login and flood scenarios start their own.
        Service service(folder / "bench.db", PasswordHasher::Cost::minimum());
        // 20,000 ranked players, written in one transaction straight into the file.
        {
            // A fixed seed, so the ranking has the same scores from run to run with the same
            // standard library.
            std::mt19937 generator(7);
            sqlite3* db = nullptr;
            sqlite3_open(service.store.path().c_str(), &db);
            // The service's store already has this file open, so this second connection may have
            // to wait for a lock, here for up to 5 s.
            sqlite3_busy_timeout(db, 5000);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            // Reusing ?1 fills email, key and nickname from one value, and ?3 gives both sequence
            // columns the same number. The placeholder hash is enough because these players are
            // given sessions directly and never log in.
            sqlite3_prepare_v2(
                db,
                "INSERT INTO accounts (email, email_key, password_hash, nickname, created_at, "
                "best_score, score_seq, best_kill, kill_seq) VALUES (?1, ?1, 'x', ?1, 0, ?2, ?3, ?4, ?3)",
                -1, &insert, nullptr);
            for (int i = 0; i < 20000; ++i) {
                // Built in steps: GCC 12 warns falsely (-Wrestrict) about "p" + std::to_string(i).
                std::string email = "p";
                email += std::to_string(i);
                email += "@bench.com";
                // SQLITE_TRANSIENT makes SQLite copy the text, as the string is gone at the end of
                // this round while the statement lives on.
                sqlite3_bind_text(insert, 1, email.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 2, std::uniform_int_distribution<int>(1, 1'000'000)(generator));
                sqlite3_bind_int(insert, 3, i + 1);
                sqlite3_bind_int(insert, 4, std::uniform_int_distribution<int>(1, 500)(generator));
                sqlite3_step(insert);
                // A statement that has been stepped must be reset before new values can be bound.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        std::vector<std::string> sessions;
        for (int c = 0; c < clients; ++c) {
            // Ids 100 to 131, one for each client, so no two clients upload to the same account.
            const auto id = 100 + c;
            const auto token = SessionTokens::newToken();
            // The store is given only the token's digest; the token itself stays in sessions for
            // the clients to send.
            service.store.addSession(id, SessionTokens::digestOf(token), 0, 8);
            sessions.push_back("<id>" + std::to_string(id) + "</id>");
            sessions.back() += "\x1f" + token;
        }
        // Puts a call's fields between the id and the token: client 4 with a type field sends id
        // 104, the type, then its token. The find stops at the first separator, which is the one
        // added above.
        auto idAndToken = [&](int c, const std::string& fields) {
            const auto split = sessions[c].find('\x1f');
            return sessions[c].substr(0, split) + fields + "<token>" + sessions[c].substr(split + 1) + "</token>";
        };
        std::vector<std::string> topBodies, fullForm;
        for (int c = 0; c < clients; ++c)
            topBodies.push_back(envelope("GetTop", idAndToken(c, "<type>myscore</type>")));

        // An unmeasured warm-up, so the first measured run does not also pay for start-up costs.
        const auto warm = hammer(barePort, "GetDraw", 0.3, [&](int, long) { return envelope("GetDraw", ""); });
        (void)warm;
        // For the printed ceiling row only; the ratios use the ceiling measured within each pair.
        baseline = hammer(barePort, "GetTop", seconds, [&](int c, long) { return topBodies[c]; });
        // The write-ahead log's largest size while the service is loaded.
        std::atomic<bool> sampling = true;
        // Samples the log's size every 5 ms, so a shorter peak can be missed. While the file does
        // not exist the size call reports an error and the sample is skipped.
        std::thread walSampler([&] {
            const auto wal = service.store.path() + "-wal";
            while (sampling) {
                std::error_code error;
                const auto size = std::filesystem::file_size(wal, error);
                if (!error) walPeak = std::max<std::uintmax_t>(walPeak, size);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // GetTop takes turns with the ceiling as the write scenario does.
        if (wanted("top"))
            for (int pair = 0; pair < writePairs; ++pair) {
                const auto ceilingStart = ProcessorTimes::now();
                // Sends the same bodies as the service gets below, so the two runs differ in what
                // the server does and not in the request.
                const Result ceiling = hammer(barePort, "GetTop", seconds, [&](int c, long) { return topBodies[c]; });
                const auto topStart = ProcessorTimes::now();
                top = hammer(service.port, "GetTop", seconds, [&](int c, long) { return topBodies[c]; });
                const auto topUsed = ProcessorTimes::now() - topStart;
                // The snapshot between the runs serves as the end of one and the start of the
                // other.
                const auto ceilingUsed = topStart - ceilingStart;
                topRatios.push_back(top.failures || ceiling.requestsPerSecond <= 0
                                        ? 0.0
                                        : top.requestsPerSecond / ceiling.requestsPerSecond);
                // Turns the rate back into a number of requests. For example 12 s of processor
                // time over 600,000 requests is printed as 20 us a request.
                const double ceilingRequests = ceiling.requestsPerSecond * seconds;
                const double topRequests = top.requestsPerSecond * seconds;
                char line[512];
                std::snprintf(line, sizeof line,
                              "pair %d: ceiling %6.0f req/s, %5.1f us a request (HTTP %4.1f, clients %4.1f); "
                              "GetTop %6.0f req/s, %5.1f us a request (HTTP threads %4.1f, clients %4.1f)",
                              pair + 1, ceiling.requestsPerSecond, 1e6 * ceilingUsed.total / ceilingRequests,
                              1e6 * ceilingUsed.http / ceilingRequests, 1e6 * ceilingUsed.clients() / ceilingRequests,
                              top.requestsPerSecond, 1e6 * topUsed.total / topRequests,
                              1e6 * topUsed.http / topRequests, 1e6 * topUsed.clients() / topRequests);
                topBreakdown.push_back(line);
            }
        // The call number goes in as diamonds, experience and score, so a client's successive
        // uploads carry rising values and are not the same form repeated.
        auto updateBody = [&](int c, long i) {
            const auto n = std::to_string(i);
            return envelope("UpdateUserInfo", idAndToken(c, "<MYDIAMOND>" + n +
                                                                "</MYDIAMOND><MYZOBEAN>1</MYZOBEAN><PETNUM>3</PETNUM>"
                                                                "<MYEXP>" +
                                                                n + "</MYEXP><HEROLV>2</HEROLV><MYSCORE>" + n +
                                                                "</MYSCORE><DOUBLECOIN>0</DOUBLECOIN><MYKILL>1</MYKILL>"
                                                                "<DOUBLEEXP>0</DOUBLEEXP><LOTTERYNUM>1</LOTTERYNUM>"));
        };
        if (wanted("update")) {
            for (int pair = 0; pair < writePairs; ++pair) {
                const auto ceilingStart = ProcessorTimes::now();
                const Result ceiling = hammer(barePort, "GetTop", seconds, [&](int c, long) { return topBodies[c]; });
                const auto writeStart = ProcessorTimes::now();
                // The writer's figures run on from pair to pair, so only the difference across
                // this run counts.
                const auto writerBefore = service.store.writerStats();
                update = hammer(service.port, "UpdateUserInfo", seconds, updateBody);
                const auto writerAfter = service.store.writerStats();
                const auto writeUsed = ProcessorTimes::now() - writeStart;
                const auto ceilingUsed = writeStart - ceilingStart;
                updateRatios.push_back(update.failures || ceiling.requestsPerSecond <= 0
                                           ? 0.0
                                           : update.requestsPerSecond / ceiling.requestsPerSecond);
                // Microseconds of processor time a request, by who spent them.
                const double ceilingRequests = ceiling.requestsPerSecond * seconds;
                const double writeRequests = update.requestsPerSecond * seconds;
                const double jobs = static_cast<double>(writerAfter.jobs - writerBefore.jobs);
                // Jobs divided by transactions shows how well writes are grouped: 5,000 jobs in
                // 250 transactions are 20 to a transaction.
                const double transactions = static_cast<double>(writerAfter.transactions - writerBefore.transactions);
                char line[512];
                std::snprintf(line, sizeof line,
                              "pair %d: ceiling %6.0f req/s, %5.1f us a request (HTTP %4.1f, clients %4.1f); "
                              "UpdateUserInfo %6.0f req/s, %5.1f us a request (HTTP threads %4.1f, writer %4.1f, "
                              "clients %4.1f); writer busy %.2f of the time, %.1f jobs a transaction",
                              pair + 1, ceiling.requestsPerSecond, 1e6 * ceilingUsed.total / ceilingRequests,
                              1e6 * ceilingUsed.http / ceilingRequests, 1e6 * ceilingUsed.clients() / ceilingRequests,
                              update.requestsPerSecond, 1e6 * writeUsed.total / writeRequests,
                              1e6 * writeUsed.http / writeRequests, 1e6 * writeUsed.writer / writeRequests,
                              1e6 * writeUsed.clients() / writeRequests,
                              (writerAfter.busySeconds - writerBefore.busySeconds) / seconds,
                              transactions > 0 ? jobs / transactions : 0.0);
                writeBreakdown.push_back(line);
            }
        }
        if (wanted("idle")) {
            IdleCrowd crowd(service.port, idleConnections);
            // every idle connection has called once
            std::this_thread::sleep_for(std::chrono::milliseconds(bench::smoke() ? 100 : 3200));
            // Each rate runs for the full scenario time with the crowd still connected, one after
            // another on the same service.
            for (const double rate : {50.0, 100.0, 200.0, 400.0, 800.0})
                entries.push_back(mapEntries(service.port, rate, seconds, sessions));
            // Read while the crowd still lives; it leaves scope with this block.
            idleOpenAtEnd = crowd.open();
            idleFailures = crowd.failures();
        }
        // The sampler refers to locals of this block and to the service, so it has to be joined
        // before they go.
        sampling = false;
        walSampler.join();
    }
    if (wanted("login")) {
        Service service(folder / "login.db", PasswordHasher::Cost::interactive());
        // Hashed once and stored for all the accounts, which saves 31 slow hashes in the set-up.
        // The logins are still verified one by one.
        const auto hash = service.hasher.hash("bench-password");
        for (int c = 0; c < clients; ++c) {
            const auto email = "login" + std::to_string(c) + "@bench.com";
            const auto id = service.store.createEmailAccount(email, email, hash, 0);
            // Signed in before, as the game's players are: their logins hash
            // as returning players'.
            if (id) service.store.addSession(*id, SessionTokens::digestOf(SessionTokens::newToken()), 0, 8);
        }
        login = hammer(service.port, "login", seconds, [&](int c, long) {
            return envelope("login", "<email>login" + std::to_string(c) +
                                         "@bench.com</email>"
                                         "<password>bench-password</password>");
        });
    }
    if (wanted("flood")) flood = returningLoginUnderFlood(folder / "flood.db", seconds);
    // Kept running until here, though only the first block uses it; serve() has to return before
    // the thread can be joined.
    bare.stop();
    bareThread.join();
    std::error_code ignored;
    // Comes after the services have closed their databases. A failure leaves files behind in the
    // temporary folder but does not spoil the results.
    std::filesystem::remove_all(folder, ignored);

    std::printf("%d keep-alive clients, %.1f s per scenario, %u hardware threads\n", clients, seconds,
                std::thread::hardware_concurrency());
    print("fixed string (ceiling)", baseline, nullptr);
    if (wanted("top")) {
        print("GetTop (20,000 players, last pair)", top, nullptr);
        for (const auto& line : topBreakdown) std::printf("%s\n", line.c_str());
    }
    if (wanted("update")) {
        print("UpdateUserInfo (full form, last pair)", update, nullptr);
        for (const auto& line : writeBreakdown) std::printf("%s\n", line.c_str());
    }
    if (wanted("login")) {
        print("login (Argon2id interactive)", login, nullptr);
        std::printf("login is bounded by the hash: 4 at once, about 0.1 s and 64 MiB each\n");
    }
    if (wanted("flood")) {
        const auto line = [](const char* name, const Latencies& l) {
            std::printf("%-44s p50 %7.1f ms   p99 %7.1f ms   max %7.1f ms   %zu logins, failures %ld\n", name, l.p50Ms,
                        l.p99Ms, l.maxMs, l.calls, l.failures);
        };
        line("returning login, alone", flood.alone);
        line("returning login, 512 clients flooding", flood.flooded);
        std::printf("flood: %zu registrations and unknown-address logins answered meanwhile (64 addresses)\n",
                    flood.floodCalls);
        // An empty run has a p99 of 0 and would pass the 500 ms test, so at least one call and no
        // failures are required as well.
        std::printf("returning login p99 under the flood %.1f ms, %.2f times alone (goal under 500 ms: %s)\n",
                    flood.flooded.p99Ms, flood.alone.p99Ms > 0 ? flood.flooded.p99Ms / flood.alone.p99Ms : 0.0,
                    flood.flooded.p99Ms < 500 && flood.flooded.calls > 0 && flood.flooded.failures == 0 ? "met"
                                                                                                        : "NOT MET");
    }
    // Covers the top, update and idle scenarios only; login and flood use databases of their own,
    // which are not sampled.
    std::printf("write-ahead log peak %.1f MiB during the scenarios above (restarted past %.0f MiB)\n",
                static_cast<double>(walPeak) / (1 << 20),
                static_cast<double>(SqliteStore::Options{}.walRestartBytes) / (1 << 20));
    if (wanted("idle")) {
        std::printf("%d idle keep-alive connections (one call each every 3 s, 8 addresses): %zu still open at the "
                    "end, %ld could not connect\n",
                    idleConnections, idleOpenAtEnd, idleFailures);
        for (const auto& e : entries) {
            std::printf("map entries %5.0f/s (8 calls each)  achieved %6.1f/s   p50 %7.2f ms   p99 %7.2f ms   "
                        "failures %ld",
                        e.rate, e.achieved, e.p50Ms, e.p99Ms, e.failures);
            // The exact comparison holds because the rate is passed through unchanged from the
            // list. Reaching 190 is enough, as the last entries finish after the schedule ends:
            // 600 entries may take up to about 3.16 s.
            if (e.rate == 200.0)
                std::printf("   (goal: 200/s with p99 <= 50 ms: %s)",
                            e.p99Ms <= 50 && e.failures == 0 && e.achieved >= 190 ? "met" : "NOT MET");
            std::printf("\n");
        }
    }
    // A run with failures counts as reaching no ratio.
    if (wanted("top"))
        bench::printRatio("GetTop req/s", "fixed string req/s", topRatios, goalRatio, bench::Goal::AtLeast);
    if (wanted("update"))
        bench::printRatio("UpdateUserInfo req/s", "fixed string req/s", updateRatios, goalRatio, bench::Goal::AtLeast);
    // Comes last, when the client threads have all been joined.
    curl_global_cleanup();
    // The exit status does not depend on the goals; whether they were met shows in the printed
    // lines.
    return 0;
}
