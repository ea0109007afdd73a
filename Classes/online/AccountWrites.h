// Every write to the signed-in account goes through this one queue, one at a
// time: a write is sent only after the previous one's answer was handled, and
// its body is written just before it is sent. So each write carries the
// revision that the writes before it left (AccountRevision), and the device
// never races itself into a refusal for a stale revision.
//
// Main thread only; the queue lives for the process (as HttpUtils does).
#pragma once

#include "core/Ref.h"
#include "net/HttpClient.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>

class AccountWrites : public glen::Ref {
public:
    enum class Delivery {
        Succeeded, // an answer arrived; `text` is its body
        Failed,    // no usable answer (logged by the common answer rule)
        Skipped,   // the body was none when its turn came: nothing was sent
    };
    // Written when the write's turn comes; none skips it.
    using Body = std::function<std::optional<std::string>()>;
    using Answered = std::function<void(Delivery delivery, const std::string& text)>;

    static AccountWrites& shared();
    bool init() { return true; }
    // Sends `method` when the writes queued before it have been answered.
    // `handlerName` names the answer's log banner.
    void enqueue(const char* method, const char* handlerName, Body body, Answered answered);
    // No write queued or in flight.
    bool idle() const { return !inFlight_ && queue_.empty(); }

private:
    struct Write {
        std::string method, handlerName;
        Body body;
        Answered answered;
    };
    void sendNext();

    std::deque<Write> queue_;
    bool inFlight_ = false;
};
