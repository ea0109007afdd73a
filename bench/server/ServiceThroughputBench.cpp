// Requests per second and 99th-percentile latency of GetTop and UpdateUserInfo
// with 32 concurrent keep-alive clients, against the same HTTP stack answering
// a fixed string in the same run; and login's rate, which the password hash
// bounds, at the real (interactive) cost.
#include "common/Clock.h"
#include "common/Logger.h"
#include "http/ServiceHttpServer.h"
#include "ops/TrailmarkOperations.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "security/SessionTokens.h"
#include "store/SqliteStore.h"
#include "support/RatioLine.h"

#include <curl/curl.h>
#include <sqlite3.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

constexpr int clients = 32;
const std::string ns = "http://trailmark.marbleglen.local/";

std::string envelope(const std::string& method, const std::string& fragment)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>    <" +
           method + " xmlns=\"" + ns + "\">" + fragment + "   </" + method + ">  </soap:Body></soap:Envelope>";
}

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct Result {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    long failures = 0;
};

// Runs `clients` threads, each posting bodyFor(client, i) on its own keep-alive connection.
Result hammer(int port, const std::string& method, double seconds,
              const std::function<std::string(int, long)>& bodyFor)
{
    std::vector<std::vector<double>> latencies(clients);
    std::atomic<long> failures = 0;
    const auto end = Steady::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Service/TrailmarkService?wsdl";
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            CURL* curl = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
            headers = curl_slist_append(headers, ("SOAPAction: " + ns + method).c_str());
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
            // Without this libcurl installs and removes a SIGPIPE handler around
            // every transfer: two sigaction calls a request, all in the client.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            for (long i = 0; Steady::now() < end; ++i) {
                const std::string body = bodyFor(c, i);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
                const auto start = Steady::now();
                const CURLcode code = curl_easy_perform(curl);
                long status = 0;
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
                latencies[c].push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
                failures += code != CURLE_OK || status != 200;
            }
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        });
    }
    for (auto& t : threads)
        t.join();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Result result;
    result.requestsPerSecond = static_cast<double>(all.size()) / seconds;
    result.p99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.failures = failures;
    return result;
}

// The service stack in this process, on a fresh database.
struct Service {
    Service(const std::filesystem::path& file, PasswordHasher::Cost cost)
        : store({file.string(), 32, 5000, false}), hasher(cost, 4),
          throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy()),
          operations(store, hasher, throttle, clock, settings()), server(operations, logger, httpOptions())
    {
        port = server.bind();
        thread = std::thread([this] { server.serve(); });
    }
    ~Service()
    {
        server.stop();
        thread.join();
    }
    static TrailmarkOperations::Settings settings() { return {}; }
    static ServiceHttpServer::Options httpOptions()
    {
        ServiceHttpServer::Options o;
        o.port = 0;
        return o;
    }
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

// The goal: each service call at least half as fast as the bare stack.
constexpr double goalRatio = 0.5;

