/*
 * Reads each setting from the environment at the moment it is asked for and caches nothing, so a
 * changed variable takes effect on the next call.
 */
#include "online/ServiceSettings.h"

#include "core/Log.h"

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
    // A variable that is set but empty counts as unset.
    return value && *value ? std::string(value) : std::string(builtIn);
}
} // namespace

std::string ServiceSettings::endpoint() { return fromEnvironment(kEndpointVariable, MARBLEGLEN_SERVICE_URL_DEFAULT); }

std::string ServiceSettings::serviceNamespace() {
    return fromEnvironment(kNamespaceVariable, MARBLEGLEN_SERVICE_NS_DEFAULT);
}

std::optional<std::chrono::milliseconds> ServiceSettings::answerDeadline() {
    const char* value = std::getenv(kDeadlineVariable);
    if (!value || !*value) return std::nullopt;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    // strtoll stops at the first character it cannot use, so "1500ms" leaves end on the "m" and is
    // refused, as are "0" and "-5"; "1500" gives one and a half seconds.
    if (*end != '\0' || ms <= 0) {
        glen::log("%s=%s is not a positive number of milliseconds; it is ignored", kDeadlineVariable, value);
        return std::nullopt;
    }
    return std::chrono::milliseconds(ms);
}
