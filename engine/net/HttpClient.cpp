// The desktop's HttpClient, on libcurl; the browser's is HttpClientFetch.cpp.
#ifndef __EMSCRIPTEN__
#include "net/HttpClient.h"

#include "core/CompletionQueue.h"
#include "core/EngineContext.h"
#include "core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

namespace glen {

// Everything the worker needs, copied out of the request on the main thread.
struct HttpClient::Job {
    uint64_t ticket = 0;
    HttpRequest::Method method = HttpRequest::Method::Get;
    std::string url;
    std::vector<std::string> headers;
    std::vector<char> body;
    long connectMs = 0;
    std::chrono::milliseconds readTimeout{0};
    std::chrono::milliseconds deadlineAfter{0};
    std::chrono::steady_clock::time_point deadline;
    size_t maxAnswerBytes = 0;

    // Read time-out bookkeeping: the last moment bytes moved either way. The
    // clock starts with the transfer's first progress report, not at send(),
    // so time spent queueing for the connection is not taken for silence.
    bool started = false;
    curl_off_t lastDown = 0, lastUp = 0;
    std::chrono::steady_clock::time_point lastActivity;
    bool stalled = false;
    bool tooLarge = false;
    bool overDeadline = false;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<char> received;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<HttpClient::Job*>(user);
    const size_t bytes = size * count;
    if (bytes > job->maxAnswerBytes - job->received.size()) {
        job->tooLarge = true;
        return 0; // curl ends the transfer with a write error
    }
    job->received.insert(job->received.end(), data, data + bytes);
    return bytes;
}

// curl's own low-speed check averages over several seconds, so a stall right
// after the upload would run well past the read time-out; this measures the
// silence itself.
int watchStall(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* job = static_cast<HttpClient::Job*>(user);
    auto now = std::chrono::steady_clock::now();
    if (!job->started) {
        job->started = true;
        job->lastDown = down;
        job->lastUp = up;
        job->lastActivity = now;
        return 0;
    }
    if (down != job->lastDown || up != job->lastUp) {
        job->lastDown = down;
        job->lastUp = up;
        job->lastActivity = now;
        return 0;
    }
    if (now - job->lastActivity > job->readTimeout) {
        job->stalled = true;
        return 1;
    }
    return 0;
}
} // namespace

