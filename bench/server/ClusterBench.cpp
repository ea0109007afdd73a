// The service beyond one machine, measured in one run: GetTop (with the
// caller's rank) and the full UpdateUserInfo form with 32 keep-alive clients
// on the SQLite single instance, on one PostgreSQL instance and on two, both
// behind HAProxy; the rank look-up's cost at 100k and 1M ranked accounts; and
// GetTop's p99 at 1M while another process writes to the database; and
// admin migrate of the 1M-account SQLite database into PostgreSQL.
//
// The throughput half runs each instance as its own trailmark-service
// process. Scaling out means adding machines, so with
// MARBLEGLEN_BENCH_INSTANCE_CPUS ("0-2 3-5": one processor list an instance)
// each instance is held to its own processors, as it would be on its own
// machine; the script puts the database and this process (the clients and
// HAProxy) on processors of their own.
//
//   MARBLEGLEN_BENCH_POSTGRES=postgresql://… trailmark_cluster_bench [seconds-per-scenario] [throughput|rank]
// bench/server/cluster_bench.sh starts a PostgreSQL server for it.
#include "admin/StoreMigration.h"
#include "app/ServiceOptions.h"
#include "common/Clock.h"
#include "common/Logger.h"
#include "http/ServiceHttpServer.h"
#include "ops/TrailmarkOperations.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "security/SessionTokens.h"
#include "server/support/KeepAliveClients.h"
#include "server/support/SoapBodies.h"
#include "store/PgConnection.h"
#include "store/PostgresStore.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStore.h"
#include "support/RunMode.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Drives load against the game service in two halves and prints a line or more for each scenario.
// The throughput half starts service processes, puts a proxy in front of the PostgreSQL ones, and
// has client threads post SOAP forms while processor counters are read before and after; the
// SQLite figures are kept as the baseline that later lines are compared with. The rank half runs
// the service inside this process instead, so that it can call the store directly and read its
// memory use. Each database must have its tables created by opening a store, then be seeded, then
// be given sessions, before load starts. Account ids, the seeded bests and the rising upload
// values depend on each other, so a change to one has to be checked against the rest.
extern char** environ;

using namespace trailmark;
using Steady = std::chrono::steady_clock;

namespace {

constexpr int clients = 32;
// Enough players uploading at once that the instances, not how long each
// client waits for its commit's disk flush, limit the uploads a second. Each
// deployment's throughput is the most it sustains at either load: the same
// number of clients spread over two instances leaves each of them half the
// calls in flight that one instance alone has.
constexpr int uploadLoads[] = {256, 512};
// Must be at least the largest entry of uploadLoads: this many sessions are created, and each load
// picks its callers from them through spread().
constexpr int mostClients = 512;

// The caller (of mostClients) that client c of `load` plays: every
// (mostClients / load)th, so any load's accounts are spread over the table.
int spread(int c, int load) { return c * (mostClients / load); }
using bench::discard;
using bench::envelope;
const std::string& ns = bench::serviceNamespace;

// Fields a scenario doesn't measure keep their zeros: storeAlone() fills in only the rate and
// coresBusy.
struct Result {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    long failures = 0;
    double coresBusy = 0; // of the CPUs this process may run on, all processes together
    double coresHere = 0; // this process: the clients and the in-process instances
};

// The processors this process may run on (taskset).
cpu_set_t allowedProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    return allowed;
}

// Busy and total jiffies of the CPUs this process may run on (the database
// and HAProxy inherit the same set when started under taskset).
std::pair<double, double> cpuJiffies() {
    const cpu_set_t allowed = allowedProcessors();
    std::ifstream stat("/proc/stat");
    std::string line;
    double busy = 0, total = 0;
    while (std::getline(stat, line)) {
        int cpu = -1;
        if (!line.starts_with("cpu") || std::sscanf(line.c_str(), "cpu%d", &cpu) != 1 || !CPU_ISSET(cpu, &allowed))
            continue;
        std::istringstream fields(line.substr(line.find(' ')));
        double value = 0;
        for (int i = 0; fields >> value; ++i) {
            total += value;
            if (i != 3 && i != 4) // idle, iowait
                busy += value;
        }
    }
    return {busy, total};
}

