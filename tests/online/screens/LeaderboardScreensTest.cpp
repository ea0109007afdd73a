// The two leaderboard panels against the seeded service: both boards, the
// tabs, the player's own row, scrolling 50 rows through reused cells, the
// nickname overlay, and the cases a signed-out player and odd answers give.
#include "OnlineScreenFixture.h"

#include <cstdlib>

#include "NodeLookup.h"
#include "combat/LostLayer.h"
#include "combat/ResultCommon.h"
#include "combat/WinLayerNext_wjms.h"
#include "data/GameData.h"
#include "data/ProfileKeys.h"
#include "director/Director.h"
#include "map/LevelScene.h"
#include "online/RankingLayer.h"
#include "online/RanklevelLayer.h"
#include "online/RanklistLayer.h"
#include "online/ServiceSettings.h"
#include "storage/KeyValueStore.h"
#include "ui/MenuItem.h"
#include "widgets/ScreenHelpers.h"

namespace {

glen::KeyValueStore& store() { return glen::KeyValueStore::shared(); }

// Null when the child under that tag is not a T. The tests use the result without a check, so tag
// and type have to match the cells RanklistLayer builds.
template <class T>
T* tagged(glen::Node* cell, int tag) {
    return dynamic_cast<T*>(cell->getChildByTag(tag));
}

} // namespace

// Adds list scrolling to the shared online fixture. Tests pass in the list itself, because a panel
// can hold two of them, each with its own "tableView".
class LeaderboardScreens : public OnlineScreenFixture {
protected:
    // Scrolls the list by dragging its table up, `times` drags of 300 points.
    void scrollDown(RanklistLayer* list, int times) {
        glen::TableView* table = named<glen::TableView>(list, "tableView");
        // The point is in the table's own space and is converted to world space, where the drags
        // take place. Larger y is higher, so going from y - 150 to y + 150 pulls the content up
        // and brings later rows into view.
        const glen::Vec2 centre = table->convertToWorldSpace({272, 204});
        for (int i = 0; i < times; ++i) drag({centre.x, centre.y - 150}, {centre.x, centre.y + 150});
        wait(2); // deceleration and bounce settle
    }
};

