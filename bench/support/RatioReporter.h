// Console output as usual, plus the ratio of each benchmark to a named
// baseline measured in the same run, so figures compare like with like on
// whatever machine runs them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each pair: (benchmark name, baseline name), with a goal ("at most").
    struct Ratio {
        std::string measured;
        std::string baseline;
        double goal;
    };
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (!r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& r : ratios_) {
            auto m = times_.find(r.measured), b = times_.find(r.baseline);
            if (m == times_.end() || b == times_.end() || b->second <= 0) continue;
            const double ratio = m->second / b->second;
            std::printf("ratio %s / %s = %.3f (goal: at most %.2f) %s\n", r.measured.c_str(), r.baseline.c_str(),
                        ratio, r.goal, ratio <= r.goal ? "met" : "NOT MET");
        }
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> times_;
};

} // namespace bench
