#include "widgets/CountUp.h"

#include <cstdlib>

#include "storage/KeyValueStore.h"

namespace countup {

int step(int shown, int target) {
    // In 64 bits: the two ends may lie a whole int range apart.
    const long long d = static_cast<long long>(target) - shown;
    if (std::llabs(d) > 10) return static_cast<int>(shown + d / 10);
    if (d != 0) return shown + (d > 0 ? 1 : -1);
    return shown;
}

int shownBalance(const char* profileKey) {
    auto& store = glen::KeyValueStore::shared();
    const int stored = store.getInt(profileKey, 0);
    if (stored >= 1) return stored;
    if (stored != 0) store.setInt(profileKey, 0);
    return 0;
}

} // namespace countup
