#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trailmark {

// The record files arrive URL-encoded (so they carry no markup inside the
// envelope). They are stored decoded, as the file text the game writes back
// unchanged on download, and only when they decode to a well-formed XML
// document: a broken upload must never replace a good stored file.
class RecordText {
public:
    static std::optional<std::string> urlDecode(std::string_view encoded);
    static bool isStorableDocument(const std::string& text);
    static bool isValidUtf8(std::string_view text);
};

} // namespace trailmark
