// A fresh resource and writable folder (and so a fresh profile) for each test,
// a recording host bridge, every log line captured, and the hub's online
// fields cleared. Answers are delivered with deliverAll().
#pragma once

#include "shell/RecordingHostBridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class OnlineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the client at a service on this machine.
    static void useEndpoint(int port, const std::string& path = "/Service/TrailmarkService?wsdl");
    static constexpr const char* kNamespace = "http://trailmark.marbleglen.local/";

    // Delivers answers until none is in flight (answers may send further requests).
    static void deliverAll();

    RecordingHostBridge& bridge() { return *bridge_; }
    std::vector<std::string> toasts() const;
    const std::vector<std::string>& logLines() const { return logLines_; }
    bool logged(const std::string& line) const;
    // Lines that hold `secret` anywhere.
    std::vector<std::string> linesHolding(const std::string& secret) const;
    // Index of the first line equal to `line`, or -1.
    int logIndex(const std::string& line) const;

    static std::string slurp(const std::filesystem::path& file);
    static void writeFile(const std::filesystem::path& file, const std::string& text);
    std::filesystem::path writableFile(const char* name) const { return writable / name; }
    // A small pet or item record file as the game writes it.
    static std::string recordFileText(const std::string& prefix, int count);

    std::filesystem::path root, resources, writable;

private:
    RecordingHostBridge* bridge_ = nullptr;
    std::optional<std::string> savedEndpoint_; // restored after the test
    std::vector<std::string> logLines_;
};
