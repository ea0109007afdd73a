// The two boxes where players type names, the leaderboard's nickname box and
// the pet panel's rename box, on the game's own fonts: a name the fonts cannot
// draw is refused there with a toast, and nothing is sent or written.
#include "OnlineScreenFixture.h"

#include "online/RanklevelLayer.h"
#include "squad/CwpzLayer_gaiming.h"

#include "data/ProfileKeys.h"
#include "data/RecordFiles.h"

#include "storage/KeyValueStore.h"
#include "ui/EditBox.h"

namespace {
glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

glen::EditBox* editBoxIn(glen::Node* node) {
    if (auto* box = dynamic_cast<glen::EditBox*>(node)) return box;
    for (auto& c : node->getChildren())
        if (auto* box = editBoxIn(c.get())) return box;
    return nullptr;
}

const char* kRefused = "名字含有无法显示的字符";

// Names refused by the rule (first two) or by the font (the last: U+9FC4 is a
// CJK ideograph the game's font has no glyph for).
const char* kUndrawable[] = {"火\xf0\x9f\x94\xa5", "\xe3\x81\x82\xe3\x81\x84", "\xe9\xbf\x84"};
} // namespace

class NameBoxes : public OnlineScreenFixture {};

TEST_F(NameBoxes, TheNicknameBoxSendsOnlyNamesTheFontsCanDraw) {
    signUpFresh("names@test.cn");
    const std::string before = store().getString(profile::nickname, "");
    auto board = RanklevelLayer::create();
    base()->addChild(board.get());
    frames(1);
    wait(0.5);
    for (const char* name : kUndrawable) {
        bridge().clear();
        board->changeNameCallback();
        frames(1);
        glen::EditBox* box = editBoxIn(board.get());
        ASSERT_NE(box, nullptr);
        box->setText(name);
        board->gaiming_enterCallBack();
        frames(2);
        EXPECT_EQ(toasts(), std::vector<std::string>{kRefused}) << name;
        EXPECT_FALSE(loggedPart("onChangeNameCallback")) << name;
        // The box stays open to mend the name.
        EXPECT_EQ(editBoxIn(board.get()), box);
        EXPECT_EQ(store().getString(profile::nickname, ""), before);
        board->gaiming_cancelCallBack();
        frames(1);
    }
    board->changeNameCallback();
    frames(1);
    editBoxIn(board.get())->setText("新名Ｆ");
    board->gaiming_enterCallBack();
    frames(3);
    EXPECT_TRUE(loggedPart("onChangeNameCallback"));
    EXPECT_EQ(store().getString(profile::nickname, ""), "新名Ｆ");
}

TEST_F(NameBoxes, ThePetRenameBoxKeepsANameTheFontsCannotDraw) {
    ASSERT_TRUE(RecordFiles::copyOnFirstRun());
    const std::string petFile = RecordFiles::writablePath(RecordFiles::kPetFile);
    const std::string before = RecordFiles::readValue(petFile, RecordFiles::petKey(0));
    ASSERT_FALSE(before.empty());
    auto dialog = CwpzLayer_gaiming::create();
    base()->addChild(dialog.get());
    dialog->choicepet(0);
    wait(0.5);
    glen::EditBox* box = editBoxIn(dialog.get());
    ASSERT_NE(box, nullptr);
    for (const char* name : kUndrawable) {
        bridge().clear();
        box->setText(name);
        dialog->gaiming_enterCallBack(nullptr);
        frames(1);
        EXPECT_EQ(toasts(), std::vector<std::string>{kRefused}) << name;
        EXPECT_EQ(RecordFiles::readValue(petFile, RecordFiles::petKey(0)), before) << name;
    }
    box->setText("小龙");
    dialog->gaiming_enterCallBack(nullptr);
    frames(1);
    EXPECT_NE(RecordFiles::readValue(petFile, RecordFiles::petKey(0)).find("小龙"), std::string::npos);
}