// Walks one panel through its whole life: opened from the map, scrolled, switched to the kills tab
// and back, closed with Back. The steps depend on each other, since the texts expected after a
// switch come from the answers fetched at opening.
TEST_F(LeaderboardScreens, WorldMapBoardShowsBothBoardsSwitchesTabsAndScrollsFiftyRowsThroughReusedCells) {
    const SeededPlayer& me = players()[10]; // 11th by score and by kills
    signIn(me.email, me.password);
    auto map = LevelScene::create();
    show(map.get());
    frames(2);
    tapNode(buttonShowing(map.get(), "level_bangzhu.png"));
    frames(1); // the two GetTop answers
    wait(0.5);
    auto* board = childOf<RanklevelLayer>(map.get());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getZOrder(), 999);
    // The flag is false while the panel is open and must be true again once Back has closed it,
    // which the end of this test checks.
    EXPECT_FALSE(GameData::shareGameData()->g_noPopup);

    // Both lists exist and are filled from the start; the tabs only change which one is visible.
    // That is why the kills rows can be checked here before their tab has been pressed.
    RanklistLayer* scores = named<RanklistLayer>(board, "scoreList");
    RanklistLayer* kills = named<RanklistLayer>(board, "killList");
    ASSERT_EQ(scores->rows().size(), 50u); // the service lists the best 50 of the 60
    ASSERT_EQ(kills->rows().size(), 50u);
    // One index serves both boards, so the seeded players must be in the same order by score and
    // by kills. Changing one player's kills without keeping that order breaks this loop.
    for (size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(scores->rows()[i]->getName(), players()[i].nickname);
        EXPECT_EQ(scores->rows()[i]->getValue(), players()[i].score);
        EXPECT_EQ(kills->rows()[i]->getValue(), players()[i].kills);
    }
    EXPECT_EQ(named<glen::LabelTTF>(board, "nicknameText")->getString(), me.nickname);
    EXPECT_EQ(named<glen::LabelTTF>(board, "rankText")->getString(), "排名: 11");
    EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), "最高分数：" + std::to_string(me.score));
    // At opening the heading has no colon, while after a trip through the tabs the same board
    // shows "分数：". The two expected strings differ on purpose and cannot share one constant.
    EXPECT_EQ(named<glen::LabelTTF>(board, "valueHead")->getString(), "分数");
    EXPECT_TRUE(scores->isVisible());
    EXPECT_FALSE(kills->isVisible());
    // The tab of the board on show is disabled and the other enabled; the pair swaps with each
    // switch.
    EXPECT_FALSE(named<glen::Menu>(board, "normalTabMenu")->isEnabled());
    EXPECT_TRUE(named<glen::Menu>(board, "endlessTabMenu")->isEnabled());

    Json::Value dump = snapshot("01_normal_board");
    EXPECT_EQ(nodesWithText(dump, "player01").size(), 1u);
    EXPECT_EQ(nodesWithText(dump, "10000").size(), 1u);
    EXPECT_EQ(nodesWithTexture(dump, "jieshu/rank_pt.png").size(), 1u);
    for (int medal = 1; medal <= 3; ++medal)
        EXPECT_EQ(nodesWithTexture(dump, "jieshu/rank_medal_" + std::to_string(medal) + ".png").size(), 1u) << medal;
    EXPECT_TRUE(nodesWithText(dump, "player50").empty()); // far below the view: not built

    // Cells exist only for the rows in view; scrolling to the end reuses them.
    const int builtAtOpening = scores->cellsBuilt();
    // A handful of cells for 50 rows: the count follows the height of the view, not the length of
    // the list.
    EXPECT_LE(builtAtOpening, 6);
    // 20 drags of 300 points ask for 6000 points of travel, meant to be more than the list needs,
    // so that it comes to rest on its last row.
    scrollDown(scores, 20);
    // Indexes start at 0, so the 50th row is 49. The lookup gives a cell only if that row is
    // currently built, which makes it the test for having reached the end.
    glen::TableViewCell* last = named<glen::TableView>(scores, "tableView")->cellAtIndex(49);
    ASSERT_NE(last, nullptr) << "the table did not reach its end";
    EXPECT_EQ(tagged<glen::LabelTTF>(last, RanklistLayer::kRankTag)->getString(), "50");
    EXPECT_EQ(tagged<glen::LabelTTF>(last, RanklistLayer::kNameTag)->getString(), "player50");
    // The medal sprite stays in the cell and is hidden, not removed. A reused cell may have shown
    // one of the first three rows before, so each refill has to set the visibility again.
    EXPECT_FALSE(tagged<glen::Sprite>(last, RanklistLayer::kMedalTag)->isVisible());
    // Two extra cells are allowed for rows partly in view during a drag: 6 at opening would permit
    // 8 in all, far below one cell per row.
    EXPECT_LE(scores->cellsBuilt(), builtAtOpening + 2);
    ::testing::Test::RecordProperty("rank_cells_built_for_50_rows", scores->cellsBuilt());
    snapshot("02_normal_board_scrolled");

    tapNode(firstItem(named<glen::Menu>(board, "endlessTabMenu")));
    frames(1);
    EXPECT_EQ(named<glen::Sprite>(board, "title")->textureName(), "jieshu/rank_wj.png");
    EXPECT_EQ(named<glen::LabelTTF>(board, "valueHead")->getString(), "杀敌：");
    // This player is 11th on both boards, so the rank text reads the same after the switch. The
    // heading above and the best value below are what tell the two boards apart.
    EXPECT_EQ(named<glen::LabelTTF>(board, "rankText")->getString(), "排名: 11");
    EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), "最高杀敌：" + std::to_string(me.kills));
    EXPECT_FALSE(scores->isVisible());
    EXPECT_TRUE(kills->isVisible());
    EXPECT_TRUE(named<glen::Menu>(board, "normalTabMenu")->isEnabled());
    EXPECT_FALSE(named<glen::Menu>(board, "endlessTabMenu")->isEnabled());
    // The chosen tab stands out; the other is dimmed.
    EXPECT_EQ(firstItem(named<glen::Menu>(board, "endlessTabMenu"))->getChildren().front()->getOpacity(), 255);
    // The chosen tab is marked in two ways: its item is scaled above 1 and its image is fully
    // opaque. The other goes back to a scale of exactly 1 and a lower opacity.
    EXPECT_GT(firstItem(named<glen::Menu>(board, "endlessTabMenu"))->getScale(), 1.0f);
    EXPECT_LT(firstItem(named<glen::Menu>(board, "normalTabMenu"))->getChildren().front()->getOpacity(), 255);
    EXPECT_EQ(firstItem(named<glen::Menu>(board, "normalTabMenu"))->getScale(), 1.0f);
    dump = snapshot("03_endless_board");
    EXPECT_EQ(nodesWithText(dump, "500").size(), 1u);

    tapNode(firstItem(named<glen::Menu>(board, "normalTabMenu")));
    frames(1);
    EXPECT_EQ(named<glen::Sprite>(board, "title")->textureName(), "jieshu/rank_pt.png");
    EXPECT_EQ(named<glen::LabelTTF>(board, "valueHead")->getString(), "分数：");
    EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), "最高分数：" + std::to_string(me.score));

    back();
    wait(0.5);
    EXPECT_EQ(childOf<RanklevelLayer>(map.get()), nullptr);
    EXPECT_TRUE(GameData::shareGameData()->g_noPopup);
    // A signed-in player gets no message at all on this path; the sign-in message belongs to the
    // signed-out cases further down.
    EXPECT_TRUE(toasts().empty());
}

