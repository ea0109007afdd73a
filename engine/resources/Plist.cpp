/*
 * Converts between property list XML and PlistValue dictionaries. Reading goes from the file text
 * through a check of the raw declarations to tinyxml2, then parseDict and parseValue call each
 * other down the tree. A malformed part throws Failure, which tryParse turns into a log line and
 * no result, so a half-read dictionary is never returned. Writing mirrors this: writeDict and
 * writeValue append to one string, which goes to disk in a single atomic replacement. The try
 * variants tell a failure from an empty dictionary; parse and readFile do not.
 */
#include "resources/Plist.h"

#include "core/Log.h"
#include "resources/FileUtils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>

namespace glen {
namespace {

using tinyxml2::XMLElement;

// Thrown from any depth of the parsing helpers to give up the whole document; tryParse catches it.
struct Failure {
    std::string reason;
};

// tinyxml2 expands no entities beyond the predefined ones, but a DOCTYPE with an
// internal subset can still smuggle markup past it; such files are refused
// before parsing.
bool hasUnsafeDeclarations(std::string_view xml) {
    // The raw text is searched, so the sequence also counts inside a comment or CDATA section.
    if (xml.find("<!ENTITY") != std::string_view::npos) return true;
    size_t doctype = xml.find("<!DOCTYPE");
    if (doctype == std::string_view::npos) return false;
    size_t end = xml.find('>', doctype);
    size_t subset = xml.find('[', doctype);
    // A plain DOCTYPE such as the one serialize writes reaches its '>' before any '[' and passes.
    // In "<!DOCTYPE plist [" the bracket comes first, so the file is refused.
    return subset != std::string_view::npos && (end == std::string_view::npos || subset < end);
}

// Takes null because GetText returns it for an element without text. The result points into the
// caller's text and must not outlive it.
std::string_view trimmed(const char* text) {
    std::string_view s = text ? text : "";
    while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
    while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
    return s;
}

// Concatenates the text children (tinyxml2 may split text around CDATA).
std::string textOf(const XMLElement* e) {
    // Nothing is trimmed here, so spaces around a string or key are part of it.
    std::string out;
    for (auto* n = e->FirstChild(); n; n = n->NextSibling()) {
        if (auto* t = n->ToText()) out += t->Value();
    }
    return out;
}

PlistValue parseValue(const XMLElement* e, std::string_view origin, std::string_view where);

PlistValue::Dictionary parseDict(const XMLElement* dict, std::string_view origin) {
    PlistValue::Dictionary out;
    // Keys and values are siblings, taken in pairs: in key, integer, key, string, the body moves
    // `key` onto the integer and the loop step then moves it to the second key.
    for (auto* key = dict->FirstChildElement(); key; key = key->NextSiblingElement()) {
        if (std::strcmp(key->Name(), "key") != 0)
            throw Failure{std::string("<") + key->Name() + "> where a <key> belongs"};
        auto* value = key->NextSiblingElement();
        if (!value) throw Failure{"a <key> without a value"};
        std::string name = textOf(key);
        PlistValue v = parseValue(value, origin, name);
        // A repeated key keeps its last value. A value of an unsupported type leaves its key out
        // altogether.
        if (!v.isNone()) out.insert_or_assign(std::move(name), std::move(v));
        key = value;
    }
    return out;
}

PlistValue parseValue(const XMLElement* e, std::string_view origin, std::string_view where) {
    std::string_view tag = e->Name();
    if (tag == "string") return PlistValue(textOf(e));
    if (tag == "true") return PlistValue(true);
    if (tag == "false") return PlistValue(false);
    if (tag == "integer") {
        std::string_view s = trimmed(e->GetText());
        // from_chars accepts no leading plus sign, so "+12" is read as "12".
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        int64_t v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The whole text must be consumed: "12px" stops at 'p' and fails, as does a number too
        // large for 64 bits.
        if (s.empty() || ec != std::errc() || end != s.data() + s.size())
            throw Failure{"bad <integer> '" + std::string(s) + "' at " + std::string(where)};
        return PlistValue(v);
    }
    if (tag == "real") {
        // Copied because strtod needs a terminated string. It also reads back the "nan" and "inf"
        // that formatReal writes.
        std::string s(trimmed(e->GetText()));
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (s.empty() || end != s.c_str() + s.size()) throw Failure{"bad <real> '" + s + "' at " + std::string(where)};
        return PlistValue(v);
    }
    if (tag == "array") {
        PlistValue::Array items;
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            PlistValue v = parseValue(c, origin, where);
            // Skipped items leave no gap, so those after them move down one index.
            if (!v.isNone()) items.push_back(std::move(v));
        }
        return PlistValue(std::move(items));
    }
    if (tag == "dict") return PlistValue(parseDict(e, origin));
    // An unknown element costs just itself, while a malformed number gives up the whole document.
    glen::log("Plist: %.*s: <%s> at %.*s is not supported; skipped", static_cast<int>(origin.size()), origin.data(),
              e->Name(), static_cast<int>(where.size()), where.data());
    return {};
}

void escapeInto(std::string& out, std::string_view text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fall under the
    // control character test.
    for (unsigned char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // A raw CR would be folded into LF by any XML reader.
        case '\r': out += "&#13;"; break;
        default:
            // XML 1.0 cannot carry other control characters at all, not even
            // as references; they become U+FFFD rather than an unreadable file.
            if (c < 0x20 && c != '\t' && c != '\n')
                out += "\xEF\xBF\xBD";
            else
                out.push_back(static_cast<char>(c));
        }
    }
}

