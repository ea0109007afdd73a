// The account revision this device holds: the service moves an account's
// revision on with every write it accepts, and refuses an upload made from
// another revision than its own ("stale"), so that two devices of one account
// never overwrite each other's progress unseen.
//
// The profile keeps it under "ACCOUNTREVISION" as "<account id>:<revision>",
// saved in the commit of the data it came with. A revision kept for another
// account than the signed-in one is no revision: nothing is sent, and the
// service then checks nothing (as for a service that keeps no revisions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class AccountRevision {
public:
    static constexpr const char* kProfileKey = "ACCOUNTREVISION";

    // The revision held for the signed-in account.
    static std::optional<int64_t> held();
    // The account id the kept revision belongs to ("" when none is kept).
    static std::string account();
    // Keeps `revision` for the signed-in account (in the open transaction, if any).
    static bool hold(int64_t revision);
    // Keeps no revision for the signed-in account.
    static bool forget();

    // "<revision>N</revision>" with the held revision, or "" when none is held.
    static std::string element();
    // The "revision" an answer carries: a JSON member ("revision":N) or an
    // element (<revision>N</revision>) anywhere in the answer, the record
    // downloads carrying it beside their document. None when absent.
    static std::optional<int64_t> of(const std::string& answer);
    // Whether the answer is a refusal for being made from an old revision.
    static bool stale(const std::string& answer);

    // After an accepted upload: the answer's revision is held.
    static void adoptUpload(const std::string& answer);
    // After an accepted addition (a claimed pack, a nickname, a best score):
    // the answer's revision is held only when it follows the held one, as the
    // addition's own step. Any other revision means another device wrote in
    // between: the old one stays, so the next upload is refused and reloads.
    static void adoptAddition(const std::string& answer);
};
