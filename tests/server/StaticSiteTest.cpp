// The browser build served at /play/: only plain files of its folder, with the
// headers the page relies on, and nothing a crafted path could reach outside it.
#include "http/StaticSite.h"
#include "support/RawConnection.h"
#include "support/ServiceFixture.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace trailmark;
using namespace trailmark::test;

namespace {

// Writes a small site to the temporary directory, starts the service on it and reads raw HTTP
// answers back. The process id in the folder name keeps test runs side by side apart. setup() and
// TearDown() both call this function, so the path has to come out the same each time within one
// process.
std::filesystem::path siteFolder() {
    return std::filesystem::temp_directory_path() / ("marbleglen-site-" + std::to_string(::getpid()));
}

class StaticSiteTest : public ServiceTest {
protected:
    // The base fixture is taken down first, so the folder is still there while that happens.
    // outside.txt lies beside the folder and needs a removal of its own.
    void TearDown() override {
        ServiceTest::TearDown();
        std::filesystem::remove_all(siteFolder());
        std::filesystem::remove(siteFolder().parent_path() / "outside.txt");
    }
    RunningService::Setup setup() const override {
        RunningService::Setup s;
        const auto site = siteFolder();
        std::filesystem::create_directories(site);
        // The stream is a temporary that closes at the end of the statement, so the content is on
        // disk before the service starts.
        std::ofstream(site / "index.html") << "<!doctype html><title>page</title>";
        std::ofstream(site / "marbleglen.0123456789abcdef.wasm") << "wasm";
        // This file, the one in the subfolder and the one outside exist for real, so a refusal
        // below cannot be put down to a missing file.
        std::ofstream(site / ".hidden") << "secret";
        std::filesystem::create_directories(site / "sub");
        std::ofstream(site / "sub" / "inner.js") << "inner";
        std::ofstream(site.parent_path() / "outside.txt") << "outside";
        s.http.webFolder = site.string();
        return s;
    }

    // Sends the path exactly as given, where an HTTP client library might resolve the dots before
    // sending. Connection: close lets the read end with the answer instead of waiting out the five
    // seconds.
    std::string get(const std::string& path) {
        RawConnection connection(service().port(), "127.0.0.1");
        EXPECT_TRUE(connection.send("GET " + path + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
        return connection.read(std::chrono::seconds(5));
    }
};

TEST_F(StaticSiteTest, ServesOnlyPlainFilesOfItsFolderWithThePagesHeaders) {
    const std::string page = get("/play/");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200")) << page.substr(0, 80);
    EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
    EXPECT_NE(page.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
    EXPECT_NE(page.find("X-Content-Type-Options: nosniff"), std::string::npos);
    // The page keeps its name from build to build, so browsers must ask again. The module below
    // has a hash in its name and may be cached for a year.
    EXPECT_NE(page.find("Cache-Control: no-cache"), std::string::npos);
    EXPECT_NE(page.find("<title>page</title>"), std::string::npos);

    const std::string module = get("/play/marbleglen.0123456789abcdef.wasm");
    EXPECT_TRUE(module.starts_with("HTTP/1.1 200"));
    EXPECT_NE(module.find("Content-Type: application/wasm"), std::string::npos);
    EXPECT_NE(module.find("Cache-Control: public, max-age=31536000, immutable"), std::string::npos);

    // Without the trailing slash the page's relative links would resolve against the root, so the
    // browser is sent on to /play/.
    const std::string bare = get("/play");
    EXPECT_TRUE(bare.starts_with("HTTP/1.1 301"));
    EXPECT_NE(bare.find("Location: /play/"), std::string::npos);

    for (const char* path : {"/play/.hidden", "/play/sub/inner.js", "/play/../outside.txt", "/play/%2e%2e/outside.txt",
                             "/play/..%2foutside.txt", "/play/missing.js"}) {
        const std::string answer = get(path);
        // Either status will do, since a path may be rejected as malformed or looked up and not
        // found.
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 404") || answer.starts_with("HTTP/1.1 400"))
            << path << ": " << answer.substr(0, 60);
        EXPECT_EQ(answer.find("secret"), std::string::npos) << path;
        EXPECT_EQ(answer.find("inner"), std::string::npos) << path;
        EXPECT_EQ(answer.find("outside\n"), std::string::npos) << path;
    }
    // The service's own path is untouched.
    EXPECT_TRUE(get("/Service/TrailmarkService?wsdl").starts_with("HTTP/1.1 200"));
}

TEST(StaticSiteNames, HashedNamesAndTypes) {
    // The hash has to be a part of its own between dots, made of lowercase hex digits. Uppercase
    // digits or a missing dot before it make the name an ordinary one.
    EXPECT_TRUE(StaticSite::hashedName("marbleglen.0123456789abcdef.wasm"));
    EXPECT_FALSE(StaticSite::hashedName("marbleglen.wasm"));
    EXPECT_FALSE(StaticSite::hashedName("marbleglen.0123456789ABCDEF.wasm"));
    EXPECT_FALSE(StaticSite::hashedName("x0123456789abcdef.wasm"));
    EXPECT_EQ(StaticSite::contentType("marbleglen.js"), "text/javascript; charset=utf-8");
    // An extension without a type of its own falls back to plain bytes.
    EXPECT_EQ(StaticSite::contentType("resources.data"), "application/octet-stream");
    EXPECT_EQ(StaticSite::fileName("/play/"), "index.html");
    // An empty name stands for a path that is no single file of the folder, which is how
    // subfolders are kept out.
    EXPECT_EQ(StaticSite::fileName("/play/a/b"), "");
}

} // namespace
