// Console output as usual, plus the ratio of each benchmark to a named
// baseline measured in the same run, so figures compare like with like on
// whatever machine runs them, each printed by printRatio (RatioLine.h).
// With repetitions (--benchmark_repetitions=N or ->Repetitions(N)) the i-th
// run of the measured benchmark is divided by the i-th run of its baseline,
// and the line gives the median of those ratios with their spread: on a
// shared machine one pair of runs says little, the median of several does.
#pragma once

#include <benchmark/benchmark.h>

#include "support/RatioLine.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // A benchmark (by function name, e.g. "BM_EngineFrame") against its
    // baseline (an argument, if any, follows a slash: "BM_ReadPet/100"); with several baselines each run is compared with the fastest
    // of them, so the ratio is against the best raw way measured.
    // With `cpu`, the ratio is of processor time: for a single-threaded
    // benchmark on a shared machine, its own cost without the time others'
    // work held the core.
    struct Ratio {
        std::string measured;
        std::vector<std::string> baselines;
        double goal;
        bool cpu = false;
        Ratio(std::string m, std::string b, double g, bool c = false)
            : measured(std::move(m)), baselines{std::move(b)}, goal(g), cpu(c) {}
        Ratio(std::string m, std::vector<std::string> b, double g, bool c = false)
            : measured(std::move(m)), baselines(std::move(b)), goal(g), cpu(c) {}
    };
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                times_[key(r)].push_back(r.GetAdjustedRealTime());
                cpuTimes_[key(r)].push_back(r.GetAdjustedCPUTime());
            }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& r : ratios_) {
            auto& times = r.cpu ? cpuTimes_ : times_;
            auto m = times.find(r.measured);
            if (m == times.end()) continue;
            std::vector<double> ratios;
            for (size_t i = 0; i < m->second.size(); ++i) {
                double best = std::numeric_limits<double>::infinity();
                for (const auto& name : r.baselines)
                    if (auto b = times.find(name); b != times.end() && i < b->second.size() && b->second[i] > 0)
                        best = std::min(best, b->second[i]);
                if (best < std::numeric_limits<double>::infinity()) ratios.push_back(m->second[i] / best);
            }
            std::string baseline;
            for (const auto& name : r.baselines) baseline += (baseline.empty() ? "" : " | ") + name;
            if (r.baselines.size() > 1) baseline = "best of (" + baseline + ")";
            printRatio(r.measured + (r.cpu ? " (cpu)" : ""), baseline, ratios, r.goal);
        }
    }

    // The runs' times so far, for benches that print ratios of their own.
    const std::vector<double>& times(const std::string& function) { return times_[function]; }

private:
    static std::string key(const Run& r) {
        return r.run_name.args.empty() ? r.run_name.function_name : r.run_name.function_name + "/" + r.run_name.args;
    }

    std::vector<Ratio> ratios_;
    std::map<std::string, std::vector<double>> times_, cpuTimes_;
};

} // namespace bench
