// HTTP client on libcurl. Transfers run on one worker thread (curl multi, so
// any number may be in flight at once) and every answer is delivered on the
// main thread through the CompletionQueue, between frames.
#pragma once

#include "net/HttpRequest.h"
#include "net/HttpResponse.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace glen {

class HttpClient {
public:
    static HttpClient& instance();

    // Main thread. Starts the transfer; the request's callback runs later on
    // the main thread with the answer, exactly once.
    void send(Ptr<HttpRequest> request);

    // Give up when no connection is made within connectTimeout, or when no
    // data has arrived for readTimeout (30 s and 60 s unless changed; tests
    // shorten them). They apply to requests sent afterwards.
    void setTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout);
    std::chrono::milliseconds connectTimeout() const { return connectTimeout_; }
    std::chrono::milliseconds readTimeout() const { return readTimeout_; }

    ~HttpClient();

    struct Job; // worker-side state of one transfer

private:
    friend class Engine;
    HttpClient();
    struct Result;
    void run();
    void deliver(uint64_t ticket, const Result& result);

    std::chrono::milliseconds connectTimeout_{30000};
    std::chrono::milliseconds readTimeout_{60000};

    // Main thread only: the requests whose answers are still to be delivered.
    // The worker never touches a Ref, whose count is not thread-safe.
    std::map<uint64_t, Ptr<HttpRequest>> pending_;

    std::mutex mutex_;
    std::deque<std::unique_ptr<Job>> queue_;
    bool stopping_ = false;
    void* multi_ = nullptr;
    std::thread worker_;
};

} // namespace glen
