/*
 * Checks that a table view creates cells for the visible rows only, recycles them while scrolling,
 * and reports highlights and touches in order. One Rows object acts as both data source and
 * delegate, counting created and reused cells and logging events as text such as "touched1". The
 * fixture builds a table of 100-unit rows in a window 250 high, so two and a half rows fit and
 * three cells exist at rest. Tests change the row count or the offset, then compare cell indices
 * and world positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "ui/TableView.h"

namespace glen::test {
namespace {

// Rows of 100 units; records how cells are made and what the delegate hears.
struct Rows : TableViewDataSource, TableViewDelegate {
    size_t count = 10;
    int created = 0, reused = 0;
    std::vector<std::string> events;

    Size tableCellSizeForIndex(TableView*, size_t) override { return {400, 100}; }
    size_t numberOfCellsInTableView(TableView*) override { return count; }
    // Asks the table for a spare cell first and creates one only when none is waiting, which is
    // what makes the two counters meaningful. The index is not stored here, yet the tests read it
    // from the cells, so the table assigns it.
    Ptr<TableViewCell> tableCellAtIndex(TableView* table, size_t idx) override {
        Ptr<TableViewCell> cell = table->dequeueCell();
        if (cell) {
            ++reused;
        } else {
            cell = TableViewCell::create();
            ++created;
        }
        return cell;
    }
    void tableCellTouched(TableView*, TableViewCell* c) override { note("touched", c); }
    void tableCellHighlight(TableView*, TableViewCell* c) override { note("highlight", c); }
    void tableCellUnhighlight(TableView*, TableViewCell* c) override { note("unhighlight", c); }
    void note(const char* what, TableViewCell* c) { events.push_back(what + std::to_string(c->getIdx())); }
};

// A 400 x 250 table at (100, 200): its top edge is at world y 450.
class TableViewTest : public EngineFixture {
protected:
    TableView* make(TableView::FillOrder order = TableView::FillOrder::TopDown) {
        table_ = TableView::create(&rows_, {400, 250});
        table_->setVerticalFillOrder(order);
        table_->setDelegate(&rows_);
        table_->setDecelerationEnabled(false);
        table_->setPosition(100, 200);
        // The fill order, data source and delegate are in place before this first load asks for
        // cells.
        table_->reloadData();
        scene()->addChild(table_.get());
        frames(1);
        return table_.get();
    }
    std::vector<size_t> shown() const {
        std::vector<size_t> idx;
        for (auto* c : table_->visibleCells()) idx.push_back(c->getIdx());
        return idx;
    }
    float worldY(size_t idx) const { return table_->cellAtIndex(idx)->convertToWorldSpace({0, 0}).y; }

    // Declared before table_, so it is destroyed after that reference to the table, which was
    // given its address as data source and delegate.
    Rows rows_;
    Ptr<TableView> table_;
};

TEST_F(TableViewTest, FillsFromTheTopOrTheBottom) {
    struct Case {
        const char* name;
        size_t count;
        TableView::FillOrder order;
        std::vector<size_t> shown;
        float cell0Y, cell1Y;
    };
    // The table's upper edge is at 450, so top down row 0 starts at 350 and row 1 at 250. Bottom
    // up begins at the lower edge, 200, and continues at 300. Two rows fill only 200 of the 250
    // units and still hang from the top.
    const Case cases[] = {
        {"top down", 10, TableView::FillOrder::TopDown, {0, 1, 2}, 350, 250},
        {"bottom up", 10, TableView::FillOrder::BottomUp, {0, 1, 2}, 200, 300},
        {"short list sits at the top", 2, TableView::FillOrder::TopDown, {0, 1}, 350, 250},
    };
    for (const Case& c : cases) {
        rows_ = {};
        rows_.count = c.count;
        make(c.order);
        EXPECT_EQ(shown(), c.shown) << c.name;
        EXPECT_FLOAT_EQ(worldY(0), c.cell0Y) << c.name;
        EXPECT_FLOAT_EQ(worldY(1), c.cell1Y) << c.name;
        EXPECT_EQ(table_->cellAtIndex(0)->getContentSize(), Size(400, 100)) << c.name;
        // Takes this table out of the scene so that the next case starts with its own table alone.
        table_->removeFromParent();
    }
}

TEST_F(TableViewTest, OnlyVisibleCellsExistAndScrolledOutCellsAreReused) {
    make();
    ASSERT_EQ(rows_.created, 3);
    rows_.reused = 0;
    table_->setContentOffset(table_->getContentOffset() + Vec2(0, 500)); // rows 5-7
    EXPECT_EQ(shown(), (std::vector<size_t>{5, 6, 7}));
    EXPECT_EQ(rows_.created, 3);
    // None of rows 0-2 is visible any more, so their three cells must be queued before rows 5-7
    // are requested, or new ones would be created.
    EXPECT_EQ(rows_.reused, 3);
    EXPECT_EQ(table_->getContainer()->getChildrenCount(), 3u);
    EXPECT_FLOAT_EQ(worldY(5), 350);

    // Dragging down the whole list a little at a time never needs a fifth cell.
    for (int i = 0; i < 12; ++i) {
        // Each pass drags the content up by 80 units. The offset stands at -750 + 500 = -250, so
        // the fourth pass crosses the bottom end and the remaining ones pull against it.
        host().touchDown({300, 260});
        frames(1);
        host().touchMove({300, 300});
        frames(1);
        host().touchMove({300, 340});
        host().touchUp({300, 340});
        frames(1);
        // A window of 250 that does not line up with the rows can touch four of them, for example
        // 25 + 100 + 100 + 25.
        EXPECT_LE(table_->getContainer()->getChildrenCount(), 4u);
    }
    // Gives the bounce back from beyond the end time to finish.
    frames(30);                                       // the last drag went past the end
    EXPECT_FLOAT_EQ(table_->getContentOffset().y, 0); // at the bottom end
    EXPECT_EQ(shown(), (std::vector<size_t>{7, 8, 9}));
    EXPECT_LE(rows_.created, 4);
    // Each cell ever created is either in the container or waiting in the queue, so none is lost
    // or counted twice.
    EXPECT_EQ(table_->getContainer()->getChildrenCount() + table_->queuedCellCount(), size_t(rows_.created));
}

TEST_F(TableViewTest, ReloadAsksAgainAndKeepsTheScrollPosition) {
    make();
    table_->setContentOffset(table_->getContentOffset() + Vec2(0, 100)); // row 1 at the top
    EXPECT_FLOAT_EQ(worldY(1), 350);

    rows_.count = 20;
    table_->reloadData();
    EXPECT_EQ(table_->numberOfCells(), 20u);
    // Ten more rows move the minimum offset from -750 to -1750, yet row 1 stays on top: a reload
    // keeps the distance from the top, not the raw offset.
    EXPECT_EQ(shown(), (std::vector<size_t>{1, 2, 3}));
    EXPECT_FLOAT_EQ(worldY(1), 350);

    rows_.count = 2; // fewer rows than fit: back at the top
    table_->reloadData();
    EXPECT_EQ(shown(), (std::vector<size_t>{0, 1}));
    EXPECT_FLOAT_EQ(worldY(0), 350);

    rows_.count = 0;
    table_->reloadData();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(table_->getContainer()->getChildrenCount(), 0u);
    // This point is inside the table but over no row, so nothing may be highlighted or touched.
    host().tap({300, 400});
    EXPECT_TRUE(rows_.events.empty());
}

TEST_F(TableViewTest, TapHighlightsAndTouchesTheCellWhileADragOnlyHighlights) {
    make();
    host().tap({300, 320}); // row 1 (world 250-350)
    // The highlight ends before the touch is reported, so a touch handler sees the cell in its
    // normal state.
    EXPECT_EQ(rows_.events, (std::vector<std::string>{"highlight1", "unhighlight1", "touched1"}));

    rows_.events.clear();
    host().touchDown({300, 320});
    frames(1);
    EXPECT_EQ(rows_.events, std::vector<std::string>{"highlight1"});
    // Moving 50 units makes this a drag, so the cell loses its highlight and no touch follows.
    host().touchMove({300, 370});
    frames(1);
    host().touchUp({300, 370});
    frames(1);
    EXPECT_EQ(rows_.events, (std::vector<std::string>{"highlight1", "unhighlight1"}));

    // A reload under the finger lets go of the pressed cell.
    rows_.events.clear();
    // The drag above moved the list, so it goes back to the top for row 1 to lie under the finger
    // again.
    table_->setContentOffset(table_->minContainerOffset());
    host().touchDown({300, 320});
    table_->reloadData();
    host().touchUp({300, 320});
    frames(1);
    // The reload ends the highlight while the cell still reports index 1, and the later release
    // must not count as a touch.
    EXPECT_EQ(rows_.events, (std::vector<std::string>{"highlight1", "unhighlight1"}));
}

} // namespace
} // namespace glen::test
