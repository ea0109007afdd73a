// HttpClient in the browser, on emscripten_fetch (an XMLHttpRequest): the
// browser owns the connections, so the per-host connection count and the idle
// time have nothing to act on; the deadline, the read time-out and the answer
// size limit hold as on the desktop. Answers arrive on the page's one thread
// and are delivered through the CompletionQueue between frames, in order.
#ifdef __EMSCRIPTEN__
#include "net/HttpClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

#include "core/CompletionQueue.h"
#include "core/EngineContext.h"
#include "core/Log.h"

namespace glen {

// What one transfer needs while the browser carries it.
struct HttpClient::Job {
    HttpClient* client = nullptr;
    uint64_t ticket = 0;
    std::string method;
    std::string url;
    std::vector<std::string> headerStore; // names and values, in pairs
    std::vector<const char*> headerPointers;
    std::vector<char> body;
    std::chrono::milliseconds readTimeout{0};
    std::chrono::milliseconds deadlineAfter{0};
    size_t maxAnswerBytes = 0;
    double started = 0;
    double lastActivity = 0;
    uint64_t lastBytes = 0;
    emscripten_fetch_t* fetch = nullptr;
    bool done = false;

    // The fetch's callbacks and the watch; members, as they hand results to the client.
    using Make = Result (*)(Job*, emscripten_fetch_t*);
    static void conclude(Job* job, Make make, emscripten_fetch_t* fetch);
    static Result completed(Job* job, emscripten_fetch_t* fetch);
    static Result failed(Job* job, emscripten_fetch_t* fetch);
    static Result tooLarge(Job* job, emscripten_fetch_t* fetch);
    static Result stalled(Job* job, emscripten_fetch_t* fetch);
    static Result overDeadline(Job* job, emscripten_fetch_t* fetch);
    static void onSuccess(emscripten_fetch_t* fetch);
    static void onError(emscripten_fetch_t* fetch);
    static void onProgress(emscripten_fetch_t* fetch);
    static void watch(void* user);
};

namespace {
double nowMs() { return emscripten_get_now(); }
HttpClient::Job* jobOf(emscripten_fetch_t* fetch) { return static_cast<HttpClient::Job*>(fetch->userData); }
} // namespace

HttpClient::Result HttpClient::Job::completed(Job* job, emscripten_fetch_t* fetch) {
    Result r;
    r.completed = true;
    r.status = fetch->status;
    if (fetch->numBytes > job->maxAnswerBytes) {
        r.completed = false;
        r.error = "Answer larger than " + std::to_string(job->maxAnswerBytes) + " bytes";
        return r;
    }
    r.body.assign(fetch->data, fetch->data + fetch->numBytes);
    return r;
}

HttpClient::Result HttpClient::Job::failed(Job*, emscripten_fetch_t* fetch) {
    Result r;
    r.status = fetch ? fetch->status : 0;
    // A status of 0 is no answer at all: the browser refused or lost the connection.
    r.error = r.status == 0 ? "Could not connect: the browser reported no answer"
                            : "HTTP status " + std::to_string(r.status) + " " + (fetch ? fetch->statusText : "");
    return r;
}

HttpClient::Result HttpClient::Job::tooLarge(Job* job, emscripten_fetch_t*) {
    Result r;
    r.error = "Answer larger than " + std::to_string(job->maxAnswerBytes) + " bytes";
    return r;
}

HttpClient::Result HttpClient::Job::stalled(Job* job, emscripten_fetch_t*) {
    Result r;
    r.error = "Operation timed out: no data for " + std::to_string(job->readTimeout.count()) + " ms";
    return r;
}

HttpClient::Result HttpClient::Job::overDeadline(Job* job, emscripten_fetch_t*) {
    Result r;
    r.error = "Operation timed out: no complete answer within " + std::to_string(job->deadlineAfter.count()) + " ms";
    return r;
}

// Ends a transfer once: its result goes to the completion queue and the fetch
// is closed. The watch frees the job.
void HttpClient::Job::conclude(Job* job, Make make, emscripten_fetch_t* fetch) {
    if (job->done) return;
    job->done = true;
    Result result = make(job, fetch);
    HttpClient* client = job->client;
    const uint64_t ticket = job->ticket;
    CompletionQueue::instance().finish(ticket, [client, ticket, r = std::move(result)] { client->deliver(ticket, r); });
    // Closing a transfer in flight aborts it; its callbacks do not run again.
    if (job->fetch) emscripten_fetch_close(job->fetch);
    job->fetch = nullptr;
}

void HttpClient::Job::onSuccess(emscripten_fetch_t* fetch) { conclude(jobOf(fetch), completed, fetch); }
void HttpClient::Job::onError(emscripten_fetch_t* fetch) { conclude(jobOf(fetch), failed, fetch); }

void HttpClient::Job::onProgress(emscripten_fetch_t* fetch) {
    Job* job = jobOf(fetch);
    const uint64_t bytes = fetch->dataOffset + fetch->numBytes;
    if (fetch->totalBytes > job->maxAnswerBytes || bytes > job->maxAnswerBytes) {
        conclude(job, tooLarge, fetch);
        return;
    }
    if (bytes != job->lastBytes) {
        job->lastBytes = bytes;
        job->started = job->lastActivity = nowMs();
    }
}

// Every 100 ms from send() until the job is freed: ends a transfer that has
// been silent for the read time-out or has run past its deadline, and frees
// the job once it has ended (no callback of its fetch can run after that).
void HttpClient::Job::watch(void* user) {
    auto* job = static_cast<Job*>(user);
    const double now = nowMs();
    if (!job->done && now - job->started > double(job->deadlineAfter.count()))
        conclude(job, overDeadline, nullptr);
    else if (!job->done && now - job->lastActivity > double(job->readTimeout.count()))
        conclude(job, stalled, nullptr);
    if (job->done) {
        delete job;
        return;
    }
    emscripten_async_call(watch, job, 100);
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() = default;

void HttpClient::send(Ptr<HttpRequest> request) {
    if (!request) return;
    auto* job = new Job;
    job->client = this;
    job->ticket = CompletionQueue::instance().begin();
    switch (request->method()) {
    case HttpRequest::Method::Get: job->method = "GET"; break;
    case HttpRequest::Method::Post: job->method = "POST"; break;
    case HttpRequest::Method::Put: job->method = "PUT"; break;
    case HttpRequest::Method::Delete: job->method = "DELETE"; break;
    }
    job->url = request->url();
    for (const auto& line : request->headers()) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const auto valueStart = line.find_first_not_of(' ', colon + 1);
        job->headerStore.push_back(line.substr(0, colon));
        job->headerStore.push_back(valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    for (const auto& s : job->headerStore) job->headerPointers.push_back(s.c_str());
    job->headerPointers.push_back(nullptr);
    job->body = request->requestData();
    job->readTimeout = readTimeout_;
    job->deadlineAfter = deadline_;
    job->maxAnswerBytes = request->maxAnswerBytes() ? request->maxAnswerBytes() : maxAnswerBytes_;
    job->started = job->lastActivity = nowMs();
    pending_[job->ticket] = std::move(request);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, job->method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = job->headerPointers.data();
    if (!job->body.empty()) {
        attr.requestData = job->body.data();
        attr.requestDataSize = job->body.size();
    }
    // The watch enforces the deadline; the XHR's own time-out only backs it up.
    attr.timeoutMSecs = static_cast<unsigned long>(deadline_.count() + 1000);
    attr.userData = job;
    attr.onsuccess = Job::onSuccess;
    attr.onerror = Job::onError;
    attr.onprogress = Job::onProgress;
    job->fetch = emscripten_fetch(&attr, job->url.c_str());
    emscripten_async_call(Job::watch, job, 100);
}

} // namespace glen
#endif // __EMSCRIPTEN__
