/*
 * Turns the command line of the serve subcommand into a filled ServiceOptions, and holds the help
 * text that describes it. parse starts from the defaults, walks the arguments once and checks
 * single values as it meets them. Whatever depends on several options, such as the thread count
 * that follows from the database or the certificate and its key, waits until the walk is over, so
 * the order of options on the command line does not matter there. Bad input ends in
 * std::invalid_argument, and no partly filled options are returned.
 */
#include "app/ServiceOptions.h"

#include "http/TrustedProxies.h"
#include "store/StoreFactory.h"

#include <filesystem>
#include <stdexcept>

namespace trailmark {

namespace {
// Accepts text that std::stoi reads to its last character and that gives at least 1. For "12x"
// stoi stops after 2 of 3 characters, so it is refused; "0" and "-3" fail the range test.
int positiveNumber(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        // stoi throws for text without a number and for one too large for an int. value is then
        // still 0, so the test below refuses both, and the empty string too, where used equals the
        // size.
        used = 0;
    }
    if (used != text.size() || value <= 0)
        throw std::invalid_argument(option + " needs a positive whole number, got \"" + text + "\"");
    return value;
}
} // namespace

void ServiceOptions::fitToDatabase(ServiceHttpServer::Options& http, const std::string& database,
                                   bool networkThreadsGiven) {
    // For any other database the HTTP options stay as they are, including a --network-threads
    // value.
    if (!StoreFactory::isPostgres(database)) return;
    http.callsWaitOnNetwork = true;
    // Replaces the thread count only when the user named none: --network-threads 32 with a
    // PostgreSQL location keeps 32. The help text quotes this 256, so the two change together.
    if (!networkThreadsGiven) http.networkThreads = 256;
}

// The database location and the play limits are asked of the code that owns them. The other
// defaults are typed into the text and have to be kept in step by hand, such as the 16 connections
// and 4 hashes set in ServiceOptions.
std::string ServiceOptions::help() {
    return "usage: trailmark-service serve [options]\n"
           "  --listen HOST:PORT        address to serve on (default 127.0.0.1:8080)\n"
           "  --db sqlite:PATH          database file (default " +
           StoreFactory::defaultLocation() +
           ")\n"
           "  --db postgresql://USER@HOST:PORT/DATABASE   a PostgreSQL database that several\n"
           "                            instances share (a libpq URI; keep the password in PGPASSFILE)\n"
           "  --db-connections N        PostgreSQL connections per instance (default 16)\n"
           "  --namespace URI           service namespace (default http://trailmark.marbleglen.local/)\n"
           "  --tls-cert FILE --tls-key FILE   serve HTTPS with this PEM certificate and key\n"
           "  --allow-unverified-oauth  accept OauthLogin: the service cannot check the provider key\n"
           "                            with the sign-in provider, so anyone who knows or guesses a\n"
           "                            player's key can sign in as that player. Off by default.\n"
           "  --hash-cost interactive|min  Argon2id cost for passwords (default interactive;\n"
           "                            min is for tests only)\n"
           "  --max-hashes N            password hashes computed at once (default 4, 64 MiB each)\n"
           "  --threads N               threads hashing passwords for login and Register (default\n"
           "                            64); connections and other calls are served by a few\n"
           "                            event threads and hold none\n"
           "  --network-threads N       PostgreSQL: threads running every call but login, Register\n"
           "                            and GetTop, which wait for the database (default 256)\n"
           "  --event-threads N         event threads (default one a processor, at most 8)\n"
           "  --max-connections N       open connections in all (default 10000; cut to what the\n"
           "                            open-file limit allows, as the log says at start)\n"
           "  --max-connections-per-address N  open connections from one client address (default\n"
           "                            256; 0: no limit; trusted proxies are never limited)\n"
           "  --trusted-proxy ADDR[,ADDR...]  reverse proxies (IP addresses, such as 127.0.0.1 for a\n"
           "                            HAProxy on this machine) whose X-Forwarded-For header names\n"
           "                            the client: per-address rules (login throttle, Register\n"
           "                            budget) then apply to the right-most forwarded address that\n"
           "                            is not a trusted proxy. The header is ignored from any other\n"
           "                            peer. Default: none\n"
           "  --public-url URL          the service's address in the WSDL, such as\n"
           "                            https://game.example.com (default: the listening address)\n"
           "  --sync normal|full        normal (default): commits survive a crash of the service;\n"
           "                            full: they also survive a power cut (one disk flush each)\n"
           "  --play-limit NAME=VALUE   what play can give, against which uploads are checked\n"
           "                            (repeatable; see README, \"Uploads the service refuses\"):\n" +
           [] {
               // The lambda is called on the spot, so the list shows the limits of a default
               // PlayLimits, one a line, and not those set by --play-limit.
               std::string lines;
               for (const auto& line : PlayLimits{}.describe()) lines += "                              " + line + "\n";
               return lines;
           }() +
           "  --quiet                   log warnings and errors only (and the start and stop lines)\n"
           "  --log-format text|json    log lines as text (default) or as JSON objects, one a line;\n"
           "                            a call's line holds client, call, status and latency_ms\n"
           "  --port-file FILE          write the port listened on to FILE once serving (with\n"
           "                            --listen HOST:0 the system picks a free one); standard\n"
           "                            output also gets a line \"listening on HOST:PORT\"\n"
           "  --web DIR                 serve the game's browser build from DIR at /play/ (the\n"
           "                            folder scripts/play.sh --web builds, build-web/web)\n";
}

