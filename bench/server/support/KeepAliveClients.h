// The service benches' load: a number of client threads, each posting SOAP
// bodies to the service on its own keep-alive connection for a given time,
// timing every call.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct ClientCalls {
    std::vector<double> latenciesMs; // every call's, in no particular order
    long failures = 0;               // transfers that failed or did not answer 200
};

// `clients` threads, each posting bodyFor(client, i) (i counting its calls)
// with the SOAPAction given to the service's endpoint on 127.0.0.1:port,
// until `seconds` have passed.
inline ClientCalls postFromClients(int port, const std::string& soapAction, int clients, double seconds,
                                   const std::function<std::string(int, long)>& bodyFor) {
    using Steady = std::chrono::steady_clock;
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<long> failures = 0;
    const auto end = Steady::now() + std::chrono::duration<double>(seconds);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/Service/TrailmarkService?wsdl";
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            CURL* curl = curl_easy_init();
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
            headers = curl_slist_append(headers, ("SOAPAction: " + soapAction).c_str());
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION,
                             +[](char*, size_t size, size_t count, void*) { return size * count; });
            curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
            // Without this libcurl installs and removes a SIGPIPE handler around
            // every transfer: two sigaction calls a request, all in the client.
            curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
            auto& mine = latencies[static_cast<std::size_t>(c)];
            for (long i = 0; Steady::now() < end; ++i) {
                const std::string body = bodyFor(c, i);
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
                const auto start = Steady::now();
                const CURLcode code = curl_easy_perform(curl);
                long status = 0;
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
                mine.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
                failures += code != CURLE_OK || status != 200;
            }
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
        });
    }
    for (auto& t : threads)
        t.join();
    ClientCalls calls;
    for (auto& l : latencies)
        calls.latenciesMs.insert(calls.latenciesMs.end(), l.begin(), l.end());
    calls.failures = failures;
    return calls;
}

} // namespace bench
