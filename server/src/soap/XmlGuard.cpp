/*
 * Checks raw markup in one forward pass that keeps only a few counters, and separately finds or
 * rewrites character references to NUL. The scan jumps from one '<' to the next, steps over
 * comments, CDATA and declarations, and counts attributes and open elements at start tags. The two
 * NUL functions share one matcher, so they agree on what such a reference is.
 */
#include "soap/XmlGuard.h"

#include <cctype>

namespace trailmark {

namespace {

// The length of a NUL character reference starting at `at` ("&#0;", "&#x0000;"), or 0.
std::size_t nulReferenceAt(std::string_view text, std::size_t at) {
    if (text.compare(at, 2, "&#") != 0) return 0;
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] == '0') ++i;
    // At least one zero and a closing ';' are required, so "&#;", "&#10;" and "&#01;" all give 0.
    if (i == digits || i >= text.size() || text[i] != ';') return 0;
    return i + 1 - at;
}

} // namespace

std::string XmlGuard::refusal(std::string_view text, const Limits& limits) {
    std::size_t total = 0;
    std::size_t depth = 0;
    std::size_t at = 0;
    // An unclosed construct moves the scan to the end of the text, where the next find fails and
    // the loop ends.
    auto skipPast = [&](std::string_view end) {
        const auto found = text.find(end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            skipPast(">");
            // A stray end tag leaves the depth at 0, as the unsigned counter would otherwise wrap
            // to a huge value.
            if (depth > 0) --depth;
        } else {
            // A start tag: every '=' outside a quoted value begins an attribute's value.
            std::size_t attributes = 0;
            char quote = 0;
            std::size_t i = at + 1;
            for (; i < text.size(); ++i) {
                const char c = text[i];
                // Inside quotes only the matching quote counts, so a="x>y=z" is one attribute and
                // does not end the tag.
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                } else if (c == '>') {
                    break;
                }
            }
            if (attributes > limits.attributesPerElement)
                return "an element carries " + std::to_string(attributes) + " attributes (at most " +
                       std::to_string(limits.attributesPerElement) + ")";
            total += attributes;
            if (total > limits.attributesInAll)
                return "the document carries over " + std::to_string(limits.attributesInAll) + " attributes";
            const bool selfClosing = i < text.size() && i > at && text[i - 1] == '/';
            // Only a tag that stays open raises the depth: with a limit of 64, the 65th nested
            // element is refused.
            if (!selfClosing && ++depth > limits.depth)
                return "elements are nested over " + std::to_string(limits.depth) + " deep";
            at = i;
        }
    }
    return {};
}

bool XmlGuard::hasNulReference(std::string_view text) {
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        if (nulReferenceAt(text, at) > 0) return true;
    }
    return false;
}

std::string XmlGuard::withoutNulReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        if (const auto length = nulReferenceAt(text, at)) {
            out.append(text.substr(from, at - from));
            out += "&#1;";
            from = at + length;
            // The loop adds 2, so the search resumes exactly at `from`. In "&#0;&#0;" the first
            // match sets `from` to 4 and `at` to 2, and the second is found at 4.
            at = from - 2;
        }
    }
    out.append(text.substr(from));
    return out;
}

} // namespace trailmark
