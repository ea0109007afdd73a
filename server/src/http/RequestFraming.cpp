/*
 * Judges a request head in one pass over its fields, collecting what they say about the body's
 * length, then weighs the findings in a fixed order and returns the first refusal that applies, or
 * nothing. A bad name or value ends the pass at once; contradictions wait until the fields have
 * all been seen, so they are found whichever field comes first. originPath() stands apart and
 * reduces an absolute-form target to its path and query.
 */
#include "http/RequestFraming.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace trailmark {

namespace {

// The views need not end in a null, so the sizes are compared first and bound the comparison.
bool named(std::string_view name, std::string_view wanted) {
    return name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), name.size()) == 0;
}

// RFC 9110's token characters: a name holding anything else (a blank before
// the colon above all) is read differently by different parsers.
bool isTokenChar(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Calls `each` with every trimmed element of a comma-separated list.
template <typename Each>
void forEachElement(std::string_view list, Each each) {
    // An empty element is passed on too: "5,,6" gives "5", "" and "6", and an empty list gives one
    // empty element, which makes a blank Content-Length malformed.
    for (;;) {
        const auto comma = list.find(',');
        each(trimmed(list.substr(0, comma)));
        if (comma == std::string_view::npos) return;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

std::optional<RequestFraming::Refusal> RequestFraming::check(std::string_view version,
                                                             const std::vector<Field>& fields) {
    std::optional<std::string_view> length;
    bool lengthsDiffer = false, lengthMalformed = false;
    bool transferCoded = false, onlyChunked = true;
    int hosts = 0;
    for (const auto& field : fields) {
        if (field.name.empty() || !std::all_of(field.name.begin(), field.name.end(),
                                               [](char c) { return isTokenChar(static_cast<unsigned char>(c)); }))
            return Refusal{400, "a header name holds a character other than a token's (such as a blank before "
                                "the colon)"};
        if (std::any_of(field.value.begin(), field.value.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return (u < 0x20 && u != '\t') || u == 0x7f;
            }))
            return Refusal{400, "the header " + std::string(field.name) + " holds a control character"};
        if (named(field.name, "Content-Length")) {
            // Values are compared as text, across repeated headers as well as within one: "5, 5"
            // passes, while "5, 6" and "5, 05" count as differing.
            forEachElement(field.value, [&](std::string_view element) {
                if (element.empty() ||
                    !std::all_of(element.begin(), element.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    lengthMalformed = true;
                else if (length && *length != element)
                    lengthsDiffer = true;
                else
                    length = element;
            });
        } else if (named(field.name, "Transfer-Encoding")) {
            forEachElement(field.value, [&](std::string_view coding) {
                // Only a lone "chunked" is decoded; anything layered on it
                // ("gzip, chunked") or in its place is not.
                if (transferCoded || !named(coding, "chunked")) onlyChunked = false;
                // Set after the test, so the first "chunked" passes and a second one, in this
                // header or a repeated one, clears onlyChunked.
                transferCoded = true;
            });
        } else if (named(field.name, "Host")) {
            ++hosts;
        }
    }
    // The order decides the status: "gzip" beside a Content-Length is a 400 for the pair, while in
    // HTTP/1.1 without a length it reaches the 501 below.
    if (lengthMalformed) return Refusal{400, "Content-Length is not a decimal number"};
    if (lengthsDiffer) return Refusal{400, "differing Content-Length values"};
    if (transferCoded && length) return Refusal{400, "both Content-Length and Transfer-Encoding"};
    // HTTP/1.0 has no transfer codings: a peer of that version may have
    // read the body by its length or to the end of the stream.
    if (transferCoded && version == "HTTP/1.0") return Refusal{400, "Transfer-Encoding in an HTTP/1.0 request"};
    if (transferCoded && !onlyChunked) return Refusal{501, "a transfer coding other than chunked"};
    if (hosts > 1) return Refusal{400, "more than one Host header"};
    if (hosts == 0 && version == "HTTP/1.1") return Refusal{400, "HTTP/1.1 without a Host header"};
    return std::nullopt;
}

std::string RequestFraming::originPath(std::string_view target) {
    const auto scheme = target.find("://");
    // A target that starts with a slash is kept even if "://" occurs in its query.
    if (target.empty() || target.front() == '/' || scheme == std::string_view::npos) return std::string(target);
    const auto name = target.substr(0, scheme);
    if (!named(name, "http") && !named(name, "https")) return std::string(target);
    const auto path = target.find_first_of("/?", scheme + 3);
    if (path == std::string_view::npos) return "/";
    // An authority followed directly by "?x" yields "/?x", so the result still starts with a
    // slash.
    if (target[path] == '?') return "/" + std::string(target.substr(path));
    return std::string(target.substr(path));
}

} // namespace trailmark
