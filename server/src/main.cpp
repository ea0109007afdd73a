/*
 * Entry point of the service program: main picks a command, and serve or admin does the work and
 * returns the exit code. serve builds the store, hasher, throttle, operations and HTTP server in
 * that order, each using the ones before it, then blocks until a stop signal arrives or serving
 * ends. admin opens a store and runs one command on it, except for migrate, which takes two
 * locations of its own. Failures travel as exceptions up to main, which turns them into a message
 * and an exit code.
 */
#include "admin/AdminCommands.h"
#include "admin/StoreMigration.h"
#include "app/ServiceOptions.h"
#include "common/Clock.h"
#include "common/Logger.h"
#include "http/DescriptorBudget.h"
#include "http/ServiceHttpServer.h"
#include "ops/TrailmarkOperations.h"
#include "security/LoginThrottle.h"
#include "security/PasswordHasher.h"
#include "store/StoreFactory.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace trailmark;

namespace {

std::string usage() {
    return "trailmark-service: the Marbleglen game service (SOAP 1.1 over HTTP)\n\n" + ServiceOptions::help() + "\n" +
           AdminCommands::help();
}

int serve(const std::vector<std::string>& arguments) {
    const auto options = ServiceOptions::parse(arguments);
    Logger logger(options.quiet ? Logger::Level::Quiet : Logger::Level::Info,
                  options.jsonLog ? Logger::Format::Json : Logger::Format::Text);

    // Block the stop signals before any thread starts so that only the waiter below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this has to precede the first
    // one. sigwait also needs the signals blocked; otherwise their default action would end the
    // process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Each open connection takes two descriptors: allow as many as the system
    // lets this process have (the HTTP server plans its connections by it).
    DescriptorBudget::raiseSoftLimit();

    StoreFactory::Settings storeSettings;
    storeSettings.flushEveryCommit = options.flushEveryCommit;
    storeSettings.connections = options.databaseConnections;
    // The objects from here to server refer to one another and are destroyed in reverse order, so
    // the server goes first and the store last. Keep that order when adding one.
    auto store = StoreFactory::open(options.database, storeSettings);
    SystemClock clock;
    PasswordHasher hasher(options.hashCost, options.maxConcurrentHashes,
                          PasswordHasher::Admission::forWorkers(options.maxConcurrentHashes, options.http.threads));
    LoginThrottle throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    // Instances that share a database share their throttle state in it too.
    if (store->sharesThrottleState()) throttle.shareThrough(*store);
    TrailmarkOperations operations(*store, hasher, throttle, clock, options.operations);
    ServiceHttpServer server(operations, logger, options.http);
    // The reader holds a reference to hasher and runs at each scrape; this works because hasher is
    // declared before server and so outlives it.
    server.metrics().addFamily(
        {"trailmark_hashes_admitted", "Ordinary password checks admitted and not yet done.", "gauge", [&hasher] {
             return std::vector<ServiceMetrics::Sample>{{"", static_cast<double>(hasher.ordinaryAdmitted())}};
         }});
    const int port = server.bind();
    // Whoever started the service (a test, a supervisor) learns the port it
    // got, which matters with port 0: through a file written whole, then
    // renamed into place, and a line on standard output.
    if (!options.portFile.empty()) {
        // The partial file sits beside the final one, so the rename stays within one file system
        // and replaces the target in one step. A reader polling for the port file never sees it
        // half written.
        const std::string partial = options.portFile + ".partial";
        {
            std::ofstream file(partial, std::ios::trunc);
            file << port << "\n";
            // Writes are buffered, so a full disk may show only at the flush. The closing brace
            // then closes the file before it is renamed.
            if (!file.flush()) throw std::runtime_error("cannot write the port file " + partial);
        }
        if (std::rename(partial.c_str(), options.portFile.c_str()) != 0)
            throw std::runtime_error("cannot write the port file " + options.portFile);
    }
    // std::endl flushes, so a parent reading through a pipe gets the line at once.
    std::cout << "listening on " << options.http.host << ":" << port << std::endl;

    // Turns a signal into an ordinary call: stop() runs on this thread rather than in a signal
    // handler, where locks and allocation would be off limits.
    std::thread waiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    logger.notice("trailmark-service " + std::string(server.usesTls() ? "https://" : "http://") + options.http.host +
                  ":" + std::to_string(port) + ServiceHttpServer::servicePath + " namespace " +
                  options.operations.serviceNamespace + ", data in " + StoreFactory::describe(options.database) +
                  (options.operations.allowUnverifiedOauth ? ", unverified OauthLogin ON" : ""));
    server.serve();
    // serve() also returns when the socket fails; make sure the waiter ends either way.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // Until this join the thread's handle stays valid, even if a real signal has already ended the
    // waiter. The join also has to finish before server and stopSignals go away, since the waiter
    // uses both by reference.
    waiter.join();
    logger.notice("trailmark-service stopped");
    return 0;
}

int migrate(const std::vector<std::string>& arguments) {
    std::string from, to;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A flag in last place has no value and falls through to the usage error. If a flag is
        // repeated, the last value wins.
        if ((arguments[i] == "--from" || arguments[i] == "--to") && i + 1 < arguments.size()) {
            (arguments[i] == "--from" ? from : to) = arguments[i + 1];
            ++i;
            continue;
        }
        throw std::invalid_argument("usage: trailmark-service admin migrate --from sqlite:PATH --to postgresql://...");
    }
    // Also catches an empty value given on purpose, such as --from "".
    if (from.empty() || to.empty())
        throw std::invalid_argument("usage: trailmark-service admin migrate --from sqlite:PATH --to postgresql://...");
    StoreMigration::run(from, to, std::cout);
    return 0;
}

int admin(std::vector<std::string> arguments) {
    // Handled before any store is opened, and only as the first word: after --db, "migrate" goes
    // to AdminCommands like any other command.
    if (!arguments.empty() && arguments[0] == "migrate") return migrate({arguments.begin() + 1, arguments.end()});
    std::string database = StoreFactory::defaultLocation();
    // --db counts only in front and is cut off with its value: "--db PATH command x" leaves
    // "command x" for run().
    if (arguments.size() >= 2 && arguments[0] == "--db") {
        database = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    auto store = StoreFactory::open(database);
    SystemClock clock;
    AdminCommands commands(*store, clock, std::cout, std::cerr);
    return commands.run(arguments);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "help" || arguments[0] == "--help" || arguments[0] == "-h") {
        std::cout << usage();
        // Asking for help is a success, but giving no command at all is a usage error, though both
        // print the same text.
        return arguments.empty() ? 2 : 0;
    }
    const std::string command = arguments[0];
    arguments.erase(arguments.begin());
    // Exit code 2 means bad usage and 1 a failure while running. invalid_argument derives from
    // std::exception, so its handler must stand first.
    try {
        if (command == "serve") return serve(arguments);
        if (command == "admin") return admin(arguments);
        std::cerr << "trailmark-service: unknown command \"" << command << "\"\n\n" << usage();
        return 2;
    } catch (const std::invalid_argument& error) {
        std::cerr << "trailmark-service: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "trailmark-service: " << error.what() << "\n";
        return 1;
    }
}