// Processor seconds spent by the database server: its postmaster (whose pid
// cluster_bench.sh passes in MARBLEGLEN_BENCH_POSTGRES_PID) and every backend
// it started, those still running. Negative without the pid.
double databaseSeconds() {
    const char* text = std::getenv("MARBLEGLEN_BENCH_POSTGRES_PID");
    if (!text || !*text) return -1;
    const long postmaster = std::atol(text);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        // Fields after the command's closing parenthesis: state ppid ... utime(14) stime(15).
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        long ppid = 0;
        fields >> state >> ppid;
        if (std::atol(name.c_str()) != postmaster && ppid != postmaster) continue;
        std::string skip;
        for (int i = 0; i < 9; ++i) fields >> skip;
        double user = 0, system = 0;
        fields >> user >> system;
        seconds += (user + system) / ticks;
    }
    return seconds;
}

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile99(std::vector<double> all) {
    if (all.empty()) return 0;
    std::sort(all.begin(), all.end());
    return all[std::min(all.size() - 1, all.size() * 99 / 100)];
}

// `count` threads, each posting bodyFor(client, i) on its own keep-alive connection.
Result hammer(int port, const std::string& method, double seconds, const std::function<std::string(int, long)>& bodyFor,
              int count = clients) {
    const auto [busyBefore, totalBefore] = cpuJiffies();
    const double hereBefore = processSeconds();
    const auto wallBefore = Steady::now();
    auto calls = bench::postFromClients(port, ns + method, count, seconds, bodyFor);
    const auto [busyAfter, totalAfter] = cpuJiffies();
    const double wall = std::chrono::duration<double>(Steady::now() - wallBefore).count();
    const double hereSeconds = processSeconds() - hereBefore;
    const cpu_set_t allowed = allowedProcessors();
    Result result;
    result.requestsPerSecond = static_cast<double>(calls.latenciesMs.size()) / seconds;
    result.p99Ms = percentile99(std::move(calls.latenciesMs));
    result.failures = calls.failures;
    if (totalAfter > totalBefore)
        result.coresBusy = CPU_COUNT(&allowed) * (busyAfter - busyBefore) / (totalAfter - totalBefore);
    result.coresHere = hereSeconds / wall;
    return result;
}

// One service instance in this process on the store given.
struct Instance {
    // `database` names the store as --db would, for the service's defaults.
    Instance(std::unique_ptr<GameStore> opened, const std::string& database)
        : store(std::move(opened)), hasher(PasswordHasher::Cost::minimum(), 4),
          throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy()),
          operations(*store, hasher, throttle, clock, {}), server(operations, logger, httpOptions(database)) {
        if (store->sharesThrottleState()) throttle.shareThrough(*store);
        port = server.bind();
        thread = std::thread([this] { server.serve(); });
    }
    ~Instance() {
        server.stop();
        thread.join();
    }
    static ServiceHttpServer::Options httpOptions(const std::string& database) {
        ServiceHttpServer::Options o;
        o.port = 0;
        ServiceOptions::fitToDatabase(o, database, false);
        return o;
    }
    SystemClock clock;
    Logger logger{Logger::Level::Quiet};
    std::unique_ptr<GameStore> store;
    PasswordHasher hasher;
    LoginThrottle throttle;
    TrailmarkOperations operations;
    ServiceHttpServer server;
    std::thread thread;
    int port = 0;
};

// Whether the service (or HAProxy) on this port answers the WSDL, within five seconds.
bool answersWithin(int port) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Service/TrailmarkService?wsdl";
    for (int i = 0; i < 100; ++i) {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        const bool up = curl_easy_perform(curl) == CURLE_OK;
        curl_easy_cleanup(curl);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// "0-2,5" as a processor set; empty for an empty list.
cpu_set_t processorsOf(const std::string& list) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::istringstream ranges(list);
    std::string range;
    while (std::getline(ranges, range, ',')) {
        int first = -1, last = -1;
        const int read = std::sscanf(range.c_str(), "%d-%d", &first, &last);
        if (read < 1 || first < 0) throw std::invalid_argument("not a processor list: \"" + list + "\"");
        for (int cpu = first; cpu <= (read == 2 ? last : first); ++cpu) CPU_SET(cpu, &set);
    }
    return set;
}

