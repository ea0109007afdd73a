// Rules that need no running service: the e-mail rule, record-text decoding,
// the login throttle's timing and the XML escaping of answers.
#include "ops/RecordText.h"
#include "security/EmailRule.h"
#include "security/LoginThrottle.h"
#include "soap/XmlEscape.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace trailmark;
using namespace std::chrono_literals;

// Exercises the small rule classes directly, without a server or database. EmailRule, RecordText
// and the XML escaping are plain functions of their input, so they are checked with tables and
// single values. LoginThrottle keeps state, and its tests drive it in the order a login does:
// waitBeforeAttempt first, then recordFailure, recordSuccess or abandonAttempt. A ManualClock
// supplies the time, so pauses and locks pass by advancing it.
TEST(EmailRuleTest, AcceptsAndRefusesLikeTheGame) {
    struct Case {
        const char* email;
        // The verdict expected of isLegal for the address as it stands, before canonicalKey
        // changes anything.
        bool legal;
    };
    const Case cases[] = {
        {"player@example.com", true},
        {"first.last@example.com", true},   // a dot before the at sign is not counted
        {"a_b-c@mail.example.co.uk", true}, // three dots after the at sign
        {"a@b.c.d.e.f", false},             // four dots after the at sign
        {"a..b@example.com", false},
        {"a@.example.com", false},
        {"-a@example.com", false},
        {"a@example.com-", false},
        {"a@example.com.", false},
        {"a@b@example.com", false},
        {"a@example", false},
        {"a+b@example.com", false},
        {"\xE7\x8E\xA9@example.com", false}, // non-ASCII
        {"a'; DROP TABLE accounts;--@x.com", false},
        {"", false},
    };
    // An illegal address yields false, including the empty one and the one with bytes outside
    // ASCII.
    for (const auto& c : cases) EXPECT_EQ(EmailRule::isLegal(c.email), c.legal) << c.email;
    // Upper and lower case give the same key, so two spellings of one address cannot count as two.
    EXPECT_EQ(EmailRule::canonicalKey("Player@Example.COM"), "player@example.com");
}

TEST(RecordTextTest, DecodesTheGamesUrlEncoding) {
    // A plus becomes a space, hex digits count in either case, and the unreserved characters . _ ~
    // - pass through. The bytes E4 BD A0 come out as raw UTF-8.
    EXPECT_EQ(RecordText::urlDecode("a+b%7B%e4%BD%A0~._-").value(), "a b{\xE4\xBD\xA0~._-");
    // An escape cut short or without hex digits makes the whole text undecodable. The caller gets
    // an empty optional, not a partial result.
    EXPECT_FALSE(RecordText::urlDecode("%7").has_value());
    EXPECT_FALSE(RecordText::urlDecode("%zz").has_value());
    EXPECT_TRUE(RecordText::isStorableDocument("<?xml version=\"1.0\"?><plist><dict/></plist>"));
    // A document type declaration is part of an ordinary property list header, so it must not lead
    // to refusal.
    EXPECT_TRUE(
        RecordText::isStorableDocument("<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist/>"));
    // Storable means well-formed: tags have to match, and bare text is no document.
    EXPECT_FALSE(RecordText::isStorableDocument("<plist><dict></plist>"));
    EXPECT_FALSE(RecordText::isStorableDocument("not xml"));
    // XML 1.0 forbids this control character even inside an element. The next case ends in the
    // middle of a two-byte UTF-8 sequence.
    EXPECT_FALSE(RecordText::isStorableDocument("<a>\x01</a>"));
    EXPECT_FALSE(RecordText::isStorableDocument("<a>\xC3</a>"));
}

TEST(XmlEscapeTest, KeepsAnswersWellFormedAndJsonReadable) {
    // Quotes stay as they are in element text, which keeps JSON answers legible. The carriage
    // return needs a character reference because an XML parser would otherwise turn it into a line
    // feed.
    EXPECT_EQ(xmlEscapeText("<a href=\"x\">&'\r"), "&lt;a href=\"x\"&gt;&amp;'&#13;");
    // Inside an attribute value both kinds of quote could end the value, so both are escaped
    // there.
    EXPECT_EQ(xmlEscapeAttribute("\"'<"), "&quot;&apos;&lt;");
    // A control character XML cannot carry is replaced by U+FFFD, the bytes EF BF BD. The literal
    // is split because the b would otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(xmlEscapeText(std::string("a\x01"
                                        "b",
                                        3)),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(LoginThrottleTest, PausesGrowThenLockAndAreForgotten) {
    ManualClock clock;
    LoginThrottle throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    const auto policy = LoginThrottle::accountPolicy();
    const std::string from = "10.0.0.1";
    // The free failures cost nothing: each is followed by an attempt that may go ahead at once.
    for (int i = 0; i < policy.freeFailures; ++i) {
        EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0);
        throttle.recordFailure("a@x.com", from);
    }
    // Still no wait after exactly freeFailures failures. The next one is the first to bring a
    // pause.
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0);
    throttle.recordFailure("a@x.com", from);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), policy.firstPauseMs);
    // Advancing by exactly the pause is enough, so the end of a pause is not part of it.
    clock.advance(std::chrono::milliseconds(policy.firstPauseMs));
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0);
    throttle.recordFailure("a@x.com", from);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 2 * policy.firstPauseMs); // doubled

    // Keep failing until the lock-out.
    for (int failures = policy.freeFailures + 2; failures < policy.lockAfterFailures; ++failures) {
        // Two failures past the free ones are already counted, which is why the loop starts at
        // freeFailures + 2. It brings the total to lockAfterFailures, moving on by the longest
        // pause each time.
        clock.advance(std::chrono::milliseconds(policy.maxPauseMs));
        throttle.recordFailure("a@x.com", from);
    }
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), policy.lockMs);
    EXPECT_EQ(throttle.waitBeforeAttempt("other@x.com", from), 0);   // other accounts are not affected
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", "10.0.0.2"), 0); // nor the account from elsewhere

    // Once the lock has run out and the forgetting time has passed as well, the old count is gone.
    // A single new failure then brings no pause.
    clock.advance(std::chrono::milliseconds(policy.lockMs + policy.forgetAfterMs + 1));
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0);
    throttle.recordFailure("a@x.com", from);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0); // counting starts again
}

