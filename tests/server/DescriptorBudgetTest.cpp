// The service under a small open-file limit: it plans its connections by the
// descriptors it has, says so, and says (once an interval, not once a
// connection) when connections have to wait.
#include "support/ChildProcess.h"
#include "support/RawConnection.h"
#include "support/SoapTestClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace trailmark::test;

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int countOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

} // namespace

TEST(DescriptorBudgetTest, UnderAFileLimitOf256ConnectionsAreCappedLoggedAndServedInTurn) {
    const auto folder = std::filesystem::temp_directory_path() / ("trailmark-fd-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto log = folder / "service.log";
    const auto portFile = folder / "service.port";
    std::filesystem::remove(portFile);
    // The soft and the hard limit both: raising the soft one gains nothing.
    Child service({"bash", "-c",
                   "ulimit -n 256 && exec " + std::string(TRAILMARK_SERVICE_BINARY) +
                       " serve --listen 127.0.0.1:0 --port-file " + portFile.string() + " --db sqlite:" +
                       (folder / "service.db").string() + " --hash-cost min --quiet > " + log.string() + " 2>&1"});
    ASSERT_TRUE(service.started());
    const int port = portWrittenTo(portFile.string());
    ASSERT_GT(port, 0) << readAll(log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (readAll(log).find("trailmark-service http://") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string started = readAll(log);
    std::smatch planned;
    ASSERT_TRUE(std::regex_search(
        started, planned, std::regex("limit 256 \\(hard limit 256\\).*at most ([0-9]+) connections of the 10000")))
        << started;
    const int cap = std::stoi(planned[1]);
    EXPECT_GT(cap, 16);
    EXPECT_LT(2 * cap, 256);

    // Twice the cap: the ones past it wait in the backlog, every one of them
    // held open past the point where the limit is reached.
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 2 * cap; ++i) open.push_back(std::make_unique<RawConnection>(port, "127.0.0.1"));
    const std::string request = "GET /Service/TrailmarkService?wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (auto& connection : open) ASSERT_TRUE(connection->send(request));
    const auto answered = [](const std::string& text) { return text.find("</wsdl:definitions>") != std::string::npos; };
    // Looked at together, well inside the 5 s after which idle connections
    // close and make room.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int served = 0;
    for (auto& connection : open) served += answered(connection->read(std::chrono::milliseconds(0), answered));
    EXPECT_GE(served, cap / 2);
    EXPECT_LE(served, cap);
    const std::string meanwhile = readAll(log);
    EXPECT_EQ(countOf(meanwhile, "the connection limit is reached"), 1) << meanwhile;
    // The first ones go; the ones that waited are served in their turn.
    open.erase(open.begin(), open.begin() + cap);
    int later = 0;
    for (auto& connection : open) later += answered(connection->read(std::chrono::seconds(5), answered));
    EXPECT_EQ(later, cap);
    open.clear();
    SoapTestClient client(port);
    EXPECT_EQ(client.get("/Service/TrailmarkService?wsdl").httpStatus, 200);
    service.kill(SIGTERM);
    std::filesystem::remove_all(folder);
}
