#pragma once

#include <string>
#include <string_view>

namespace trailmark {

// Escapes text for XML element content. Quotes stay literal: the game cuts the
// JSON answers straight out of the raw envelope text, so their quotes must not
// become entity references. Characters that XML 1.0 cannot carry at all become
// U+FFFD so an answer is always well-formed; a carriage return is kept as a
// character reference so parsers do not fold it into a line feed.
std::string xmlEscapeText(std::string_view text);

// The same for attribute values, where quotes are escaped too.
std::string xmlEscapeAttribute(std::string_view text);

} // namespace trailmark
