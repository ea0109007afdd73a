// The text tools of the service client: envelope and header lines, picking
// the result out of an answer, URL encoding and wide-text conversion.
#include "support/OnlineFixture.h"

#include "online/HttpUtils.h"
#include "online/ServiceSettings.h"

#include <cstdlib>

using HttpUtilsText = OnlineFixture;

namespace {
// Checks the text helpers of HttpUtils and the settings they depend on by comparing whole strings,
// so a single changed space fails. The path of a call is covered from both ends: envelope and
// header lines on the way out, then the XML node and the JSON number picked from an answer on the
// way back. Encoding, log excerpts, wide text and the host dialog are tested on their own. The
// settings come from process-wide environment variables, which a test must set or unset before it
// reads them.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body>    <";
// The two leading spaces belong to the envelope, as do the four before the last bracket of the
// head.
const std::string kTail = "  </soap:Body></soap:Envelope>";

// The result element lands in front of a fixed sibling, so a path can step right to "second"; with
// an empty argument that sibling becomes the first child.
std::string answerWith(const std::string& resultElement) {
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><loginResponse "
           "xmlns=\"ns\">" +
           resultElement + "<other>second</other></loginResponse></soap:Body></soap:Envelope>";
}
} // namespace

TEST_F(HttpUtilsText, EnvelopeJoinsTheTwelvePiecesWithTheirSpaces) {
    // The method name is used twice, in the opening and the closing tag, and the fragment goes in
    // as it is, without escaping.
    EXPECT_EQ(HttpUtils::buildEnvelope("login", "<email>a@b.cn</email><password>p</password>"),
              kHead +
                  "login xmlns=\"http://trailmark.marbleglen.local/\"><email>a@b.cn</email><password>p</password>   "
                  "</login>" +
                  kTail);
    // An empty fragment leaves only the three spaces inside the method element.
    EXPECT_EQ(HttpUtils::buildEnvelope("GetDraw", ""),
              kHead + "GetDraw xmlns=\"http://trailmark.marbleglen.local/\">   </GetDraw>" + kTail);
}

TEST_F(HttpUtilsText, HeaderLinesAreContentTypeThenUnquotedSoapAction) {
    // The namespace ends in a slash, so the method name is appended directly. The order matters to
    // callers that index the lines, as the settings test does with [1].
    EXPECT_EQ(HttpUtils::headerLines("login"),
              (std::vector<std::string>{"Content-Type: text/xml; charset=utf-8",
                                        "SOAPAction: http://trailmark.marbleglen.local/login"}));
}

TEST_F(HttpUtilsText, SettingsDefaultToTheLocalServiceAndYieldToTheEnvironment) {
    ::unsetenv(ServiceSettings::kEndpointVariable);
    ::unsetenv(ServiceSettings::kNamespaceVariable);
    EXPECT_EQ(ServiceSettings::endpoint(), "http://127.0.0.1:8080/Service/TrailmarkService?wsdl");
    EXPECT_EQ(ServiceSettings::serviceNamespace(), "http://trailmark.marbleglen.local/");
    ::setenv(ServiceSettings::kEndpointVariable, "https://game.example/Service/TrailmarkService?wsdl", 1);
    ::setenv(ServiceSettings::kNamespaceVariable, "http://other.example/", 1);
    // The new value shows at once, so the environment is read on each call and not kept from the
    // first one.
    EXPECT_EQ(ServiceSettings::endpoint(), "https://game.example/Service/TrailmarkService?wsdl");
    EXPECT_EQ(HttpUtils::headerLines("GetTop")[1], "SOAPAction: http://other.example/GetTop");
    // The answer deadline: only a positive whole number of milliseconds counts.
    ::unsetenv(ServiceSettings::kDeadlineVariable);
    EXPECT_EQ(ServiceSettings::answerDeadline(), std::nullopt);
    // "2s" is refused as a whole and not read as 2, and an empty value counts like an unset one.
    for (const char* wrong : {"", "0", "-5", "2s", "abc"}) {
        ::setenv(ServiceSettings::kDeadlineVariable, wrong, 1);
        EXPECT_EQ(ServiceSettings::answerDeadline(), std::nullopt) << wrong;
    }
    ::setenv(ServiceSettings::kDeadlineVariable, "2500", 1);
    EXPECT_EQ(ServiceSettings::answerDeadline(), std::chrono::milliseconds(2500));
    ::unsetenv(ServiceSettings::kDeadlineVariable);
}

