/*
 * Runs one administrator command against the game store and returns an exit code: 0 when done, 1
 * when a well-formed command cannot be carried out, 2 when it is badly written. The first word
 * picks a handler, which gets the remaining words and checks them before it changes the store, so
 * a refused command leaves the stored data as it was. Results go to the output stream as
 * tab-separated rows or short confirmations, complaints to the error stream.
 */
#include "admin/AdminCommands.h"

#include "ops/RecordText.h"
#include "ops/TrailmarkOperations.h"
#include "soap/SoapResponse.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <numeric>

namespace trailmark {

namespace {

struct PackKind {
    const char* name;
    int kind;
};
// Read in both directions, name to number and back. The numbers must stay above 0, which stands
// for an unknown name, and "pack list" walks 1 to 3, so a new kind needs that loop widened as
// well.
constexpr PackKind packKinds[] = {{"holiday", 1}, {"event", 2}, {"daily", 3}};

// Returns 0 for a name not in the table; the callers test for that before they touch the store.
int packKindOf(const std::string& name) {
    for (const auto& k : packKinds) {
        if (name == k.name) return k.kind;
    }
    return 0;
}

const char* packNameOf(int kind) {
    for (const auto& k : packKinds) {
        if (kind == k.kind) return k.name;
    }
    return "?";
}

// Accepts text only if the whole of it is one number: "12x" stops early, "-1" fails the sign test,
// "+5" is not taken by from_chars, and a number too big for long long gives an error. The value
// may already have been overwritten when this returns false ("12x" leaves 12), so callers must not
// use it then.
bool parseNonNegative(const std::string& text, long long& value) {
    const auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && next == text.data() + text.size() && value >= 0;
}

// The ranges are spelled out to admit ASCII only, whatever the locale. Tabs, spaces and colons are
// kept out, so a pack id cannot break the columns of "pack list".
bool plainPid(const std::string& pid) {
    return !pid.empty() && pid.size() <= 64 && std::all_of(pid.begin(), pid.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
}

// What the game reads of a bulletin: it refuses an answer over 1 MiB (and
// shows an empty board), shows the first 1,000 entries and the first 400
// characters of each.
constexpr std::size_t maxBulletinAnswerBytes = std::size_t{1} << 20;
constexpr std::size_t maxBulletinEntries = 1000;
constexpr std::size_t maxEntryCharacters = 400;
// The answer is measured with the default namespace; this much is kept for a
// longer one given to the service (it appears twice in the answer).
constexpr std::size_t namespaceAllowance = 512;

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9, two bytes but
// one character. The result is meaningful only for valid UTF-8, so the validity test has to come
// first.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Formats milliseconds since 1970 as UTC, dropping the fraction of a second: 1500 becomes
// "1970-01-01 00:00:01".
std::string dateOf(std::int64_t millis) {
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

} // namespace

AdminCommands::AdminCommands(GameStore& store, const Clock& clock, std::ostream& out, std::ostream& err)
    : store_(store), clock_(clock), out_(out), err_(err) {}

std::string AdminCommands::help() {
    return "usage: trailmark-service admin [--db sqlite:PATH | --db postgresql://...] COMMAND\n"
           "  bulletin list                      the bulletin entries with their ids\n"
           "  bulletin add TEXT                  add an entry at the end\n"
           "  bulletin remove ID                 remove an entry\n"
           "  pack list                          the gift packs on offer\n"
           "  pack set daily|holiday|event PID ITEM:AMOUNT [ITEM:AMOUNT ...]   (1 to 6 prizes)\n"
           "                                     daily packs can be claimed once a day (UTC),\n"
           "                                     holiday and event packs once per PID\n"
           "  pack clear daily|holiday|event     stop offering that pack\n"
           "  weights show                       the eight lucky-wheel weights\n"
           "  weights set W0 W1 W2 W3 W4 W5 W6 W7\n"
           "  accounts list [LIMIT [OFFSET]]     accounts by id (default 50 from 0)\n"
           "  review [LIMIT]                     uploads refused as beyond what play gives, newest\n"
           "                                     first (default 50), with the account and what was refused\n"
           "  board remove ID                    take an account off both leaderboards for good\n"
           "usage: trailmark-service admin migrate --from sqlite:PATH --to postgresql://...\n"
           "                                     copy a whole SQLite database into an empty\n"
           "                                     PostgreSQL one; commits only if every table's\n"
           "                                     row count matches\n";
}

// For commands that are badly written: prints the message with the full help and returns 2, so a
// handler can report and leave in one return statement.
int AdminCommands::usage(const std::string& message) {
    err_ << "trailmark-service admin: " << message << "\n" << help();
    return 2;
}

// The empty case must be handled first, because begin() + 1 below needs at least one element.
// Handlers see the words after the command name, so for "bulletin add TEXT" a[0] is "add".
int AdminCommands::run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return usage("a command is needed");
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (arguments[0] == "bulletin") return bulletin(rest);
    if (arguments[0] == "pack") return pack(rest);
    if (arguments[0] == "weights") return weights(rest);
    if (arguments[0] == "accounts") return accounts(rest);
    if (arguments[0] == "review") return review(rest);
    if (arguments[0] == "board") return board(rest);
    return usage("unknown command \"" + arguments[0] + "\"");
}

int AdminCommands::bulletin(const std::vector<std::string>& a) {
    if (a.size() == 1 && a[0] == "list") {
        for (const auto& entry : store_.bulletin()) out_ << entry.id << "\t" << entry.text << "\n";
        return 0;
    }
    if (a.size() == 2 && a[0] == "add") {
        // An entry passes four checks in turn: valid text, its length, the number of entries and
        // the size of the whole answer. Only then is it stored.
        if (a[1].empty() || !RecordText::isValidUtf8(a[1])) return usage("the entry text must be UTF-8 and not empty");
        if (const auto length = characters(a[1]); length > maxEntryCharacters)
            return refuse("an entry holds at most " + std::to_string(maxEntryCharacters) +
                          " characters, as many as the game shows; this one has " + std::to_string(length));
        auto entries = store_.bulletin();
        if (entries.size() >= maxBulletinEntries)
            return refuse("the bulletin holds at most " + std::to_string(maxBulletinEntries) +
                          " entries, as many as the game shows; remove one first");
        // Added to a local copy just for measuring; the 0 is a placeholder, and the id that is
        // printed comes from addBulletinEntry().
        entries.push_back({0, a[1]});
        // Measured as the game receives it: the whole GetBulletin answer.
        const auto bytes = SoapResponse::result("GetBulletin", TrailmarkOperations::Settings{}.serviceNamespace,
                                                TrailmarkOperations::bulletinText(entries))
                               .size();
        // With the allowance of 512 the largest measured answer that passes is 1,048,576 - 512 =
        // 1,048,064 bytes.
        if (bytes + namespaceAllowance > maxBulletinAnswerBytes)
            return refuse("the bulletin answer would be " + std::to_string(bytes) + " bytes; the game reads at most " +
                          std::to_string(maxBulletinAnswerBytes) + " (1 MiB)");
        out_ << "added entry " << store_.addBulletinEntry(a[1], clock_.nowMillis()) << "\n";
        return 0;
    }
    if (a.size() == 2 && a[0] == "remove") {
        long long id = 0;
        if (!parseNonNegative(a[1], id)) return usage("the entry id must be a number");
        if (!store_.removeBulletinEntry(id)) {
            err_ << "no bulletin entry " << id << "\n";
            return 1;
        }
        out_ << "removed entry " << id << "\n";
        return 0;
    }
    return usage("bulletin list | add TEXT | remove ID");
}

int AdminCommands::pack(const std::vector<std::string>& a) {
    if (a.size() == 1 && a[0] == "list") {
        // Lists by kind number, hence holiday, event, daily; a kind with no pack still gets a row,
        // marked "(none)".
        for (int kind = 1; kind <= 3; ++kind) {
            const auto pack = store_.giftPack(kind);
            out_ << packNameOf(kind) << "\t";
            if (!pack) {
                out_ << "(none)\n";
                continue;
            }
            out_ << pack->pid;
            for (const auto& prize : pack->prizes) out_ << "\t" << prize.item << ":" << prize.amount;
            out_ << "\n";
        }
        return 0;
    }
    if (a.size() == 2 && a[0] == "clear") {
        const int kind = packKindOf(a[1]);
        if (!kind) return usage("the pack is daily, holiday or event");
        // The store gives no answer that is looked at here, so the confirmation is the same
        // whether or not a pack was on offer.
        store_.clearGiftPack(kind);
        out_ << "cleared the " << a[1] << " pack\n";
        return 0;
    }
    // Four words are the least that make sense: "set", the kind, the pack id and one prize. That
    // also keeps a.size() - 3 below from wrapping around, and nine words make the full six prizes.
    if (a.size() >= 4 && a[0] == "set") {
        const int kind = packKindOf(a[1]);
        if (!kind) return usage("the pack is daily, holiday or event");
        if (!plainPid(a[2])) return usage("the pack id is 1 to 64 letters, digits, '_', '.' or '-'");
        if (a.size() - 3 > 6) return usage("a pack holds at most six prizes");
        GameStore::GiftPack pack{kind, a[2], {}};
        for (std::size_t i = 3; i < a.size(); ++i) {
            // Splits at the first colon: "3:10" is item 3, amount 10. "3:10:2" is refused because
            // "10:2" is not one number, and ":5" because the item is empty. Item 0 is allowed,
            // amount 0 is not, and both stop at 1,000,000.
            const auto colon = a[i].find(':');
            long long item = 0, amount = 0;
            if (colon == std::string::npos || !parseNonNegative(a[i].substr(0, colon), item) ||
                !parseNonNegative(a[i].substr(colon + 1), amount) || amount == 0 || item > 1'000'000 ||
                amount > 1'000'000)
                return usage("a prize is ITEM:AMOUNT with an item number and an amount above 0, got \"" + a[i] + "\"");
            // Written back from the parsed numbers, so leading zeros vanish: "007:05" is stored as
            // item "7", amount "5".
            pack.prizes.push_back({std::to_string(item), std::to_string(amount)});
        }
        // Reached only after every prize has parsed, so a mistake in the last one does not leave
        // half a pack behind.
        store_.setGiftPack(pack);
        out_ << "the " << a[1] << " pack is now " << pack.pid << " with " << pack.prizes.size() << " prizes\n";
        return 0;
    }
    return usage("pack list | set KIND PID ITEM:AMOUNT... | clear KIND");
}

int AdminCommands::weights(const std::vector<std::string>& a) {
    if (a.size() == 1 && a[0] == "show") {
        const auto weights = store_.drawWeights();
        for (std::size_t cell = 0; cell < weights.size(); ++cell) out_ << cell << "\t" << weights[cell] << "\n";
        return 0;
    }
    // Nine words are "set" and one weight for each of the eight cells; a shorter list is refused
    // rather than filled up with zeros.
    if (a.size() == 9 && a[0] == "set") {
        std::array<int, 8> weights{};
        for (std::size_t cell = 0; cell < 8; ++cell) {
            long long value = 0;
            if (!parseNonNegative(a[cell + 1], value) || value > 1'000'000)
                return usage("each weight is a whole number from 0 to 1000000, got \"" + a[cell + 1] + "\"");
            // The cast cannot lose anything, since the value was just held to 1,000,000.
            weights[cell] = static_cast<int>(value);
        }
        // With all weights at zero the wheel could not draw any cell.
        if (std::accumulate(weights.begin(), weights.end(), 0LL) == 0)
            return usage("at least one weight must be above 0");
        store_.setDrawWeights(weights);
        out_ << "weights set\n";
        return 0;
    }
    return usage("weights show | set W0 ... W7");
}

// For commands that are well formed but cannot be carried out, such as a full bulletin or an
// unknown account: returns 1 and leaves out the help, which would not explain the refusal.
int AdminCommands::refuse(const std::string& message) {
    err_ << "trailmark-service admin: " << message << "\n";
    return 1;
}

int AdminCommands::review(const std::vector<std::string>& a) {
    long long limit = 50;
    // The size is tested before a[0] is read, and without an argument the limit keeps its 50. The
    // upper bound also keeps the cast to int below within range.
    if (a.size() > 1 || (a.size() == 1 && (!parseNonNegative(a[0], limit) || limit == 0 || limit > 100000)))
        return usage("review [LIMIT] with LIMIT 1 to 100000");
    out_ << "id\tlogin\tnickname\twhen (UTC)\trefused\n";
    for (const auto& entry : store_.reviews(static_cast<int>(limit)))
        out_ << entry.id << "\t" << entry.login << "\t" << entry.nickname << "\t" << dateOf(entry.atMillis) << "\t"
             << entry.what << "\n";
    return 0;
}

int AdminCommands::board(const std::vector<std::string>& a) {
    long long id = 0;
    // The tests run left to right, so a[0] and a[1] are read only once both are known to exist; id
    // is used only after it has parsed.
    if (a.size() != 2 || a[0] != "remove" || !parseNonNegative(a[1], id)) return usage("board remove ID");
    if (!store_.removeFromBoards(id)) return refuse("no account " + std::to_string(id));
    out_ << "account " << id << " is off the boards\n";
    return 0;
}

// "accounts list 20 40" asks for 20 accounts starting at offset 40. An offset can be given only
// after a limit, and it may be 0 while the limit may not. The heading row is printed even when no
// account follows.
int AdminCommands::accounts(const std::vector<std::string>& a) {
    if (a.empty() || a[0] != "list" || a.size() > 3) return usage("accounts list [LIMIT [OFFSET]]");
    long long limit = 50, offset = 0;
    if ((a.size() > 1 && (!parseNonNegative(a[1], limit) || limit == 0 || limit > 100000)) ||
        (a.size() > 2 && !parseNonNegative(a[2], offset)))
        return usage("LIMIT is 1 to 100000 and OFFSET a whole number");
    out_ << "id\tlogin\tnickname\tbest score\tbest kills\n";
    for (const auto& account : store_.accounts(static_cast<int>(limit), static_cast<int>(offset)))
        out_ << account.id << "\t" << account.login << "\t" << account.nickname << "\t" << account.bestScore << "\t"
             << account.bestKill << "\n";
    return 0;
}

} // namespace trailmark
