/*
 * Builds SOAP calls, sends them through the shared HttpClient and takes their answers apart.
 * sendHttpRequest joins the envelope, headers and callback into one request tagged with the method
 * name. A completion method can then use answerSucceeded to check the result, responseText for the
 * body, getNodeFromXML for the wanted element and the JSON helpers for its values. Apart from the
 * single instance these helpers keep no state of their own; showDialog and hideDialog change the
 * host's dialog and the engine's hold on the Back key.
 */
#include "online/HttpUtils.h"

#include "online/ServiceOperations.h"
#include "online/ServiceSettings.h"
#include "shell/HostBridge.h"

#include "data/JsonText.h"

#include "core/EngineContext.h"
#include "core/Log.h"
#include "input/KeyDispatcher.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>

namespace {

constexpr const char* kSchemaInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kSchemaNs = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

} // namespace

// Runs once, on the first getInstance call. Without a configured deadline the client keeps the one
// it has.
HttpUtils::HttpUtils() {
    if (auto deadline = ServiceSettings::answerDeadline()) glen::HttpClient::instance().setDeadline(*deadline);
}

HttpUtils* HttpUtils::getInstance() {
    static HttpUtils* instance = new HttpUtils(); // never destroyed: answers may arrive until the end
    return instance;
}

std::string HttpUtils::buildEnvelope(std::string_view method, std::string_view body) {
    std::string envelope;
    // The method name is written twice, in the opening and closing tags. The 320 stands for the
    // fixed text and the namespace; it is only a size hint, so a longer namespace costs another
    // allocation and nothing else.
    envelope.reserve(320 + 2 * method.size() + body.size());
    envelope += "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:xsi=\"";
    envelope += kSchemaInstanceNs;
    envelope += "\" xmlns:xsd=\"";
    envelope += kSchemaNs;
    envelope += "\" xmlns:soap=\"";
    envelope += kSoapEnvelopeNs;
    envelope += "\"><soap:Body>    <";
    envelope += method;
    envelope += " xmlns=\"";
    envelope += ServiceSettings::serviceNamespace();
    envelope += "\">";
    envelope += body;
    envelope += "   </";
    envelope += method;
    envelope += ">";
    envelope += "  </soap:Body></soap:Envelope>";
    return envelope;
}

// The namespace and method are joined with nothing between them, so any separator must be the last
// character of the namespace.
std::vector<std::string> HttpUtils::headerLines(std::string_view method) {
    return {"Content-Type: text/xml; charset=utf-8",
            "SOAPAction: " + ServiceSettings::serviceNamespace() + std::string(method)};
}

void HttpUtils::sendHttpRequest(const std::string& method, const std::string& body, glen::Ref* target,
                                Completion completion) {
    // A std::exception thrown while the request is prepared or handed over ends here in a log line
    // and does not reach the caller.
    try {
        auto request = glen::HttpRequest::create();
        request->setMethod(glen::HttpRequest::Method::Post);
        request->setUrl(ServiceSettings::endpoint());
        request->setHeaders(headerLines(method));
        // Stays empty when there is no completion. Wrapping an empty std::function would give a
        // callback that looks usable but throws when called.
        glen::HttpRequest::Callback callback;
        if (completion)
            callback = [completion = std::move(completion)](glen::HttpClient& client, glen::HttpResponse& response) {
                completion(&client, &response);
            };
        request->setResponseCallback(target, std::move(callback));
        request->setRequestData(buildEnvelope(method, body));
        // answerSucceeded reads this tag back from the response to name the call in the log.
        request->setTag(method);
        // These two get 8 << 20 = 8388608 bytes; other methods keep the client's own limit.
        if (method == ServiceOperations::kGetBackpack || method == ServiceOperations::kGetAllPetData)
            request->setMaxAnswerBytes(kRecordAnswerBytes);
        glen::HttpClient::instance().send(std::move(request));
    } catch (const std::exception&) {
        glen::log("-----------------error error rrrrrrrrrrrrrrr---------------");
    }
}

bool HttpUtils::answerSucceeded(const char* handlerName, glen::HttpResponse* response, bool hideDialogFirst) {
    glen::log("----------------------------%s---------------------------------", handlerName);
    // Done before the null check, so a missing answer also takes the dialog down and releases the
    // Back key.
    if (hideDialogFirst) hideDialog();
    if (!response) return false;
    const std::string tag = response->request() ? response->request()->tag() : std::string();
    if (!tag.empty()) glen::log("%s completed", tag.c_str());
    glen::log("HTTP Status Code: %ld, tag = %s", response->responseCode(), tag.c_str());
    glen::log("response code: %ld", response->responseCode());
    if (!response->succeeded()) {
        glen::log("response failed");
        glen::log("error buffer: %s", response->errorBuffer().c_str());
        return false;
    }
    return true;
}

std::string HttpUtils::excerpt(std::string_view text) {
    if (text.size() <= kLogExcerptBytes) return std::string(text);
    // text[cut] exists because the text is longer than the limit. If a three-byte character starts
    // at byte 299, byte 300 is a continuation byte, so cut steps back to 299 and the character is
    // left out whole.
    size_t cut = kLogExcerptBytes;
    // Never split a UTF-8 sequence: back up to the start of the character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string HttpUtils::responseText(const glen::HttpResponse* response) {
    if (!response) return {};
    const auto& data = response->responseData();
    // Copied by range, so zero bytes inside the body are kept.
    return std::string(data.begin(), data.end());
}