TEST_F(HttpUtilsText, ExcerptKeepsTheStartAndNamesTheLength) {
    EXPECT_EQ(HttpUtils::excerpt("short"), "short");
    // A text of exactly the limit is kept whole, with no length added.
    const std::string exact(HttpUtils::kLogExcerptBytes, 'a');
    EXPECT_EQ(HttpUtils::excerpt(exact), exact);
    const std::string long_ = std::string(HttpUtils::kLogExcerptBytes, 'b') + "tail";
    // The length named is that of the full text, not of the part kept: a limit of 300 bytes plus
    // the 4 of "tail" gives 304.
    EXPECT_EQ(HttpUtils::excerpt(long_), std::string(HttpUtils::kLogExcerptBytes, 'b') + "... (304 bytes)");
    // A cut inside a character backs up to its start: no broken UTF-8 in the log.
    const std::string chinese = std::string(HttpUtils::kLogExcerptBytes - 1, 'c') + "火火";
    // 299 bytes of 'c' and two characters of 3 bytes make 305. A cut at 300 would keep one byte of
    // the first character, so it moves back to 299.
    EXPECT_EQ(HttpUtils::excerpt(chinese),
              std::string(HttpUtils::kLogExcerptBytes - 1, 'c') + "... (" + std::to_string(chinese.size()) + " bytes)");
}

