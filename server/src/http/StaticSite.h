#pragma once

#include "http/HttpServer.h"

#include <filesystem>
#include <string>

namespace trailmark {

// The game's browser build, served from one folder at /play/ on the service's
// own address (so the page calls the service without crossing origins). Only
// plain file names directly in the folder are served: no sub-folders, no dot
// files, nothing a request path could lead outside the folder. Every answer
// carries a content-security policy that lets the page run its module and
// call its own origin, nothing else. Files whose names carry a content hash
// (name.<16 hex digits>.ext) are cached for a year; the others are checked
// again at every load.
class StaticSite {
public:
    static constexpr const char* prefix = "/play/";
    // The largest file served; the page's packed resources stay well below it.
    static constexpr std::uintmax_t maxFileBytes = 256u << 20;

    explicit StaticSite(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // True for "/play" and every path below "/play/".
    static bool handles(const std::string& path);
    HttpServer::Reply answer(const HttpServer::Request& request) const;

    // The file name a request path names, empty when it names none that may be served.
    static std::string fileName(const std::string& path);
    static std::string contentType(const std::string& name);
    static bool hashedName(const std::string& name);

private:
    std::filesystem::path folder_;
};

} // namespace trailmark
