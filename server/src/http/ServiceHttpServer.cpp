#include "http/ServiceHttpServer.h"

#include "soap/SoapResponse.h"
#include "soap/WsdlDocument.h"
#include "store/SqliteConnection.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace trailmark {

namespace {

// Set by the route handlers so the library's access logger only reports what
// they did not (refusals the library makes itself, such as an oversized body).
thread_local bool requestLogged = false;

constexpr const char* xmlContentType = "text/xml; charset=utf-8";

std::string elapsedText(std::chrono::steady_clock::time_point start)
{
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms);
    return text;
}

std::string unquote(std::string value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

bool safeHostHeader(const std::string& host)
{
    if (host.empty() || host.size() > 255)
        return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

ServiceHttpServer::ServiceHttpServer(TrailmarkOperations& operations, Logger& logger, Options options)
    : operations_(operations), logger_(logger), options_(std::move(options))
{
    if (usesTls()) {
        auto secure = std::make_unique<httplib::SSLServer>(options_.tlsCertificate.c_str(), options_.tlsKey.c_str());
        if (!secure->is_valid())
            throw std::runtime_error("cannot load the TLS certificate " + options_.tlsCertificate + " or key " +
                                     options_.tlsKey);
        server_ = std::move(secure);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    const int threads = std::max(2, options_.threads);
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server_->set_tcp_nodelay(true);
    server_->set_payload_max_length(options_.maxRequestBytes);
    server_->set_keep_alive_max_count(options_.keepAliveRequests);
    server_->set_keep_alive_timeout(options_.keepAliveSeconds);
    server_->set_read_timeout(options_.ioTimeoutSeconds, 0);
    server_->set_write_timeout(options_.ioTimeoutSeconds, 0);

    server_->Post(servicePath, [this](const httplib::Request& req, httplib::Response& res) { handlePost(req, res); });
    server_->Get(servicePath, [this](const httplib::Request& req, httplib::Response& res) { handleGet(req, res); });
    server_->set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        logger_.error("unexpected failure while answering a request");
        res.status = 500;
        res.set_content(SoapResponse::fault(SoapFault::Kind::Server, "internal error"), xmlContentType);
    });
    server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (requestLogged) {
            requestLogged = false;
            return;
        }
        logger_.info(req.remote_addr + " " + req.method + " " + req.path + " -> HTTP " + std::to_string(res.status));
    });
}

ServiceHttpServer::~ServiceHttpServer() = default;

void ServiceHttpServer::parseListen(const std::string& listen, std::string& host, int& port)
{
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon + 1 == listen.size())
        throw std::invalid_argument("--listen needs HOST:PORT, got \"" + listen + "\"");
    host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty())
        throw std::invalid_argument("--listen needs a host, got \"" + listen + "\"");
    const std::string portText = listen.substr(colon + 1);
    std::size_t used = 0;
    int value = -1;
    try {
        value = std::stoi(portText, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != portText.size() || value < 0 || value > 65535)
        throw std::invalid_argument("--listen has a bad port \"" + portText + "\"");
    port = value;
}

int ServiceHttpServer::bind()
{
    if (options_.port == 0) {
        boundPort_ = server_->bind_to_any_port(options_.host);
        if (boundPort_ <= 0)
            throw std::runtime_error("cannot listen on " + options_.host);
    } else {
        if (!server_->bind_to_port(options_.host, options_.port))
            throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                                     " (address in use or not permitted)");
        boundPort_ = options_.port;
    }
    return boundPort_;
}

void ServiceHttpServer::serve()
{
    server_->listen_after_bind();
}

void ServiceHttpServer::stop()
{
    server_->stop();
}

std::string ServiceHttpServer::endpointUrl(const httplib::Request& request) const
{
    std::string host = request.get_header_value("Host");
    if (!safeHostHeader(host))
        host = (options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host) + ":" +
               std::to_string(boundPort_);
    return std::string(usesTls() ? "https://" : "http://") + host + servicePath;
}

void ServiceHttpServer::handleGet(const httplib::Request& request, httplib::Response& response)
{
    requestLogged = true;
    if (!request.has_param("wsdl")) {
        response.status = 404;
        response.set_content("Send SOAP 1.1 calls by POST; the description is at ?wsdl\n", "text/plain");
        logger_.info(request.remote_addr + " GET without ?wsdl -> 404");
        return;
    }
    response.set_content(WsdlDocument::build(operations_.settings().serviceNamespace, endpointUrl(request)),
                         xmlContentType);
    logger_.info(request.remote_addr + " GET wsdl -> 200");
}

void ServiceHttpServer::handlePost(const httplib::Request& request, httplib::Response& response)
{
    requestLogged = true;
    const auto start = std::chrono::steady_clock::now();
    std::string method = "?";
    try {
        const auto call = SoapRequest::parse(request.body);
        method = call.method();
        const auto& serviceNamespace = operations_.settings().serviceNamespace;
        if (call.methodNamespace() != serviceNamespace)
            throw clientFault("the method element is not in the namespace " + serviceNamespace);
        if (!request.has_header("SOAPAction"))
            throw clientFault("missing SOAPAction header");
        if (unquote(request.get_header_value("SOAPAction")) != serviceNamespace + call.method())
            throw clientFault("the SOAPAction header does not name " + serviceNamespace + call.method());
        const auto outcome = operations_.call(call, {request.remote_addr});
        response.set_content(SoapResponse::result(call.method(), serviceNamespace, outcome.resultText),
                             xmlContentType);
        logger_.info(request.remote_addr + " " + method + " " + outcome.summary + " " + elapsedText(start));
    } catch (const SoapFault& fault) {
        response.status = 500;
        response.set_content(SoapResponse::fault(fault.kind(), fault.what()), xmlContentType);
        logger_.info(request.remote_addr + " " + method + " fault: " + fault.what() + " " + elapsedText(start));
    } catch (const std::exception& error) {
        // Storage trouble and the like: the caller learns only that it failed.
        response.status = 500;
        response.set_content(SoapResponse::fault(SoapFault::Kind::Server, "the service could not complete the call"),
                             xmlContentType);
        logger_.error(request.remote_addr + " " + method + " failed: " + error.what() + " " + elapsedText(start));
    }
}

} // namespace trailmark
