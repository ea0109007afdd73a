// Where the game's web service lives. Both values are fixed when the game is
// built (CMake cache variables MARBLEGLEN_SERVICE_URL and MARBLEGLEN_SERVICE_NS,
// whose defaults point at a trailmark-service on this machine); the
// environment variables of the same names override them at run time, so a
// test or an operator can point a build at another server.
#pragma once

#include <chrono>
#include <optional>
#include <string>

class ServiceSettings {
public:
    // The absolute http or https URL every request is posted to, query included.
    static std::string endpoint();
    // The namespace URI of the service's methods, with its trailing "/".
    static std::string serviceNamespace();

    // The longest a call may take, from sending to its answer's last byte,
    // when the environment variable names one in milliseconds (a positive
    // whole number); otherwise the HTTP client's own deadline holds. A test
    // shortens it so that a service that trickles its answers costs seconds.
    static std::optional<std::chrono::milliseconds> answerDeadline();

    static constexpr const char* kEndpointVariable = "MARBLEGLEN_SERVICE_URL";
    static constexpr const char* kDeadlineVariable = "MARBLEGLEN_SERVICE_DEADLINE_MS";
    static constexpr const char* kNamespaceVariable = "MARBLEGLEN_SERVICE_NS";
};
