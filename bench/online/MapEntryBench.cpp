// A signed-in map entry (eight calls) against a scripted service on a loopback
// port that keeps connections open and thinks 5 ms before each answer. The
// game's client keeps one connection per service; the baseline lets it open a
// connection per call. Counters: the calls and the connections the service
// accepted per entry.
//   cold: the client's idle connections are closed before each entry, as
//         between two visits of a player;
//   warm: entries back to back, reusing what the last one left open.
// Both are held to twice the baseline. Cold, the baseline pays for eight
// connections; warm, it pays nothing more than one thinking time, while the
// eight calls on one connection are answered in turn, so a warm entry on one
// connection costs eight thinking times and stays short of the goal.
#include "support/RatioReporter.h"
#include "support/ScriptedService.h"
#include "support/Turns.h"

#include "online/MapEntrySync.h"
#include "online/ServiceSettings.h"

#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "core/CompletionQueue.h"
#include "core/Log.h"
#include "director/Engine.h"
#include "net/HttpClient.h"
#include "resources/FileUtils.h"
#include "storage/KeyValueStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Player {
    Player() {
        dir = fs::temp_directory_path() / ("marbleglen_bench_map_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        glen::FileUtils::instance().setWritablePath(dir.string());
        for (const char* file : {RecordFiles::kPetFile, RecordFiles::kItemFile})
            std::ofstream(dir / file) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>pet0</key>"
                                         "<string>[{\"name\":\"a\"}]</string></dict></plist>\n";
        auto& store = glen::KeyValueStore::shared();
        store.setString(profile::userID, "42");
        store.setString(profile::userToken, "t0ken");
        glen::setLogSink([](const std::string&) {}); // the log is not what is measured
    }
    ~Player() { fs::remove_all(dir); }
    fs::path dir;
};

void mapEntry(benchmark::State& state, long connectionsPerHost, bool cold) {
    static Player player;
    ScriptedService service({.keepAlive = true});
    service.scriptEveryMethod({200, ScriptedService::answer("X", "{\"status\":1}"), 0ms, 5ms});
    ::setenv(ServiceSettings::kEndpointVariable,
             ("http://127.0.0.1:" + std::to_string(service.port()) + "/Service/TrailmarkService?wsdl").c_str(), 1);
    auto& client = glen::HttpClient::instance();
    client.setConnectionsPerHost(connectionsPerHost);
    client.setIdleTime(cold ? 1ms : 2s);
    auto& queue = glen::CompletionQueue::instance();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            std::this_thread::sleep_for(20ms); // the idle connections close
            state.ResumeTiming();
        }
        MapEntrySync::send(nullptr, {});
        while (queue.outstanding() > 0) queue.drainInOrder();
    }
    const double entries = static_cast<double>(state.iterations());
    state.counters["connections/entry"] = static_cast<double>(service.connections()) / entries;
    state.counters["calls/entry"] = static_cast<double>(service.received().size()) / entries;
    client.setConnectionsPerHost(1);
    client.setIdleTime(2s);
}

void BM_MapEntryColdOneConnection(benchmark::State& s) { mapEntry(s, 1, true); }
void BM_MapEntryColdConnectionPerCall(benchmark::State& s) { mapEntry(s, 8, true); }
void BM_MapEntryWarmOneConnection(benchmark::State& s) { mapEntry(s, 1, false); }
void BM_MapEntryWarmConnectionPerCall(benchmark::State& s) { mapEntry(s, 8, false); }
} // namespace

int main(int argc, char** argv) {
    glen::Engine engine;
    bench::takeRunMode(argc, argv);
    auto entries = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
    };
    bench::registerInTurns({{"BM_MapEntryColdOneConnection", BM_MapEntryColdOneConnection, entries},
                            {"BM_MapEntryColdConnectionPerCall", BM_MapEntryColdConnectionPerCall, entries},
                            {"BM_MapEntryWarmOneConnection", BM_MapEntryWarmOneConnection, entries},
                            {"BM_MapEntryWarmConnectionPerCall", BM_MapEntryWarmConnectionPerCall, entries}});
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({
        {"BM_MapEntryColdOneConnection", "BM_MapEntryColdConnectionPerCall", 2.0},
        {"BM_MapEntryWarmOneConnection", "BM_MapEntryWarmConnectionPerCall", 2.0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
