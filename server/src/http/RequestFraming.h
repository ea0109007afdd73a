#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trailmark {

// The checks RFC 9112 asks of a request head before its body is read. Two
// readers of one stream (a proxy in front, this service) must agree where
// each request ends, or the bytes after a body run as a hidden call: every
// head whose framing could be read two ways is refused, and the connection
// closed, rather than guessed at.
class RequestFraming {
public:
    struct Field {
        std::string_view name; // as received (any case)
        std::string_view value;
    };
    struct Refusal {
        int status;         // 400, or 501 for a transfer coding this service does not decode
        std::string reason; // for the log and the answer's text
    };

    // `version` is the request line's protocol ("HTTP/1.1").
    static std::optional<Refusal> check(std::string_view version, const std::vector<Field>& fields);

    // The path of a request target: an absolute-form target
    // ("http://host/path?query") loses its scheme and authority.
    static std::string originPath(std::string_view target);
};

} // namespace trailmark
