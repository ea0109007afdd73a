#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trailmark {

// A linear pass over a document's markup before any parser sees it. XML
// parsers check attribute names for duplicates one against another, so an
// element with tens of thousands of attributes costs seconds of processor
// time while still far under the body cap; such documents, and absurdly deep
// ones, are refused here instead.
class XmlGuard {
public:
    struct Limits {
        std::size_t attributesPerElement = 64;
        std::size_t attributesInAll = 4096;
        std::size_t depth = 64;
    };

    // Why the document is refused, or empty when it may be parsed. Malformed
    // markup is left for the parser to report.
    static std::string refusal(std::string_view text, const Limits& limits);
    static std::string refusal(std::string_view text) { return refusal(text, Limits{}); }

    // A character reference to NUL ("&#0;", "&#x00;", ...) would end the
    // parser's C string early and silently cut the value it is in. The copy
    // returned has each one as "&#1;", a control character that every field
    // rule refuses; text without one comes back unchanged.
    static std::string withoutNulReferences(std::string_view text);
    static bool hasNulReference(std::string_view text);
};

} // namespace trailmark
