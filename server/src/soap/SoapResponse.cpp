/*
 * Assembles SOAP answers by string concatenation between a fixed prologue, which opens the
 * envelope and body, and an epilogue that closes them.
 */
#include "soap/SoapResponse.h"

#include "soap/XmlEscape.h"

namespace trailmark {

namespace {
constexpr const char* prologue = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                 "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
constexpr const char* epilogue = "</soap:Body></soap:Envelope>";
} // namespace

std::string SoapResponse::result(const std::string& method, const std::string& serviceNamespace,
                                 const std::string& resultText, bool alreadyEscaped, const std::string& trailer) {
    std::string out;
    // Left empty when the caller has escaped the text, as escaping twice would turn &amp; into
    // &amp;amp;.
    const std::string escaped = alreadyEscaped ? std::string() : xmlEscapeText(resultText);
    // Binds to whichever string applies, so a large answer that is already escaped is not copied
    // first.
    const std::string& text = alreadyEscaped ? resultText : escaped;
    out.reserve(text.size() + 2 * method.size() + 400);
    out += prologue;
    out += "<" + method + "Response xmlns=\"" + xmlEscapeAttribute(serviceNamespace) + "\">";
    out += "<" + method + "Result>";
    out += text;
    out += "</" + method + "Result>";
    // Appended as it stands, so it must be well-formed markup; its elements become siblings of the
    // result element.
    out += trailer;
    out += "</" + method + "Response>";
    out += epilogue;
    return out;
}

std::string SoapResponse::fault(SoapFault::Kind kind, const std::string& message) {
    std::string out = prologue;
    out += "<soap:Fault><faultcode>";
    // The soap prefix in the code is the one the prologue declares.
    out += kind == SoapFault::Kind::Client ? "soap:Client" : "soap:Server";
    out += "</faultcode><faultstring>" + xmlEscapeText(message) + "</faultstring></soap:Fault>";
    out += epilogue;
    return out;
}

} // namespace trailmark
