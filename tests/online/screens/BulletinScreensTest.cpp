// The bulletin board: the launch-time showing once per launch over the map,
// the map's button, and texts that are not a short list of entries.
#include "OnlineScreenFixture.h"

#include "NodeLookup.h"
#include "data/GameData.h"
#include "director/Director.h"
#include "map/ExitLayer.h"
#include "map/LevelScene.h"
#include "online/GonggaoLayer.h"
#include "scene/LabelTTF.h"
#include "store/LibaoLayer.h"
#include "ui/MenuItem.h"
#include "widgets/ScreenHelpers.h"

namespace {

GameData* hub() { return GameData::shareGameData(); }

// Builds a bulletin whose entries end in their index: entries(2, "x") holds x0 and x1. The text
// goes in unescaped, so it must not contain XML markup.
std::string entries(size_t count, const std::string& text) {
    std::string out = "<bulletin>";
    for (size_t i = 0; i < count; ++i) out += "<entry><text>" + text + std::to_string(i) + "</text></entry>";
    return out + "</bulletin>";
}

} // namespace

// Puts the bulletin board over a real map or a bare layer and reads it back through its entries,
// its table and the scene snapshot. State passes through GameData: g_showBulletin asks for the
// launch-time showing, bulletinStr carries the text, and g_noPopup is false while a popup is open.
class BulletinScreens : public OnlineScreenFixture {
protected:
    // The new map replaces the one held in map_, so pointers obtained from an earlier call should
    // not be used after it.
    LevelScene* enterMap() {
        map_ = LevelScene::create();
        show(map_.get());
        frames(3); // the entry answers, then the board's frame
        return map_.get();
    }
    // A failed ASSERT leaves only this helper, not the calling test. The wait lets the closing
    // finish before callers look for the board's absence.
    void closeBoard(GonggaoLayer* board) {
        glen::Node* close = buttonShowing(board, "shop_button3.png");
        ASSERT_NE(close, nullptr);
        tapNode(close);
        wait(0.5);
    }
    glen::Ptr<LevelScene> map_;
};

TEST_F(BulletinScreens, LaunchTimeBoardShowsOncePerLaunchAndTheMapButtonOpensItAgain) {
    signIn(players()[0].email, players()[0].password);
    // What the title leaves for the map.
    hub()->g_showBulletin = true;
    hub()->g_noPopup = true;
    // The fallback text is put in first, so the entries expected below can only come from the
    // service's answer.
    hub()->bulletinStr = "获取公告失败，请检查网络";

    LevelScene* map = enterMap();
    wait(0.5);
    auto* board = childOf<GonggaoLayer>(map);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(countOf<GonggaoLayer>(map), 1);
    // The launch-time board sits at 9999, the one opened by the button at 999.
    EXPECT_EQ(board->getZOrder(), 9999);
    EXPECT_TRUE(board->isLaunchShowing());
    EXPECT_EQ(board->entries(), bulletinTexts());
    EXPECT_FALSE(hub()->g_noPopup);
    Json::Value dump = snapshot("01_launch_board");
    for (const std::string& text : bulletinTexts()) EXPECT_EQ(nodesWithText(dump, text).size(), 1u) << text;
    // Document order, top to bottom.
    EXPECT_GT(nodesWithText(dump, bulletinTexts()[0])[0]["y"].asDouble(),
              nodesWithText(dump, bulletinTexts()[1])[0]["y"].asDouble());

    closeBoard(board);
    EXPECT_EQ(childOf<GonggaoLayer>(map), nullptr);
    // The flag is used up by the first showing, which is why entering the map again below opens no
    // board.
    EXPECT_FALSE(hub()->g_showBulletin);
    // The gift packs follow the launch-time board, over the map.
    auto* gifts = childOf<LibaoLayer>(map);
    ASSERT_NE(gifts, nullptr);
    EXPECT_EQ(gifts->getZOrder(), 9999);
    // Still false: the gift packs take over from the board as the open popup, and only closing
    // them sets the flag back to true.
    EXPECT_FALSE(hub()->g_noPopup);
    gifts->resumeCallback();
    wait(0.5);
    EXPECT_EQ(childOf<LibaoLayer>(map), nullptr);
    EXPECT_TRUE(hub()->g_noPopup);

    // Back on the map after a battle: the bulletin arrives again, no board.
    map = enterMap();
    // Allows the same time as at launch, so the missing board below is not merely late.
    wait(0.5);
    EXPECT_EQ(childOf<GonggaoLayer>(map), nullptr);
    snapshot("02_map_again");

    // The map's button opens it over the map; closing it opens nothing and the
    // map's Back key works again.
    tapNode(buttonShowing(map, "level_gonggao.png"));
    frames(1);
    wait(0.5);
    board = childOf<GonggaoLayer>(map);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getZOrder(), 999);
    EXPECT_FALSE(board->isLaunchShowing());
    EXPECT_EQ(board->entries(), bulletinTexts());
    closeBoard(board);
    EXPECT_EQ(childOf<GonggaoLayer>(map), nullptr);
    // Gift packs follow only the launch-time showing, not a board opened from the button.
    EXPECT_EQ(childOf<LibaoLayer>(map), nullptr);
    back();
    EXPECT_NE(childOf<ExitLayer>(map), nullptr);
}

// Nobody signs in here. The request to show the board is cleared all the same, so it does not
// linger for a later map.
TEST_F(BulletinScreens, SignedOutPlayersGetNoLaunchTimeBoard) {
    hub()->g_showBulletin = true;
    LevelScene* map = enterMap();
    EXPECT_EQ(childOf<GonggaoLayer>(map), nullptr);
    EXPECT_FALSE(hub()->g_showBulletin);
    // Rules out a missing text as the reason for the missing board.
    EXPECT_FALSE(hub()->bulletinStr.empty()); // the text itself arrived
}

