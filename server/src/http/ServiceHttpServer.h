#pragma once

#include "common/Logger.h"
#include "ops/TrailmarkOperations.h"

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace trailmark {

// The HTTP side: POST of SOAP 1.1 envelopes and GET of the WSDL at one path.
// Limits are set explicitly because the library's defaults (no body cap, five
// requests per keep-alive connection, Nagle's algorithm on) do not suit a
// service that answers many small calls.
class ServiceHttpServer {
public:
    static constexpr const char* servicePath = "/Service/TrailmarkService";

    struct Options {
        std::string host = "127.0.0.1";
        int port = 8080;  // 0 picks a free port
        std::string tlsCertificate, tlsKey;
        int threads = 64;
        std::size_t maxRequestBytes = 1 << 20;
        std::size_t keepAliveRequests = 10000;
        std::time_t keepAliveSeconds = 5;
        std::time_t ioTimeoutSeconds = 10;
    };

    ServiceHttpServer(TrailmarkOperations& operations, Logger& logger, Options options);
    ~ServiceHttpServer();

    // Binds the socket; returns the port (useful with port 0). Throws on failure.
    int bind();
    // Serves until stop() is called. Call bind() first.
    void serve();
    void stop();
    bool usesTls() const { return !options_.tlsCertificate.empty(); }

    // Splits "host:port" or "[v6]:port"; throws std::invalid_argument on a bad form.
    static void parseListen(const std::string& listen, std::string& host, int& port);

private:
    void handlePost(const httplib::Request& request, httplib::Response& response);
    void handleGet(const httplib::Request& request, httplib::Response& response);
    std::string endpointUrl(const httplib::Request& request) const;

    TrailmarkOperations& operations_;
    Logger& logger_;
    Options options_;
    int boundPort_ = 0;
    std::unique_ptr<httplib::Server> server_;
};

} // namespace trailmark
