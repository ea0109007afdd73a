/*
 * Keeps the service's call counters and latency histograms in memory and writes them out as
 * Prometheus text. countCall files each finished call under its operation and outcome, while
 * addFamily registers readers for values kept elsewhere. render prints the stored numbers first
 * and then asks each reader for its samples. One mutex guards all the stored state, but the
 * readers run after it is released.
 */
#include "http/ServiceMetrics.h"

#include <cstdio>

namespace trailmark {

namespace {

// Seventeen significant digits let a double survive the trip through text unchanged.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Keeps le labels short: 0.1 prints as "0.1", where number() would give "0.10000000000000001".
std::string bound(double value) {
    char text[24];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Operation names come from the call's method element: escaped as the
// format asks for label values.
std::string labelValue(const std::string& text) {
    std::string out;
    // A quote or backslash gains a backslash in front, and a newline becomes the two characters
    // \n, so a name cannot end its label or its line early.
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

void ServiceMetrics::countCall(const std::string& operation, const std::string& outcome, double seconds) {
    std::lock_guard lock(mutex_);
    ++calls_[{operation, outcome}];
    auto& latency = latency_[operation];
    // Buckets are cumulative, as the histogram format wants: a call of 0.03 s raises the 0.05
    // bucket and every larger one, seven in all. A call over 5 s raises none of them and shows
    // only in count.
    for (std::size_t i = 0; i < bucketBounds.size(); ++i) {
        if (seconds <= bucketBounds[i]) ++latency.buckets[i];
    }
    ++latency.count;
    latency.sum += seconds;
    // These totals come on top of the calls_ entry made above, so a deferred login appears in both
    // families.
    if (outcome == "retry_after") {
        if (operation == "Register") ++budgetRefusals_;
        if (operation == "login" || operation == "OauthLogin") ++loginDeferrals_;
    }
}

void ServiceMetrics::addFamily(Family family) {
    std::lock_guard lock(mutex_);
    families_.push_back(std::move(family));
}

std::string ServiceMetrics::render() const {
    std::string out;
    std::vector<Family> families;
    {
        std::lock_guard lock(mutex_);
        out += "# HELP trailmark_calls_total Calls answered, by operation and outcome.\n"
               "# TYPE trailmark_calls_total counter\n";
        for (const auto& [key, count] : calls_)
            out += "trailmark_calls_total{operation=\"" + labelValue(key.first) + "\",outcome=\"" + key.second +
                   "\"} " + std::to_string(count) + "\n";
        out += "# HELP trailmark_call_seconds Time from a call's arrival to its answer, by operation.\n"
               "# TYPE trailmark_call_seconds histogram\n";
        for (const auto& [operation, latency] : latency_) {
            const std::string label = "operation=\"" + labelValue(operation) + "\"";
            for (std::size_t i = 0; i < bucketBounds.size(); ++i)
                out += "trailmark_call_seconds_bucket{" + label + ",le=\"" + bound(bucketBounds[i]) + "\"} " +
                       std::to_string(latency.buckets[i]) + "\n";
            // The +Inf bucket must equal the count line; both print latency.count under the same
            // lock.
            out += "trailmark_call_seconds_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(latency.count) + "\n";
            out += "trailmark_call_seconds_sum{" + label + "} " + number(latency.sum) + "\n";
            out += "trailmark_call_seconds_count{" + label + "} " + std::to_string(latency.count) + "\n";
        }
        out += "# HELP trailmark_register_budget_refusals_total Registrations refused by the address's budget.\n"
               "# TYPE trailmark_register_budget_refusals_total counter\n"
               "trailmark_register_budget_refusals_total " +
               std::to_string(budgetRefusals_) +
               "\n# HELP trailmark_login_deferrals_total Logins answered retryAfter: throttled after failures, "
               "or too many password checks waiting.\n"
               "# TYPE trailmark_login_deferrals_total counter\n"
               "trailmark_login_deferrals_total " +
               std::to_string(loginDeferrals_) + "\n";
        // Copied so that the readers can be called once the lock is gone, even if another family
        // is added meanwhile.
        families = families_;
    }
    // Read outside the lock: a reader may take locks of its own.
    for (const auto& family : families) {
        out += "# HELP " + family.name + " " + family.help + "\n# TYPE " + family.name + " " + family.type + "\n";
        for (const auto& sample : family.read()) {
            out += family.name;
            if (!sample.labels.empty()) out += "{" + sample.labels + "}";
            out += " " + number(sample.value) + "\n";
        }
    }
    return out;
}

} // namespace trailmark
