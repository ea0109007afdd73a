/*
 * Runs an HTTP server on a loopback port that answers SOAP calls as a test tells it to: at once,
 * late, byte by byte, held until released, or not until shutdown. The server handles requests on
 * its own threads, so the scripts, flags and recorded requests shared with the test are guarded by
 * one mutex, and one condition variable wakes waiting handlers. The static builders produce reply
 * bodies, from well-formed answers to very deep, very large or meaningless ones.
 */
#include "ScriptedService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// As the real service writes element text: quotes stay literal, so the JSON
// inside an answer can be cut straight out of the raw body.
std::string escapeText(const std::string& text) {
    // Working character by character means the ampersands of entities already added are not
    // escaped again. For example {"a":"<b>"} becomes {"a":"&lt;b&gt;"}.
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}
} // namespace

ScriptedService::ScriptedService(Options options) {
    server_.Post("/Service/TrailmarkService", [this](const httplib::Request& req, httplib::Response& res) {
        Received r;
        r.path = req.path;
        // A parameter without a value is kept as its bare name, so an address ending in ?wsdl
        // gives "wsdl".
        for (const auto& [key, value] : req.params) r.query += key + (value.empty() ? "" : "=" + value);
        r.body = req.body;
        r.clientPort = req.remote_port;
        r.soapAction = req.get_header_value("SOAPAction");
        r.contentType = req.get_header_value("Content-Type");
        for (const auto& [name, value] : req.headers) r.headerNames.push_back(name);
        const auto slash = r.soapAction.rfind('/');
        const std::string method = slash == std::string::npos ? r.soapAction : r.soapAction.substr(slash + 1);
        std::unique_lock lock(mutex_);
        // Recorded before any waiting, so a test can see that a held or stalled call has arrived.
        received_.push_back(r);
        if (stalled_[method]) {
            // Waiting gives up the mutex, so other calls go on. Only shutdown or the 20 second
            // limit ends a stall; release() does not, since the condition ignores held_.
            release_.wait_for(lock, 20s, [this] { return stopping_; });
            res.set_content("late", "text/plain");
            return;
        }
        release_.wait_for(lock, 20s, [&] { return stopping_ || !held_[method]; });
        // The reply is looked up after the hold, so a script set meanwhile still applies. A reply
        // for the method wins over the responder, then the general reply, then a 500 fault. The
        // responder runs with the mutex held, so it must not call members that lock it.
        auto found = replies_.find(method);
        Reply reply = found != replies_.end() ? found->second
                      : responder_            ? responder_(method, r)
                      : everyMethod_          ? *everyMethod_
                                              : Reply{500, fault("unknown method")};
        if (reply.delay.count() > 0) {
            lock.unlock(); // other calls are served meanwhile
            std::this_thread::sleep_for(reply.delay);
        }
        res.status = reply.status;
        if (reply.trickle.count() <= 0) {
            res.set_content(reply.body, "text/xml; charset=utf-8");
            return;
        }
        // Sends one byte per interval: 5 bytes at 100 ms take about half a second. The provider
        // runs after the handler has returned, so it owns the body and takes the mutex itself.
        res.set_chunked_content_provider(
            "text/xml; charset=utf-8",
            [this, body = std::move(reply.body), every = reply.trickle](size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                {
                    std::unique_lock wait(mutex_);
                    // The wait doubles as the pause between bytes; false on shutdown breaks the
                    // transfer off instead of finishing it.
                    if (release_.wait_for(wait, every, [this] { return stopping_; })) return false;
                }
                return sink.write(body.data() + offset, 1);
            });
    });
    // Headers and body leave in separate writes: without this, a kept-open
    // connection would wait out the peer's delayed acknowledgement each time.
    server_.set_tcp_nodelay(true);
    if (options.keepAlive) {
        server_.set_keep_alive_max_count(1000);
        server_.set_keep_alive_timeout(1); // short, so that stopping waits little
    } else {
        // One request per connection, so each call arrives from a connection of its own.
        server_.set_keep_alive_max_count(1);
    }
    // Binding before the thread starts means the port is known when the constructor returns; the
    // loop below then waits until the server runs.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

ScriptedService::~ScriptedService() {
    {
        // Set under the mutex, so a handler between checking its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wake the handlers before stopping and joining, or the destructor could wait out their 20
    // seconds.
    release_.notify_all();
    server_.stop();
    thread_.join();
}

void ScriptedService::script(const std::string& method, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[method] = std::move(reply);
}

void ScriptedService::stall(const std::string& method) {
    // There is no call that undoes this; the method stays stalled for the life of the server.
    std::lock_guard lock(mutex_);
    stalled_[method] = true;
}

void ScriptedService::hold(const std::string& method) {
    std::lock_guard lock(mutex_);
    held_[method] = true;
}

void ScriptedService::release(const std::string& method) {
    {
        std::lock_guard lock(mutex_);
        held_[method] = false;
    }
    // All waiters are woken, since calls to different methods share the condition variable; those
    // still held go back to waiting.
    release_.notify_all();
}

void ScriptedService::respondWith(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void ScriptedService::scriptEveryMethod(Reply reply) {
    std::lock_guard lock(mutex_);
    everyMethod_ = std::move(reply);
}

size_t ScriptedService::connections() {
    std::lock_guard lock(mutex_);
    // Counts distinct client ports: three requests over one kept-open connection give 1, three
    // separate connections give 3.
    std::set<int> ports;
    for (const auto& r : received_) ports.insert(r.clientPort);
    return ports.size();
}

std::vector<ScriptedService::Received> ScriptedService::received() {
    // Returns a copy taken under the lock, so the caller can read it while more requests arrive.
    std::lock_guard lock(mutex_);
    return received_;
}

std::string ScriptedService::answer(const std::string& method, const std::string& result) {
    // For "GetTop" the result text sits in GetTopResult inside GetTopResponse.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
           method + "Response xmlns=\"http://trailmark.marbleglen.local/\"><" + method + "Result>" +
           escapeText(result) + "</" + method + "Result></" + method + "Response></soap:Body></soap:Envelope>";
}

std::string ScriptedService::userInfo(const std::string& members) {
    // Takes the members without braces and adds each missing field as 0, so "HEROLV":2 keeps its 2
    // and gains the other seven. The size test leaves out the comma only when nothing follows the
    // brace yet.
    std::string json = "{" + members;
    for (const char* field :
         {"MYDIAMOND", "ZOBEAN", "PETNUM", "MYEXP", "HEROLV", "DOUBLECOIN", "DOUBLEEXP", "LOTTERYNUM"})
        if (members.find("\"" + std::string(field) + "\"") == std::string::npos)
            json += std::string(json.size() > 1 ? "," : "") + "\"" + field + "\":0";
    return json + "}";
}

std::string ScriptedService::fault(const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault><faultcode>soap:Client</"
           "faultcode><faultstring>" +
           text + "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
}

std::string ScriptedService::deepJson(int depth) {
    std::string out;
    // Each level adds five characters to open and one to close, hence 6 per level. Depth 2 gives
    // {"a":{"a":1}}.
    out.reserve(6 * static_cast<size_t>(depth) + 16);
    for (int i = 0; i < depth; ++i) out += "{\"a\":";
    out += "1";
    for (int i = 0; i < depth; ++i) out += "}";
    return out;
}

std::string ScriptedService::deepXml(const std::string& method, int depth) {
    // The extra elements go between the SOAP body and the response, so the nesting is in the
    // envelope while the result inside stays ordinary.
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
           open + "<" + method + "Response><" + method + "Result>" +
           escapeText("<plist version=\"1.0\"><dict><key>pet0</key><string>[{}]</string></dict></plist>") + "</" +
           method + "Result></" + method + "Response>" + close + "</soap:Body></soap:Envelope>";
}

std::string ScriptedService::deepPlist(int depth) {
    // Here the nesting is in the plist itself: at depth 1, pet0 holds a dictionary whose key a
    // holds the string.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>pet0</key>";
    for (int i = 0; i < depth; ++i) out += "<dict><key>a</key>";
    out += "<string>[1]</string>";
    for (int i = 0; i < depth; ++i) out += "</dict>";
    return out + "</dict></plist>";
}

std::string ScriptedService::hugeAnswer(const std::string& method, size_t bytes) {
    // bytes counts only the padding; the envelope and the JSON around it come on top.
    return answer(method, "{\"status\":1,\"pad\":\"" + std::string(bytes, 'x') + "\"}");
}

std::string ScriptedService::garbage(size_t bytes) {
    std::string out(bytes, '\0');
    uint32_t state = 0x9E3779B9u; // a fixed sequence: every run sends the same bytes
    for (auto& c : out) {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles.
        c = static_cast<char>(state >> 24);
    }
    // The length is given because the text holds a zero byte that would otherwise end it. The
    // result opens like both JSON and XML and closes like both. For fewer than 4 bytes this
    // replacement grows the string to 4, so the next line has its two characters.
    out.replace(0, 4, "{<\xFF\x00", 4);
    out.replace(out.size() - 2, 2, "}>");
    return out;
}

int closedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() then writes back into addr. The
    // socket never listens, so the number can stand for a service that is not there.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd); // nothing listens there any more
    return ntohs(addr.sin_port);
}