// A repeated option overwrites its earlier value, so the last one wins; --trusted-proxy instead
// adds to the list each time.
ServiceOptions ServiceOptions::parse(const std::vector<std::string>& arguments) {
    ServiceOptions options;
    options.database = StoreFactory::defaultLocation();
    std::string listen = "127.0.0.1:8080";
    // Remembers that the user chose a count, which the number alone cannot tell: an explicit value
    // may equal the default.
    bool networkThreadsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Steps i onto the value, so the loop does not read it as an option: in --listen HOST:PORT
        // --quiet, i goes from 0 to 1 here and the loop moves on to 2. Call it once per option,
        // since a second call would take the next argument. What follows is taken as it stands,
        // even if it begins with dashes. The returned reference points into arguments, and
        // argument still names the option after the step.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw std::invalid_argument(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--listen")
            listen = value();
        else if (argument == "--db")
            options.database = value();
        else if (argument == "--db-connections")
            options.databaseConnections = positiveNumber(argument, value());
        else if (argument == "--namespace")
            options.operations.serviceNamespace = value();
        else if (argument == "--tls-cert")
            options.http.tlsCertificate = value();
        else if (argument == "--tls-key")
            options.http.tlsKey = value();
        else if (argument == "--allow-unverified-oauth")
            options.operations.allowUnverifiedOauth = true;
        else if (argument == "--hash-cost") {
            const auto& cost = value();
            if (cost == "interactive")
                options.hashCost = PasswordHasher::Cost::interactive();
            else if (cost == "min")
                options.hashCost = PasswordHasher::Cost::minimum();
            else
                throw std::invalid_argument("--hash-cost is interactive or min, got \"" + cost + "\"");
        } else if (argument == "--max-hashes")
            options.maxConcurrentHashes = positiveNumber(argument, value());
        else if (argument == "--threads")
            options.http.threads = positiveNumber(argument, value());
        else if (argument == "--network-threads") {
            options.http.networkThreads = positiveNumber(argument, value());
            networkThreadsGiven = true;
        } else if (argument == "--event-threads")
            options.http.eventThreads = positiveNumber(argument, value());
        else if (argument == "--max-connections")
            options.http.maxConnections = positiveNumber(argument, value());
        else if (argument == "--max-connections-per-address") {
            const auto& text = value();
            // Zero means no limit here, but positiveNumber refuses it, so the exact text "0" is
            // handled first.
            options.http.maxConnectionsPerAddress = text == "0" ? 0 : positiveNumber(argument, text);
        } else if (argument == "--trusted-proxy") {
            // One value may hold several addresses, and the option may be repeated; all of them
            // end up in the same list.
            for (auto& address : TrustedProxies::parseList(value()))
                options.http.trustedProxies.push_back(std::move(address));
        } else if (argument == "--public-url") {
            options.http.publicUrl = value();
            // Only the beginning is tested, so a bare host name without a scheme is refused.
            if (!options.http.publicUrl.starts_with("http://") && !options.http.publicUrl.starts_with("https://"))
                throw std::invalid_argument("--public-url needs an http:// or https:// address, got \"" +
                                            options.http.publicUrl + "\"");
        } else if (argument == "--sync") {
            const auto& mode = value();
            if (mode != "normal" && mode != "full")
                throw std::invalid_argument("--sync is normal or full, got \"" + mode + "\"");
            // The mode is known to be one of the two by now, so false can only mean normal.
            options.flushEveryCommit = mode == "full";
        } else if (argument == "--play-limit")
            options.operations.playLimits.set(value());
        else if (argument == "--quiet")
            options.quiet = true;
        else if (argument == "--log-format") {
            const auto& format = value();
            if (format != "text" && format != "json")
                throw std::invalid_argument("--log-format is text or json, got \"" + format + "\"");
            options.jsonLog = format == "json";
        } else if (argument == "--port-file")
            options.portFile = value();
        else if (argument == "--web") {
            options.http.webFolder = value();
            // With an error_code, a path that cannot be examined counts as no regular file instead
            // of throwing a filesystem_error, so the user gets the message below in that case too.
            std::error_code error;
            if (!std::filesystem::is_regular_file(std::filesystem::path(options.http.webFolder) / "index.html", error))
                throw std::invalid_argument("--web needs the folder of the browser build (with index.html), got \"" +
                                            options.http.webFolder + "\"");
        } else
            throw std::invalid_argument("unknown option \"" + argument + "\" (see trailmark-service help)");
    }
    // Parsed after the loop so that the default address takes the same path as one from the
    // command line.
    ServiceHttpServer::parseListen(listen, options.http.host, options.http.port);
    // Has to follow the loop: --db may come before or after --network-threads, and both must be
    // known.
    fitToDatabase(options.http, options.database, networkThreadsGiven);
    // The two sides differ when exactly one of the files is named. Both given means HTTPS, and
    // neither given passes as well.
    if (options.http.tlsCertificate.empty() != options.http.tlsKey.empty())
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    if (options.operations.serviceNamespace.empty()) throw std::invalid_argument("--namespace must not be empty");
    return options;
}

} // namespace trailmark