// Opens the panel through the result screens' helper, without building a result screen. Type 1
// gives the score board and type 2 the kills board, each with its own title, heading and best
// text.
TEST_F(LeaderboardScreens, ResultScreensOpenTheBoardOfTheirMode) {
    const SeededPlayer& me = players()[2];
    signIn(me.email, me.password);
    struct Case {
        int type;
        bool endlessRun;
        const char* title;
        const char* head;
        std::string best;
    };
    for (const Case& c : {Case{1, false, "jieshu/rank_pt.png", "分数：", "最高分数：" + std::to_string(me.score)},
                          Case{2, true, "jieshu/rank_wj.png", "杀敌：", "最高杀敌：" + std::to_string(me.kills)}}) {
        // Set to agree with the type passed on the next line, as it would be after a real run of
        // that mode.
        GameData::shareGameData()->g_wjms = c.endlessRun;
        outcome::openLeaderboard(base(), c.type);
        frames(1);
        wait(0.5);
        auto* board = childOf<RankingLayer>(base());
        ASSERT_NE(board, nullptr) << c.type;
        EXPECT_EQ(named<RanklistLayer>(board, "list")->rows().size(), 50u);
        EXPECT_EQ(named<glen::Sprite>(board, "title")->textureName(), c.title);
        EXPECT_EQ(named<glen::LabelTTF>(board, "valueHead")->getString(), c.head);
        // Index 2 in the seeded list is third place, on both boards.
        EXPECT_EQ(named<glen::LabelTTF>(board, "rankText")->getString(), "排名: 3");
        EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), c.best);
        EXPECT_EQ(board->getOpacity(), 0); // no dimming of its own
        snapshot("result_board_" + std::to_string(c.type));
        // Closing the panel also clears the way for the next case, which looks for a RankingLayer
        // under the same base.
        tapNode(firstItem(named<glen::Menu>(board, "closeMenu")));
        wait(0.5);
        EXPECT_EQ(childOf<RankingLayer>(base()), nullptr) << c.type;
    }
}

