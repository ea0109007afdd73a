// A small SOAP service for the cases the real one will not produce: each
// method answers what the test scripts (status and body, sent at once or
// trickled), a method can be made to stall, and every request is recorded as
// it arrived, with the client port it came from (so a test can count the
// connections the client opened).
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class ScriptedService {
public:
    struct Received {
        std::string path, query, body, soapAction, contentType;
        std::vector<std::string> headerNames;
        int clientPort = 0;
    };
    struct Reply {
        int status = 200;
        std::string body;
        // When set, the body goes out one byte per interval.
        std::chrono::milliseconds trickle{0};
        // How long the service thinks before it answers.
        std::chrono::milliseconds delay{0};
    };
    struct Options {
        // Keep connections open between requests, as a real service does;
        // otherwise each is closed after one answer, so stopping never waits.
        bool keepAlive = false;
    };

    ScriptedService() : ScriptedService(Options{}) {}
    explicit ScriptedService(Options options);
    ~ScriptedService();

    int port() const { return port_; }
    // The method's answer from now on (keyed by the SOAPAction's method name).
    void script(const std::string& method, Reply reply);
    // The answer of every method that has no script of its own.
    void scriptEveryMethod(Reply reply);
    // Answers computed from each request (a service that keeps state), for
    // the methods without a script of their own. Runs on the service's
    // thread, one request at a time.
    using Responder = std::function<Reply(const std::string& method, const Received& request)>;
    void respondWith(Responder responder);
    // The method holds its answer until the service stops.
    void stall(const std::string& method);
    // The method holds its scripted answer until released, so a test can
    // choose the order in which answers arrive.
    void hold(const std::string& method);
    void release(const std::string& method);
    std::vector<Received> received();
    // How many connections the requests so far arrived on.
    size_t connections();

    // The service's envelope with `result` as the result element's text (escaped).
    static std::string answer(const std::string& method, const std::string& result);
    // A GetUserInfo result: the eight account values, 0 unless `members`
    // (JSON members such as "\"MYDIAMOND\":7") gives them.
    static std::string userInfo(const std::string& members = "");
    // A SOAP 1.1 Fault, as sent with status 500.
    static std::string fault(const std::string& text);

    // Hostile answers, each well-formed as far as HTTP goes.
    // `depth` JSON objects nested in one another ({"a":{"a":...}}).
    static std::string deepJson(int depth);
    // An envelope whose result element sits inside `depth` nested elements,
    // holding a one-record property list.
    static std::string deepXml(const std::string& method, int depth);
    // A property list (a record file's form) whose one record nests `depth`
    // dictionaries deep.
    static std::string deepPlist(int depth);
    // An envelope of about `bytes` bytes whose result is one long JSON object.
    static std::string hugeAnswer(const std::string& method, size_t bytes);
    // Bytes that are neither XML nor JSON (but hold both kinds of bracket).
    static std::string garbage(size_t bytes);

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable release_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    std::optional<Reply> everyMethod_;
    Responder responder_;
    std::map<std::string, bool> stalled_;
    std::map<std::string, bool> held_;
    std::vector<Received> received_;
};

// A loopback port on which nothing listens.
int closedLoopbackPort();
