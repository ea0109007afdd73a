#pragma once

#include "soap/SoapRequest.h"

#include <string>

namespace trailmark {

// Builds answer envelopes: the method's response element holding one result
// element whose text is the answer proper, or a SOAP 1.1 fault.
class SoapResponse {
public:
    static std::string result(const std::string& method, const std::string& serviceNamespace,
                              const std::string& resultText);
    static std::string fault(SoapFault::Kind kind, const std::string& message);
};

} // namespace trailmark
