#pragma once

#include "common/Clock.h"
#include "store/GameStore.h"

#include <ostream>
#include <string>
#include <vector>

namespace trailmark {

// "trailmark-service admin ...": the operator's tools for the live content
// (bulletin, gift packs, lucky-wheel weights) and a view of the accounts.
class AdminCommands {
public:
    AdminCommands(GameStore& store, const Clock& clock, std::ostream& out, std::ostream& err);

    // Runs one subcommand; returns the process exit status (0 success, 2 usage error).
    int run(const std::vector<std::string>& arguments);
    static std::string help();

private:
    int bulletin(const std::vector<std::string>& arguments);
    int pack(const std::vector<std::string>& arguments);
    int weights(const std::vector<std::string>& arguments);
    int accounts(const std::vector<std::string>& arguments);
    int review(const std::vector<std::string>& arguments);
    int board(const std::vector<std::string>& arguments);
    int usage(const std::string& message);
    // A well-formed command that cannot be carried out: the message and status 1.
    int refuse(const std::string& message);

    GameStore& store_;
    const Clock& clock_;
    std::ostream& out_;
    std::ostream& err_;
};

} // namespace trailmark
