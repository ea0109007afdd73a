#pragma once

#include <json/json.h>

#include <string>

struct curl_slist;
typedef void CURL;

namespace trailmark::test {

// A small SOAP caller over libcurl that writes envelopes exactly as the game
// does and keeps its connection alive between calls.
class SoapTestClient {
public:
    struct Answer {
        long httpStatus = 0;
        std::string body;
        // The result element's text (envelope, body, response, result), as the game reads it.
        std::string result() const;
        // The "{" ... "}" cut of the whole body, parsed; null when there is none.
        Json::Value json() const;
        std::string faultString() const;
    };

    // With a trusted certificate (a PEM file) the client speaks HTTPS and checks
    // the service's certificate against it.
    SoapTestClient(int port, std::string serviceNamespace = "http://trailmark.marbleglen.local/",
                   std::string trustedCertificate = "");
    ~SoapTestClient();
    SoapTestClient(const SoapTestClient&) = delete;
    SoapTestClient& operator=(const SoapTestClient&) = delete;

    static std::string envelope(const std::string& method, const std::string& ns, const std::string& fragment);

    Answer call(const std::string& method, const std::string& fragment);
    // Posts any body with any SOAPAction (empty: no SOAPAction header).
    Answer post(const std::string& body, const std::string& soapAction);
    Answer get(const std::string& pathAndQuery);
    const std::string& serviceNamespace() const { return namespace_; }
    // Calls from this loopback address (127.0.0.2 and so on) instead of 127.0.0.1.
    void sendFrom(std::string address) { sourceAddress_ = std::move(address); }

private:
    Answer perform();

    std::string base_;
    std::string namespace_;
    std::string trustedCertificate_;
    std::string sourceAddress_;
    CURL* curl_;
};

// Builds body fragments: el("id", "5") -> "<id>5</id>".
std::string el(const std::string& name, const std::string& value);

} // namespace trailmark::test