TEST(LoginThrottleTest, StrangersGuessingNeverLockTheOwnerOut) {
    ManualClock clock;
    LoginThrottle throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    const auto pair = LoginThrottle::accountPolicy();
    const auto wide = LoginThrottle::accountWidePolicy();
    ASSERT_EQ(throttle.waitBeforeAttempt("a@x.com", "10.0.0.1"), 0);
    throttle.recordSuccess("a@x.com", "10.0.0.1"); // the owner's address

    // One stranger guesses until locked out, renewing the lock again and again.
    for (int i = 0; i < 3 * pair.lockAfterFailures; ++i) {
        clock.advance(std::chrono::milliseconds(pair.maxPauseMs));
        throttle.recordFailure("a@x.com", "10.6.6.6");
    }
    // The guesses went far past the lock threshold. The bound allows one longest pause of slack
    // instead of demanding the full lock time.
    EXPECT_GE(throttle.waitBeforeAttempt("a@x.com", "10.6.6.6"), pair.lockMs - pair.maxPauseMs);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", "10.0.0.1"), 0);
    // The wait of 0 just above opened an attempt. Giving it up keeps it from counting as a pending
    // failure in the checks that follow.
    throttle.abandonAttempt("a@x.com", "10.0.0.1");

    // Guesses spread over many addresses slow the account down for everyone
    // but the owner's address, and never lock it.
    for (int i = 0; i < 100; ++i)
        throttle.recordFailure("a@x.com", "10.7." + std::to_string(i / 100) + "." + std::to_string(i % 100));
    // This address has no failures of its own, so the wait can come only from the count kept for
    // the account across addresses. Its ceiling is the longest pause of the account-wide policy.
    const auto wait = throttle.waitBeforeAttempt("a@x.com", "10.8.0.1");
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, wide.maxPauseMs);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", "10.0.0.1"), 0);
}

TEST(LoginThrottleTest, OneAddressTryingManyAccountsIsSlowedToo) {
    ManualClock clock;
    LoginThrottle throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    const auto policy = LoginThrottle::addressPolicy();
    // Each failure names a different account, so no pair of account and address gets beyond one.
    // Only the count for the address reaches freeFailures + 1.
    for (int i = 0; i <= policy.freeFailures; ++i)
        throttle.recordFailure("user" + std::to_string(i) + "@x.com", "10.9.9.9");
    EXPECT_GT(throttle.waitBeforeAttempt("fresh@x.com", "10.9.9.9"), 0);
    EXPECT_EQ(throttle.waitBeforeAttempt("fresh@x.com", "10.9.9.8"), 0);
}

TEST(LoginThrottleTest, SuccessClearsTheAccountsCount) {
    ManualClock clock;
    LoginThrottle throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    for (int i = 0; i < 3; ++i) throttle.recordFailure("a@x.com", "10.0.0.1");
    throttle.recordSuccess("a@x.com", "10.0.0.1");
    // With the three earlier failures cleared by the success, this counts as the first one and not
    // the fourth.
    throttle.recordFailure("a@x.com", "10.0.0.1");
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", "10.0.0.1"), 0);
}

TEST(LoginThrottleTest, AttemptsStillBeingCheckedCountAsFailures) {
    ManualClock clock;
    LoginThrottle throttle(clock, LoginThrottle::accountPolicy(), LoginThrottle::addressPolicy());
    const auto policy = LoginThrottle::accountPolicy();
    const std::string from = "10.0.0.9";
    // Guesses sent at once: only as many go ahead as could fail before a pause.
    for (int i = 0; i <= policy.freeFailures; ++i) EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0) << i;
    // A wait of 0 also reserves a place. The freeFailures + 1 attempts above are still open and
    // are counted as if they had failed, so the next one is told to wait.
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), policy.firstPauseMs);
    EXPECT_EQ(throttle.waitBeforeAttempt("b@x.com", from), 0); // other accounts are not affected
    // An attempt whose check broke down frees its place.
    throttle.abandonAttempt("a@x.com", from);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0);
    // These failures settle the attempts left open above. They take over the reserved places
    // instead of adding to them, so the wait is the first pause and not a longer one.
    for (int i = 0; i <= policy.freeFailures; ++i) throttle.recordFailure("a@x.com", from);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), policy.firstPauseMs);
    // Once the pause is over, one attempt at a time.
    clock.advance(std::chrono::milliseconds(policy.firstPauseMs));
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0);
    EXPECT_GT(throttle.waitBeforeAttempt("a@x.com", from), 0);
    // Success removes the count together with the pause, so the next attempt starts at once.
    throttle.recordSuccess("a@x.com", from);
    EXPECT_EQ(throttle.waitBeforeAttempt("a@x.com", from), 0);
}