TEST_F(BulletinScreens, TextsThatAreNotAShortListAreCutOrDroppedWithALogLine) {
    const std::string longEntry(200 * 1024, 'x');
    struct Case {
        const char* name;
        std::string text;
        size_t entries;
        const char* logPart; // a line holding this, or none
        size_t firstLength;  // bytes of the first entry
    };
    const Case cases[] = {
        {"the default text", "获取公告失败，请检查网络", 0, "not XML", 0},
        {"no entries", "<bulletin/>", 0, nullptr, 0},
        {"an entry without a text", "<bulletin><entry/><entry><text>x</text></entry></bulletin>", 2, nullptr, 0},
        {"ten thousand entries", entries(10000, "公告"), GonggaoLayer::kMaxEntries,
         "showing the first 1000 of 10000 entries", std::string("公告0").size()},
        {"a 200 KB entry", "<bulletin><entry><text>" + longEntry + "</text></entry></bulletin>", 1,
         "cut to 400 characters", GonggaoLayer::kMaxEntryCharacters},
    };
    auto base = glen::Layer::create();
    show(base.get());
    for (const Case& c : cases) {
        hub()->bulletinStr = c.text;
        auto board = GonggaoLayer::create();
        ASSERT_TRUE(board) << c.name;
        base->addChild(board.get());
        frames(1);
        EXPECT_EQ(board->entries().size(), c.entries) << c.name;
        EXPECT_EQ(named<glen::TableView>(board, "tableView")->numberOfCells(), c.entries) << c.name;
        if (c.entries) {
            EXPECT_EQ(board->entries()[0].size(), c.firstLength) << c.name;
        }
        if (c.logPart) {
            EXPECT_TRUE(loggedPart(c.logPart)) << c.name;
        }
        EXPECT_LE(board->cellsBuilt(), 7) << c.name;
        board->removeFromParent(true);
    }
}

TEST_F(BulletinScreens, AThousandEntriesScrollThroughAHandfulOfCells) {
    hub()->bulletinStr = entries(1000, "第");
    auto base = glen::Layer::create();
    show(base.get());
    auto board = GonggaoLayer::create();
    base->addChild(board.get());
    frames(1);
    wait(0.5);
    const int atOpening = board->cellsBuilt();
    EXPECT_LE(atOpening, 7);
    glen::TableView* table = named<glen::TableView>(board, "tableView");
    const glen::Vec2 centre = table->convertToWorldSpace({299, 290});
    // Dragging and flinging down the list: each drag moves 400 points.
    for (int i = 0; i < 60; ++i) drag({centre.x, centre.y - 200}, {centre.x, centre.y + 200}, 4);
    wait(2);
    const std::vector<glen::TableViewCell*> shown = table->visibleCells();
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.front()->getIdx(), 200u) << "the list did not scroll";
    EXPECT_LE(board->cellsBuilt(), atOpening + 2);
    ::testing::Test::RecordProperty("bulletin_cells_built_for_1000_entries", board->cellsBuilt());
    ::testing::Test::RecordProperty("bulletin_first_index_after_scrolling", static_cast<int>(shown.front()->getIdx()));
    glen::TableViewCell* cell = shown.back();
    auto* label = dynamic_cast<glen::LabelTTF*>(cell->getChildByTag(GonggaoLayer::kLabelTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "第" + std::to_string(cell->getIdx()));
    snapshot("scrolled");
}

// An entry longer than its box ends on an ellipsis inside the box, whole lines
// only; an entry that fits is shown as it stands.
TEST_F(BulletinScreens, ALongEntryEndsOnAnEllipsisInsideItsBox) {
    std::string longEntry;
    for (int i = 0; i < 40; ++i) longEntry += "新版本上线，";
    hub()->bulletinStr = "<bulletin><entry><text>短公告</text></entry><entry><text>" + longEntry +
                         "</text></entry><entry><text>" + std::string(300, 'w') + "</text></entry></bulletin>";
    auto base = glen::Layer::create();
    show(base.get());
    auto board = GonggaoLayer::create();
    ASSERT_TRUE(board);
    base->addChild(board.get());
    frames(1);
    ASSERT_EQ(board->entries().size(), 3u);
    EXPECT_EQ(board->shownText(0), "短公告");
    for (size_t i : {size_t(1), size_t(2)}) {
        const std::string& shown = board->shownText(i);
        const std::string ellipsis = "…";
        ASSERT_GT(shown.size(), ellipsis.size()) << i;
        EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << i;
        EXPECT_EQ(
            board->entries()[i].compare(0, shown.size() - ellipsis.size(), shown, 0, shown.size() - ellipsis.size()),
            0)
            << i; // a head of the entry
        auto wrapped = glen::LabelTTF::create(shown, "Arial", GonggaoLayer::kFontSize, {GonggaoLayer::kTextWidth, 0},
                                              glen::TextAlignment::Left);
        EXPECT_LE(wrapped->getContentSize().height, GonggaoLayer::kCellHeight) << i;
        // Not much shorter than it could be: one more character would not fit.
        auto longer = glen::LabelTTF::create(
            board->entries()[i].substr(0, shown.size() - ellipsis.size() + 3) + ellipsis, "Arial",
            GonggaoLayer::kFontSize, {GonggaoLayer::kTextWidth, 0}, glen::TextAlignment::Left);
        EXPECT_GT(longer->getContentSize().height, GonggaoLayer::kCellHeight) << i;
    }
}
