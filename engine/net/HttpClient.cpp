#include "net/HttpClient.h"

#include "core/CompletionQueue.h"
#include "core/EngineContext.h"
#include "core/Log.h"

#include <curl/curl.h>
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

    // Read time-out bookkeeping: the last moment bytes moved either way.
    curl_off_t lastDown = 0, lastUp = 0;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    bool stalled = false;

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<char> received;
    char error[CURL_ERROR_SIZE] = {};
};

struct HttpClient::Result {
    bool completed = false;
    long status = 0;
    std::vector<char> body;
    std::string error;
};

namespace {
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<char>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
}

// curl's own low-speed check averages over several seconds, so a stall right
// after the upload would run well past the read time-out; this measures the
// silence itself.
int watchStall(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* job = static_cast<HttpClient::Job*>(user);
    auto now = std::chrono::steady_clock::now();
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

HttpClient& HttpClient::instance() { return *EngineContext::current().http; }

HttpClient::HttpClient() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { run(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::setTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout) {
    connectTimeout_ = connectTimeout;
    readTimeout_ = readTimeout;
}

void HttpClient::send(Ptr<HttpRequest> request) {
    if (!request) return;
    auto job = std::make_unique<Job>();
    job->ticket = CompletionQueue::instance().begin();
    job->method = request->method();
    job->url = request->url();
    job->headers = request->headers();
    job->body = request->requestData();
    job->connectMs = static_cast<long>(connectTimeout_.count());
    job->readTimeout = readTimeout_;
    pending_[job->ticket] = std::move(request);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::run() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Job>> active;

    auto start = [&](std::unique_ptr<Job> job) {
        CURL* easy = curl_easy_init();
        job->easy = easy;
        for (const auto& line : job->headers) job->headerList = curl_slist_append(job->headerList, line.c_str());
        curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job->headerList);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job->received);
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
        if (job->stalled)
            result.error = "Operation timed out: no data for " + std::to_string(job->readTimeout.count()) + " ms";
        else if (!result.completed)
            result.error = job->error[0] ? job->error : curl_easy_strerror(code);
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
        }
        for (auto& job : incoming) start(std::move(job));

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
        }
        // Wake often enough while transfers run for the read time-out to be
        // noticed promptly; sleep until woken when idle.
        curl_multi_poll(multi, nullptr, 0, active.empty() ? 60000 : 100, nullptr);
    }
    // Shutting down at process exit: nobody is left to deliver to.
    for (auto& [easy, job] : active) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(job->headerList);
    }
}

void HttpClient::deliver(uint64_t ticket, const Result& result) {
    auto it = pending_.find(ticket);
    if (it == pending_.end()) return;
    Ptr<HttpRequest> request = std::move(it->second);
    pending_.erase(it);
    bool succeeded = result.completed && result.status == 200;
    auto response = Ptr<HttpResponse>::adopt(
        new HttpResponse(request, succeeded, result.status, result.body, result.error));
    if (request->callback()) request->callback()(*this, *response);
    // Only now may the target go.
    request->releaseTarget();
}

} // namespace glen
