// hostile_service: the scripted service as a program, answering every call in
// one hostile way, for walking the whole game against it.
//   hostile_service MODE PORT_FILE
// MODE is deep-json, deep-xml, deep-record, huge, trickle or garbage, or
// quiet (every answer an empty result: sound, but no data) for comparison. The
// service listens on a free loopback port, writes the port number to
// PORT_FILE and serves until it receives SIGTERM or SIGINT.
#include "support/ScriptedService.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hostile_service MODE PORT_FILE\n");
        return 2;
    }
    const std::map<std::string, ScriptedService::Reply> modes = {
        {"quiet", {200, ScriptedService::answer("X", "")}},
        {"deep-json", {200, ScriptedService::answer("X", ScriptedService::deepJson(1001))}},
        {"deep-xml", {200, ScriptedService::deepXml("X", 1001)}},
        {"deep-record", {200, ScriptedService::answer("X", ScriptedService::deepPlist(1001))}},
        {"huge", {200, ScriptedService::hugeAnswer("X", 10u << 20)}},
        {"trickle", {200, ScriptedService::answer("X", "{\"status\":1}"), 1s}},
        {"garbage", {200, ScriptedService::garbage(4096)}},
    };
    const auto mode = modes.find(argv[1]);
    if (mode == modes.end()) {
        std::fprintf(stderr, "hostile_service: unknown mode %s\n", argv[1]);
        return 2;
    }
    // Blocked before any thread starts, so only sigwait below receives them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    ScriptedService service({.keepAlive = true});
    service.scriptEveryMethod(mode->second);
    {
        const std::string partial = std::string(argv[2]) + ".part";
        std::ofstream(partial) << service.port() << "\n";
        std::rename(partial.c_str(), argv[2]); // the reader never sees half a number
    }
    int signal = 0;
    sigwait(&stop, &signal);
    std::printf("hostile_service %s: %zu calls on %zu connections\n", argv[1], service.received().size(),
                service.connections());
    return 0;
}
