#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trailmark {

// A refusal that is answered as a SOAP fault. Client faults are the caller's
// mistake; server faults are ours (storage unavailable and the like).
class SoapFault : public std::runtime_error {
public:
    enum class Kind { Client, Server };
    SoapFault(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

inline SoapFault clientFault(const std::string& message) { return SoapFault(SoapFault::Kind::Client, message); }

// One parsed SOAP 1.1 call: the method element's local name and namespace and
// its child elements, in document order, as (local name, text) pairs.
class SoapRequest {
public:
    static constexpr std::string_view envelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

    // Throws SoapFault for anything that is not a well-formed SOAP 1.1 call.
    // Documents with a document type declaration are refused outright so no
    // entity can ever be declared, let alone expanded.
    static SoapRequest parse(std::string_view body);

    const std::string& method() const { return method_; }
    const std::string& methodNamespace() const { return namespace_; }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

    std::optional<std::string> field(std::string_view name) const;
    // Throws a client fault naming the element when it is absent.
    const std::string& require(std::string_view name) const;
    bool has(std::string_view name) const { return field(name).has_value(); }

private:
    std::string method_;
    std::string namespace_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

} // namespace trailmark
