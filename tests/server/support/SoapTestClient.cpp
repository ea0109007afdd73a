#include "support/SoapTestClient.h"

#include <curl/curl.h>
#include <tinyxml2.h>

#include <memory>
#include <stdexcept>

namespace trailmark::test {

namespace {
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}
} // namespace

std::string el(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

std::string SoapTestClient::Answer::result() const {
    tinyxml2::XMLDocument document;
    if (document.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS) return {};
    const tinyxml2::XMLElement* element = document.RootElement();
    element = element ? element->FirstChildElement() : nullptr;
    for (int down = 0; element && down < 2; ++down) element = element->FirstChildElement();
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

Json::Value SoapTestClient::Answer::json() const {
    // Exactly the game's reading: the raw body from the first "{" to the last "}".
    const auto open = body.find('{');
    const auto close = body.rfind('}');
    Json::Value value;
    if (open == std::string::npos || close == std::string::npos || close < open) return value;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(body.data() + open, body.data() + close + 1, &value, &errors)) return Json::Value();
    return value;
}

std::string SoapTestClient::Answer::faultString() const {
    tinyxml2::XMLDocument document;
    if (document.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS) return {};
    const auto* envelope = document.RootElement();
    const auto* soapBody = envelope ? envelope->FirstChildElement() : nullptr;
    const auto* fault = soapBody ? soapBody->FirstChildElement("soap:Fault") : nullptr;
    const auto* text = fault ? fault->FirstChildElement("faultstring") : nullptr;
    return text && text->GetText() ? text->GetText() : "";
}

SoapTestClient::SoapTestClient(int port, std::string serviceNamespace, std::string trustedCertificate)
    : base_((trustedCertificate.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port)),
      namespace_(std::move(serviceNamespace)), trustedCertificate_(std::move(trustedCertificate)),
      curl_(curl_easy_init()) {
    if (!curl_) throw std::runtime_error("curl_easy_init failed");
}

SoapTestClient::~SoapTestClient() { curl_easy_cleanup(curl_); }

std::string SoapTestClient::envelope(const std::string& method, const std::string& ns, const std::string& fragment) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>    <" +
           method + " xmlns=\"" + ns + "\">" + fragment + "   </" + method + ">  </soap:Body></soap:Envelope>";
}

SoapTestClient::Answer SoapTestClient::call(const std::string& method, const std::string& fragment) {
    return post(envelope(method, namespace_, fragment), namespace_ + method);
}

SoapTestClient::Answer SoapTestClient::post(const std::string& body, const std::string& soapAction) {
    curl_easy_reset(curl_);
    const std::string url = base_ + "/Service/TrailmarkService?wsdl";
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_POST, 1L);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    if (!soapAction.empty()) headers = curl_slist_append(headers, ("SOAPAction: " + soapAction).c_str());
    headers = curl_slist_append(headers, "Expect:");
    if (!forwardedFor_.empty()) headers = curl_slist_append(headers, ("X-Forwarded-For: " + forwardedFor_).c_str());
    // Freed also when the transfer fails and perform() throws.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> ownedHeaders(headers, curl_slist_free_all);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    return perform();
}

SoapTestClient::Answer SoapTestClient::get(const std::string& pathAndQuery) {
    curl_easy_reset(curl_);
    const std::string url = base_ + pathAndQuery;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    return perform();
}

SoapTestClient::Answer SoapTestClient::perform() {
    Answer answer;
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
    if (!trustedCertificate_.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, trustedCertificate_.c_str());
    if (!sourceAddress_.empty()) curl_easy_setopt(curl_, CURLOPT_INTERFACE, sourceAddress_.c_str());
    const CURLcode code = curl_easy_perform(curl_);
    if (code != CURLE_OK) throw std::runtime_error(std::string("transfer failed: ") + curl_easy_strerror(code));
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.httpStatus);
    return answer;
}

} // namespace trailmark::test
