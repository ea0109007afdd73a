// How a bench was asked to run. With --smoke it runs once at a tiny size:
// the test command runs every bench that way so none of them rots; a smoke
// run's figures mean nothing and nothing checks them. --rounds=N sets how
// many times the bench's contenders take turns (five unless told).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bench {

struct RunMode {
    bool smoke = false;
    int rounds = 5;
};

inline RunMode& runMode() {
    static RunMode mode;
    return mode;
}

inline bool smoke() { return runMode().smoke; }
inline int rounds() { return runMode().rounds; }

// Takes --smoke and --rounds=N out of the arguments, leaving the rest for
// Google Benchmark (or the bench's own parser).
inline void takeRunMode(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            runMode().smoke = true;
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            runMode().rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (runMode().smoke) runMode().rounds = 1;
}

} // namespace bench
