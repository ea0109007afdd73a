// The limits uploads are checked against, on their own: which values pass,
// which are refused and as what, at the edges the allowance formula draws.
#include "ops/PlayLimits.h"
#include "app/ServiceOptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace trailmark;

namespace {

// Hands PlayLimits::check a stored profile, an update and a time in milliseconds, then looks at
// whether a refusal comes back and of which kind. The profile from stored() is the baseline: its
// counters and balancesAtMillis decide how far the update may rise. The time is an argument, so
// elapsed play is plain arithmetic on start and no test waits. The later tests change the limits
// by name, first through set() and then through the --play-limit option, which fills the same
// fields.
constexpr std::int64_t start = 1'700'000'000'000;
constexpr std::int64_t minute = 60'000;

// The baseline for the edge values below. Its 100 diamonds, 10 ZoBeans and 5 tickets are what each
// expected limit is counted from, so changing one of them shifts the edges in the case table.
GameStore::Profile stored() {
    GameStore::Profile p;
    p.balancesAtMillis = start;
    p.counters.diamond = 100;
    p.counters.zobean = 10;
    p.counters.lotteryNum = 5;
    return p;
}

TEST(PlayLimitsTest, RisesAreJudgedAgainstThePlayTheTimeSinceTheLastUploadAllows) {
    using Kind = PlayLimits::Refusal::Kind;
    // With the defaults, one minute (the grace alone) allows 11,175 battle
    // diamonds and 12 spins of up to 5,000 diamonds or 1 ZoBean each.
    const struct {
        // Printed when a case fails, since the loop gives no other hint of which row it was.
        const char* what;
        // Added to start, the time of the stored balances. A negative value puts the upload before
        // them.
        std::int64_t elapsedMs;
        // Counters a case does not name stay at their defaults, so a row tests just the ones it
        // sets.
        GameStore::CounterUpdate update;
        // Empty means the update must pass. Rise is a gain beyond the allowance, Balance a value
        // below zero.
        std::optional<Kind> refused;
    } cases[] = {
        {"diamonds at the allowance", 0, {.diamond = 100 + 71'175}, {}},
        {"one diamond more", 0, {.diamond = 100 + 71'176}, Kind::Rise},
        {"tickets spent pay for spins", 0, {.diamond = 100 + 86'175, .lotteryNum = 2}, {}},
        {"past what the tickets pay", 0, {.diamond = 100 + 86'176, .lotteryNum = 2}, Kind::Rise},
        {"ZoBeans spent pay for shop diamonds", 0, {.diamond = 100 + 76'175, .zobean = 5}, {}},
        {"past what the ZoBeans pay", 0, {.diamond = 100 + 76'176, .zobean = 5}, Kind::Rise},
        {"ZoBeans from spins", 0, {.zobean = 22}, {}},
        {"a ZoBean more than the spins give", 0, {.zobean = 23}, Kind::Rise},
        {"nine more minutes", 9 * minute, {.diamond = 100 + 711'750}, {}},
        {"past nine minutes' worth", 9 * minute, {.diamond = 100 + 711'751}, Kind::Rise},
        {"a clock that went back gives no time", -60 * minute, {.diamond = 100 + 71'176}, Kind::Rise},
        {"falling balances always pass", 0, {.diamond = 0, .zobean = 0}, {}},
        {"tickets from battles and gift packs", 0, {.lotteryNum = 5 + 22}, {}},
        {"a ticket more", 0, {.lotteryNum = 5 + 23}, Kind::Rise},
        {"the best one battle reaches", 0, {.bestScore = 8'266'062}, {}},
        {"a best above it", 0, {.bestScore = 8'266'063}, Kind::Rise},
        {"the best run", 0, {.bestKill = 1'752}, {}},
        {"a run above it", 0, {.bestKill = 1'753}, Kind::Rise},
        {"a negative diamond balance", 0, {.diamond = -5}, Kind::Balance},
        {"a negative pet count", 0, {.petNum = -1}, Kind::Balance},
        {"a negative ticket count", 0, {.lotteryNum = -1}, Kind::Balance},
    };
    // Default limits, which the numbers in the table depend on. One minute gives 11,175 + 12 *
    // 5,000 = 71,175 diamonds. Going from 5 tickets to 2 pays for 3 more spins, 15,000 on top,
    // hence 86,175. Going from 10 ZoBeans to 5 adds 5 * 1,000, hence 76,175. With nine minutes
    // elapsed the grace makes it ten, hence 711,750.
    const PlayLimits limits;
    for (const auto& c : cases) {
        const auto refusal = limits.check(stored(), c.update, start + c.elapsedMs);
        // Stops the test at the first mismatch, because the kind below can be read only when both
        // sides hold a value.
        ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << c.what << (refusal ? ": " + refusal->what : "");
        if (refusal) {
            EXPECT_EQ(refusal->kind, *c.refused) << c.what;
        }
    }
}

TEST(PlayLimitsTest, AnAccountsFirstBalancesAreTakenAsTheDeviceHoldsThem) {
    // Guest play before signing in earns without uploads: nothing to judge it against.
    auto fresh = stored();
    // Without a time for the balances there is no earlier upload to measure a rise from, and that
    // is what lets the 2,000,000 diamonds through.
    fresh.balancesAtMillis.reset();
    fresh.counters = {};
    const PlayLimits limits;
    EXPECT_FALSE(limits.check(fresh, {.diamond = 2'000'000, .zobean = 300}, start));
    // Its bests and balances below 0 are judged all the same.
    EXPECT_TRUE(limits.check(fresh, {.diamond = -1}, start));
    EXPECT_TRUE(limits.check(fresh, {.bestScore = 8'266'063}, start));
    // The same zero counters, now with an upload time. The allowance applies again, and 71,176 is
    // one above the 71,175 that the grace minute gives.
    auto uploaded = fresh;
    uploaded.balancesAtMillis = start;
    EXPECT_TRUE(limits.check(uploaded, {.diamond = 71'176}, start));
}

TEST(PlayLimitsTest, AnOperatorSetsLimitsByName) {
    PlayLimits limits;
    limits.set("best-score=10");
    // Takes away the minute that is otherwise granted even when no time has passed, so the check
    // at start below has an allowance of zero.
    limits.set("grace-seconds=0");
    EXPECT_TRUE(limits.check(stored(), {.bestScore = 11}, start));
    EXPECT_FALSE(limits.check(stored(), {.bestScore = 10}, start));
    // Without grace and without time passed nothing may rise.
    EXPECT_TRUE(limits.check(stored(), {.diamond = 101}, start));
    // describe() gives name=value lines in the form set() accepts, and shows the changed value
    // rather than the default.
    const auto lines = limits.describe();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "best-score=10"), lines.end());
    // In turn: no equals sign, no value, a negative value, trailing characters after the number,
    // and an unknown name.
    for (const char* wrong : {"best-score", "best-score=", "best-score=-1", "best-score=1x", "speed=3"}) {
        EXPECT_THROW(limits.set(wrong), std::invalid_argument) << wrong;
    }
    // The loop above has established that this call throws. Here the message is examined: it has
    // to list the known names, so that an operator can correct a typing mistake.
    try {
        limits.set("speed=3");
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("wheel-diamonds"), std::string::npos) << error.what();
    }
}

TEST(PlayLimitsTest, TheServeOptionsCarryTheOperatorsLimits) {
    // The option may be repeated, and each use changes one limit while the others keep their
    // defaults, as bestScore shows.
    const auto options = ServiceOptions::parse(
        {"--play-limit", "best-kill=5000", "--play-limit", "wheel-diamonds=1000", "--db", "sqlite:game.db"});
    EXPECT_EQ(options.operations.playLimits.bestKill, 5000);
    EXPECT_EQ(options.operations.playLimits.wheelDiamonds, 1000);
    EXPECT_EQ(options.operations.playLimits.bestScore, PlayLimits{}.bestScore);
    EXPECT_THROW(ServiceOptions::parse({"--play-limit", "best-kill"}), std::invalid_argument);
    // The help text prints the limits with their default values. 1,752 is the same best run the
    // case table uses as its edge.
    EXPECT_NE(ServiceOptions::help().find("best-kill=1752"), std::string::npos);
}

} // namespace
