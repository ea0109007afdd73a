/*
 * Holds one table of allowed ranges for integer profile keys and applies it in two ways: to a
 * single value handed in, which is returned corrected without being stored, and to the stored
 * profile, which is rewritten in place. Both ways share one rule for a bad value, so they agree on
 * its replacement. The stored pass also covers what the table cannot express: a limit that depends
 * on another key, and a float.
 */
#include "data/ProfileBounds.h"

#include <array>
#include <cmath>

#include "core/Log.h"
#include "data/ProfileKeys.h"
#include "storage/KeyValueStore.h"

namespace {

struct Bound {
    const char* key;
    ProfileBounds::Range range;
};

constexpr int kCount = ProfileBounds::kCountMax;
// The size must match the rows: a larger one would leave rows with a null key, which rangeOf would
// compare as a string.
const std::array<Bound, 24> kBounds = {{
    {profile::MYDIAMOND, {0, kCount, {}}},
    {profile::MYZOBEAN, {0, kCount, {}}},
    {profile::HEROLV, {0, 2, {}}},
    {profile::MYEXP, {0, kCount, {}}},
    {profile::PETNUM, {0, ProfileBounds::kPetNumberMax, {}}},
    // Beyond the pets owned it names no pet: pet 0 is always there.
    {profile::PETTYPE, {0, ProfileBounds::kPetNumberMax, 0}},
    {profile::SKILL1, {0, 6, 0}},
    {profile::SKILL2, {0, 6, 0}},
    {profile::SKILL3, {0, 6, 0}},
    {profile::DOUBLEEXP, {0, kCount, {}}},
    {profile::DOUBLECOIN, {0, kCount, {}}},
    {profile::LOTTERYNUM, {0, kCount, {}}},
    {profile::MYSCORE, {0, kCount, {}}},
    {profile::MYKILL, {0, kCount, {}}},
    {profile::STARTNUM, {0, kCount, {}}},
    {profile::PET1, {0, 7, {}}},
    {profile::PET2, {0, 7, {}}},
    {profile::PET3, {0, 7, {}}},
    {profile::PET4, {0, 7, {}}},
    {profile::WHEEL_CELL, {0, 8, {}}},
    // A pending prize outside the wheel's cells is no prize.
    {profile::WHEEL_PENDING, {0, 8, 0}},
    {profile::WHEEL_GRADE, {0, 3, 0}},
    {profile::WHEEL_TIER, {0, 3, 0}},
    {profile::LASTAREA, {0, 3, 0}},
}};

int inRange(const ProfileBounds::Range& r, int value) {
    if (value >= r.min && value <= r.max) return value;
    // The replacement wins over clamping: 9 for SKILL1 becomes 0, while 9 for HEROLV becomes 2.
    if (r.refusedAs) return *r.refusedAs;
    return value < r.min ? r.min : r.max;
}

glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

// Rewrites `key` when its stored value is outside [min, max] (or refused).
bool rewriteIfOutside(const char* key, const ProfileBounds::Range& range) {
    // A missing key reads as the minimum, which is in range, so nothing is written for it.
    const int stored = store().getInt(key, range.min);
    const int wanted = inRange(range, stored);
    if (wanted == stored) return false;
    glen::log("profile: %s %d is outside %d..%d; it becomes %d", key, stored, range.min, range.max, wanted);
    store().setInt(key, wanted);
    return true;
}

} // namespace

std::optional<ProfileBounds::Range> ProfileBounds::rangeOf(std::string_view key) {
    for (const Bound& b : kBounds)
        if (key == b.key) return b.range;
    return std::nullopt;
}

int ProfileBounds::bounded(std::string_view key, int value) {
    const auto range = rangeOf(key);
    if (!range) return value;
    const int wanted = inRange(*range, value);
    if (wanted != value)
        glen::log("profile: %.*s %d is outside %d..%d; %d is used", static_cast<int>(key.size()), key.data(), value,
                  range->min, range->max, wanted);
    return wanted;
}

int ProfileBounds::enforceStored() {
    // Every rewrite is one commit, and a profile in range writes nothing.
    auto rewrite = store().transaction();
    int rewritten = 0;
    for (const Bound& b : kBounds)
        if (rewriteIfOutside(b.key, b.range)) ++rewritten;
    // The deployed pet is one of the pets owned.
    const int last = store().getInt(profile::PETNUM, 0);
    // With PETNUM at 3, a PETTYPE of 5 passes the table's range but becomes 0 here.
    if (rewriteIfOutside(profile::PETTYPE, {0, last, 0})) ++rewritten;
    const float volume = store().getFloat(profile::INSTALLVALUE, 1.0f);
    // Negated because NaN fails both comparisons and so enters this branch; testing for below 0 or
    // above 1 would miss it.
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        const float wanted = std::isnan(volume) ? 1.0f : volume < 0.0f ? 0.0f : 1.0f;
        glen::log("profile: %s %f is outside 0..1; it becomes %.1f", profile::INSTALLVALUE, volume, wanted);
        store().setFloat(profile::INSTALLVALUE, wanted);
        ++rewritten;
    }
    return rewrite.commit() ? rewritten : 0;
}
