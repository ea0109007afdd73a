// The stored profile brought into range at launch: every number a screen
// computes with, whatever an edited file or an older build left there.
#include "support/DataDirs.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/Log.h"
#include "data/ProfileBounds.h"
#include "data/ProfileKeys.h"
#include "storage/KeyValueStore.h"

namespace {

// Opened by DataDirs on a fresh folder, so a key that a test has not set is absent.
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

class ProfileBoundsTest : public DataDirs {
protected:
    void SetUp() override {
        DataDirs::SetUp();
        // The sink holds a pointer to this fixture. It has to be taken out in TearDown, or a later
        // log line would be written into a destroyed object.
        glen::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        glen::setLogSink(nullptr);
        DataDirs::TearDown();
    }
    // Looks for the text anywhere in a line, so whatever the log puts around it does not matter.
    bool logged(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

TEST_F(ProfileBoundsTest, OutOfRangeValuesAreRewrittenAndInRangeOnesLeftAlone) {
    // Two rules are at work. Amounts, and a few positions such as PET1 and WHEEL_CELL, go to the
    // nearest end of their range: 99 becomes 7. Values that choose something, such as a skill, a
    // wheel grade or the last area, fall back to 0 when out of range, since the nearest valid
    // choice would be one nobody made: skill 7 becomes 0, not 6.
    struct Case {
        const char* key;
        int stored, expected;
    } cases[] = {
        {profile::HEROLV, INT_MAX, 2}, // the overflow of the hero's bar
        {profile::MYEXP, INT_MIN, 0},
        {profile::MYDIAMOND, INT_MAX, ProfileBounds::kCountMax},
        {profile::MYZOBEAN, -5, 0}, // a balance below 0 is none
        {profile::DOUBLEEXP, 2'000'000'000, ProfileBounds::kCountMax},
        {profile::DOUBLECOIN, 30, 30}, // in range: untouched
        {profile::LOTTERYNUM, -1, 0},
        {profile::MYSCORE, INT_MAX, ProfileBounds::kCountMax},
        {profile::MYKILL, INT_MIN, 0},
        {profile::STARTNUM, INT_MAX, ProfileBounds::kCountMax},
        {profile::PETNUM, INT_MAX, ProfileBounds::kPetNumberMax},
        {profile::SKILL1, 7, 0}, // no such skill: an empty slot
        {profile::SKILL2, -1, 0},
        {profile::SKILL3, 6, 6},
        {profile::PET1, 99, 7},
        {profile::PET2, -3, 0},
        {profile::WHEEL_CELL, 1000, 8},
        {profile::WHEEL_PENDING, INT_MIN, 0}, // no prize rather than a wrong one
        {profile::WHEEL_GRADE, 4, 0},
        {profile::WHEEL_TIER, INT_MAX, 0},
        {profile::LASTAREA, 4, 0},
    };
    for (const Case& c : cases) store().setInt(c.key, c.stored);
    const uint64_t before = store().writeCount();
    const int rewritten = ProfileBounds::enforceStored();
    int changed = 0;
    for (const Case& c : cases) {
        // The default 12345 is none of the expected values, so a key that was deleted instead of
        // rewritten would fail here.
        EXPECT_EQ(store().getInt(c.key, 12345), c.expected) << c.key;
        // DOUBLECOIN 30 and SKILL3 6 are already in range, so they must not add to the number
        // enforceStored returns.
        if (c.stored != c.expected) ++changed;
    }
    EXPECT_EQ(rewritten, changed);
    EXPECT_EQ(store().writeCount() - before, 1u) << "every rewrite in one commit";
    EXPECT_TRUE(logged("profile: HEROLV 2147483647 is outside 0..2; it becomes 2"));
    EXPECT_TRUE(logged("profile: SKILL1 7 is outside 0..6; it becomes 0"));

    // Nothing is left to bring into range: a second launch writes nothing.
    const uint64_t settled = store().writeCount();
    EXPECT_EQ(ProfileBounds::enforceStored(), 0);
    EXPECT_EQ(store().writeCount(), settled);
}

TEST_F(ProfileBoundsTest, TheDeployedPetIsOneOfThePetsOwned) {
    struct Case {
        // PETNUM is the highest pet number, not a count: with 3, the pets are 0..3, so 3 may be
        // deployed and 4 falls back to pet 0. In the last row 20000 is below the stored INT_MAX
        // and still becomes 0, so the raw PETNUM must not be what the type is measured against.
        int petNum, petType, expected;
    } cases[] = {{3, 2, 2}, {3, 3, 3}, {3, 4, 0}, {0, 1, 0}, {5, -1, 0}, {INT_MAX, 20000, 0}};
    for (const Case& c : cases) {
        store().setInt(profile::PETNUM, c.petNum);
        store().setInt(profile::PETTYPE, c.petType);
        ProfileBounds::enforceStored();
        EXPECT_EQ(store().getInt(profile::PETTYPE, -1), c.expected) << c.petNum << "/" << c.petType;
    }
}

TEST_F(ProfileBoundsTest, AFreshProfileIsLeftUnwrittenAndAVolumeThatIsNoNumberIsFull) {
    const uint64_t before = store().writeCount();
    EXPECT_EQ(ProfileBounds::enforceStored(), 0);
    EXPECT_EQ(store().writeCount(), before);
    EXPECT_EQ(store().getInt(profile::MYDIAMOND, 5000), 5000); // still unwritten: the upload's default holds

    const struct {
        // NaN compares false with everything, so an ordinary clamp cannot be relied on to catch
        // it; it has to come out as full volume. Infinity does have a nearest end, 1.
        float stored, expected;
    } volumes[] = {{NAN, 1.0f}, {-0.5f, 0.0f}, {7.0f, 1.0f}, {INFINITY, 1.0f}, {0.25f, 0.25f}};
    for (const auto& v : volumes) {
        store().setFloat(profile::INSTALLVALUE, v.stored);
        ProfileBounds::enforceStored();
        // The default of -1 lies outside 0..1, so a missing value cannot pass for a bounded one.
        EXPECT_EQ(store().getFloat(profile::INSTALLVALUE, -1.0f), v.expected) << v.stored;
    }
}

TEST_F(ProfileBoundsTest, BoundedTellsWhatAValueFromOutsideBecomes) {
    struct Case {
        const char* key;
        // The same ranges as for stored values, here for a value handed in with its key. A key
        // without a range gets its value back unchanged, even INT_MIN.
        int value, expected;
    } cases[] = {
        {profile::HEROLV, 3, 2},   {profile::HEROLV, -7, 0},
        {profile::PETNUM, 40, 40}, {profile::MYDIAMOND, INT_MAX, ProfileBounds::kCountMax},
        {profile::SKILL2, 9, 0},   {"someKeyWithoutARange", INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ProfileBounds::bounded(c.key, c.value), c.expected) << c.key;
    // The wording differs from the stored pass: there the value "becomes" 2, here 2 "is used".
    EXPECT_TRUE(logged("profile: HEROLV 3 is outside 0..2; 2 is used"));
}

} // namespace
