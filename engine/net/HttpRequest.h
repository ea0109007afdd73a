// One HTTP request as the game hands it to HttpClient. The request retains its
// completion target until the answer has been delivered, so a layer closed in
// the meantime still receives its answer safely.
#pragma once

#include "core/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace glen {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
public:
    enum class Method { Get, Post, Put, Delete };
    using Callback = std::function<void(HttpClient& client, HttpResponse& response)>;

    static Ptr<HttpRequest> create() { return makePtr<HttpRequest>(); }

    void setMethod(Method m) { method_ = m; }
    Method method() const { return method_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& url() const { return url_; }
    // Whole header lines, as "Name: value".
    void setHeaders(std::vector<std::string> lines) { headers_ = std::move(lines); }
    const std::vector<std::string>& headers() const { return headers_; }
    void setRequestData(const char* data, size_t size) { body_.assign(data, data + size); }
    void setRequestData(std::string_view data) { body_.assign(data.begin(), data.end()); }
    const std::vector<char>& requestData() const { return body_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    const std::string& tag() const { return tag_; }
    // The largest answer body this request accepts; 0 leaves it to the
    // client's limit. A larger answer fails.
    void setMaxAnswerBytes(size_t bytes) { maxAnswerBytes_ = bytes; }
    size_t maxAnswerBytes() const { return maxAnswerBytes_; }

    // The target (may be none) is retained until the answer is delivered; the
    // callback (may be empty: the answer is then dropped unseen) runs on the
    // main thread.
    void setResponseCallback(Ref* target, Callback callback) {
        target_ = Ptr<Ref>(target);
        callback_ = std::move(callback);
    }
    Ref* target() const { return target_.get(); }
    const Callback& callback() const { return callback_; }
    // Called once the answer has been delivered.
    void releaseTarget() {
        target_.reset();
        callback_ = nullptr;
    }

private:
    template <typename T, typename... Args>
    friend Ptr<T> makePtr(Args&&... args);
    HttpRequest() = default;
    Method method_ = Method::Get;
    std::string url_;
    std::vector<std::string> headers_;
    std::vector<char> body_;
    std::string tag_;
    size_t maxAnswerBytes_ = 0;
    Ptr<Ref> target_;
    Callback callback_;
};

} // namespace glen
