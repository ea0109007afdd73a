/*
 * Turns the bytes of a SOAP call into a method name, a namespace and a flat list of text fields.
 * Parsing goes from cheap checks on the raw text to the XML parser and then down through Envelope
 * and Body to the method element; each step throws a client fault when it is not satisfied. Names
 * are matched by local part, with namespaces resolved separately, so callers may choose their own
 * prefixes.
 */
#include "soap/SoapRequest.h"

#include "soap/XmlGuard.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>

namespace trailmark {

namespace {

// "soap:Body" gives "Body"; a name without a colon comes back whole. The view points into the
// argument's text.
std::string_view localName(std::string_view qualified) {
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view prefixOf(std::string_view qualified) {
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qualified.substr(0, colon);
}

// Resolves an element's namespace by walking its in-scope xmlns declarations.
std::optional<std::string> namespaceOf(const tinyxml2::XMLElement* element) {
    const auto prefix = prefixOf(element->Name());
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    for (const tinyxml2::XMLNode* node = element; node; node = node->Parent()) {
        const auto* scoped = node->ToElement();
        // The document node is not an element, so the walk ends just above the root.
        if (!scoped) break;
        if (const char* value = scoped->Attribute(attribute.c_str())) return std::string(value);
    }
    // An unprefixed name with no xmlns in scope is in no namespace, given as an empty string. An
    // undeclared prefix gives nullopt, which compares unequal to any namespace.
    if (prefix.empty()) return std::string();
    return std::nullopt;
}

bool containsDeclaration(std::string_view body) {
    // Case-insensitive search for "<!DOCTYPE" and "<!ENTITY"; CDATA sections stay allowed.
    for (std::size_t at = body.find("<!"); at != std::string_view::npos; at = body.find("<!", at + 2)) {
        std::string word;
        // Seven characters are enough for the longest word, DOCTYPE. For "<![CDATA[" the word is
        // "[CDATA[", which matches none of them.
        for (std::size_t i = at + 2; i < body.size() && word.size() < 7; ++i)
            word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(body[i]))));
        if (word.starts_with("DOCTYPE") || word.starts_with("ENTITY") || word.starts_with("ELEMENT") ||
            word.starts_with("ATTLIST"))
            return true;
    }
    return false;
}

const tinyxml2::XMLElement* firstSoapChild(const tinyxml2::XMLElement* parent, std::string_view name) {
    for (auto* child = parent->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (localName(child->Name()) == name && namespaceOf(child) == SoapRequest::envelopeNamespace) return child;
    }
    return nullptr;
}

} // namespace

SoapRequest SoapRequest::parse(std::string_view body) {
    if (containsDeclaration(body)) throw clientFault("document type declarations are not accepted");
    if (const auto refusal = XmlGuard::refusal(body); !refusal.empty()) throw clientFault(refusal);
    std::string mended;
    if (XmlGuard::hasNulReference(body)) {
        mended = XmlGuard::withoutNulReferences(body);
        // body is only a view, so mended is declared outside this block to keep the text alive
        // until parsing is done.
        body = mended;
    }
    // The first argument turns on entity processing, so "&amp;" in a field arrives as "&".
    // PRESERVE_WHITESPACE keeps spaces in field text as they were sent.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS)
        throw clientFault(std::string("malformed XML: ") + document.ErrorName());
    // tinyxml2 keeps "<!...>" constructs as unknown nodes, so this repeats the refusal on what the
    // parser itself recognised at the top level.
    for (auto* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (node->ToUnknown()) throw clientFault("document type declarations are not accepted");
    }
    const auto* envelope = document.RootElement();
    if (!envelope || localName(envelope->Name()) != "Envelope" || namespaceOf(envelope) != envelopeNamespace)
        throw clientFault("the document is not a SOAP 1.1 envelope");
    const auto* soapBody = firstSoapChild(envelope, "Body");
    if (!soapBody) throw clientFault("the envelope has no Body");
    const auto* call = soapBody->FirstChildElement();
    if (!call) throw clientFault("the Body holds no method element");

    SoapRequest request;
    request.method_ = std::string(localName(call->Name()));
    // An undeclared prefix ends up as an empty namespace here, the same as no namespace at all.
    request.namespace_ = namespaceOf(call).value_or(std::string());
    for (auto* child = call->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name(localName(child->Name()));
        if (child->FirstChildElement()) throw clientFault("element " + name + " must hold text only");
        const char* text = child->GetText();
        // An empty element has no text node and is stored as an empty string, so has() still
        // reports it as present. Repeated names are all kept.
        request.fields_.emplace_back(name, text ? std::string(text) : std::string());
    }
    return request;
}

std::optional<std::string> SoapRequest::field(std::string_view name) const {
    // With repeated names the first in document order wins, as in require.
    auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == name; });
    if (it == fields_.end()) return std::nullopt;
    return it->second;
}

// The reference points into fields_, so it must not outlive the request.
const std::string& SoapRequest::require(std::string_view name) const {
    auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == name; });
    if (it == fields_.end()) throw clientFault("missing element " + std::string(name));
    return it->second;
}

} // namespace trailmark
