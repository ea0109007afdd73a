// How the benches run their contenders: in turns, one run of each in every
// round, so the i-th run of a measurement and the i-th run of its baseline
// met the same load on a shared machine (RatioReporter divides them pair by
// pair), as many rounds as RunMode.h says; a smoke run's runs are of one
// iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "support/RunMode.h"

namespace bench {

// One contender: its name (as the ratios name it), its body, and its
// settings (unit, iterations, one argument at most).
struct Contender {
    std::string name;
    std::function<void(benchmark::State&)> body;
    std::function<void(benchmark::internal::Benchmark*)> configure;
};

// Registers rounds() runs of each contender, taking turns.
inline void registerInTurns(const std::vector<Contender>& contenders) {
    for (int round = 0; round < rounds(); ++round)
        for (const Contender& c : contenders) {
            auto* b = benchmark::RegisterBenchmark(c.name.c_str(), c.body);
            if (c.configure) c.configure(b);
            if (smoke()) b->Iterations(1);
        }
}

} // namespace bench
