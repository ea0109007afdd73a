/*
 * Drives edit boxes with simulated taps and typing on a headless host, then compares their text,
 * focus, shown label and delegate calls. Input goes through the host to the director's key
 * dispatcher, so focus is checked both on the box and on the dispatcher. Delegate calls are
 * appended to a list of strings, which lets one comparison cover content and order together. A box
 * has to be focused, by a tap or by a direct call, before typing reaches it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/Director.h"
#include "input/KeyDispatcher.h"
#include "scene/LabelFontCache.h"
#include "support/EngineFixture.h"
#include "ui/EditBox.h"

namespace glen::test {
namespace {
using Log = std::vector<std::string>;

// The name goes in front of each entry with no separator added: an empty name logs "begin", while
// "other:" logs "other:begin".
class RecordingDelegate : public EditBoxDelegate {
public:
    explicit RecordingDelegate(const std::string& name) : name_(name) {}
    void editBoxEditingDidBegin(EditBox*) override { log.push_back(name_ + "begin"); }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back(name_ + "end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back(name_ + "changed:" + text); }
    void editBoxReturn(EditBox*) override { log.push_back(name_ + "return"); }
    Log log;

private:
    std::string name_;
};

class EditBoxTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The picture has to be on disk before makeBox names it as the background.
        writePicture("edit_bg.9.png", 30, 30, {255, 255, 255, 255});
        box_ = makeBox({320, 600});
    }
    // The box is released while the engine is still up; the base class takes the engine down
    // afterwards.
    void TearDown() override {
        box_.reset();
        EngineFixture::TearDown();
    }
    // The position is the box's centre, so the box at (320, 600) covers x 195..445 and y 580..620.
    // Each new box reports to the shared delegate_ until a test gives it another.
    Ptr<EditBox> makeBox(Vec2 at) {
        auto box = EditBox::create({250, 40}, "edit_bg.9.png");
        box->setFont("Arial", 25);
        box->setDelegate(&delegate_);
        box->setPosition(at);
        scene()->addChild(box.get());
        return box;
    }
    KeyDispatcher& keys() { return Director::getInstance()->getKeyDispatcher(); }

    RecordingDelegate delegate_{""};
    Ptr<EditBox> box_;
};

TEST_F(EditBoxTest, TapFocusesAndATapElsewhereUnfocuses) {
    host().typeText("lost");
    EXPECT_EQ(box_->getText(), "") << "no focus, no text";
    host().tap({320, 600});
    EXPECT_TRUE(box_->isFocused());
    EXPECT_NE(keys().textFocus(), nullptr);
    host().typeText("ok");
    EXPECT_EQ(box_->getText(), "ok");
    host().tap({320, 300});
    EXPECT_FALSE(box_->isFocused());
    EXPECT_EQ(keys().textFocus(), nullptr);
    // The two typed letters arrive as one change, and the earlier "lost" leaves no entry at all.
    EXPECT_EQ(delegate_.log, (Log{"begin", "changed:ok", "end"}));

    box_->setEnabled(false);
    host().tap({320, 600});
    EXPECT_FALSE(box_->isFocused());
}

// A limit of 0 means no limit. "你好abc" is five characters but nine UTF-8 bytes, so a limit of 4
// keeps "你好ab", which is already eight bytes long.
TEST_F(EditBoxTest, MaximumLengthCountsCharactersNotBytes) {
    const struct {
        int max;
        const char* typed;
        const char* expected;
    } cases[] = {
        {0, "你好abc", "你好abc"},
        {4, "你好abc", "你好ab"},
        {2, "你好abc", "你好"},
        {3, "a\tb\nc", "abc"}, // control characters are dropped, not counted
        {0,
         "a\xFF\xE4"
         "b",
         "ab"}, // malformed bytes are dropped
    };
    // One box serves all the rows, so each row starts by emptying it and ends by giving up the
    // focus.
    for (auto& c : cases) {
        box_->setText("");
        box_->setMaxLength(c.max);
        box_->focus();
        host().typeText(c.typed);
        host().typeText("z"); // a full box takes no more
        // The extra "z" gets in where there is no limit. In the limited rows the first typing has
        // already filled the box, which shows that the limit holds for the whole text and not for
        // each piece typed.
        const std::string expected = c.max == 0 ? std::string(c.expected) + "z" : c.expected;
        EXPECT_EQ(box_->getText(), expected) << c.typed << " max " << c.max;
        box_->unfocus();
    }
    box_->setMaxLength(0);
    box_->setText("你好abc");
    // Five characters are in the box when the limit drops to 3, so two Chinese characters and one
    // Latin letter remain.
    box_->setMaxLength(3);
    EXPECT_EQ(box_->getText(), "你好a") << "lowering the limit cuts the text";
}

// getText() gives the real text and text() gives what is displayed. While the box is empty the
// placeholder is displayed unmasked in its own colour, even with the password flag set; typing
// switches the label to the mask and the font colour.
TEST_F(EditBoxTest, PasswordBoxShowsOneMaskPerCharacter) {
    box_->setInputFlag(EditBox::InputFlag::Password);
    box_->setPlaceHolder("输入密码");
    box_->setPlaceholderFontColor({141, 138, 97});
    box_->setFontColor({107, 66, 14});
    EXPECT_EQ(box_->text(), "输入密码");
    EXPECT_EQ(box_->getLabel()->getColor(), (Color3B{141, 138, 97}));
    box_->focus();
    host().typeText("你好abc");
    EXPECT_EQ(box_->getText(), "你好abc");
    const std::string masked = "●●●●●"; // one dot a character, never the text
    EXPECT_EQ(box_->text(), masked);
    EXPECT_EQ(box_->getLabel()->getString(), masked);
    EXPECT_EQ(box_->getLabel()->getColor(), (Color3B{107, 66, 14}));
    // Dropping the flag brings the real text back without retyping, so masking affects the display
    // and not the stored text.
    box_->setInputFlag(EditBox::InputFlag::None);
    EXPECT_EQ(box_->text(), "你好abc");
}

TEST_F(EditBoxTest, DelegateHearsBeginChangesEndAndReturnInOrder) {
    host().tap({320, 600});
    host().typeText("你a");
    // Backspace removes a whole character, not a byte: "你a" becomes "你", then empty, and the third
    // press finds nothing to remove.
    keys().backspace();
    keys().backspace();
    keys().backspace(); // nothing left: no call
    host().typeText("b");
    // Return gives up the focus first, so "end" is logged before "return".
    keys().returnKey();
    EXPECT_FALSE(box_->isFocused());
    keys().returnKey(); // no focus: nothing
    EXPECT_EQ(delegate_.log, (Log{"begin", "changed:你a", "changed:你", "changed:", "changed:b", "end", "return"}));

    // Focus moving to another box ends the first before the second begins.
    RecordingDelegate other("other:");
    auto second = makeBox({320, 400});
    // Replaces the shared delegate set by makeBox, so that each box writes to its own log.
    second->setDelegate(&other);
    delegate_.log.clear();
    host().tap({320, 600});
    host().tap({320, 400});
    EXPECT_FALSE(box_->isFocused());
    EXPECT_TRUE(second->isFocused());
    EXPECT_EQ(delegate_.log, (Log{"begin", "end"}));
    EXPECT_EQ(other.log, (Log{"other:begin"}));
    // Leaving the stage gives the focus up.
    second->removeFromParent();
    EXPECT_EQ(other.log, (Log{"other:begin", "other:end"}));
    EXPECT_EQ(keys().textFocus(), nullptr);
}

// The box is 200 wide and centred on x 320, so it covers 220..420. The sixteen characters at size
// 25 are meant to be wider than that.
TEST_F(EditBoxTest, LongTextStaysInsideTheBox) {
    auto plain = EditBox::create({200, 40}, "");
    plain->setFont("Arial", 25);
    plain->setPosition(320, 900);
    scene()->addChild(plain.get());
    plain->focus();
    host().typeText("一二三四五六七八九十一二三四五六");
    host().renderNow();
    int inside = 0;
    // Samples 100 points along the middle row, from 221 to 419, and counts those that differ from
    // the black background.
    for (float x = 221; x < 420; x += 2) inside += host().pixelAt({x, 900}) != 0x000000FFu;
    EXPECT_GT(inside, 10);
    // These points lie 5 and 20 units beyond each side, where text running over would show.
    for (float x : {200.f, 215.f, 425.f, 440.f}) EXPECT_EQ(host().pixelAt({x, 900}), 0x000000FFu) << x;
}

} // namespace
} // namespace glen::test