// Presses the real buttons on the loss and endless result screens. Both the ranking and the share
// button lead to the same board, and nobody is signed in, so each press also brings the sign-in
// message.
TEST_F(LeaderboardScreens, ResultScreensRankingAndShareButtonsOpenTheBoard) {
    struct Case {
        const char* screen;
        const char* button;
        int type;
    };
    for (const Case& c : {Case{"loss", "jieshu/paihb.png", 1}, Case{"loss", "jieshu/win_fenxiang.png", 1},
                          Case{"endless", "jieshu/paihb.png", 2}, Case{"endless", "jieshu/win_fenxiang.png", 2}}) {
        const bool endless = std::string(c.screen) == "endless";
        GameData::shareGameData()->g_wjms = endless;
        glen::Ptr<glen::Layer> screen;
        if (endless)
            screen = WinLayerNext_wjms::create();
        else
            screen = LostLayer::create();
        ASSERT_TRUE(screen) << c.screen;
        base()->addChild(screen.get(), 10);
        // The tap goes to where the button is at that moment, so the panel must have stopped
        // moving first.
        wait(1.5); // the panel has bounced into place
        // Drops whatever was recorded while the screen was built, since the toasts are compared
        // below as a whole list and one earlier entry would fail it.
        bridge().clear();
        glen::MenuItem* button = buttonShowing(screen.get(), c.button);
        ASSERT_NE(button, nullptr) << c.screen << " " << c.button;
        tapNode(button);
        frames(1);
        // The board is a child of the result screen, so removing the screen at the end of the pass
        // takes the board with it.
        auto* board = childOf<RankingLayer>(screen.get());
        ASSERT_NE(board, nullptr) << c.screen << " " << c.button;
        // The board's kind shows in its value column: scores or kills.
        EXPECT_EQ(named<glen::LabelTTF>(board, "valueHead")->getString(), c.type == 1 ? "分数：" : "杀敌：");
        EXPECT_EQ(named<RanklistLayer>(board, "list")->rows().size(), 50u);
        EXPECT_EQ(toasts(), std::vector<std::string>{"找不到用户信息，请登录"}) << c.screen << " " << c.button;
        screen->removeFromParent(true);
        frames(1);
    }
}

// Feeds answers straight into the list's parser to separate the position shown from the number the
// answer carries.
TEST_F(LeaderboardScreens, RowsShowTheirPositionWithMedalsOnTheFirstThree) {
    auto board = RankingLayer::create(1);
    base()->addChild(board.get());
    // Lets the panel's own request be answered first; an answer arriving after parseXML would
    // replace the rows set by hand.
    frames(1);
    RanklistLayer* list = named<RanklistLayer>(board, "list");
    // The answer's own numbers are not what the board shows.
    list->parseXML("<top rank=\"\" myscore=\"\"><row><rank>7</rank><name>a</name><value>40</value></row>"
                   "<row><rank>3</rank><name>b</name><value>30</value></row>"
                   "<row><rank>9</rank><name>c</name><value>20</value></row>"
                   "<row><rank>1</rank><name>d</name><value>10</value></row></top>");
    frames(1);
    struct Row {
        const char* rank;
        const char* medal; // none: hidden
        const char* name;
        const char* value;
    };
    const Row expected[] = {{"1", "jieshu/rank_medal_1.png", "a", "40"},
                            {"2", "jieshu/rank_medal_2.png", "b", "30"},
                            {"3", "jieshu/rank_medal_3.png", "c", "20"},
                            {"4", nullptr, "d", "10"}};
    for (size_t i = 0; i < 4; ++i) {
        glen::TableViewCell* cell = named<glen::TableView>(list, "tableView")->cellAtIndex(i);
        ASSERT_NE(cell, nullptr) << i;
        // The row keeps the answer's number while its label shows the position. The second row,
        // for example, holds 3 but reads "2" and wears the second medal.
        EXPECT_EQ(list->rows()[i]->getNumber(), std::vector<int>({7, 3, 9, 1})[i]);
        EXPECT_EQ(tagged<glen::LabelTTF>(cell, RanklistLayer::kRankTag)->getString(), expected[i].rank);
        EXPECT_EQ(tagged<glen::LabelTTF>(cell, RanklistLayer::kNameTag)->getString(), expected[i].name);
        EXPECT_EQ(tagged<glen::LabelTTF>(cell, RanklistLayer::kValueTag)->getString(), expected[i].value);
        auto* medal = tagged<glen::Sprite>(cell, RanklistLayer::kMedalTag);
        // The fourth row still has a medal sprite, only hidden, so its texture is not compared.
        EXPECT_EQ(medal->isVisible(), expected[i].medal != nullptr) << i;
        if (expected[i].medal) {
            EXPECT_EQ(medal->textureName(), expected[i].medal);
        }
    }
    // Text that is not a list, and a list without attributes, give empty boards.
    for (const char* text : {"找不到", "<top/>", ""}) {
        // The first text is parsed over the four rows from above, so even input that is not XML
        // has to clear the old rows, and the table's cell count must follow.
        list->parseXML(text);
        EXPECT_TRUE(list->rows().empty()) << text;
        EXPECT_EQ(list->ownRank(), "") << text;
        EXPECT_EQ(named<glen::TableView>(list, "tableView")->numberOfCells(), 0u) << text;
    }
}

