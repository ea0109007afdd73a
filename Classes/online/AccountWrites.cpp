/*
 * Sends queued writes one by one in the order they came. enqueue() starts the queue when nothing
 * is in flight; sendNext() passes over writes without a body and stops at the first it sends,
 * whose answer handler calls sendNext() again.
 */
#include "online/AccountWrites.h"

#include "online/HttpUtils.h"

AccountWrites& AccountWrites::shared() {
    static const glen::Ptr<AccountWrites> queue = glen::makeRef<AccountWrites>();
    return *queue;
}

void AccountWrites::enqueue(const char* method, const char* handlerName, Body body, Answered answered) {
    queue_.push_back({method, handlerName, std::move(body), std::move(answered)});
    if (!inFlight_) sendNext();
}

void AccountWrites::sendNext() {
    while (!inFlight_ && !queue_.empty()) {
        Write write = std::move(queue_.front());
        queue_.pop_front();
        auto body = write.body ? write.body() : std::nullopt;
        if (!body) {
            if (write.answered) write.answered(Delivery::Skipped, {});
            continue;
        }
        inFlight_ = true;
        HttpUtils::getInstance()->sendHttpRequest(
            write.method, *body, this,
            [this, name = write.handlerName, answered = std::move(write.answered)](glen::HttpClient*,
                                                                                   glen::HttpResponse* response) {
                const bool ok = HttpUtils::answerSucceeded(name.c_str(), response);
                const std::string text = ok ? HttpUtils::responseText(response) : std::string();
                // Cleared before the callback, so an enqueue() made inside it can send the next
                // waiting write at once. The sendNext() below then finds inFlight_ set and does
                // nothing.
                inFlight_ = false;
                if (answered) answered(ok ? Delivery::Succeeded : Delivery::Failed, text);
                sendNext();
            });
    }
}
