// HTTP client on libcurl. Transfers run on one worker thread (curl multi, so
// any number may be in flight at once) and every answer is delivered on the
// main thread through the CompletionQueue, between frames.
//
// The client keeps one connection per host and port: requests to the same
// service queue behind each other on it instead of opening a connection each,
// so a burst of calls costs the service one connection, not one per call. A
// connection left idle for the idle time is closed. Every answer is bounded:
// by size (a larger one fails), by silence (the read time-out) and by a total
// deadline counted from send(), so neither a flood nor a trickle can hold a
// request for ever.
#pragma once

#include "net/HttpRequest.h"
#include "net/HttpResponse.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glen {

class HttpClient {
public:
    static HttpClient& instance();

    // Main thread. Starts the transfer; the request's callback runs later on
    // the main thread with the answer, exactly once. A null request is a misuse.
    void send(Ptr<HttpRequest> request);

    // Give up when no connection is made within connectTimeout, or when no
    // data has arrived for readTimeout (30 s and 60 s unless changed; tests
    // shorten them). They apply to requests sent afterwards.
    void setTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout);
    std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
    std::chrono::milliseconds readTimeout() const { return readTimeout_; }
    // The longest a request may take from send() to its last byte, queueing
    // behind other requests included (120 s unless changed).
    void setDeadline(std::chrono::milliseconds total) { deadline_ = total; }
    std::chrono::milliseconds deadline() const { return deadline_; }
    // The largest answer body accepted for a request that names no limit of
    // its own (1 MiB unless changed); a larger answer fails.
    void setMaxAnswerBytes(size_t bytes) { maxAnswerBytes_ = bytes; }
    size_t maxAnswerBytes() const { return maxAnswerBytes_; }
    // How long a connection with nothing to carry stays open (2 s unless
    // changed: shorter than a service's usual keep-alive, so the client, not
    // the service, closes it).
    void setIdleTime(std::chrono::milliseconds idle) { idleMs_ = idle.count(); }
    std::chrono::milliseconds idleTime() const { return std::chrono::milliseconds(idleMs_.load()); }
    // Connections kept per host and port (1 unless changed); applies to
    // requests sent afterwards.
    void setConnectionsPerHost(long count) { connectionsPerHost_ = count < 1 ? 1 : count; }
    long connectionsPerHost() const { return connectionsPerHost_.load(); }

    ~HttpClient();

    struct Job; // worker-side state of one transfer

private:
    friend class Engine;
    HttpClient();
    // What a transfer came to, handed to deliver() on the main thread.
    struct Result {
        bool completed = false;
        long status = 0;
        std::vector<char> body;
        std::string error;
    };
    void run();
    static void* newMulti(long connectionsPerHost);
    void deliver(uint64_t ticket, const Result& result);

    std::chrono::milliseconds connectTimeout_{30000};
    std::chrono::milliseconds readTimeout_{60000};
    std::chrono::milliseconds deadline_{120000};
    size_t maxAnswerBytes_ = size_t{1} << 20;
    std::atomic<long long> idleMs_{2000}; // read by the worker
    std::atomic<long> connectionsPerHost_{1};

    // Main thread only: the requests whose answers are still to be delivered.
    // The worker never touches a Ref, whose count is not thread-safe.
    std::map<uint64_t, Ptr<HttpRequest>> pending_;

    // Guards the queue, the stop flag and the multi handle itself: the worker
    // replaces the handle (closing its idle connections) while send() may be
    // waking it.
    std::mutex mutex_;
    std::deque<std::unique_ptr<Job>> queue_;
    bool stopping_ = false;
    void* multi_ = nullptr;
    std::thread worker_;
};

} // namespace glen
