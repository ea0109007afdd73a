#include "online/ServiceSettings.h"

#include <cstdlib>

#ifndef MARBLEGLEN_SERVICE_URL_DEFAULT
#define MARBLEGLEN_SERVICE_URL_DEFAULT "http://127.0.0.1:8080/Service/TrailmarkService?wsdl"
#endif
#ifndef MARBLEGLEN_SERVICE_NS_DEFAULT
#define MARBLEGLEN_SERVICE_NS_DEFAULT "http://trailmark.marbleglen.local/"
#endif

namespace {
std::string fromEnvironment(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(value) : std::string(builtIn);
}
} // namespace

std::string ServiceSettings::endpoint() { return fromEnvironment(kEndpointVariable, MARBLEGLEN_SERVICE_URL_DEFAULT); }

std::string ServiceSettings::serviceNamespace() {
    return fromEnvironment(kNamespaceVariable, MARBLEGLEN_SERVICE_NS_DEFAULT);
}
