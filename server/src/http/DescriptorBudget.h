#pragma once

#include <string>

namespace trailmark {

// Open files as a budget: each connection holds two descriptors (its socket
// and the duplicate the deadlines shut down), a lingering close one, and the
// store and the event loops hold theirs from the start. Without a budget the
// process runs out of descriptors long before --max-connections and new
// connections wait in the backlog while nothing says why.
class DescriptorBudget {
public:
    struct Plan {
        long softLimit = 0, hardLimit = 0; // -1: unlimited
        int openAtStart = 0;
        int requestedConnections = 0;
        int connections = 0;      // what the budget allows, at most the requested number
        int lingeringSockets = 0; // lingering closes at once
        bool capped() const { return connections < requestedConnections; }
        std::string describe() const;
    };

    // Raises the soft limit on open files to the hard limit; the soft limit after.
    static long raiseSoftLimit();
    // The budget for `requestedConnections` given the limit and the
    // descriptors open now.
    static Plan plan(int requestedConnections);
    // Descriptors this process has open.
    static int openDescriptors();

    // Kept free for everything else: event loops, the store's new
    // connections, files, descriptors being accepted.
    static constexpr int headroom = 64;
};

} // namespace trailmark
