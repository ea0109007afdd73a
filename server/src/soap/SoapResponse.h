#pragma once

#include "soap/SoapRequest.h"

#include <string>

namespace trailmark {

// Builds answer envelopes: the method's response element holding one result
// element whose text is the answer proper, or a SOAP 1.1 fault.
class SoapResponse {
public:
    // `escaped`: the result text is XML-escaped already (see xmlEscapeText).
    // `trailer`: elements (markup) after the result element.
    static std::string result(const std::string& method, const std::string& serviceNamespace,
                              const std::string& resultText, bool escaped = false, const std::string& trailer = {});
    static std::string fault(SoapFault::Kind kind, const std::string& message);
};

} // namespace trailmark