// Covers the gap between opening the panel and its answers. No frame runs before the tab is
// pressed, so the panel has to cope with a chosen board that has no data yet.
TEST_F(LeaderboardScreens, EndlessTabChosenBeforeItsAnswerShowsEmptyTextsUntilChosenAgain) {
    const SeededPlayer& me = players()[4];
    signIn(me.email, me.password);
    glen::Layer* screen = base();
    auto board = RanklevelLayer::create();
    screen->addChild(board.get());
    // Answers arrive between frames: the tab is pressed before either came.
    board->rank_wujingCallback();
    // Only the labels' fixed parts are shown while rank and best value are unknown.
    EXPECT_EQ(named<glen::LabelTTF>(board, "rankText")->getString(), "排名: ");
    EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), "最高杀敌：");
    frames(1);
    // The kills answer fills the list shown; the score answer only its own list.
    EXPECT_EQ(named<RanklistLayer>(board, "killList")->rows().size(), 50u);
    EXPECT_EQ(named<RanklistLayer>(board, "scoreList")->rows().size(), 50u);
    // The texts fill in when the answers arrive, without a second press. Both came in the same
    // frame, and the score answer must not overwrite the texts of the kills board on show.
    EXPECT_EQ(named<glen::LabelTTF>(board, "rankText")->getString(), "排名: 5");
    EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), "最高杀敌：" + std::to_string(me.kills));
    // No frame runs between this call and the check, so the text comes from the score answer
    // already held and not from a new request.
    board->rank_putongCallback();
    EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), "最高分数：" + std::to_string(me.score));
}

// Runs both kinds of panel without an account. The board still loads, the rank and best texts stay
// bare, and a rename stops at the sign-in message.
TEST_F(LeaderboardScreens, SignedOutPlayerIsToldAndStillSeesTheBoard) {
    struct Case {
        bool worldMap;
        const char* nicknameText;
    };
    // The two panels differ in the nickname label when nobody is signed in: "1" on the world map's
    // panel, empty on the result screens' one. It must stay that way after the answer arrives.
    for (const Case& c : {Case{true, "1"}, Case{false, ""}}) {
        bridge().clear();
        glen::Ptr<RankPanel> board;
        if (c.worldMap)
            board = RanklevelLayer::create();
        else
            board = RankingLayer::create(1);
        ASSERT_TRUE(board);
        base()->addChild(board.get());
        // Checked before any frame runs, so the message comes from opening the panel and not from
        // the service's answer.
        EXPECT_EQ(toasts(), std::vector<std::string>{"找不到用户信息，请登录"});
        EXPECT_EQ(named<glen::LabelTTF>(board, "nicknameText")->getString(), c.nicknameText);
        frames(1);
        // The request went out without an id: the board, no own place.
        RanklistLayer* list =
            c.worldMap ? named<RanklistLayer>(board, "scoreList") : named<RanklistLayer>(board, "list");
        EXPECT_EQ(list->rows().size(), 50u);
        EXPECT_EQ(named<glen::LabelTTF>(board, "rankText")->getString(), "排名: ");
        EXPECT_EQ(named<glen::LabelTTF>(board, "bestText")->getString(), "最高分数：");
        EXPECT_EQ(named<glen::LabelTTF>(board, "nicknameText")->getString(), c.nicknameText);

        // Renaming while signed out sends nothing.
        board->changeNameCallback();
        named<glen::EditBox>(board, "nameBox")->setText("someone");
        board->gaiming_enterCallBack();
        frames(1);
        // The text is the same as that of the message at opening; the log check below is what
        // shows that no rename answer was handled.
        EXPECT_EQ(toasts().back(), "找不到用户信息，请登录");
        EXPECT_FALSE(loggedPart("onChangeNameCallback"));
        board->removeFromParent(true);
    }
}

