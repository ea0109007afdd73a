/*
 * Turns gift prizes into compact JSON text and back; both directions rely on the item standing at
 * index 0 of a pair and the amount at index 1.
 */
#include "store/PrizeJson.h"

#include <json/json.h>

#include <memory>

namespace trailmark {

std::string prizesToJson(const std::vector<GameStore::Prize>& prizes) {
    Json::Value array(Json::arrayValue);
    for (const auto& prize : prizes) {
        Json::Value pair(Json::arrayValue);
        pair.append(prize.item);
        pair.append(prize.amount);
        array.append(pair);
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, array);
}

std::vector<GameStore::Prize> prizesFromJson(const std::string& text) {
    Json::Value array;
    Json::CharReaderBuilder reader;
    std::string errors;
    std::unique_ptr<Json::CharReader> parser(reader.newCharReader());
    std::vector<GameStore::Prize> prizes;
    if (!parser->parse(text.data(), text.data() + text.size(), &array, &errors) || !array.isArray()) return prizes;
    for (const auto& pair : array) {
        // Entries that are not arrays or hold fewer than two values are skipped and the rest kept,
        // so [["a","1"],["b"]] yields one prize.
        if (pair.isArray() && pair.size() >= 2) prizes.push_back({pair[0].asString(), pair[1].asString()});
    }
    return prizes;
}

} // namespace trailmark
