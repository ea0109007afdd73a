// The service's request path without the network: the envelope parser, then
// every operation's argument readers on a real store. Refusals are SOAP faults;
// anything else escaping, a crash or a hang is a fault of the service.
#include "FuzzService.h"
#include "soap/SoapRequest.h"

#include <string>

namespace {

fuzz::FuzzService& service() {
    static fuzz::FuzzService instance("fuzz", [] {
        trailmark::TrailmarkOperations::Settings settings;
        settings.allowUnverifiedOauth = true;
        return settings;
    }());
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& service = ::service();
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        const auto request = trailmark::SoapRequest::parse(body);
        service.operations->call(request, {"127.0.0.1"});
    } catch (const trailmark::SoapFault&) {
        // refused: the answer a caller gets for a bad call
    }
    // Every call moves the clock on, so throttles and daily packs see time pass.
    service.clock.advance(std::chrono::seconds(7));
    return 0;
}
