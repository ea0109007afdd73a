#pragma once

#include "store/GameStore.h"

#include <string>
#include <vector>

namespace trailmark {

// A gift pack's prizes as both stores keep them: a compact JSON array of
// [item, amount] pairs of strings. Text that is not such an array reads as no prizes.
std::string prizesToJson(const std::vector<GameStore::Prize>& prizes);
std::vector<GameStore::Prize> prizesFromJson(const std::string& text);

} // namespace trailmark
