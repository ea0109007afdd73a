/*
 * Parses into a local value that replaces the caller's only after success, so a syntax error or a
 * thrown depth error just returns false.
 */
#include "data/JsonText.h"

#include <json/reader.h>

#include <memory>

bool JsonText::parse(std::string_view text, Json::Value& out, bool allowComments) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = allowComments;
    builder["collectComments"] = false;
    builder["stackLimit"] = kDepthLimit;
    // newCharReader hands over ownership; the unique_ptr frees the reader even when parse throws.
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        // jsoncpp reports a nesting over the limit by throwing, not by failing.
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
    } catch (const Json::Exception&) {
        return false;
    }
    out = std::move(root);
    return true;
}
