/*
 * Answers requests for the browser build out of one folder. answer() checks the method, redirects
 * the bare /play, turns the path into a file name through fileName() and reads that file whole
 * into the reply. fileName() is the gate: a path it maps to an empty name gets 404 before the disk
 * is touched. The content type and the cache lifetime are both chosen from the name alone.
 */
#include "http/StaticSite.h"

#include <fstream>
#include <iterator>

namespace trailmark {

namespace {

constexpr const char* securityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; worker-src 'self' blob:; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

HttpServer::Reply plain(int status, const std::string& text) { return {status, "text/plain", text + "\n", {}}; }

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test must come first: with a tail longer than s the subtraction would wrap around.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

// "/play" is matched exactly and the rest by "/play/", so "/playground" is not taken.
bool StaticSite::handles(const std::string& path) { return path == "/play" || path.rfind(prefix, 0) == 0; }

std::string StaticSite::fileName(const std::string& path) {
    if (path.rfind(prefix, 0) != 0) return {};
    std::string name = path.substr(std::string(prefix).size());
    if (name.empty()) return "index.html";
    // Refusing a leading dot rules out ".." as well as hidden files. The loop below admits neither
    // a slash nor a percent sign, so the name stays a single path component.
    if (name.size() > 128 || name.front() == '.') return {};
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_';
        if (!allowed) return {};
    }
    return name;
}

std::string StaticSite::contentType(const std::string& name) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},         {".data", "application/octet-stream"},
        {".css", "text/css; charset=utf-8"},   {".png", "image/png"},
        {".json", "application/json"},         {".ico", "image/x-icon"}};
    for (const auto& [extension, type] : types)
        if (endsWith(name, extension)) return type;
    return "application/octet-stream";
}

bool StaticSite::hashedName(const std::string& name) {
    // name.<16 hex digits>.ext
    const auto last = name.rfind('.');
    // 17 is the dot plus sixteen digits. In "app.0123456789abcdef.js" the last dot is at 20, so
    // the other must be at 3. Upper-case digits do not count.
    if (last == std::string::npos || last < 17) return false;
    const auto dot = last - 17;
    if (name[dot] != '.') return false;
    for (std::size_t i = dot + 1; i < last; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

HttpServer::Reply StaticSite::answer(const HttpServer::Request& request) const {
    if (request.method != "GET" && request.method != "HEAD") return plain(405, "Method Not Allowed");
    if (request.path == "/play") {
        HttpServer::Reply moved = plain(301, "Moved to /play/");
        // With the trailing slash, relative links in the page resolve below /play/ instead of the
        // root.
        moved.headers.emplace_back("Location", prefix);
        return moved;
    }
    const std::string name = fileName(request.path);
    if (name.empty()) return plain(404, "Not Found");
    const auto path = folder_ / name;
    // The error_code overloads report a failure here instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return plain(404, "Not Found");
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxFileBytes) return plain(500, "the file cannot be served");
    std::ifstream in(path, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit without eofbit and ends here.
    if (!in.good() && !in.eof()) return plain(500, "the file cannot be read");
    HttpServer::Reply reply{200, contentType(name), std::move(body), {}};
    reply.headers.emplace_back("Content-Security-Policy", securityPolicy);
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    reply.headers.emplace_back("Cache-Control", hashedName(name) ? "public, max-age=31536000, immutable" : "no-cache");
    return reply;
}

} // namespace trailmark
