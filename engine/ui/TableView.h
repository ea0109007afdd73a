// A scroll view that shows a long list of cells from a data source while only
// the visible cells exist: cells that scroll out of view wait in a queue, and
// the data source takes them back with dequeueCell() for the indices that
// scroll in. Vertical tables fill from the top by default (index 0 at the top);
// horizontal ones from the left. Each cell is placed with its bottom-left
// corner at its slot and given the slot's size (touches hit that rectangle).
#pragma once

#include <vector>

#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

namespace glen {

class TableView : public ScrollView {
public:
    enum class FillOrder { TopDown, BottomUp };

    // Loads the data at once (a source with nothing yet gives an empty table).
    static Ptr<TableView> create(TableViewDataSource* source, Size viewSize);
    bool init(TableViewDataSource* source, Size viewSize);

    // The data source and the delegate are not owned (usually the layer that
    // holds the table); one that goes away first sets its pointer back to null.
    void setDataSource(TableViewDataSource* source) { source_ = source; }
    TableViewDataSource* getDataSource() const { return source_; }
    // Also the scroll view's delegate.
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getDelegate() const { return tableDelegate_; }
    // Takes effect at the next reloadData(), which then starts at the first cell.
    void setVerticalFillOrder(FillOrder order);
    FillOrder getVerticalFillOrder() const { return fillOrder_; }

    // Asks the data source again for the count, the sizes and the visible
    // cells, keeping the scroll position measured from the first cell's end.
    void reloadData();
    // A cell waiting for reuse, or none.
    Ptr<TableViewCell> dequeueCell();
    // The cell shown for `idx`, or null when that index is not in view.
    TableViewCell* cellAtIndex(size_t idx) const;
    // The cells in view, by index.
    std::vector<TableViewCell*> visibleCells() const;
    size_t numberOfCells() const { return positions_.empty() ? 0 : positions_.size() - 1; }
    size_t queuedCellCount() const { return freed_.size(); }

protected:
    void childPressed(Node* child) override;
    void childReleased(Node* child) override;
    void childClicked(Node* child) override;
    void contentOffsetChanged() override;

private:
    bool isVerticalTable() const { return getDirection() != Direction::Horizontal; }
    // Main-axis distance from the first cell's end: visible [from, to).
    void visibleSpan(float& from, float& to) const;
    Vec2 slotOrigin(size_t idx) const;
    void recycle(const Ptr<TableViewCell>& cell);
    void layoutCells();

    TableViewDataSource* source_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    FillOrder fillOrder_ = FillOrder::TopDown;
    // positions_[i] is where cell i starts along the scrolling direction,
    // measured from the first cell's end; positions_.back() is the total.
    std::vector<float> positions_;
    std::vector<Ptr<TableViewCell>> used_; // in view, by index
    std::vector<Ptr<TableViewCell>> freed_;
    bool loaded_ = false;
    bool keepPosition_ = false; // false: the next reload starts at the first cell
    bool laying_ = false;
};

} // namespace glen