// One trailmark-service process, as scripts/cluster.sh starts it, on the
// processors given (an empty list: wherever the kernel puts it).
class ServiceChild {
public:
    ServiceChild(const std::string& database, const std::string& processors) : port_(freePort()) {
        const std::string binary =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trailmark-service").string();
        std::vector<std::string> arguments = {binary, "serve", "--listen", "127.0.0.1:" + std::to_string(port_), "--db",
                                              database, "--quiet", "--trusted-proxy", "127.0.0.1",
                                              // The uploads' made-up balances pass as play, so every upload is stored.
                                              "--play-limit", "battle-diamonds-per-minute=2147483647"};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const cpu_set_t set = processorsOf(processors);
        const bool pinned = !processors.empty();
        pid_ = fork();
        if (pid_ == 0) {
            if (pinned && sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (pid_ < 0 || !answersWithin(port_)) {
            std::fprintf(stderr, "%s did not start on port %d\n", binary.c_str(), port_);
            std::exit(1);
        }
    }
    ~ServiceChild() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ServiceChild(const ServiceChild&) = delete;
    ServiceChild& operator=(const ServiceChild&) = delete;
    int port() const { return port_; }
    // Processor seconds the process has used so far, its threads together.
    double processorSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; fields >> field && i <= 15; ++i) {
            if (i == 14) user = std::atof(field.c_str());
            if (i == 15) system = std::atof(field.c_str());
        }
        return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    int port_;
    pid_t pid_ = -1;
};

// While a scenario runs: the database's commits, and what its busy
// connections wait for (sampled every 5 ms), to tell whether the disk flush
// or the processors hold the uploads up.
class DatabaseWatch {
public:
    explicit DatabaseWatch(const std::string& uri) : uri_(uri), db_(uri) {
        commitsBefore_ = commits();
        sampler_ = std::thread([this] {
            PgConnection db(uri_);
            while (!done_) {
                auto r =
                    db.query("SELECT COALESCE(wait_event, 'on a processor') FROM pg_stat_activity "
                             "WHERE backend_type = 'client backend' AND state = 'active' AND pid <> pg_backend_pid()");
                for (int i = 0; i < r.rows(); ++i) ++waits_[r.text(i, 0)];
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~DatabaseWatch() {
        done_ = true;
        if (sampler_.joinable()) sampler_.join();
    }
    DatabaseWatch(const DatabaseWatch&) = delete;
    DatabaseWatch& operator=(const DatabaseWatch&) = delete;
    // Stops sampling; "N uploads a commit; busy connections: WALWrite 40 %, …" (the four most seen).
    std::string stop(double uploads) {
        done_ = true;
        if (sampler_.joinable()) sampler_.join();
        const double commits = static_cast<double>(this->commits() - commitsBefore_);
        std::vector<std::pair<int, std::string>> seen;
        int samples = 0;
        for (const auto& [wait, count] : waits_) {
            seen.emplace_back(count, wait);
            samples += count;
        }
        std::sort(seen.rbegin(), seen.rend());
        char text[64];
        std::snprintf(text, sizeof text, "%.1f uploads a commit; busy connections:", uploads / std::max(1.0, commits));
        std::string summary = text;
        for (std::size_t i = 0; i < std::min<std::size_t>(4, seen.size()); ++i) {
            std::snprintf(text, sizeof text, " %s %.0f %%", seen[i].second.c_str(), 100.0 * seen[i].first / samples);
            summary += (i ? "," : "") + std::string(text);
        }
        return summary;
    }

private:
    std::int64_t commits() {
        return db_.query("SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()").integer(0, 0);
    }
    std::string uri_;
    PgConnection db_;
    std::map<std::string, int> waits_;
    std::atomic<bool> done_ = false;
    std::int64_t commitsBefore_ = 0;
    std::thread sampler_;
};

// HAProxy in front of the instances' ports, as scripts/cluster.sh runs it.
class Proxy {
public:
    Proxy(const std::filesystem::path& folder, const std::vector<int>& ports, int frontPort) : port_(frontPort) {
        const auto config = folder / ("haproxy-" + std::to_string(ports.size()) + ".cfg");
        std::ofstream out(config);
        out << "global\n    maxconn 4096\ndefaults\n    mode http\n    option http-buffer-request\n"
               "    timeout connect 2s\n    timeout http-request 10s\n    timeout http-keep-alive 15s\n"
               "    timeout client 30s\n    timeout server 30s\n"
               "frontend game\n    bind 127.0.0.1:"
            << frontPort
            << "\n    default_backend instances\n"
               "backend instances\n    balance roundrobin\n";
        for (std::size_t i = 0; i < ports.size(); ++i)
            out << "    server i" << i << " 127.0.0.1:" << ports[i] << " maxconn 256\n";
        out.close();
        const std::string path = config.string();
        char* argv[] = {const_cast<char*>("haproxy"), const_cast<char*>("-f"), const_cast<char*>(path.c_str()),
                        const_cast<char*>("-db"), nullptr};
        if (posix_spawnp(&pid_, "haproxy", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        if (pid_ > 0 && !answersWithin(frontPort)) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~Proxy() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_;
};

constexpr int seededPlayers = 20000;

// Client c's account among `count`: spread over the seeded players, as the
// players online at once are spread over a table, not its first rows.
GameStore::AccountId playerOf(int c, int count) {
    return 1 + static_cast<GameStore::AccountId>(c) * (seededPlayers / count);
}

// Sessions for the benchmark's clients, one account each.
struct Callers {
    std::vector<std::string> ids, tokens;
    explicit Callers(GameStore& store, int count = clients) {
        for (int c = 0; c < count; ++c) {
            const auto token = SessionTokens::newToken();
            store.addSession(playerOf(c, count), SessionTokens::digestOf(token), 0, 8);
            ids.push_back(std::to_string(playerOf(c, count)));
            tokens.push_back(token);
        }
    }
    std::string with(int c, const std::string& fields) const {
        return "<id>" + ids[c] + "</id>" + fields + "<token>" + tokens[c] + "</token>";
    }
};

std::string fullForm(const Callers& callers, int c, long i, long base) {
    const auto n = std::to_string(base + i);
    return envelope("UpdateUserInfo",
                    callers.with(c, "<MYDIAMOND>" + n + "</MYDIAMOND><MYZOBEAN>1</MYZOBEAN><PETNUM>3</PETNUM><MYEXP>" +
                                        n + "</MYEXP><HEROLV>2</HEROLV><MYSCORE>" + n +
                                        "</MYSCORE><DOUBLECOIN>0</DOUBLECOIN><MYKILL>1</MYKILL>"
                                        "<DOUBLEEXP>0</DOUBLEEXP><LOTTERYNUM>1</LOTTERYNUM>"));
}

// `count` ranked accounts with random bests, written straight into the database.
void seedSqlite(const std::string& path, int count) {
    std::mt19937 generator(7);
    SqliteConnection db(path, 5000);
    db.exec("BEGIN");
    static const char* const insert =
        "INSERT INTO accounts (email, email_key, password_hash, nickname, created_at, best_score, score_seq, "
        "best_kill, kill_seq) VALUES (?1, ?1, 'x', ?1, 0, ?2, ?3, ?4, ?3)";
    for (int i = 0; i < count; ++i) {
        const auto email = "p" + std::to_string(i) + "@bench.com";
        db.query(insert)
            .bind(1, email)
            .bind(2, std::uniform_int_distribution<int>(1, 1'000'000)(generator))
            .bind(3, i + 1)
            .bind(4, std::uniform_int_distribution<int>(1, 500)(generator))
            .run();
    }
    db.exec("COMMIT");
}

void seedPostgres(const std::string& uri, int count) {
    PgConnection db(uri);
    db.query("INSERT INTO accounts (email, email_key, password_hash, nickname, created_at, best_score, score_seq, "
             "best_kill, kill_seq) SELECT 'p' || i || '@bench.com', 'p' || i || '@bench.com', 'x', 'p' || i, 0, "
             "1 + (hashint4(i) & 1048575) % 1000000, i, 1 + (hashint4(i + 7) & 1023) % 500, i "
             "FROM generate_series(1, $1::INTEGER) AS i",
             {std::to_string(count)});
    db.query("SELECT setval('reach_order', $1::BIGINT)", {std::to_string(count + 1)});
    db.exec("ANALYZE accounts");
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// The rank look-up alone, straight on the store: the first one builds the index.
void rankCost(GameStore& store, const char* label, const char* ownBest, int accounts) {
    const long before = residentKiB();
    auto start = Steady::now();
    store.standing(GameStore::Board::Score, 1);
    store.standing(GameStore::Board::Kill, 1);
    const double buildMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    const long after = residentKiB();
    std::vector<double> times;
    std::mt19937 generator(11);
    for (int i = 0; i < 2000; ++i) {
        const auto id = std::uniform_int_distribution<int>(1, accounts)(generator);
        start = Steady::now();
        store.standing(GameStore::Board::Score, id);
        times.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    }
    std::printf("%-10s rank look-up at %7d accounts: p99 %7.1f us (%s); "
                "both boards built in %6.0f ms, +%ld MiB resident, indexes hold %.0f MiB\n",
                label, accounts, percentile99(times), ownBest, buildMs, (after - before) / 1024,
                static_cast<double>(store.boardBytes()) / (1 << 20));
}

// The database's own ceiling for the upload: `clients` threads calling the
// store directly on one pooled connection each, no HTTP, no proxy.
Result storeAlone(GameStore& store, double seconds, long base) {
    std::atomic<long> calls = 0;
    const auto [busyBefore, totalBefore] = cpuJiffies();
    const auto end = Steady::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            for (long i = 0; Steady::now() < end; ++i) {
                GameStore::CounterUpdate update;
                update.diamond = update.exp = update.bestScore = base + i;
                update.zobean = update.bestKill = 1;
                store.updateCounters(playerOf(c, clients), update);
                ++calls;
            }
        });
    }
    for (auto& t : threads) t.join();
    const auto [busyAfter, totalAfter] = cpuJiffies();
    const cpu_set_t allowed = allowedProcessors();
    Result result;
    result.requestsPerSecond = static_cast<double>(calls) / seconds;
    if (totalAfter > totalBefore)
        result.coresBusy = CPU_COUNT(&allowed) * (busyAfter - busyBefore) / (totalAfter - totalBefore);
    return result;
}

void print(const char* name, const Result& r, const Result* baseline) {
    std::printf("%-46s %7.0f req/s  p99 %6.2f ms  failures %ld  cores busy %4.1f (this process %4.1f), "
                "%.2f core-ms a call",
                name, r.requestsPerSecond, r.p99Ms, r.failures, r.coresBusy, r.coresHere,
                r.requestsPerSecond > 0 ? 1000 * r.coresBusy / r.requestsPerSecond : 0.0);
    if (baseline && baseline->requestsPerSecond > 0)
        std::printf("   %.2fx SQLite", r.requestsPerSecond / baseline->requestsPerSecond);
    std::printf("\n");
}

// GetTop load on one instance while another process adds a bulletin entry every 100 ms.
Result topUnderOutsideWrites(Instance& instance, const Callers& callers, double seconds,
                             const std::function<void()>& outsideWrite) {
    std::atomic<bool> done = false;
    std::thread writer([&] {
        while (!done) {
            outsideWrite();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto result = hammer(instance.port, "GetTop", seconds, [&](int c, long) {
        return envelope("GetTop", callers.with(c, "<type>myscore</type>"));
    });
    done = true;
    writer.join();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // --smoke: both halves once, for a moment, at small sizes.
    bench::takeRunMode(argc, argv);
    const double seconds = bench::smoke() ? 0.05 : argc > 1 ? std::atof(argv[1]) : 3.0;
    // The ranked accounts of the rank half: the smaller size, then the larger,
    // which the GetTop-under-writes and migration scenarios use (the callers
    // are spread over the first seededPlayers accounts).
    const int largeBoard = bench::smoke() ? seededPlayers + 5'000 : 1'000'000;
    const int smallBoard = bench::smoke() ? seededPlayers : 100'000;
    // "throughput" or "rank" runs only that half.
    const std::string only = argc > 2 ? argv[2] : "";
    const char* server = std::getenv("MARBLEGLEN_BENCH_POSTGRES");
    if (!server || !*server) {
        std::fprintf(stderr, "MARBLEGLEN_BENCH_POSTGRES is not set: run bench/server/cluster_bench.sh, "
                             "which starts a PostgreSQL server for this benchmark\n");
        return 2;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::random_device random;
    const auto folder =
        std::filesystem::temp_directory_path() / ("trailmark-cluster-bench-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    const std::string uriBase = std::string(server) + (std::string(server).find('?') == std::string::npos ? "?" : "&");
    auto freshSchema = [&](const std::string& name) {
        PgConnection(server).exec("DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " + name);
        return uriBase + "options=-csearch_path%3D" + name;
    };
    auto openPostgres = [](const std::string& uri) {
        PostgresStore::Options options;
        options.uri = uri;
        options.connections = 16;
        return std::make_unique<PostgresStore>(options);
    };
    auto openSqlite = [](const std::filesystem::path& file) {
        SqliteStore::Options options;
        options.path = file.string();
        return std::make_unique<SqliteStore>(options);
    };
    std::printf("%d keep-alive clients, %.1f s per scenario, %u hardware threads, 20,000 ranked players\n", clients,
                seconds, std::thread::hardware_concurrency());

    Result sqliteTop, sqliteUpdate, sqliteMany;
    if (only != "rank") {
        // One processor list an instance, or none: unpinned.
        std::vector<std::string> instanceCpus;
        if (const char* lists = std::getenv("MARBLEGLEN_BENCH_INSTANCE_CPUS")) {
            std::istringstream words(lists);
            for (std::string list; words >> list;) instanceCpus.push_back(list);
        }
        if (!instanceCpus.empty() && instanceCpus.size() < 2) {
            std::fprintf(stderr, "MARBLEGLEN_BENCH_INSTANCE_CPUS needs a processor list for each of 2 instances\n");
            return 2;
        }
        auto cpusOf = [&](int instance) {
            return instanceCpus.empty() ? std::string() : instanceCpus[static_cast<std::size_t>(instance)];
        };
        if (instanceCpus.empty())
            std::printf("instances unpinned: they share the processors with the database, HAProxy and the clients\n");
        else
            std::printf("each instance on its own processors (%s and %s)\n", instanceCpus[0].c_str(),
                        instanceCpus[1].c_str());
        // Runs a scenario and prints it with the instances' own processor use.
        auto measure = [&](const std::vector<std::unique_ptr<ServiceChild>>& instances, int port,
                           const std::string& method, const std::function<std::string(int, long)>& bodyFor,
                           int count = clients) {
            std::vector<double> before;
            for (const auto& instance : instances) before.push_back(instance->processorSeconds());
            const double databaseBefore = databaseSeconds();
            const auto wall = Steady::now();
            auto result = hammer(port, method, seconds, bodyFor, count);
            const double elapsed = std::chrono::duration<double>(Steady::now() - wall).count();
            const double databaseAfter = databaseSeconds();
            std::string cores;
            for (std::size_t i = 0; i < instances.size(); ++i) {
                char text[32];
                std::snprintf(text, sizeof text, "%s%.1f", i ? " + " : "",
                              (instances[i]->processorSeconds() - before[i]) / elapsed);
                cores += text;
            }
            // Backends that ended meanwhile are missed: a lower bound.
            if (databaseBefore >= 0 && databaseAfter >= databaseBefore) {
                char text[64];
                std::snprintf(text, sizeof text, "; database's processors busy: %.1f",
                              (databaseAfter - databaseBefore) / elapsed);
                cores += text;
            }
            return std::make_pair(result, cores);
        };
        auto printWithInstances = [&](const std::string& name, const std::pair<Result, std::string>& measured,
                                      const Result* baseline) {
            print(name.c_str(), measured.first, baseline);
            std::printf("    instances' processors busy: %s\n", measured.second.c_str());
        };
        {
            const auto file = folder / "bench.db";
            openSqlite(file);
            seedSqlite(file.string(), seededPlayers);
            const Callers callers(*openSqlite(file), mostClients);
            std::vector<std::unique_ptr<ServiceChild>> one;
            one.push_back(std::make_unique<ServiceChild>("sqlite:" + file.string(), cpusOf(0)));
            const auto top = measure(one, one[0]->port(), "GetTop", [&](int c, long) {
                return envelope("GetTop", callers.with(spread(c, clients), "<type>myscore</type>"));
            });
            const auto update = measure(one, one[0]->port(), "UpdateUserInfo", [&](int c, long i) {
                return fullForm(callers, spread(c, clients), i, 2'000'000);
            });
            const auto many = measure(
                one, one[0]->port(), "UpdateUserInfo",
                [&](int c, long i) { return fullForm(callers, spread(c, 256), i, 3'000'000); }, 256);
            sqliteTop = top.first;
            sqliteUpdate = update.first;
            sqliteMany = many.first;
            printWithInstances("SQLite, 1 instance: GetTop", top, nullptr);
            printWithInstances("SQLite, 1 instance: UpdateUserInfo", update, nullptr);
            printWithInstances("SQLite, 1 instance: UpdateUserInfo, 256 clients", many, nullptr);
        }

        const auto uri = freshSchema("bench_cluster");
        openPostgres(uri);
        seedPostgres(uri, seededPlayers);
        long base = 2'000'000;
        {
            PostgresStore::Options options;
            options.uri = uri;
            options.connections = clients;
            PostgresStore store(options);
            print("PostgreSQL store alone, 32 threads: upload", storeAlone(store, seconds, base), nullptr);
            std::printf("    %.1f uploads a commit\n",
                        static_cast<double>(store.batchedUploads()) /
                            static_cast<double>(std::max<std::uint64_t>(1, store.uploadBatches())));
            base += 10'000'000;
        }
        const Callers callers(*openPostgres(uri), mostClients);
        double oneInstanceUpdate = 0, oneInstanceMost = 0;
        for (const int count : {1, 2}) {
            std::vector<std::unique_ptr<ServiceChild>> instances;
            std::vector<int> ports;
            for (int i = 0; i < count; ++i) {
                instances.push_back(std::make_unique<ServiceChild>(uri, cpusOf(i)));
                ports.push_back(instances.back()->port());
            }
            Proxy proxy(folder, ports, freePort());
            if (!proxy.running()) {
                std::fprintf(stderr, "haproxy could not be started\n");
                return 1;
            }
            const auto top = measure(instances, proxy.port(), "GetTop", [&](int c, long) {
                return envelope("GetTop", callers.with(spread(c, clients), "<type>myscore</type>"));
            });
            const auto update = measure(instances, proxy.port(), "UpdateUserInfo",
                                        [&](int c, long i) { return fullForm(callers, spread(c, clients), i, base); });
            // The same form with bests that do not rise: no board change.
            const auto steady = measure(instances, proxy.port(), "UpdateUserInfo",
                                        [&](int c, long) { return fullForm(callers, spread(c, clients), 0, 1); });
            base += 10'000'000;
            const std::string label = "PostgreSQL, " + std::to_string(count) + " behind HAProxy: ";
            printWithInstances(label + "GetTop", top, &sqliteTop);
            printWithInstances(label + "UpdateUserInfo", update, &sqliteUpdate);
            printWithInstances(label + "UpdateUserInfo, no rise", steady, &sqliteUpdate);
            Result many;
            for (const int load : uploadLoads) {
                DatabaseWatch watch(server);
                const auto measured = measure(
                    instances, proxy.port(), "UpdateUserInfo",
                    [&](int c, long i) { return fullForm(callers, spread(c, load), i, base); }, load);
                const auto waits = watch.stop(static_cast<double>(measured.first.requestsPerSecond) * seconds);
                base += 10'000'000;
                printWithInstances(label + "UpdateUserInfo, " + std::to_string(load) + " clients", measured,
                                   &sqliteMany);
                std::printf("    database: %s\n", waits.c_str());
                if (measured.first.requestsPerSecond > many.requestsPerSecond) many = measured.first;
            }
            if (count == 1) {
                oneInstanceUpdate = update.first.requestsPerSecond;
                oneInstanceMost = many.requestsPerSecond;
                continue;
            }
            std::printf("2 instances / 1 instance, UpdateUserInfo, 32 clients: %.2fx\n",
                        update.first.requestsPerSecond / oneInstanceUpdate);
            std::printf("2 instances / 1 instance, UpdateUserInfo, the most each sustains at 256 or 512 clients: "
                        "%.2fx (goal 1.6x: %s)\n",
                        many.requestsPerSecond / oneInstanceMost,
                        many.requestsPerSecond >= 1.6 * oneInstanceMost ? "met" : "NOT MET");
            if (instanceCpus.empty()) {
                // Clients, HAProxy, the instances and the database share the
                // processors this process may use: at the cost of a call
                // measured here, all of them busy serve at most this many calls.
                const cpu_set_t allowed = allowedProcessors();
                const double costMs = 1000 * many.coresBusy / many.requestsPerSecond;
                std::printf("  at %.2f core-ms a call, %d cores serve at most %.0f calls/s = %.2fx one instance\n",
                            costMs, CPU_COUNT(&allowed), CPU_COUNT(&allowed) * 1000 / costMs,
                            CPU_COUNT(&allowed) * 1000 / costMs / oneInstanceMost);
            }
        }
        PgConnection(server).exec("DROP SCHEMA bench_cluster CASCADE");
    }
    if (only == "throughput") {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        curl_global_cleanup();
        return 0;
    }

    // The rank look-up at scale, and GetTop while another process writes.
    for (const int accounts : {smallBoard, largeBoard}) {
        const auto file = folder / ("rank-" + std::to_string(accounts) + ".db");
        openSqlite(file);
        seedSqlite(file.string(), accounts);
        {
            Instance one(openSqlite(file), "sqlite:" + file.string());
            rankCost(*one.store, "SQLite", "the caller's best read from the file", accounts);
            if (accounts == largeBoard) {
                const Callers callers(*one.store);
                const auto result = topUnderOutsideWrites(one, callers, seconds, [&] {
                    SqliteConnection(file.string(), 5000)
                        .exec("INSERT INTO bulletin (text, created_at) VALUES ('outside', 0)");
                });
                print("SQLite 1M: GetTop, outside writes 10/s", result, nullptr);
                std::printf("  board loads during it: %llu (only the first look-ups')\n",
                            static_cast<unsigned long long>(one.store->boardLoads()));
            }
        }
        if (accounts != largeBoard) std::filesystem::remove(file);
        const auto scaled = freshSchema("bench_rank");
        openPostgres(scaled);
        seedPostgres(scaled, accounts);
        {
            Instance one(openPostgres(scaled), scaled);
            rankCost(*one.store, "PostgreSQL", "the caller's best from the index", accounts);
            if (accounts == largeBoard) {
                const Callers callers(*one.store);
                const auto result = topUnderOutsideWrites(one, callers, seconds, [&] {
                    PgConnection(scaled).exec("INSERT INTO bulletin (text, created_at) VALUES ('outside', 0)");
                });
                print("PostgreSQL 1M: GetTop, outside writes 10/s", result, nullptr);
                std::printf("  GetTop with the caller's rank at 1M, p99 %.2f ms (goal 2 ms: %s)\n", result.p99Ms,
                            result.p99Ms <= 2.0 ? "met" : "NOT MET");
            }
        }
        PgConnection(server).exec("DROP SCHEMA bench_rank CASCADE");
    }
    {
        // admin migrate: the whole 1M-account SQLite database into an empty PostgreSQL schema,
        // last, so the copy's writes and the autovacuum after it disturb no other scenario.
        const int accounts = largeBoard;
        const auto file = folder / ("rank-" + std::to_string(accounts) + ".db");
        const auto target = freshSchema("bench_migrate");
        std::ostringstream report;
        const auto start = Steady::now();
        StoreMigration::run("sqlite:" + file.string(), target, report);
        std::printf("admin migrate of %d accounts (SQLite -> PostgreSQL, counts checked): %.1f s\n", accounts,
                    std::chrono::duration<double>(Steady::now() - start).count());
        PgConnection(server).exec("DROP SCHEMA bench_migrate CASCADE");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    curl_global_cleanup();
    return 0;
}
