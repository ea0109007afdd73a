// The answer to one HttpRequest, delivered on the main thread.
#pragma once

#include "net/HttpRequest.h"

#include <string>
#include <vector>

namespace glen {

class HttpResponse : public Ref {
public:
    HttpResponse(Ptr<HttpRequest> request, bool succeeded, long status, std::vector<char> body, std::string error)
        : request_(std::move(request)), succeeded_(succeeded), status_(status), body_(std::move(body)),
          error_(std::move(error)) {}

    HttpRequest* request() const { return request_.get(); }
    // The transfer completed and the status was 200.
    bool succeeded() const { return succeeded_; }
    // 0 when no answer arrived at all.
    long responseCode() const { return status_; }
    const std::vector<char>& responseData() const { return body_; }
    // The transport's error text; empty when the transfer completed.
    const std::string& errorBuffer() const { return error_; }

private:
    Ptr<HttpRequest> request_;
    bool succeeded_;
    long status_;
    std::vector<char> body_;
    std::string error_;
};

} // namespace glen
