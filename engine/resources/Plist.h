// Reads and writes XML property lists (the plist 1.0 format) whose root is a
// dictionary: key, string, integer, real, true, false, array and dict.
//
// Reading is forgiving of the file and strict about safety: a file that is
// missing, not well-formed, not a plist, or that declares entities or a DOCTYPE
// internal subset gives an empty dictionary and one log line. Element types we
// do not model (date, data) are skipped with a log line; the rest is kept.
//
// Writing is deterministic: keys in byte order, tab indentation, '\n' line ends,
// the XML declaration and the standard plist DOCTYPE.
#pragma once

#include "resources/PlistValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace glen {

class Plist {
public:
    // Parses a plist text; `origin` names it in log lines.
    static PlistValue::Dictionary parse(std::string_view xml, std::string_view origin = "plist text");
    // Reads a file found through FileUtils' search paths (or an absolute path).
    static PlistValue::Dictionary readFile(std::string_view name);

    // The same, but none (after the log line) when the text or file is not a
    // usable plist, for callers that must not mistake a damaged file for an
    // empty one (and then overwrite it).
    static std::optional<PlistValue::Dictionary> tryParse(std::string_view xml, std::string_view origin = "plist text");
    static std::optional<PlistValue::Dictionary> tryReadFile(std::string_view name);

    static std::string serialize(const PlistValue::Dictionary& root);
    // Writes the file at path (as given) atomically; false and a log line on failure.
    static bool writeFile(const PlistValue::Dictionary& root, const std::string& path);
};

} // namespace glen
