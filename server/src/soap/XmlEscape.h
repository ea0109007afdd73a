#pragma once

#include <string>
#include <string_view>

namespace trailmark {

// Escapes text for use in XML element content or attribute values. Characters
// that XML 1.0 cannot carry at all become U+FFFD so an answer is always
// well-formed; a carriage return is kept as a character reference so parsers
// do not fold it into a line feed.
std::string xmlEscape(std::string_view text);

} // namespace trailmark
