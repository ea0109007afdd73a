#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace trailmark {

// What GET /metrics reports, in Prometheus's text exposition format (0.0.4):
// the calls answered by operation and outcome with their latency, and
// gauges and counters read from the rest of the service at scrape time
// through readers, so the parts that keep them own their counting.
class ServiceMetrics {
public:
    // How a call ended: "ok", "refused" (status 0), "retry_after" (a throttle
    // or the Register budget said later), "fault" (the caller's mistake) or
    // "error" (the service failed).
    void countCall(const std::string& operation, const std::string& outcome, double seconds);

    // A value read at scrape time; labels as `name="value",...` or empty.
    struct Sample {
        std::string labels;
        double value = 0;
    };
    struct Family {
        std::string name, help, type; // type: "counter" or "gauge"
        std::function<std::vector<Sample>()> read;
    };
    void addFamily(Family family);

    std::string render() const;

    // Upper bounds of the latency buckets, in seconds.
    static constexpr std::array<double, 12> bucketBounds{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                         0.1,   0.25,   0.5,   1,    2.5,   5};

private:
    struct Latency {
        std::array<std::uint64_t, bucketBounds.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::uint64_t> calls_;
    std::map<std::string, Latency> latency_;
    std::vector<Family> families_;
    std::uint64_t budgetRefusals_ = 0, loginDeferrals_ = 0;
};

} // namespace trailmark
