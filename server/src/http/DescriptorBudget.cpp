/*
 * Turns the process's limit on open files into two numbers: how many connections to serve and how
 * many lingering closes to allow at once. plan() reads the limit and counts the descriptors open
 * at that moment, so it benefits from raiseSoftLimit() only when that ran first. Nothing is kept
 * between calls: the result is a plain value, which describe() puts into words for the log.
 */
#include "http/DescriptorBudget.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace trailmark {

long DescriptorBudget::raiseSoftLimit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return -1;
    if (files.rlim_cur < files.rlim_max) {
        const rlim_t before = files.rlim_cur;
        files.rlim_cur = files.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) files.rlim_cur = before;
    }
    return files.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(files.rlim_cur);
}

int DescriptorBudget::openDescriptors() {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++count;
    // The directory's own descriptor is listed too.
    return std::max(0, count - 1);
}

DescriptorBudget::Plan DescriptorBudget::plan(int requestedConnections) {
    Plan plan;
    plan.requestedConnections = std::max(1, requestedConnections);
    plan.connections = plan.requestedConnections;
    plan.lingeringSockets = 256;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return plan;
    plan.softLimit = files.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(files.rlim_cur);
    plan.hardLimit = files.rlim_max == RLIM_INFINITY ? -1 : static_cast<long>(files.rlim_max);
    if (plan.softLimit < 0) return plan;
    plan.openAtStart = openDescriptors();
    // With a soft limit of 1024 and 10 descriptors open, 1024 - 10 - 64 leaves 950 spare; 950 / 16
    // gives 59 lingering closes and (950 - 59) / 2 gives 445 connections.
    const long spare = std::max(0L, plan.softLimit - plan.openAtStart - headroom);
    // A sixteenth for lingering closes, the rest two a connection.
    plan.lingeringSockets = static_cast<int>(std::clamp(spare / 16, 4L, 256L));
    // With nothing spare the subtraction goes negative (0 - 4), and the floor still grants one
    // connection.
    const long fit = std::max(1L, (spare - plan.lingeringSockets) / 2);
    plan.connections = static_cast<int>(std::min<long>(plan.requestedConnections, fit));
    return plan;
}

std::string DescriptorBudget::Plan::describe() const {
    const auto limit = [](long value) { return value < 0 ? std::string("unlimited") : std::to_string(value); };
    return "open files: limit " + limit(softLimit) + " (hard limit " + limit(hardLimit) + "), " +
           std::to_string(openAtStart) + " open before serving: at most " + std::to_string(connections) +
           " connections" +
           (capped() ? " of the " + std::to_string(requestedConnections) + " --max-connections asks for" : "") +
           " and " + std::to_string(lingeringSockets) + " lingering closes";
}

} // namespace trailmark
