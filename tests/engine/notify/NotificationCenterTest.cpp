/*
 * Checks which observers hear a post, in what order, and what happens when the list changes in the
 * middle of one. Observers are told apart by target address and name, with an optional sender as a
 * filter. A post returns how many observers it called, and the callbacks write to one list that
 * shows the order. The centre is shared by the whole process, so each test's observers are removed
 * afterwards.
 */
#include "notify/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glen::NotificationCenter;
using glen::Ref;

namespace {

struct Sender : Ref {};

class NotificationCenterTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The callbacks refer to the fixture, so none may stay in the shared centre after it is
        // gone.
        for (int i = 0; i < 4; ++i) center.removeAllObservers(&targets[i]);
    }
    NotificationCenter& center = NotificationCenter::shared();
    // Only the addresses matter, as identities; the values are not used.
    int targets[4] = {};
    std::vector<std::string> heard;
};

TEST_F(NotificationCenterTest, DeliversByNameInOrderAndFiltersBySender) {
    Sender a, b;
    center.addObserver(&targets[0], "weiboLoginSucceed", [&](Ref*) { heard.push_back("t0"); });
    center.addObserver(
        &targets[1], "weiboLoginSucceed", [&](Ref* o) { heard.push_back(o == &a ? "t1a" : "t1?"); }, &a);
    center.addObserver(&targets[2], "weixinLoginSucceed", [&](Ref*) { heard.push_back("t2"); });
    // Same target and name as the first observer, so it is ignored and "dup" is never heard.
    center.addObserver(&targets[0], "weiboLoginSucceed", [&](Ref*) { heard.push_back("dup"); });

    // Without a sender the filtered observer stays silent, giving 1. Sender a matches the filter,
    // giving 2, and b does not, giving 1 again.
    EXPECT_EQ(center.postNotification("weiboLoginSucceed"), 1u);
    EXPECT_EQ(center.postNotification("weiboLoginSucceed", &a), 2u);
    EXPECT_EQ(center.postNotification("weiboLoginSucceed", &b), 1u);
    EXPECT_EQ(center.postNotification("nobody"), 0u);
    EXPECT_EQ(heard, (std::vector<std::string>{"t0", "t0", "t1a", "t0"}));
}

TEST_F(NotificationCenterTest, RemovingATargetRemovesAllItsObservers) {
    center.addObserver(&targets[0], "x", [&](Ref*) { heard.push_back("x0"); });
    center.addObserver(&targets[0], "y", [&](Ref*) { heard.push_back("y0"); });
    center.addObserver(&targets[1], "x", [&](Ref*) { heard.push_back("x1"); });
    EXPECT_EQ(center.removeAllObservers(&targets[0]), 2u);
    center.postNotification("x");
    center.postNotification("y");
    EXPECT_EQ(heard, (std::vector<std::string>{"x1"}));
    center.removeObserver(&targets[1], "x");
    EXPECT_FALSE(center.hasObserver(&targets[1], "x"));
}

TEST_F(NotificationCenterTest, ObserversMayChangeTheListDuringAPost) {
    // t0 removes itself and t2, and adds t3; t1 runs; t2 must not; t3 waits for the next post.
    center.addObserver(&targets[0], "n", [&](Ref*) {
        heard.push_back("t0");
        // This removes the observer whose callback is running. The lines after it still use the
        // captures, so the centre must keep the callback alive until it returns.
        center.removeAllObservers(&targets[0]);
        center.removeObserver(&targets[2], "n");
        center.addObserver(&targets[3], "n", [&](Ref*) { heard.push_back("t3"); });
    });
    center.addObserver(&targets[1], "n", [&](Ref*) { heard.push_back("t1"); });
    center.addObserver(&targets[2], "n", [&](Ref*) { heard.push_back("t2"); });
    EXPECT_EQ(center.postNotification("n"), 2u);
    // Now t1 and the newly added t3 are left.
    EXPECT_EQ(center.postNotification("n"), 2u);
    EXPECT_EQ(heard, (std::vector<std::string>{"t0", "t1", "t1", "t3"}));
}

} // namespace
