/*
 * Checks that plist text and PlistValue trees convert into each other without loss, in memory and
 * through a file. Malformed documents run as a parameterized suite in which each must give an
 * empty dictionary and one log line. The round-trip tests share one sample tree full of values
 * that a careless conversion would change. Two tests touch process-wide state, the log sink and
 * the search paths, and put it back once they are done with it.
 */
#include "resources/Plist.h"

#include "core/Log.h"
#include "resources/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using glen::Plist;
using glen::PlistValue;

namespace {

// Each entry aims at a way to lose data. The width 1 << 40 does not fit in 32 bits, a raw "\r\n"
// would reach the reader as "\n" under XML line-end rules, 2.0 could come back as an integer, and
// the empty array, dictionary and string could vanish.
PlistValue::Dictionary sampleTree() {
    PlistValue::Dictionary frame;
    frame["x"] = 12;
    frame["w"] = int64_t{1} << 40;
    PlistValue::Dictionary root;
    root["text"] = "a < b && c > \"d\" 'e'\r\nline\ttab";
    root["chinese"] = "获取公告失败，请检查网络 🐉";
    root["json"] = "[{\"name\":\"小火龙\",\"hp\":300}]\n";
    root["spaces"] = "  padded  ";
    root["empty"] = "";
    root["neg"] = -7;
    root["real"] = 0.1;
    root["whole"] = 2.0;
    root["yes"] = true;
    root["no"] = false;
    root["list"] = PlistValue::Array{PlistValue(1), PlistValue("two"), PlistValue(PlistValue::Array{})};
    root["frames"] = PlistValue::Dictionary{{"a.png", PlistValue(frame)}, {"b.png", PlistValue::Dictionary{}}};
    root["非ASCII键"] = 1;
    return root;
}

TEST(Plist, RoundTripKeepsEveryTypeAndText) {
    auto tree = sampleTree();
    std::string xml = Plist::serialize(tree);
    EXPECT_EQ(Plist::parse(xml), tree);
    // Deterministic: the same tree always gives the same bytes.
    EXPECT_EQ(Plist::serialize(Plist::parse(xml)), xml);
    // Searching backwards from position 0 can only match at index 0, so this is a prefix check.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC", 0), 0u);
    EXPECT_NE(xml.find("<plist version=\"1.0\">"), std::string::npos);
    EXPECT_NE(xml.find("&lt;"), std::string::npos);
    // Keys come out in byte order.
    EXPECT_LT(xml.find("<key>chinese</key>"), xml.find("<key>empty</key>"));
}

TEST(Plist, ReadsForeignFormattingAndSkipsUnsupportedTypes) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
  <dict>
    <key>pet0</key>   <string>[{"a":1}]</string>
    <key>when</key>   <date>2014-01-01T00:00:00Z</date>
    <key>n</key>      <integer> 42 </integer>
    <key>r</key>      <real>-1.5e3</real>
    <key>ent</key>    <string>&#x5C0F;&amp;<![CDATA[<raw>]]></string>
  </dict>
</plist>)";
    auto d = Plist::parse(xml);
    // Five keys are written but the date is skipped together with its key, which leaves four.
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(d["pet0"].asString(), "[{\"a\":1}]");
    EXPECT_EQ(d["n"].asInt(), 42);
    EXPECT_DOUBLE_EQ(d["r"].asReal(), -1500.0);
    // A character reference, an entity and a CDATA section join into one string, and the markup
    // inside the CDATA stays literal.
    EXPECT_EQ(d["ent"].asString(), "小&<raw>");
    EXPECT_TRUE(PlistValue(d)["when"].isNone());
}

struct BadCase {
    const char* name;
    const char* xml;
};
// GoogleTest finds this overload by argument type and prints the case name for a parameter instead
// of its raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class PlistMalformed : public ::testing::TestWithParam<BadCase> {};

TEST_P(PlistMalformed, GivesAnEmptyDictionaryAndOneLogLine) {
    std::vector<std::string> lines;
    glen::setLogSink([&](const std::string& l) { lines.push_back(l); });
    auto d = Plist::parse(GetParam().xml, "case.plist");
    // The sink refers to the local vector, so it is removed before the assertions: a failing
    // ASSERT returns early and would otherwise leave a dangling reference behind.
    glen::setLogSink({});
    EXPECT_TRUE(d.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("case.plist"), std::string::npos);
}

// The body of internalSubset is a valid empty dictionary, so there only the log line tells a
// refusal from a successful parse. The lambda at the end turns case names into test names, which
// must be unique and may not contain spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlistMalformed,
    ::testing::Values(
        BadCase{"empty", ""}, BadCase{"notXml", "hello"},
        BadCase{"truncated", "<plist version=\"1.0\"><dict><key>a</key><string>b</str"},
        BadCase{"wrongRoot", "<dict><key>a</key><string>b</string></dict>"},
        BadCase{"rootNotDict", "<plist version=\"1.0\"><array/></plist>"},
        BadCase{"keyWithoutValue", "<plist version=\"1.0\"><dict><key>a</key></dict></plist>"},
        BadCase{"badInteger", "<plist version=\"1.0\"><dict><key>a</key><integer>12x</integer></dict></plist>"},
        BadCase{"badReal", "<plist version=\"1.0\"><dict><key>a</key><real>one</real></dict></plist>"},
        BadCase{"entityDeclaration", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY boom \"xxxxxxxx\">]>"
                                     "<plist version=\"1.0\"><dict><key>a</key><string>&boom;</string></dict></plist>"},
        BadCase{"internalSubset", "<!DOCTYPE plist [<!ELEMENT plist ANY>]><plist version=\"1.0\"><dict/></plist>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Plist, FileRoundTripThroughTheWriterAndTheSearchPaths) {
    fs::path dir = fs::temp_directory_path() / ("glen_plist_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto saved = glen::FileUtils::instance().searchPaths();
    glen::FileUtils::instance().setSearchPaths({dir.string()});

    auto tree = sampleTree();
    ASSERT_TRUE(Plist::writeFile(tree, (dir / "sheet.plist").string()));
    // The writer took a full path, while the reader gets a bare name and finds it through the
    // search path set above.
    EXPECT_EQ(Plist::readFile("sheet.plist"), tree);
    EXPECT_TRUE(Plist::readFile("absent.plist").empty());

    glen::FileUtils::instance().setSearchPaths(saved);
    fs::remove_all(dir);
}

} // namespace
