/*
 * Holds the ceilings an upload of counters is judged against, and turns "NAME=VALUE" text into
 * them. One table of names and member pointers serves the parsing, the listing and the error text,
 * so the three stay in step. The check runs in stages: negative values first, then the two bests
 * against fixed limits, then the three balances against what the time since their last upload
 * could have given. The first rule broken supplies the refusal. Nothing is stored here; acting on
 * a refusal is left to the caller.
 */
#include "ops/PlayLimits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace trailmark {

// The order here is the order of the lines from describe() and of the names in set()'s error. A
// limit missing from the table would still work with its default but could not be set by name.
const std::vector<PlayLimits::Named>& PlayLimits::names() {
    static const std::vector<Named> list = {
        {"best-score", &PlayLimits::bestScore},
        {"best-kill", &PlayLimits::bestKill},
        {"battle-diamonds-per-minute", &PlayLimits::battleDiamondsPerMinute},
        {"tickets-per-minute", &PlayLimits::ticketsPerMinute},
        {"gift-tickets", &PlayLimits::giftTickets},
        {"wheel-diamonds", &PlayLimits::wheelDiamonds},
        {"wheel-zobeans", &PlayLimits::wheelZobeans},
        {"shop-diamonds-per-zobean", &PlayLimits::shopDiamondsPerZobean},
        {"grace-seconds", &PlayLimits::graceSeconds},
    };
    return list;
}

void PlayLimits::set(const std::string& assignment) {
    const auto equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    // names() hands out the same static vector at each call, so iterators from the separate calls
    // can be compared. Without an equals sign the name is the whole text, and the test below
    // refuses it even if it matches a limit.
    const auto named = std::find_if(names().begin(), names().end(), [&](const Named& n) { return name == n.name; });
    if (equals == std::string::npos || named == names().end()) {
        std::string known;
        for (const auto& n : names()) known += std::string(known.empty() ? "" : ", ") + n.name;
        throw std::invalid_argument("--play-limit takes NAME=VALUE with NAME one of " + known + ", got \"" +
                                    assignment + "\"");
    }
    std::int64_t value = 0;
    const char* begin = assignment.data() + equals + 1;
    const char* end = assignment.data() + assignment.size();
    // from_chars takes no leading space or plus sign, and comparing next with end refuses trailing
    // text such as "12x". The limit is written only after these checks, so a bad assignment leaves
    // it as it was.
    const auto [next, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || next != end || value < 0)
        throw std::invalid_argument("--play-limit " + name + " needs a whole number of 0 or more, got \"" +
                                    std::string(begin, end) + "\"");
    this->*(named->value) = value;
}

std::vector<std::string> PlayLimits::describe() const {
    std::vector<std::string> lines;
    for (const auto& n : names()) lines.push_back(std::string(n.name) + "=" + std::to_string(this->*(n.value)));
    return lines;
}

