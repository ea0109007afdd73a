#include "soap/XmlEscape.h"

namespace trailmark {

std::string xmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\r': out += "&#13;"; break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n')
                out += "\xEF\xBF\xBD";
            else
                out.push_back(ch);
        }
    }
    return out;
}

} // namespace trailmark
