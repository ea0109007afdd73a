// What the service benches post: SOAP 1.1 envelopes shaped as the game's
// client writes them (its namespaces and whitespace), and a curl sink for
// answers nobody reads.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

inline const std::string serviceNamespace = "http://trailmark.marbleglen.local/";

inline std::string envelope(const std::string& method, const std::string& fragment) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>    <" +
           method + " xmlns=\"" + serviceNamespace + "\">" + fragment + "   </" + method +
           ">  </soap:Body></soap:Envelope>";
}

inline std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

} // namespace bench
