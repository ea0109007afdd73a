// A small SOAP service for the cases the real one will not produce: each
// method answers what the test scripts (status and body), a method can be
// made to stall, and every request is recorded as it arrived.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedService {
public:
    struct Received {
        std::string path, query, body, soapAction, contentType;
        std::vector<std::string> headerNames;
    };
    struct Reply {
        int status = 200;
        std::string body;
    };

    ScriptedService();
    ~ScriptedService();

    int port() const { return port_; }
    // The method's answer from now on (keyed by the SOAPAction's method name).
    void script(const std::string& method, Reply reply);
    // The method holds its answer until the service stops.
    void stall(const std::string& method);
    // The method holds its scripted answer until released, so a test can
    // choose the order in which answers arrive.
    void hold(const std::string& method);
    void release(const std::string& method);
    std::vector<Received> received();

    // The service's envelope with `result` as the result element's text (escaped).
    static std::string answer(const std::string& method, const std::string& result);
    // A SOAP 1.1 Fault, as sent with status 500.
    static std::string fault(const std::string& text);

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable release_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    std::map<std::string, bool> stalled_;
    std::map<std::string, bool> held_;
    std::vector<Received> received_;
};

// A loopback port on which nothing listens.
int closedLoopbackPort();
