/*
 * Copies text byte by byte, replacing what XML cannot hold literally. Both public functions share
 * one loop and differ only in whether quotes are escaped too.
 */
#include "soap/XmlEscape.h"

namespace trailmark {

namespace {
std::string escape(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        // Where char is signed, UTF-8 bytes above 0x7F would be negative and pass for control
        // characters below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // XML parsers turn a literal carriage return into a line feed; a reference survives.
        case '\r':
            out += "&#13;";
            break;
        case '"':
            if (quotes)
                out += "&quot;";
            else
                out.push_back(ch);
            break;
        case '\'':
            if (quotes)
                out += "&apos;";
            else
                out.push_back(ch);
            break;
        default:
            // XML 1.0 forbids these characters even as references, so each becomes U+FFFD in
            // UTF-8.
            if (c < 0x20 && c != '\t' && c != '\n')
                out += "\xEF\xBF\xBD";
            else
                out.push_back(ch);
        }
    }
    return out;
}
} // namespace

std::string xmlEscapeText(std::string_view text) { return escape(text, false); }

std::string xmlEscapeAttribute(std::string_view text) { return escape(text, true); }

} // namespace trailmark
