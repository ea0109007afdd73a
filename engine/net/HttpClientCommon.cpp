// What both HttpClient backends (libcurl on the desktop, fetch in a browser)
// share: the instance, the time-outs and handing an answer to its request.
#include "net/HttpClient.h"

#include "core/EngineContext.h"

namespace glen {

HttpClient& HttpClient::instance() { return *EngineContext::current().http; }

void HttpClient::setTimeouts(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds readTimeout) {
    connectTimeout_ = connectTimeout;
    readTimeout_ = readTimeout;
}

void HttpClient::deliver(uint64_t ticket, const Result& result) {
    auto it = pending_.find(ticket);
    if (it == pending_.end()) return;
    Ptr<HttpRequest> request = std::move(it->second);
    pending_.erase(it);
    bool succeeded = result.completed && result.status == 200;
    auto response =
        Ptr<HttpResponse>::adopt(new HttpResponse(request, succeeded, result.status, result.body, result.error));
    if (request->callback()) request->callback()(*this, *response);
    // Only now may the target go.
    request->releaseTarget();
}

} // namespace glen
