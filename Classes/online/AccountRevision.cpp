/*
 * Keeps one string in the key-value store, the account id and its revision joined by a colon, and
 * finds revision numbers in the service's answers. Reads go through held(), which compares the
 * kept id with the signed-in one before element() or adoptAddition() may use the number. The two
 * adopt methods take the number out of an answer and pass it to hold(), which writes it under the
 * current id.
 */
#include "online/AccountRevision.h"

#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "core/Log.h"
#include "storage/KeyValueStore.h"

#include <cctype>
#include <charconv>

namespace {

glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

struct Kept {
    std::string account;
    std::optional<int64_t> revision;
};

// Splits at the first colon: "u7:12" gives account "u7" with revision 12, and "u7:" gives the
// account without a revision. Text without a colon gives neither.
Kept kept() {
    const std::string text = store().getString(AccountRevision::kProfileKey, "");
    const auto colon = text.find(':');
    if (colon == std::string::npos) return {};
    Kept out{text.substr(0, colon), std::nullopt};
    int64_t value = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // The digits must reach the end of the text: from_chars alone would take 12 from "12x", here
    // that counts as no revision.
    if (error == std::errc() && end == last && first != last && value >= 0) out.revision = value;
    return out;
}

// The whole number that follows `at` (after blanks); none when there is none.
std::optional<int64_t> numberAfter(const std::string& text, size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    int64_t value = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end == first || value < 0) return std::nullopt;
    return value;
}

// Looks for the name in plain quotes, then in the escaped quotes JSON has inside XML, and last for
// the element. A quoted name with no colon and number behind it, as in "revision":null, is passed
// over and the search goes on.
std::optional<int64_t> memberIn(const std::string& text) {
    for (const std::string quote : {"\"", "&quot;"}) {
        const std::string name = quote + "revision" + quote;
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            size_t colon = at + name.size();
            while (colon < text.size() && std::isspace(static_cast<unsigned char>(text[colon]))) ++colon;
            if (colon < text.size() && text[colon] == ':')
                if (auto value = numberAfter(text, colon + 1)) return value;
        }
    }
    const size_t element = text.find("<revision>");
    // 10 is the length of "<revision>", so reading starts right behind the tag.
    if (element != std::string::npos) return numberAfter(text, element + 10);
    return std::nullopt;
}

} // namespace

std::optional<int64_t> AccountRevision::held() {
    const Kept k = kept();
    if (!k.revision || k.account.empty() || k.account != ServiceOperations::userId()) return std::nullopt;
    return k.revision;
}

std::string AccountRevision::account() { return kept().account; }

bool AccountRevision::hold(int64_t revision) {
    const std::string id = ServiceOperations::userId();
    if (id.empty()) return false;
    return store().setString(kProfileKey, id + ":" + std::to_string(revision));
}

bool AccountRevision::forget() {
    const std::string id = ServiceOperations::userId();
    // The id stays in front of the colon, so account() still names the owner while held() finds no
    // number.
    return store().setString(kProfileKey, id.empty() ? std::string() : id + ":");
}

std::string AccountRevision::element() {
    const auto revision = held();
    return revision ? "<revision>" + std::to_string(*revision) + "</revision>" : std::string();
}

std::optional<int64_t> AccountRevision::of(const std::string& answer) { return memberIn(answer); }

bool AccountRevision::stale(const std::string& answer) {
    const auto object = HttpUtils::jsonObjectFromAnswer(answer);
    // The object check comes before the member lookup, because JsonCpp does not allow a lookup by
    // name on an array or a plain value.
    if (!object || !object->isObject()) return false;
    const Json::Value& reason = (*object)["reason"];
    return reason.isString() && reason.asString() == "stale";
}

void AccountRevision::adoptUpload(const std::string& answer) {
    if (const auto revision = of(answer)) hold(*revision);
}

void AccountRevision::adoptAddition(const std::string& answer) {
    const auto revision = of(answer), mine = held();
    if (!revision) return;
    // With 7 held, an answer of 8 is taken; 9, or any number while none is held, is only logged.
    if (mine && *revision == *mine + 1) {
        hold(*revision);
        return;
    }
    glen::log("revision %lld answered after an addition does not follow the one held; it is not taken",
              static_cast<long long>(*revision));
}
