#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace trailmark::test {

// A plain TCP connection to the service from a chosen loopback address, for
// requests no ordinary client would send.
class RawConnection {
public:
    RawConnection(int port, const char* from);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(std::string_view data);
    void finishSending();
    // Reads what arrives until `until` holds for it, the peer closes, or the time is up.
    std::string read(std::chrono::milliseconds limit, const std::function<bool(const std::string&)>& until = {});
    // True once the service has closed the connection (waiting at most `limit`).
    bool closedWithin(std::chrono::milliseconds limit);
    // True when the connection ended with a reset rather than an end of stream.
    bool wasReset() const { return reset_; }

private:
    int fd_ = -1;
    bool closed_ = false;
    bool reset_ = false;
    std::string received_;
};

} // namespace trailmark::test
