/*
 * Answers the service's HTTP requests: SOAP calls by POST, the WSDL, health and metrics by GET,
 * and static files when a web folder is set. route() picks the lane from the method and SOAPAction
 * alone; HttpServer then runs answer() or, for the Later lane, answerLater(). Both bring a POST
 * for the service path to postThen(), which checks the envelope, passes the call to the operations
 * and turns its result or exception into a counted reply. Requests run on several threads at once,
 * so the state of the failure report is kept under failureMutex_.
 */
#include "http/ServiceHttpServer.h"

#include "soap/SoapResponse.h"
#include "soap/WsdlDocument.h"
#include "store/SqliteConnection.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace trailmark {

namespace {

constexpr const char* xmlContentType = "text/xml; charset=utf-8";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The metrics' outcome of an answered call (see ServiceMetrics::countCall).
std::string outcomeOf(const std::string& resultText) {
    // Tested first, so a refusal that also carries a retryAfter counts as retry_after and not as
    // refused. Both tests read the result as plain text and depend on its exact spelling: with a
    // blank after the colon of "status" the second would not match.
    if (resultText.find("\"retryAfter\"") != std::string::npos) return "retry_after";
    if (resultText.starts_with("{\"status\":0")) return "refused";
    return "ok";
}

// Takes off one surrounding pair of double quotes, as SOAP 1.1 clients put around a SOAPAction; a
// lone quote or an unquoted value is returned as it is.
std::string unquote(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

// http_ is built from the options_ member because the parameter has been moved from by then, so
// options_ must stay declared before http_. Requests arrive only after bind(), which leaves the
// constructor's body time to set up the site and the metrics.
ServiceHttpServer::ServiceHttpServer(TrailmarkOperations& operations, Logger& logger, Options options)
    : operations_(operations), logger_(logger), options_(std::move(options)),
      http_(
          options_, [this](const HttpServer::Request& request) { return answer(request); }, logger,
          [this](const HttpServer::Request& request) { return route(request); },
          [this](const HttpServer::Request& request, HttpServer::Answer reply) {
              answerLater(request, std::move(reply));
          }) {
    if (!options_.webFolder.empty()) site_ = std::make_unique<StaticSite>(options_.webFolder);
    addOwnMetrics();
}

void ServiceHttpServer::addOwnMetrics() {
    using Sample = ServiceMetrics::Sample;
    auto& store = operations_.store();
    metrics_.addFamily({"trailmark_queued_requests", "Requests waiting for a worker, by lane.", "gauge", [this] {
                            const auto depths = http_.queueDepths();
                            return std::vector<Sample>{{"lane=\"hashing\"", double(depths.hashing)},
                                                       {"lane=\"network\"", double(depths.network)},
                                                       {"lane=\"later\"", double(depths.later)}};
                        }});
    metrics_.addFamily({"trailmark_open_connections", "Client connections open.", "gauge", [this] {
                            return std::vector<Sample>{{"", double(http_.openConnections())}};
                        }});
    metrics_.addFamily(
        {"trailmark_writes_waiting", "Writes queued for the writer or the next upload batch.", "gauge", [&store] {
             return std::vector<Sample>{{"", double(store.activity().writesWaiting)}};
         }});
    // Read with the next family, this gives the mean group size: 600 writes over 20 commits are 30
    // writes a commit.
    metrics_.addFamily({"trailmark_commits_total", "Commits of the writer or of upload batches.", "counter", [&store] {
                            return std::vector<Sample>{{"", double(store.activity().commits)}};
                        }});
    metrics_.addFamily(
        {"trailmark_committed_writes_total", "Writes (uploads) carried by those commits.", "counter", [&store] {
             return std::vector<Sample>{{"", double(store.activity().writes)}};
         }});
    metrics_.addFamily(
        {"trailmark_pool_waits_total", "Calls that waited for a free database connection.", "counter", [&store] {
             return std::vector<Sample>{{"", double(store.activity().poolWaits)}};
         }});
    metrics_.addFamily(
        {"trailmark_retried_calls_total", "Calls run again on a fresh database connection.", "counter", [&store] {
             return std::vector<Sample>{{"", double(store.activity().retriedCalls)}};
         }});
    metrics_.addFamily({"trailmark_listener_stalls_total",
                        "Times the database's listening connection stopped answering.", "counter", [&store] {
                            return std::vector<Sample>{{"", double(store.activity().listenerStalls)}};
                        }});
    metrics_.addFamily(
        {"trailmark_rank_index_players", "Players in the in-memory rank index, by board.", "gauge", [&store] {
             const auto a = store.activity();
             return std::vector<Sample>{{"board=\"myscore\"", double(a.rankedPlayers[0])},
                                        {"board=\"mykill\"", double(a.rankedPlayers[1])}};
         }});
    metrics_.addFamily(
        {"trailmark_rank_index_rebuilds_total", "Whole reads of a board into the rank index.", "counter", [&store] {
             return std::vector<Sample>{{"", double(store.boardLoads())}};
         }});
}

HttpServer::Reply ServiceHttpServer::health() {
    std::optional<std::string> problem;
    try {
        problem = operations_.store().healthProblem();
    } catch (const std::exception& error) {
        // A store that throws while it is asked counts as unhealthy too, so a probe gets a 503
        // instead of an exception.
        problem = error.what();
    }
    if (problem) return {503, "text/plain", "unhealthy: " + *problem + "\n"};
    return {200, "text/plain", "ok\n"};
}

// Logs at most one failed call a second and counts the others. After one logged at 0.0 s, failures
// at 0.3 and 0.6 s only raise the counter, and one at 1.2 s is logged with "and 2 more". The count
// stays until another failure is logged.
void ServiceHttpServer::reportFailure(Logger::Call call) {
    {
        std::lock_guard lock(failureMutex_);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastFailureReport_ < std::chrono::seconds(1)) {
            ++failuresUnreported_;
            return;
        }
        lastFailureReport_ = now;
        if (failuresUnreported_ > 0)
            call.outcome += " (and " + std::to_string(failuresUnreported_) + " more failed calls in the last second)";
        failuresUnreported_ = 0;
    }
    // Logged after the lock is released, so threads with further failures do not wait for the
    // log's output.
    logger_.call(call);
}

HttpServer::Lane ServiceHttpServer::route(const HttpServer::Request& request) const {
    // A password hash takes a tenth of a second and may queue for a slot:
    // login and Register go to the workers. On SQLite everything else, reads
    // and writes alike, is answered on the event thread that read it; a write
    // waits there for one group commit, well under a millisecond with --sync
    // normal, which costs less than handing the call to a worker and back.
    // On PostgreSQL every other call but GetTop (answered from memory) waits
    // for the network, and a blocked event thread would hold up every
    // connection it serves: those go to workers of their own, which a flood
    // of logins cannot take. A call is refused before it runs unless its
    // SOAPAction names its own method, so a false SOAPAction cannot bring a
    // hash onto an event thread or the network workers.
    //
    // UpdateUserInfo on SQLite is answered Later: the event thread hands the
    // write to the store's writer and goes on reading other calls, and the
    // writer answers after the group commit that carries it. An event thread
    // that waited for each commit kept its other connections' calls out of
    // the next group, which stayed small.
    using Lane = HttpServer::Lane;
    if (request.method != "POST") return Lane::EventThread;
    const auto* action = request.header("soapaction");
    if (!action) return Lane::EventThread;
    const auto& serviceNamespace = operations_.settings().serviceNamespace;
    const std::string named = unquote(*action);
    // Tested before the network lane, so the hashing calls go to the workers whichever database is
    // in use.
    if (named == serviceNamespace + "login" || named == serviceNamespace + "Register") return Lane::Workers;
    if (options_.callsWaitOnNetwork && named != serviceNamespace + "GetTop") return Lane::NetworkWorkers;
    // Reached only when calls do not wait on the network. The path is not looked at here, so
    // answerLater() has to expect requests for other paths.
    if (named == serviceNamespace + "UpdateUserInfo") return Lane::Later;
    return Lane::EventThread;
}

ServiceHttpServer::~ServiceHttpServer() = default;

// Splits at the last colon, so a bracketed IPv6 host keeps its own colons and loses only the
// brackets; "localhost:8080" gives "localhost" and 8080. On a throw, host may already have been
// overwritten, while port has not.
void ServiceHttpServer::parseListen(const std::string& listen, std::string& host, int& port) {
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon + 1 == listen.size())
        throw std::invalid_argument("--listen needs HOST:PORT, got \"" + listen + "\"");
    host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty()) throw std::invalid_argument("--listen needs a host, got \"" + listen + "\"");
    const std::string portText = listen.substr(colon + 1);
    std::size_t used = 0;
    int value = -1;
    try {
        value = std::stoi(portText, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoi stops at the first character it cannot use: "80x" gives 80 with used at 2 of 3
    // characters and is refused. Text without a number, or one too large for an int, leaves used
    // at 0 and is refused as well. Port 0 passes and asks for a free port.
    if (used != portText.size() || value < 0 || value > 65535)
        throw std::invalid_argument("--listen has a bad port \"" + portText + "\"");
    port = value;
}

int ServiceHttpServer::bind() {
    boundPort_ = http_.bind();
    return boundPort_;
}

void ServiceHttpServer::serve() { http_.serve(); }

void ServiceHttpServer::stop() { http_.stop(); }

// The address the WSDL gives to clients. Without a public URL it uses boundPort_, since the
// configured port may be 0, so bind() has to come first. A host holding a colon is taken as IPv6
// and gets brackets, or its colons would run into the port's.
std::string ServiceHttpServer::endpointUrl() const {
    if (!options_.publicUrl.empty()) {
        std::string base = options_.publicUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + servicePath;
    }
    const std::string host = options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
    return std::string(usesTls() ? "https://" : "http://") + host + ":" + std::to_string(boundPort_) + servicePath;
}

HttpServer::Reply ServiceHttpServer::answer(const HttpServer::Request& request) {
    if (site_ && StaticSite::handles(request.path)) {
        auto reply = site_->answer(request);
        logger_.info(request.remoteAddress + " " + request.method + " " + request.path + " -> " +
                     std::to_string(reply.status));
        return reply;
    }
    // Health and metrics return without a log line, and only for GET; another method falls through
    // to the checks below.
    if (request.method == "GET" && request.path == healthPath) return health();
    if (request.method == "GET" && request.path == metricsPath)
        return {200, "text/plain; version=0.0.4; charset=utf-8", metrics_.render()};
    if (request.path != servicePath) {
        logger_.info(request.remoteAddress + " " + request.method + " " + request.path + " -> 404");
        return {404, "text/plain", "Not Found\n"};
    }
    if (request.method == "POST") return handlePost(request);
    if (request.method == "GET") return handleGet(request);
    logger_.info(request.remoteAddress + " " + request.method + " " + request.path + " -> 405");
    return {405, "text/plain", "Method Not Allowed\n"};
}

HttpServer::Reply ServiceHttpServer::handleGet(const HttpServer::Request& request) {
    if (!request.query.contains("wsdl")) {
        logger_.info(request.remoteAddress + " GET without ?wsdl -> 404");
        return {404, "text/plain", "Send SOAP 1.1 calls by POST; the description is at ?wsdl\n"};
    }
    logger_.info(request.remoteAddress + " GET wsdl -> 200");
    return {200, xmlContentType, WsdlDocument::build(operations_.settings().serviceNamespace, endpointUrl())};
}

// Turns postThen() into a plain call. The lambda writes to a local by reference, which works only
// because later is false and the reply therefore comes before postThen() returns.
HttpServer::Reply ServiceHttpServer::handlePost(const HttpServer::Request& request) {
    HttpServer::Reply reply;
    postThen(
        request, [&](HttpServer::Reply r) { reply = std::move(r); }, false);
    return reply;
}

void ServiceHttpServer::answerLater(const HttpServer::Request& request, HttpServer::Answer reply) {
    // The lane was chosen by SOAPAction alone, so a request for another path can arrive here; it
    // is answered on the spot.
    if (request.path != servicePath || request.method != "POST") return reply(answer(request));
    postThen(request, std::move(reply), true);
}

// Sends each ending of a call, result or error, through finish. With later set the reply may come
// from another thread after this function has returned, so finish and answered hold copies of the
// address, method and namespace instead of references into the request.
void ServiceHttpServer::postThen(const HttpServer::Request& request, HttpServer::Answer reply, bool later) {
    const auto start = std::chrono::steady_clock::now();
    const auto& serviceNamespace = operations_.settings().serviceNamespace;
    // What the call's outcome or failure becomes, logged with the time it took.
    auto finish = [this, start, address = request.remoteAddress, serviceNamespace,
                   reply = std::move(reply)](const std::string& method, const TrailmarkOperations::Outcome* outcome,
                                             std::exception_ptr error) {
        // Counted from the start of postThen(), so time spent queued for a worker is left out. The
        // metrics take seconds, the log milliseconds: 0.012 s is logged as 12.
        const double seconds = secondsSince(start);
        Logger::Call call{address, method, "", seconds * 1000, false};
        if (outcome) {
            metrics_.countCall(method, outcomeOf(outcome->resultText), seconds);
            call.outcome = outcome->summary;
            logger_.call(call);
            return reply({200, xmlContentType,
                          SoapResponse::result(method, serviceNamespace, outcome->resultText, outcome->escaped,
                                               outcome->trailer)});
        }
        try {
            // Without an outcome there must be an error, since rethrowing a null exception_ptr is
            // undefined. Rethrowing sorts it by type: a SoapFault's text goes to the caller, other
            // texts only to the log.
            std::rethrow_exception(error);
        } catch (const SoapFault& fault) {
            metrics_.countCall(method, "fault", seconds);
            call.outcome = std::string("fault: ") + fault.what();
            logger_.call(call);
            reply({500, xmlContentType, SoapResponse::fault(fault.kind(), fault.what())});
        } catch (const std::exception& failure) {
            // Storage trouble and the like: the caller learns only that it failed.
            metrics_.countCall(method, "error", seconds);
            call.outcome = std::string("failed: ") + failure.what();
            call.failed = true;
            reportFailure(call);
            reply({500, xmlContentType,
                   SoapResponse::fault(SoapFault::Kind::Server, "the service could not complete the call")});
        } catch (...) {
            metrics_.countCall(method, "error", seconds);
            call.outcome = "failed";
            call.failed = true;
            reportFailure(call);
            reply({500, xmlContentType,
                   SoapResponse::fault(SoapFault::Kind::Server, "the service could not complete the call")});
        }
    };
    // Until the envelope names its method.
    std::string method = "unparsed";
    std::optional<SoapRequest> call;
    try {
        call.emplace(SoapRequest::parse(request.body));
        // Taken before the checks below, so a call they refuse is logged and counted under the
        // name it gave.
        method = call->method();
        if (call->methodNamespace() != serviceNamespace)
            throw clientFault("the method element is not in the namespace " + serviceNamespace);
        const auto* action = request.header("soapaction");
        if (!action) throw clientFault("missing SOAPAction header");
        // This ties the call to the lane route() chose: a login envelope sent with GetTop's
        // SOAPAction ends here, before the operation runs.
        if (unquote(*action) != serviceNamespace + call->method())
            throw clientFault("the SOAPAction header does not name " + serviceNamespace + call->method());
    } catch (...) {
        return finish(method, nullptr, std::current_exception());
    }
    auto answered = [finish = std::move(finish), method](TrailmarkOperations::Outcome outcome,
                                                         std::exception_ptr error) {
        // The outcome is this lambda's own parameter, so the pointer stays valid while finish
        // runs; when an error is set the outcome is ignored.
        finish(method, error ? nullptr : &outcome, error);
    };
    if (later) return operations_.callThen(*call, {request.remoteAddress}, std::move(answered));
    try {
        auto outcome = operations_.call(*call, {request.remoteAddress});
        answered(std::move(outcome), nullptr);
    } catch (...) {
        answered({}, std::current_exception());
    }
}

} // namespace trailmark