// Goes through the four ways out of the nickname overlay in turn: same name, accepted name,
// refused name and cancel. They share one panel, so each part starts from the state the last one
// left.
TEST_F(LeaderboardScreens, NicknameOverlayRenamesUpToTenCharactersAndSendsNothingForTheSameName) {
    signUpFresh("renamer@test.cn");
    const std::string before = store().getString(profile::nickname, "");
    auto board = RanklevelLayer::create();
    base()->addChild(board.get());
    frames(1);
    wait(0.5);

    // The same name: nothing is sent, the overlay is hidden, the menus work again.
    tapNode(firstItem(named<glen::Menu>(board, "changeNameMenu")));
    frames(1);
    ASSERT_NE(board->getOverlay(), nullptr);
    // The panel's own menus are off while the overlay is up, so that a tap cannot close the panel
    // or switch boards underneath it.
    EXPECT_FALSE(named<glen::Menu>(board, "closeMenu")->isEnabled());
    EXPECT_FALSE(named<glen::Menu>(board, "normalTabMenu")->isEnabled());
    EXPECT_FALSE(named<glen::Menu>(board, "endlessTabMenu")->isEnabled());
    named<glen::EditBox>(board, "nameBox")->setText(before);
    tapNode(firstItem(named<glen::Menu>(board, "overlayMenu")));
    frames(1);
    // Confirming the same name only hides the overlay, so it still exists here. Success, refusal
    // and cancel all leave getOverlay() null, so code that asks whether it is open cannot rely on
    // the pointer alone.
    ASSERT_NE(board->getOverlay(), nullptr);
    EXPECT_FALSE(board->getOverlay()->isVisible());
    EXPECT_TRUE(named<glen::Menu>(board, "closeMenu")->isEnabled());
    EXPECT_TRUE(named<glen::Menu>(board, "endlessTabMenu")->isEnabled());
    EXPECT_FALSE(loggedPart("onChangeNameCallback"));

    // Typed through the keyboard: the box keeps ten code points.
    tapNode(firstItem(named<glen::Menu>(board, "changeNameMenu")));
    frames(1);
    tapNode(named<glen::EditBox>(board, "nameBox"));
    // 14 code points are typed: 4 Chinese characters and 10 letters. The box keeps the first 10,
    // so 6 letters remain. Counted in bytes those 10 are 18, so a byte limit would cut elsewhere.
    host().typeText("新的名字abcdefghij");
    frames(1);
    const std::string ten = "新的名字abcdef";
    EXPECT_EQ(named<glen::EditBox>(board, "nameBox")->getText(), ten);
    snapshot("01_overlay");
    tapNode(firstItem(named<glen::Menu>(board, "overlayMenu")));
    frames(2); // the answer
    EXPECT_EQ(toasts().back(), "修改成功");
    // An accepted name has to reach both the store and the label; the refused name below must
    // leave both at this value.
    EXPECT_EQ(store().getString(profile::nickname, ""), ten);
    EXPECT_EQ(named<glen::LabelTTF>(board, "nicknameText")->getString(), ten);
    EXPECT_EQ(board->getOverlay(), nullptr);

    // A name the service refuses (only spaces) changes nothing; its reason
    // says why.
    tapNode(firstItem(named<glen::Menu>(board, "changeNameMenu")));
    frames(1);
    // Set directly, not typed. Three spaces differ from the current name, so the request is sent
    // and the refusal comes from the service.
    named<glen::EditBox>(board, "nameBox")->setText("   ");
    tapNode(firstItem(named<glen::Menu>(board, "overlayMenu")));
    frames(2);
    EXPECT_EQ(toasts().back(), "名字含有无法显示的字符");
    EXPECT_EQ(store().getString(profile::nickname, ""), ten);
    EXPECT_EQ(named<glen::LabelTTF>(board, "nicknameText")->getString(), ten);
    EXPECT_EQ(board->getOverlay(), nullptr);

    // Cancel closes the overlay and gives the Back key back to the panel.
    tapNode(firstItem(named<glen::Menu>(board, "changeNameMenu")));
    frames(1);
    board->gaiming_cancelCallBack();
    EXPECT_EQ(board->getOverlay(), nullptr);
    // If the cancelled overlay still held the Back key, this press would not reach the panel and
    // it would stay open.
    back();
    wait(0.5);
    EXPECT_EQ(childOf<RanklevelLayer>(base()), nullptr);
}

