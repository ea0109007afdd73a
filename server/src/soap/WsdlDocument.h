#pragma once

#include <string>

namespace trailmark {

// A WSDL 1.1 description (document/literal) of every operation, so standard
// SOAP toolkits can generate a client.
class WsdlDocument {
public:
    static std::string build(const std::string& serviceNamespace, const std::string& endpointUrl);
};

} // namespace trailmark