void writeValue(std::string& out, const PlistValue& v, int depth);

void indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth), '\t'); }

// Writes its own opening indentation, so callers must not indent first.
void writeDict(std::string& out, const PlistValue::Dictionary& d, int depth) {
    indent(out, depth);
    if (d.empty()) {
        out += "<dict/>\n";
        return;
    }
    out += "<dict>\n";
    for (const auto& [key, value] : d) {
        // The key is dropped with its value; a lone <key> would make parseDict refuse the file or
        // pair it with the wrong element.
        if (value.isNone()) continue;
        indent(out, depth + 1);
        out += "<key>";
        escapeInto(out, key);
        out += "</key>\n";
        writeValue(out, value, depth + 1);
    }
    indent(out, depth);
    out += "</dict>\n";
}

// Gives the shortest text that reads back as the same value, with ".0" added where nothing marks
// it as a real: 3.0 is first "3", then "3.0", while "1e+20" stays as it is.
std::string formatReal(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
#if defined(__EMSCRIPTEN__)
    // The browser build's C++ library has no floating-point to_chars: the
    // shortest "%g" that reads back as the same value.
    int length = 0;
    // 0.1 already matches at precision 1, and 17 significant digits are enough for every finite
    // double.
    for (int precision = 1; precision <= 17; ++precision) {
        length = std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    std::string s(buf, size_t(length));
#else
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, end);
#endif
    // Keep a real recognisable as one when read back by loose readers.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

void writeValue(std::string& out, const PlistValue& v, int depth) {
    using T = PlistValue::Type;
    switch (v.type()) {
    // Nothing is written, so an empty item inside an array disappears from the output.
    case T::None: return;
    case T::String:
        indent(out, depth);
        out += "<string>";
        escapeInto(out, v.asString());
        out += "</string>\n";
        return;
    case T::Integer:
        indent(out, depth);
        out += "<integer>" + std::to_string(v.asInt()) + "</integer>\n";
        return;
    case T::Real:
        indent(out, depth);
        out += "<real>" + formatReal(v.asReal()) + "</real>\n";
        return;
    case T::Boolean:
        indent(out, depth);
        out += v.asBool() ? "<true/>\n" : "<false/>\n";
        return;
    case T::Array:
        indent(out, depth);
        if (v.asArray().empty()) {
            out += "<array/>\n";
            return;
        }
        out += "<array>\n";
        for (const auto& item : v.asArray()) writeValue(out, item, depth + 1);
        indent(out, depth);
        out += "</array>\n";
        return;
    case T::Dictionary: writeDict(out, v.asDictionary(), depth); return;
    }
}

} // namespace

PlistValue::Dictionary Plist::parse(std::string_view xml, std::string_view origin) {
    return tryParse(xml, origin).value_or(PlistValue::Dictionary{});
}

std::optional<PlistValue::Dictionary> Plist::tryParse(std::string_view xml, std::string_view origin) {
    auto fail = [&](const std::string& reason) -> std::optional<PlistValue::Dictionary> {
        glen::log("Plist: %.*s is not a usable property list (%s); using an empty dictionary",
                  static_cast<int>(origin.size()), origin.data(), reason.c_str());
        return std::nullopt;
    };
    if (hasUnsafeDeclarations(xml)) return fail("entity declarations or a DOCTYPE internal subset");

    // Entities are decoded, which undoes escapeInto, and whitespace in text is kept for strings;
    // numbers are trimmed separately for that reason.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return fail(doc.ErrorStr());
    const XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "plist") != 0) return fail("the root element is not <plist>");
    // Just the first element under the root is looked at; later siblings are ignored.
    const XMLElement* dict = root->FirstChildElement();
    if (!dict || std::strcmp(dict->Name(), "dict") != 0) return fail("the top-level value is not a <dict>");
    try {
        return parseDict(dict, origin);
    } catch (const Failure& f) {
        return fail(f.reason);
    }
}

PlistValue::Dictionary Plist::readFile(std::string_view name) {
    return tryReadFile(name).value_or(PlistValue::Dictionary{});
}

std::optional<PlistValue::Dictionary> Plist::tryReadFile(std::string_view name) {
    auto data = FileUtils::instance().getFileData(name);
    if (!data) {
        glen::log("Plist: cannot read %.*s; using an empty dictionary", static_cast<int>(name.size()), name.data());
        return std::nullopt;
    }
    // The name also serves as the origin shown in parse messages.
    return tryParse(*data, name);
}

std::string Plist::serialize(const PlistValue::Dictionary& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // An empty root becomes <dict/>, which tryParse reads back as an empty dictionary, not as a
    // failure.
    writeDict(out, root, 0);
    out += "</plist>\n";
    return out;
}

// The path is used as given, whereas readFile looks its name up through the search paths; an
// absolute path means the same file to both.
bool Plist::writeFile(const PlistValue::Dictionary& root, const std::string& path) {
    return FileUtils::writeFileAtomically(path, serialize(root));
}

} // namespace glen