// Down 2 and right 0 reach loginResult, three levels below the Envelope, so the count starts at
// the Body. Entities come back decoded, and an empty element gives no value rather than an empty
// text.
TEST_F(HttpUtilsText, NodeFromXmlFollowsDownThenRight) {
    struct Case {
        std::string text;
        int down, right;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {answerWith("<loginResult>{\"status\":1}</loginResult>"), 2, 0, "{\"status\":1}"},
        {answerWith("<loginResult>a &lt;b&gt; &amp; c</loginResult>"), 2, 0, "a <b> & c"},
        {answerWith("<loginResult>first</loginResult>"), 2, 1, "second"},
        {answerWith("<loginResult></loginResult>"), 2, 0, std::nullopt},
        {answerWith("<loginResult/>"), 2, 0, std::nullopt},
        {answerWith(""), 3, 0, std::nullopt},       // a missing element on the path
        {"this is not xml <<", 2, 0, std::nullopt}, // a body that is not XML
        {"", 2, 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpUtils::getNodeFromXML(c.text, c.down, c.right), c.expected) << c.text;
    EXPECT_TRUE(logged("loginResult = {\"status\":1}"));
    // A path that yields no text is logged too, as null.
    EXPECT_TRUE(logged("c=null"));
}

// The JSON is taken from the first opening brace to the last closing one, which strips the XML
// around it, or the brackets and the x in "[{\"status\":1}]x". Fractions are cut off, so 2.9 gives
// 2, and 1e12 is held to the largest int. Failures give 0, which a caller cannot tell from a
// status of 0 that was really sent.
TEST_F(HttpUtilsText, ValueFromJsonNeverReadsAMissingValueAsOne) {
    struct Case {
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {answerWith("<loginResult>{\"status\":1,\"userID\":7}</loginResult>"), 1}, // braces cut out of the XML
        {"{\"status\":0}", 0},
        {"{\"status\":2.9}", 2},
        {"{\"status\":\"1\"}", 0}, // a text is not a number
        {"{\"status\":true}", 0},
        {"{\"other\":1}", 0},   // JSON without the key
        {"status 1", 0},        // no braces
        {"{status:1}", 0},      // does not parse
        {"} {\"status\":1", 0}, // the last brace before the first
        {"[{\"status\":1}]x", 1},
        {"{\"status\":1e12}", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpUtils::getValueFromJson(c.text, "status"), c.expected) << c.text;
    EXPECT_TRUE(logged("status:1"));
    EXPECT_TRUE(logged("status:0"));
}

TEST_F(HttpUtilsText, UrlEncodeKeepsUnreservedBytesAndPercentEncodesTheRest) {
    // A space becomes a plus sign, so a real plus has to become %2B or decoding would turn it into
    // a space. The text with a zero byte is built with its length, as it would otherwise end after
    // the "a".
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a+b"},
        {"{", "%7B"},
        {"~._-", "~._-"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"}, // one Chinese character: three groups, upper-case digits
        {"<key>pet0</key>\n", "%3Ckey%3Epet0%3C%2Fkey%3E%0A"},
        {std::string("a\0b", 3), "a%00b"},
        {"Az09+%&", "Az09%2B%25%26"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(HttpUtils::UrlEncode(in), out);
        EXPECT_EQ(HttpUtils::UrlDecode(out), in);
    }
    // All 256 values make the round trip. Bytes from 0x80 up are negative where char is signed, so
    // the encoder must treat them as unsigned to get the right digits.
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    EXPECT_EQ(HttpUtils::UrlDecode(HttpUtils::UrlEncode(everyByte)), everyByte);
}

// Decoding accepts lower-case digits although encoding writes upper-case ones. A percent sign
// without two hex digits behind it is copied and reading goes on, so the plus in "%zz+x" still
// becomes a space.
TEST_F(HttpUtilsText, UrlDecodeCopiesWhatIsNotAnEscape) {
    EXPECT_EQ(HttpUtils::UrlDecode("%e4%b8%ad"), "\xE4\xB8\xAD");
    EXPECT_EQ(HttpUtils::UrlDecode("100%"), "100%");
    EXPECT_EQ(HttpUtils::UrlDecode("%4"), "%4");
    EXPECT_EQ(HttpUtils::UrlDecode("%zz+x"), "%zz x");
    EXPECT_EQ(HttpUtils::ToHex(0), '0');
    EXPECT_EQ(HttpUtils::ToHex(9), '9');
    EXPECT_EQ(HttpUtils::ToHex(10), 'A');
    EXPECT_EQ(HttpUtils::ToHex(15), 'F');
    EXPECT_EQ(HttpUtils::FromHex('7'), 7);
    EXPECT_EQ(HttpUtils::FromHex('B'), 11);
    EXPECT_EQ(HttpUtils::FromHex('f'), 15);
    // A character that is no hex digit gives 0, just as '0' does, so the result alone cannot
    // reveal a bad escape.
    EXPECT_EQ(HttpUtils::FromHex('#'), 0);
}

TEST_F(HttpUtilsText, WideTextBecomesUtf8) {
    // The table needs a wchar_t of 32 bits, since 0x1F600 does not fit in 16. For 0xE9 the low six
    // bits, 0x29, go into the second byte as A9 and the remaining 3 into the first as C3. 0x10FFFF
    // is the last code point encoded; one above it becomes a question mark.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"", ""},
        {L"abc", "abc"},
        {std::wstring(1, wchar_t(0xE9)), "\xC3\xA9"},
        {L"注册成功", "\xE6\xB3\xA8\xE5\x86\x8C\xE6\x88\x90\xE5\x8A\x9F"},
        {std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"},
        {std::wstring(1, wchar_t(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
        {std::wstring{L'a', wchar_t(0x110000), L'b'}, "a?b"},
        {std::wstring(1, wchar_t(0xD800)), "\xED\xA0\x80"}, // surrogates get no special treatment
    };
    for (const auto& [in, out] : cases) {
        // Old content shows that the output text is replaced and not appended to, even when the
        // input is empty.
        std::string converted = "stale";
        HttpUtils::WStrToUTF8(converted, in);
        EXPECT_EQ(converted, out);
    }
}

// Dialogs and toasts are given as wide text and reach the bridge converted; a toast is also
// written to the log.
TEST_F(HttpUtilsText, HostDialogsAndToastsGoThroughTheBridgeAsUtf8) {
    HttpUtils::showDialog(L"读取用户数据....");
    EXPECT_TRUE(bridge().dialogShowing());
    HttpUtils::hideDialog();
    EXPECT_FALSE(bridge().dialogShowing());
    HttpUtils::logAndToast(L"修改成功");
    EXPECT_EQ(bridge().lastToast(), "修改成功");
    EXPECT_TRUE(logged("修改成功"));
}

TEST_F(HttpUtilsText, AnswerRuleHidesTheDialogFirstAndStopsWithoutAnAnswer) {
    HttpUtils::showDialog(L"玩命登陆中....");
    const size_t before = logLines().size();
    // With no response the dialog must still go away, or it would stay over the screen. False
    // tells the handler not to read the response.
    EXPECT_FALSE(HttpUtils::answerSucceeded("onLoginCallback", nullptr, true));
    EXPECT_FALSE(bridge().dialogShowing());
    // Only the banner is logged in this case. The assertion also keeps back() from being read on
    // an empty log.
    ASSERT_EQ(logLines().size(), before + 1);
    EXPECT_EQ(logLines().back(), "----------------------------onLoginCallback---------------------------------");
}