std::optional<PlayLimits::Refusal> PlayLimits::check(const GameStore::Profile& before,
                                                     const GameStore::CounterUpdate& update,
                                                     std::int64_t nowMillis) const {
    // Pointers to the optionals keep an absent value apart from a zero: the first is skipped, the
    // second passes.
    const std::pair<const char*, const std::optional<std::int64_t>*> values[] = {
        {"MYDIAMOND", &update.diamond},     {"MYZOBEAN", &update.zobean},
        {"PETNUM", &update.petNum},         {"MYEXP", &update.exp},
        {"HEROLV", &update.heroLevel},      {"MYSCORE", &update.bestScore},
        {"DOUBLECOIN", &update.doubleCoin}, {"MYKILL", &update.bestKill},
        {"DOUBLEEXP", &update.doubleExp},   {"LOTTERYNUM", &update.lotteryNum}};
    for (const auto& [name, value] : values) {
        if (*value && **value < 0)
            return Refusal{Refusal::Kind::Balance, std::string(name) + " " + std::to_string(**value) + " below 0"};
    }
    struct BestRule {
        const char* name;
        const std::optional<std::int64_t>& value;
        std::int64_t limit;
    };
    // A best equal to its limit passes: with the defaults a MYKILL of 1752 is taken and 1753
    // refused. This stage does not look at the stored account.
    for (const BestRule& rule :
         {BestRule{"MYSCORE", update.bestScore, bestScore}, BestRule{"MYKILL", update.bestKill, bestKill}}) {
        if (rule.value && *rule.value > rule.limit)
            return Refusal{Refusal::Kind::Rise, std::string(rule.name) + " " + std::to_string(*rule.value) +
                                                    " above the " + std::to_string(rule.limit) +
                                                    " one battle can reach"};
    }
    // An account's first balances are what the device holds, however it
    // earned them (guest play before signing in included).
    if ((!update.diamond && !update.zobean && !update.lotteryNum) || !before.balancesAtMillis) return std::nullopt;

    // The window runs from the balances' last upload to now; a clock that
    // went back gives no time at all.
    const std::int64_t since = *before.balancesAtMillis;
    const std::int64_t elapsedMs = std::max<std::int64_t>(0, nowMillis - since);
    // With the default grace, an upload 60 s after the last one gets (60 + 60) / 60 = 2 minutes,
    // and one at the same instant still gets 1.
    const double minutes = (static_cast<double>(elapsedMs) / 1000.0 + static_cast<double>(graceSeconds)) / 60.0;
    const auto& c = before.counters;
    // Tickets and ZoBeans the upload shows spent paid for spins and shop packs.
    const std::int64_t ticketsSpent =
        update.lotteryNum ? std::max<std::int64_t>(0, c.lotteryNum - *update.lotteryNum) : 0;
    const std::int64_t zobeansSpent = update.zobean ? std::max<std::int64_t>(0, c.zobean - *update.zobean) : 0;
    // Tickets won and spent between two uploads do not show in the difference, so those the time
    // could give count as spins too. With 2 minutes and 5 tickets fewer than stored, the defaults
    // give 5 + 2 * 12 = 29 spins.
    const double spins = static_cast<double>(ticketsSpent) + minutes * static_cast<double>(ticketsPerMinute);
    // For those 2 minutes and 29 spins, with no ZoBeans spent, the defaults allow 2 * 11175 + 29 *
    // 5000 = 167350 diamonds.
    const double diamondAllowance = minutes * static_cast<double>(battleDiamondsPerMinute) +
                                    spins * static_cast<double>(wheelDiamonds) +
                                    static_cast<double>(zobeansSpent) * static_cast<double>(shopDiamondsPerZobean);
    const double zobeanAllowance = spins * static_cast<double>(wheelZobeans);
    const double ticketAllowance = minutes * static_cast<double>(ticketsPerMinute) + static_cast<double>(giftTickets);
    struct BalanceRule {
        const char* name;
        const std::optional<std::int64_t>& value;
        std::int64_t was;
        double allowance;
    };
    for (const BalanceRule& rule : {BalanceRule{"MYDIAMOND", update.diamond, c.diamond, diamondAllowance},
                                    BalanceRule{"MYZOBEAN", update.zobean, c.zobean, zobeanAllowance},
                                    BalanceRule{"LOTTERYNUM", update.lotteryNum, c.lotteryNum, ticketAllowance}}) {
        // A balance that fell or stayed gives a difference of 0 or less and passes, as set() keeps
        // the limits from going negative. A rise of just the allowance passes too.
        if (!rule.value || static_cast<double>(*rule.value - rule.was) <= rule.allowance) continue;
        return Refusal{Refusal::Kind::Rise, std::string(rule.name) + " " + std::to_string(rule.was) + " -> " +
                                                std::to_string(*rule.value) + " in " +
                                                std::to_string(elapsedMs / 1000) + " s, play gives at most +" +
                                                std::to_string(static_cast<std::int64_t>(std::floor(rule.allowance)))};
    }
    return std::nullopt;
}

} // namespace trailmark