std::optional<std::string> HttpUtils::getNodeFromXML(const std::string& text, int down, int right) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        glen::log("c=null");
        return std::nullopt;
    }
    // Starts at the root's first child element, then goes down before going right. In an envelope
    // holding only a body, down 1 and right 0 give the response element, while down 2 and right 1
    // give the second element inside it. A step that finds nothing ends both loops with a null
    // element.
    const tinyxml2::XMLElement* element = doc.FirstChildElement();
    if (element) element = element->FirstChildElement();
    for (int i = 0; element && i < down; ++i) element = element->FirstChildElement();
    for (int i = 0; element && i < right; ++i) element = element->NextSiblingElement();
    const char* value = element ? element->GetText() : nullptr;
    if (!value || !*value) {
        glen::log("c=null");
        return std::nullopt;
    }
    // The text belongs to `doc`, which is destroyed on return, so it has to be copied.
    std::string result(value);
    glen::log("%s = %s", element->Name(), excerpt(result).c_str());
    return result;
}

std::optional<Json::Value> HttpUtils::jsonObjectFromAnswer(const std::string& text) {
    // Text around the object is dropped: in ok{"a":1}x the braces are at 2 and 8, so 7 characters
    // are parsed. A closing brace that comes before the first opening one gives no object.
    const auto first = text.find('{');
    const auto last = text.rfind('}');
    if (first == std::string::npos || last == std::string::npos || last < first) return std::nullopt;
    Json::Value root;
    if (!JsonText::parse(std::string_view(text).substr(first, last - first + 1), root) || !root.isObject())
        return std::nullopt;
    return root;
}

int HttpUtils::integerOf(const Json::Value& value) {
    if (value.isInt()) return value.asInt();
    // Booleans are ruled out by name, so true gives 0 rather than 1.
    if (!value.isNumeric() || value.isBool()) return 0;
    // Truncates towards zero: 3.9 gives 3 and -3.9 gives -3. The NaN and range checks must come
    // before the cast, since converting a double that doesn't fit an int is undefined; 3e9 becomes
    // 2147483647.
    const double d = std::trunc(value.asDouble());
    if (std::isnan(d)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

int HttpUtils::decimalText(const char* text) {
    if (!text) return 0;
    // strtoll stops at the first character that is not a digit, so "12abc" gives 12, and it limits
    // overlong numbers to the long long range. The checks below then narrow that to int.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int HttpUtils::getValueFromJson(const std::string& text, const char* key) {
    int value = 0;
    // A missing key reads as a JSON null, which integerOf turns into 0, so callers can't tell it
    // from a stored 0.
    if (auto object = jsonObjectFromAnswer(text)) value = integerOf((*object)[key]);
    glen::log("%s:%d", key, value);
    return value;
}

char HttpUtils::ToHex(unsigned char value) {
    value &= 0x0F;
    return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

unsigned char HttpUtils::FromHex(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<unsigned char>(digit - '0');
    // 55 is 'A' - 10 and 87 is 'a' - 10, so 'F' (70) and 'f' (102) both give 15.
    if (digit >= 'A' && digit <= 'Z') return static_cast<unsigned char>(digit - 55);
    if (digit >= 'a' && digit <= 'z') return static_cast<unsigned char>(digit - 87);
    return 0;
}

// Works on bytes, not characters: a two-byte UTF-8 letter such as C3 A9 becomes %C3%A9. A space
// becomes "+", and a real plus becomes %2B, so UrlDecode can tell them apart. The reserve covers
// the worst case of three output bytes for each input byte.
std::string HttpUtils::UrlEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += ToHex(c >> 4);
            out += ToHex(c & 0x0F);
        }
    }
    return out;
}

std::string HttpUtils::UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // A percent sign counts only with two hex digits after it: "%41" gives 4 << 4 | 1 =
            // 65, the letter A. Otherwise it is kept as it stands, so "100%" comes back unchanged.
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            out += static_cast<char>((FromHex(text[i + 1]) << 4) | FromHex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Replaces what `out` held. The lead byte's top bits tell the sequence length and each later byte
// carries 6 bits: 0x6B63 splits into 6, 0x2D and 0x23 and is written as E6 AD A3.
void HttpUtils::WStrToUTF8(std::string& out, const std::wstring& in) {
    out.clear();
    for (wchar_t wc : in) {
        const auto cp = static_cast<uint32_t>(wc);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp <= 0x7FF) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp <= 0xFFFF) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += '?';
        }
    }
}

std::string HttpUtils::WStrToUTF8(const std::wstring& in) {
    std::string out;
    WStrToUTF8(out, in);
    return out;
}

// Goes over the input once, so the ampersands it writes are not escaped again. Escaping a text
// twice would, so call it once for each value.
std::string HttpUtils::xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

void HttpUtils::showDialog(const std::wstring& message) {
    HostBridge::instance().showDialog(WStrToUTF8(message));
    // Without an engine context or key dispatcher only the host's dialog is shown. Otherwise Back
    // shows the waiting toast until hideDialog releases it, so each showDialog needs a hideDialog
    // on every path.
    if (glen::EngineContext* engine = glen::EngineContext::peek(); engine && engine->keys)
        engine->keys->holdBack([] { makeTextFun(kMsgWaitForAnswer); });
}

void HttpUtils::hideDialog() {
    HostBridge::instance().hideDialog();
    if (glen::EngineContext* engine = glen::EngineContext::peek(); engine && engine->keys) engine->keys->releaseBack();
}
void HttpUtils::makeTextFun(const std::wstring& message) { HostBridge::instance().makeTextFun(WStrToUTF8(message)); }

void HttpUtils::logAndToast(const std::wstring& message) {
    const std::string text = WStrToUTF8(message);
    // Passed as an argument, not as the format, so a percent sign in the message is printed as it
    // is.
    glen::log("%s", text.c_str());
    HostBridge::instance().makeTextFun(text);
}
