// The one line every bench ends with, for each of its ratios:
//
//   ratio <measured> / <baseline> = <median> (min <a>, max <b>, n <runs>; goal: at most <g>) met
//
// The median of the runs' ratios, with their spread: on a shared machine one
// run says little, the median of several does.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

enum class Goal { AtMost, AtLeast };

// Prints one ratio line; `ratios` holds one value a run (at least one).
inline void printRatio(const std::string& measured, const std::string& baseline, std::vector<double> ratios,
                       double goal, Goal kind = Goal::AtMost) {
    if (ratios.empty()) {
        std::printf("ratio %s / %s = none (no runs to compare)\n", measured.c_str(), baseline.c_str());
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    const bool met = kind == Goal::AtMost ? median <= goal : median >= goal;
    std::printf("ratio %s / %s = %.3f (min %.3f, max %.3f, n %zu; goal: at %s %.2f) %s\n", measured.c_str(),
                baseline.c_str(), median, ratios.front(), ratios.back(), n, kind == Goal::AtMost ? "most" : "least",
                goal, met ? "met" : "NOT MET");
    std::fflush(stdout);
}

} // namespace bench
