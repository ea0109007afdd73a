// Hands the results of work done on worker threads (texture decodes, HTTP
// transfers) back to the main thread between frames.
//
// Every asynchronous request takes a ticket on the main thread when it starts.
// A worker finishes the ticket with the function to run on the main thread.
// The window host delivers whatever has arrived each frame; the headless host
// waits for everything in flight and delivers in ticket order, so that a run
// is repeatable whatever the thread timing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace glen {

class CompletionQueue {
public:
    static CompletionQueue& instance();

    // Main thread: a request starts.
    uint64_t begin();
    // Any thread: the request's result, to be run on the main thread.
    void finish(uint64_t ticket, std::function<void()> deliver);

    // Main thread: runs the completions that have arrived, oldest arrival first.
    size_t deliverReady();
    // Main thread: waits until every request started before the call has
    // finished, then runs their completions in ticket order. Completions of
    // requests started by those callbacks wait for the next call.
    size_t drainInOrder();

    size_t outstanding() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    uint64_t nextTicket_ = 1;
    size_t inFlight_ = 0;
    // ticket -> (arrival number, completion)
    std::map<uint64_t, std::pair<uint64_t, std::function<void()>>> ready_;
    uint64_t arrivals_ = 0;
};

} // namespace glen
