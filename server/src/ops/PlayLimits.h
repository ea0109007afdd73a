#pragma once

#include "store/GameStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trailmark {

// What play can give, against which UpdateUserInfo's values are checked: a
// best above what one battle reaches, or diamonds and ZoBeans gained faster
// than the game's rewards allow since the account's balances were last
// uploaded, are refused (an account's first balances carry what the device
// earned before it signed in, as a guest, and are taken as they are); so are more lottery tickets than battles and gift
// packs give, since tickets spent pay for the wheel's prizes. The defaults come from the game's own rules and
// record files (see server/README.md, "Uploads the service refuses"); an
// operator changes them with --play-limit NAME=VALUE.
class PlayLimits {
public:
    // The best score one normal battle can reach.
    std::int64_t bestScore = 8'266'062;
    // The best endless-run score (MYKILL) one run can reach.
    std::int64_t bestKill = 1'752;
    // Diamonds battles pay out a minute at most.
    std::int64_t battleDiamondsPerMinute = 11'175;
    // Lottery tickets battles can pay out a minute at most.
    std::int64_t ticketsPerMinute = 12;
    // Tickets the gift packs may add between two uploads.
    std::int64_t giftTickets = 10;
    // The lucky wheel's biggest prizes: diamonds and ZoBeans a spin.
    std::int64_t wheelDiamonds = 5'000;
    std::int64_t wheelZobeans = 1;
    // Diamonds the shop gives for one ZoBean.
    std::int64_t shopDiamondsPerZobean = 1'000;
    // Play every window is granted on top of the time that passed: the
    // battle or spin whose reward the upload carries.
    std::int64_t graceSeconds = 60;

    // Sets one limit from "NAME=VALUE"; throws std::invalid_argument with a
    // message naming the known limits.
    void set(const std::string& assignment);
    // "name=value" lines of every limit, for the help text and the log.
    std::vector<std::string> describe() const;

    // Why the upload is refused, or nothing. `before` is the account as
    // stored; `nowMillis` the upload's time. A negative value is a balance
    // refusal (kind Balance), a rise beyond the limits a Rise.
    struct Refusal {
        enum class Kind { Balance, Rise } kind;
        std::string what; // for the operator's review and the log
    };
    std::optional<Refusal> check(const GameStore::Profile& before, const GameStore::CounterUpdate& update,
                                 std::int64_t nowMillis) const;

private:
    struct Named {
        const char* name;
        std::int64_t PlayLimits::*value;
    };
    static const std::vector<Named>& names();
};

} // namespace trailmark
