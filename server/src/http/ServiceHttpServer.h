#pragma once

#include "common/Logger.h"
#include "http/HttpServer.h"
#include "http/ServiceMetrics.h"
#include "http/StaticSite.h"
#include "ops/TrailmarkOperations.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace trailmark {

// The HTTP side: POST of SOAP 1.1 envelopes and GET of the WSDL at one path,
// with the connection limits and deadlines of HttpServer.
class ServiceHttpServer {
public:
    static constexpr const char* servicePath = "/Service/TrailmarkService";
    // 200 while the instance can reach its database, else 503 with the reason.
    static constexpr const char* healthPath = "/healthz";
    // Prometheus's text format.
    static constexpr const char* metricsPath = "/metrics";

    struct Options : HttpServer::Options {
        // The address the WSDL gives for the service, such as the proxy's
        // "https://game.example.com:443"; empty: the listening address. Never
        // taken from the request, whose Host header the caller chooses.
        std::string publicUrl;
        // On a database across the network (PostgreSQL) nearly every call
        // waits out round trips or its batch's commit: those go to the
        // network workers (networkThreads), so a few event threads keep
        // reading the other connections.
        bool callsWaitOnNetwork = false;
        // The browser build's folder, served at /play/; empty: none.
        std::string webFolder;
    };

    ServiceHttpServer(TrailmarkOperations& operations, Logger& logger, Options options);
    ~ServiceHttpServer();

    // Binds the socket; returns the port (useful with port 0). Throws on failure.
    int bind();
    // Serves until stop() is called. Call bind() first.
    void serve();
    void stop();
    bool usesTls() const { return http_.usesTls(); }
    HttpServer& http() { return http_; }
    // Families read at scrape time are added here (main adds the hasher's).
    ServiceMetrics& metrics() { return metrics_; }

    // Splits "host:port" or "[v6]:port"; throws std::invalid_argument on a bad form.
    static void parseListen(const std::string& listen, std::string& host, int& port);

private:
    HttpServer::Reply answer(const HttpServer::Request& request);
    HttpServer::Lane route(const HttpServer::Request& request) const;
    HttpServer::Reply handlePost(const HttpServer::Request& request);
    // A request routed Later: UpdateUserInfo answered after its commit, any
    // other request at once.
    void answerLater(const HttpServer::Request& request, HttpServer::Answer reply);
    // A SOAP call, answered through `reply`; with `later`, by callThen.
    void postThen(const HttpServer::Request& request, HttpServer::Answer reply, bool later);
    HttpServer::Reply handleGet(const HttpServer::Request& request);
    std::string endpointUrl() const;
    HttpServer::Reply health();
    void addOwnMetrics();
    // A failed call's warning, at most one a second: an outage fails every
    // call, and the log should say so without a line for each.
    void reportFailure(Logger::Call call);

    TrailmarkOperations& operations_;
    Logger& logger_;
    Options options_;
    int boundPort_ = 0;
    ServiceMetrics metrics_;
    std::mutex failureMutex_;
    std::chrono::steady_clock::time_point lastFailureReport_{};
    std::size_t failuresUnreported_ = 0;
    HttpServer http_;
    std::unique_ptr<StaticSite> site_;
};

} // namespace trailmark
