// What operators read: --quiet keeps warnings and errors only, JSON lines
// parse and carry the call's fields, and no caller-made text breaks a line.
#include "common/Logger.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

using namespace trailmark;

namespace {

// Checks the exact lines a Logger hands to its sink, in text and in JSON. Each test builds a
// Captured, logs through its logger and then inspects lines, so nothing has to be read back from a
// stream or file. The sink holds a pointer to the Captured itself, so the object must stay where
// it was built: after a move, lines would still go to the old address. Since lines is declared
// before logger, it outlives it.
struct Captured {
    std::vector<std::string> lines;
    std::unique_ptr<Logger> logger;
    Captured(Logger::Level level, Logger::Format format)
        : logger(std::make_unique<Logger>(
              level, [this](const std::string& line) { lines.push_back(line); }, format)) {}
};

TEST(LoggerTest, QuietKeepsWarningsErrorsAndFailedCallsOnly) {
    Captured quiet(Logger::Level::Quiet, Logger::Format::Text);
    quiet.logger->info("a request");
    quiet.logger->call({"198.51.100.7", "GetTop", "ok", 1.5, false});
    quiet.logger->warning("the database is slow");
    quiet.logger->error("the disk is full");
    quiet.logger->call({"198.51.100.7", "UpdateUserInfo", "failed: connection lost", 2.25, true});
    quiet.logger->notice("trailmark-service stopped");
    // Two of the six entries are dropped: the info and the call whose last field is false. A
    // notice still passes at Quiet, so four lines remain, in the order they were logged.
    ASSERT_EQ(quiet.lines.size(), 4u);
    EXPECT_NE(quiet.lines[0].find(" warning the database is slow"), std::string::npos) << quiet.lines[0];
    EXPECT_NE(quiet.lines[1].find(" error the disk is full"), std::string::npos) << quiet.lines[1];
    EXPECT_NE(quiet.lines[2].find(" warning 198.51.100.7 UpdateUserInfo failed: connection lost 2.25 ms"),
              std::string::npos)
        << quiet.lines[2];
    EXPECT_NE(quiet.lines[3].find("stopped"), std::string::npos);
}

TEST(LoggerTest, JsonLinesParseAndCarryTheCallsFields) {
    Captured json(Logger::Level::Info, Logger::Format::Json);
    json.logger->call({"2001:db8::1", "login", "status \"1\"\nforged", 12.5, false});
    json.logger->warning("libpq says: first\nsecond");
    ASSERT_EQ(json.lines.size(), 2u);
    Json::Value call, warning;
    Json::Reader reader;
    ASSERT_TRUE(reader.parse(json.lines[0], call)) << json.lines[0];
    EXPECT_EQ(call["level"].asString(), "info");
    EXPECT_EQ(call["client"].asString(), "2001:db8::1");
    EXPECT_EQ(call["call"].asString(), "login");
    EXPECT_EQ(call["status"].asString(), "status \"1\"\nforged");
    EXPECT_DOUBLE_EQ(call["latency_ms"].asDouble(), 12.5);
    EXPECT_TRUE(call["time"].asString().ends_with("Z"));
    ASSERT_TRUE(reader.parse(json.lines[1], warning)) << json.lines[1];
    EXPECT_EQ(warning["level"].asString(), "warning");
    EXPECT_EQ(warning["message"].asString(), "libpq says: first\nsecond");
    // The parsed values above do contain a newline, so the raw line must carry it as an escape.
    for (const auto& line : json.lines) EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST(LoggerTest, TextLinesTurnBreaksIntoBlanksAndEscapeOtherControls) {
    Captured text(Logger::Level::Info, Logger::Format::Text);
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the e of "end" would join \x01.
    text.logger->info("first\nsecond\r\tthird\x01"
                      "end\x7f");
    ASSERT_EQ(text.lines.size(), 1u);
    const auto& line = text.lines[0];
    // Each break becomes one blank, so \r\t leaves two.
    EXPECT_NE(line.find("first second  third\\x01end\\x7f"), std::string::npos) << line;
    EXPECT_EQ(line.find('?'), std::string::npos) << line;
}

} // namespace