void* HttpClient::newMulti(long connectionsPerHost) {
    CURLM* multi = curl_multi_init();
    // Further requests to the host wait for one of its connections.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connectionsPerHost);
    return multi;
}

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = newMulti(connectionsPerHost_.load());
    worker_ = std::thread([this] { run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::send(Ptr<HttpRequest> request) {
    if (!request) {
        misuse("HttpClient::send-null", "a null request");
        return;
    }
    auto job = std::make_unique<Job>();
    job->ticket = CompletionQueue::instance().begin();
    job->method = request->method();
    job->url = request->url();
    job->headers = request->headers();
    job->body = request->requestData();
    job->connectMs = static_cast<long>(connectTimeout_.count());
    job->readTimeout = readTimeout_;
    job->deadlineAfter = deadline_;
    job->deadline = std::chrono::steady_clock::now() + deadline_;
    job->maxAnswerBytes = request->maxAnswerBytes() ? request->maxAnswerBytes() : maxAnswerBytes_;
    pending_[job->ticket] = std::move(request);
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::run() {
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(mutex_);
        multi = static_cast<CURLM*>(multi_);
    }
    std::map<CURL*, std::unique_ptr<Job>> active;
    // Since when nothing has been in flight while connections may be cached;
    // they are closed once nothing has needed them for the idle time.
    bool connectionsCached = false;
    bool idle = false;
    std::chrono::steady_clock::time_point idleSince{};
    // The setting may have changed before this thread ran: apply it afresh.
    long perHost = connectionsPerHost_.load();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, perHost);

    auto start = [&](std::unique_ptr<Job> job) {
        CURL* easy = curl_easy_init();
        job->easy = easy;
        for (const auto& line : job->headers) job->headerList = curl_slist_append(job->headerList, line.c_str());
        curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headerList);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
        // Refuses an announced oversized answer before any of it is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job->maxAnswerBytes));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->error);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, job->connectMs);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, watchStall);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, job.get());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        switch (job->method) {
        case HttpRequest::Method::Get: curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
        case HttpRequest::Method::Post:
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job->body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job->body.size()));
            break;
        case HttpRequest::Method::Put:
        case HttpRequest::Method::Delete:
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, job->method == HttpRequest::Method::Put ? "PUT" : "DELETE");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job->body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job->body.size()));
            break;
        }
        curl_multi_add_handle(multi, easy);
        active[easy] = std::move(job);
    };

    auto finish = [&](CURL* easy, CURLcode code) {
        auto node = active.extract(easy);
        auto& job = node.mapped();
        Result result;
        result.completed = code == CURLE_OK;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
        result.body = std::move(job->received);
        if (job->overDeadline) {
            result.completed = false;
            result.error =
                "Operation timed out: no complete answer within " + std::to_string(job->deadlineAfter.count()) + " ms";
        } else if (job->stalled)
            result.error = "Operation timed out: no data for " + std::to_string(job->readTimeout.count()) + " ms";
        else if (job->tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            result.error = "Answer larger than " + std::to_string(job->maxAnswerBytes) + " bytes";
        else if (!result.completed)
            result.error = job->error[0] ? job->error : curl_easy_strerror(code);
        // What came of a refused answer is of no use to anyone.
        if (job->overDeadline || job->tooLarge) result.body.clear();
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(job->headerList);
        uint64_t ticket = job->ticket;
        CompletionQueue::instance().finish(ticket, [this, ticket, r = std::move(result)] { deliver(ticket, r); });
    };

    for (;;) {
        std::deque<std::unique_ptr<Job>> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(queue_);
            const auto idleFor = std::chrono::milliseconds(idleMs_.load());
            if (active.empty() && incoming.empty() && idle && std::chrono::steady_clock::now() - idleSince >= idleFor) {
                // curl offers no call to close cached connections: a fresh
                // multi handle drops them all.
                curl_multi_cleanup(multi);
                multi = static_cast<CURLM*>(newMulti(perHost));
                multi_ = multi;
                connectionsCached = false;
                idle = false;
            }
        }
        if (const long wanted = connectionsPerHost_.load(); wanted != perHost) {
            perHost = wanted;
            curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, perHost);
        }
        for (auto& job : incoming) start(std::move(job));
        if (!incoming.empty()) connectionsCached = true;

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        }
        // The deadline holds for queued transfers too, which curl does not
        // report on while they wait.
        const auto now = std::chrono::steady_clock::now();
        std::vector<CURL*> late;
        for (auto& [easy, job] : active)
            if (now >= job->deadline) late.push_back(easy);
        for (CURL* easy : late) {
            active[easy]->overDeadline = true;
            finish(easy, CURLE_OPERATION_TIMEDOUT);
        }
        if (!active.empty()) {
            idle = false;
        } else if (connectionsCached && !idle) {
            idle = true;
            idleSince = now;
        }

        // Wake often enough while transfers run for the time-outs to be
        // noticed promptly; while idle, wake to close the idle connections.
        int waitMs = 60000;
        if (!active.empty()) {
            waitMs = 100;
        } else if (idle) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                idleSince + std::chrono::milliseconds(idleMs_.load()) - now);
            waitMs = static_cast<int>(std::clamp<long long>(left.count() + 1, 1, 60000));
        }
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    // Shutting down at process exit: nobody is left to deliver to.
    for (auto& [easy, job] : active) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(job->headerList);
    }
}

} // namespace glen
#endif // __EMSCRIPTEN__