// A rename shows in the player's own row of both boards as soon as the service
// has taken it, not after the next fetch.
TEST_F(LeaderboardScreens, ARenameShowsInTheOwnRowOfBothBoardsAtOnce) {
    const SeededPlayer& me = players()[10]; // 11th on both boards
    signIn(me.email, me.password);
    auto board = RanklevelLayer::create();
    base()->addChild(board.get());
    frames(1);
    wait(0.5);
    // Makes sure the rows are loaded and the player's own row is at index 10 before the rename;
    // otherwise the later checks would look at the wrong row.
    ASSERT_EQ(named<RanklistLayer>(board, "scoreList")->rows().at(10)->getName(), me.nickname);
    tapNode(firstItem(named<glen::Menu>(board, "changeNameMenu")));
    frames(1);
    named<glen::EditBox>(board, "nameBox")->setText("改过的名字");
    tapNode(firstItem(named<glen::Menu>(board, "overlayMenu")));
    frames(2);
    // The hidden list is checked as well as the visible one, since switching tabs does not fetch
    // again and would show the old name.
    for (RanklistLayer* list : {named<RanklistLayer>(board, "scoreList"), named<RanklistLayer>(board, "killList")}) {
        EXPECT_EQ(list->rows().at(10)->getName(), "改过的名字");
        EXPECT_EQ(list->rows().at(9)->getName(), players()[9].nickname); // only the own row
    }
    EXPECT_EQ(named<glen::LabelTTF>(board, "nicknameText")->getString(), "改过的名字");
}

// With the service out of reach the board says so where the rows would be;
// a board that answered with no rows says that instead.
TEST_F(LeaderboardScreens, UnreachableServiceIsSaidInPlaceOfTheRows) {
    ::setenv(ServiceSettings::kEndpointVariable, "http://127.0.0.1:1/TrailmarkService.asmx", 1);
    // Created only after the endpoint variable is set, so that the requests it sends on opening go
    // to the address where nothing answers.
    auto board = RanklevelLayer::create();
    base()->addChild(board.get());
    frames(2);
    wait(0.5);
    for (RanklistLayer* list : {named<RanklistLayer>(board, "scoreList"), named<RanklistLayer>(board, "killList")}) {
        EXPECT_TRUE(list->rows().empty());
        EXPECT_EQ(list->message(), RanklistLayer::kMsgUnavailable);
    }
    // Both lists hold the message, but only the one on the chosen tab may appear in the snapshot,
    // hence one match and not two.
    EXPECT_EQ(nodesWithText(snapshot("unreachable"), RanklistLayer::kMsgUnavailable).size(), 1u); // the shown tab

    RanklistLayer* list = named<RanklistLayer>(board, "scoreList");
    // The same list goes through three states in order: unreachable, answered without rows,
    // answered with one row. Each answer must replace the earlier message, and a row clears it to
    // an empty string.
    list->parseXML("<list rank=\"0\" best=\"0\"></list>");
    EXPECT_EQ(list->message(), RanklistLayer::kMsgNoRows);
    list->parseXML("<list rank=\"1\" best=\"5\"><row><n>1</n><name>甲</name><v>5</v></row></list>");
    EXPECT_EQ(list->message(), "");
}