void print(const char* name, const Result& r, const Result* baseline)
{
    std::printf("%-28s %10.0f req/s   p99 %7.2f ms   failures %ld", name, r.requestsPerSecond, r.p99Ms, r.failures);
    if (baseline && baseline->requestsPerSecond > 0) {
        const double ratio = r.requestsPerSecond / baseline->requestsPerSecond;
        std::printf("   %.3f of the fixed-string ceiling (goal %.1f: %s)", ratio, goalRatio,
                    ratio >= goalRatio && r.failures == 0 ? "met" : "NOT MET");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    // An optional second argument runs one scenario alone (top, update or login), for profiling.
    const std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&](const char* scenario) { return only.empty() || only == scenario; };
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::random_device random;
    const auto folder = std::filesystem::temp_directory_path() / ("trailmark-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder);

    // The ceiling: the same HTTP stack and settings answering a fixed envelope.
    httplib::Server bare;
    bare.new_task_queue = [] { return new httplib::ThreadPool(64); };
    bare.set_tcp_nodelay(true);
    bare.set_keep_alive_max_count(10000);
    bare.set_payload_max_length(1 << 20);
    const std::string fixed = envelope("GetDrawResponse", "<GetDrawResult>{\"0\":{\"probability\":1}}</GetDrawResult>");
    bare.Post(ServiceHttpServer::servicePath, [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(fixed, "text/xml; charset=utf-8");
    });
    const int barePort = bare.bind_to_any_port("127.0.0.1");
    std::thread bareThread([&] { bare.listen_after_bind(); });

    Result baseline, top, update, login;
    {
        Service service(folder / "bench.db", PasswordHasher::Cost::minimum());
        // 20,000 ranked players, written in one transaction straight into the file.
        {
            std::mt19937 generator(7);
            sqlite3* db = nullptr;
            sqlite3_open(service.store.path().c_str(), &db);
            sqlite3_busy_timeout(db, 5000);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db,
                               "INSERT INTO accounts (email, email_key, password_hash, nickname, created_at, "
                               "best_score, score_seq, best_kill, kill_seq) VALUES (?1, ?1, 'x', ?1, 0, ?2, ?3, ?4, ?3)",
                               -1, &insert, nullptr);
            for (int i = 0; i < 20000; ++i) {
                const auto email = "p" + std::to_string(i) + "@bench.com";
                sqlite3_bind_text(insert, 1, email.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(insert, 2, std::uniform_int_distribution<int>(1, 1'000'000)(generator));
                sqlite3_bind_int(insert, 3, i + 1);
                sqlite3_bind_int(insert, 4, std::uniform_int_distribution<int>(1, 500)(generator));
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        std::vector<std::string> sessions;
        for (int c = 0; c < clients; ++c) {
            const auto id = 100 + c;
            const auto token = SessionTokens::newToken();
            service.store.addSession(id, SessionTokens::digestOf(token), 0, 8);
            sessions.push_back("<id>" + std::to_string(id) + "</id>");
            sessions.back() += "\x1f" + token;
        }
        auto idAndToken = [&](int c, const std::string& fields) {
            const auto split = sessions[c].find('\x1f');
            return sessions[c].substr(0, split) + fields + "<token>" + sessions[c].substr(split + 1) + "</token>";
        };
        std::vector<std::string> topBodies, fullForm;
        for (int c = 0; c < clients; ++c)
            topBodies.push_back(envelope("GetTop", idAndToken(c, "<type>myscore</type>")));

        const auto warm = hammer(barePort, "GetDraw", 0.3, [&](int, long) { return envelope("GetDraw", ""); });
        (void)warm;
        baseline = hammer(barePort, "GetTop", seconds, [&](int c, long) { return topBodies[c]; });
        if (wanted("top"))
            top = hammer(service.port, "GetTop", seconds, [&](int c, long) { return topBodies[c]; });
        if (wanted("update"))
            update = hammer(service.port, "UpdateUserInfo", seconds, [&](int c, long i) {
            const auto n = std::to_string(i);
            return envelope("UpdateUserInfo",
                            idAndToken(c, "<MYDIAMOND>" + n + "</MYDIAMOND><MYZOBEAN>1</MYZOBEAN><PETNUM>3</PETNUM>"
                                          "<MYEXP>" + n + "</MYEXP><HEROLV>2</HEROLV><MYSCORE>" + n +
                                          "</MYSCORE><DOUBLECOIN>0</DOUBLECOIN><MYKILL>1</MYKILL>"
                                          "<DOUBLEEXP>0</DOUBLEEXP><LOTTERYNUM>1</LOTTERYNUM>"));
        });
    }
    if (wanted("login")) {
        Service service(folder / "login.db", PasswordHasher::Cost::interactive());
        const auto hash = service.hasher.hash("bench-password");
        for (int c = 0; c < clients; ++c) {
            const auto email = "login" + std::to_string(c) + "@bench.com";
            service.store.createEmailAccount(email, email, hash, 0);
        }
        login = hammer(service.port, "login", seconds, [&](int c, long) {
            return envelope("login", "<email>login" + std::to_string(c) + "@bench.com</email>"
                                     "<password>bench-password</password>");
        });
    }
    bare.stop();
    bareThread.join();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    std::printf("%d keep-alive clients, %.1f s per scenario, %u hardware threads\n", clients, seconds,
                std::thread::hardware_concurrency());
    print("fixed string (ceiling)", baseline, nullptr);
    if (wanted("top")) print("GetTop (20,000 players)", top, &baseline);
    if (wanted("update")) print("UpdateUserInfo (full form)", update, &baseline);
    if (wanted("login")) {
        print("login (Argon2id interactive)", login, nullptr);
        std::printf("login is bounded by the hash: 4 at once, about 0.1 s and 64 MiB each\n");
    }
    auto ratioOf = [&](const Result& r) {
        // A run with failures does not count as reaching any ratio.
        return std::vector<double>{r.failures || baseline.requestsPerSecond <= 0
                                       ? 0.0
                                       : r.requestsPerSecond / baseline.requestsPerSecond};
    };
    if (wanted("top")) bench::printRatio("GetTop req/s", "fixed string req/s", ratioOf(top), goalRatio, bench::Goal::AtLeast);
    if (wanted("update"))
        bench::printRatio("UpdateUserInfo req/s", "fixed string req/s", ratioOf(update), goalRatio, bench::Goal::AtLeast);
    curl_global_cleanup();
    return 0;
}
