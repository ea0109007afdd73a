/*
 * Gives each online test its own folders, profile, host bridge and log capture, and puts the
 * process-wide settings back afterwards. The client, log sink, bridge, hub and environment
 * variables are shared by the whole process, so SetUp resets what an earlier test may have left
 * and TearDown undoes what this one changed. Tests send requests, call deliverAll() to run the
 * callbacks, and then read the results through the toast, log and file helpers.
 */
#include "OnlineFixture.h"

#include "online/ServiceSettings.h"

#include "data/GameData.h"

#include "core/CompletionQueue.h"
#include "core/Log.h"
#include "net/HttpClient.h"
#include "resources/FileUtils.h"
#include "resources/Plist.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void OnlineFixture::SetUp() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() /
           ("marbleglen_online_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    // A folder left by a crashed run can have the same name once its process id is reused, so it
    // is removed before use.
    fs::remove_all(root);
    resources = root / "res";
    writable = root / "writable";
    fs::create_directories(resources);
    fs::create_directories(writable);
    glen::FileUtils::instance().setSearchPaths({resources.string()});
    glen::FileUtils::instance().setWritablePath(writable.string());
    // The factory copies a new account's record files come from.
    writeFile(resources / "petdataOriginal.xml", recordFileText("pet", 1));
    // With a count of 1 each factory file holds a single record, pet0 or item0.
    writeFile(resources / "itemdataOriginal.xml", recordFileText("item", 1));

    auto bridge = std::make_unique<RecordingHostBridge>();
    // Ownership moves to HostBridge on the next line; this raw pointer is only for reading the
    // recorded calls and is valid until another bridge is installed.
    bridge_ = bridge.get();
    HostBridge::install(std::move(bridge));
    // The sink captures this, so TearDown must remove it before the fixture is destroyed.
    glen::setLogSink([this](const std::string& line) { logLines_.push_back(line); });

    GameData* hub = GameData::shareGameData();
    hub->bulletinStr.clear();
    hub->g_meiriLibao = hub->g_jieriLibao = hub->g_huodongLibao = false;
    hub->pid_meiri.clear();
    hub->pid_jieri.clear();
    hub->pid_huodong.clear();
    // -1 marks a slot as untouched, so a test can tell a zero written by an answer from one never
    // written.
    hub->g_meiriItem.fill(-1);
    hub->g_meiriNum.fill(-1);
    hub->g_jieriItem.fill(-1);
    hub->g_jieriNum.fill(-1);
    hub->g_huodongItem.fill(-1);
    hub->g_huodongNum.fill(-1);
    hub->g_drawOdds.fill(0);
    hub->g_showBulletin = false;

    const char* endpoint = std::getenv(ServiceSettings::kEndpointVariable);
    // An unset variable is kept apart from one set to nothing, so TearDown knows whether to
    // restore or unset it.
    savedEndpoint_ = endpoint ? std::optional<std::string>(endpoint) : std::nullopt;
    ::setenv(ServiceSettings::kNamespaceVariable, kNamespace, 1);
    glen::HttpClient::instance().setTimeouts(5s, 10s);
}

void OnlineFixture::TearDown() {
    // Drain first: callbacks still in flight may log or show toasts, and need the sink and bridge
    // that the next lines remove.
    deliverAll();
    glen::setLogSink({});
    HostBridge::install(nullptr);
    if (savedEndpoint_)
        ::setenv(ServiceSettings::kEndpointVariable, savedEndpoint_->c_str(), 1);
    else
        ::unsetenv(ServiceSettings::kEndpointVariable);
    ::unsetenv(ServiceSettings::kNamespaceVariable);
    glen::HttpClient::instance().setTimeouts(30s, 60s);
    // SetUp does not change this; it is reset for tests that raise it themselves.
    glen::HttpClient::instance().setConnectionsPerHost(1);
    glen::FileUtils::instance().setSearchPaths({});
    fs::remove_all(root);
}

void OnlineFixture::useEndpoint(int port, const std::string& path) {
    ::setenv(ServiceSettings::kEndpointVariable, ("http://127.0.0.1:" + std::to_string(port) + path).c_str(), 1);
}

void OnlineFixture::deliverAll() {
    // The count is read again after each drain, because a delivered callback may have sent another
    // request.
    auto& queue = glen::CompletionQueue::instance();
    while (queue.outstanding() > 0) queue.drainInOrder();
}

std::vector<std::string> OnlineFixture::toasts() const {
    std::vector<std::string> out;
    for (const auto& call : bridge_->calls())
        if (call.method == "makeTextFun") out.push_back(call.text);
    return out;
}

bool OnlineFixture::logged(const std::string& line) const { return logIndex(line) >= 0; }

// Matches the whole line, while linesHolding() below searches inside lines.
int OnlineFixture::logIndex(const std::string& line) const {
    for (size_t i = 0; i < logLines_.size(); ++i)
        if (logLines_[i] == line) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> OnlineFixture::linesHolding(const std::string& secret) const {
    std::vector<std::string> out;
    for (const auto& line : logLines_)
        if (line.find(secret) != std::string::npos) out.push_back(line);
    return out;
}

std::string OnlineFixture::slurp(const fs::path& file) {
    // A file that cannot be opened reads as an empty string. Binary mode keeps line breaks as
    // stored, so texts can be compared byte for byte.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void OnlineFixture::writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string OnlineFixture::recordFileText(const std::string& prefix, int count) {
    // Keys run from prefix0 to prefix(count-1). For "pet" and 2 that gives pet0 with ap 10 and
    // pet1 with ap 11. Each value is JSON text ending in a line break, and the pet names hold
    // characters that the plist must escape.
    glen::PlistValue::Dictionary dict;
    for (int i = 0; i < count; ++i)
        dict[prefix + std::to_string(i)] =
            prefix == "pet" ? "[{\"ap\":" + std::to_string(10 + i) +
                                  ",\"exp\":0,\"hp\":300,\"level\":1,\"mp\":20,\"name\":\"火 & <" + std::to_string(i) +
                                  ">\",\"picture\":1,\"skills1\":1,\"skills2\":2,\"skills3\":0,\"type\":2}]\n"
                            : "[{\"amount\":" + std::to_string(i) + ",\"info\":\"x\",\"name\":\"item\",\"type\":1}]\n";
    return glen::Plist::serialize(dict);
}
