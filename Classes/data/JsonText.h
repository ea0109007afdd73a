// Parsing JSON that comes from outside the game (service answers, record
// files that a download may have replaced) without letting its shape hurt the
// game: nesting is limited and every parser error, thrown or returned, reads
// as "not JSON".
#pragma once

#include <json/value.h>

#include <string_view>

class JsonText {
public:
    // Far deeper than any record or answer the game reads (three levels), far
    // shallower than what would exhaust the stack.
    static constexpr int kDepthLimit = 64;

    // False, leaving `out` unchanged, when the text is not JSON or nests
    // deeper than kDepthLimit.
    static bool parse(std::string_view text, Json::Value& out, bool allowComments = false);
};
