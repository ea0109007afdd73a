/*
 * Shows a long list using cells only for the part in view. reloadData() asks the data source for
 * the sizes, stores their running sums in positions_ and sizes the container; layoutCells() turns
 * the scroll offset into a range of indexes, recycles cells outside it and asks the source for
 * those missing. Scrolling comes back to layoutCells() through contentOffsetChanged(). used_ must
 * stay sorted by index for the binary search in cellAtIndex(), while freed_ holds recycled cells
 * until dequeueCell() hands them out.
 */
#include "ui/TableView.h"

#include <algorithm>

#include "core/Log.h"

namespace glen {

Ptr<TableView> TableView::create(TableViewDataSource* source, Size viewSize) {
    auto table = makePtr<TableView>();
    if (!table->init(source, viewSize)) return {};
    return table;
}

bool TableView::init(TableViewDataSource* source, Size viewSize) {
    if (!ScrollView::init(viewSize, nullptr)) return false;
    source_ = source;
    reloadData();
    return true;
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    // The base class keeps its own pointer for the scrolling calls; tableDelegate_ serves the cell
    // calls.
    ScrollView::setDelegate(delegate);
}

void TableView::setVerticalFillOrder(FillOrder order) {
    if (order == fillOrder_) return;
    fillOrder_ = order;
    // A distance scrolled under the old order means nothing in the new one, so the next
    // reloadData() starts at the first cell.
    keepPosition_ = false;
}

// Gives the visible stretch in unscaled container units, measured from the first cell. For a
// top-down table of total 1000 in a view of 200 at offset -800, bottom is 800 and top 1000, which
// gives 0 to 200.
void TableView::visibleSpan(float& from, float& to) const {
    const Node* c = getContainer();
    const Vec2 offset = getContentOffset();
    const float total = positions_.empty() ? 0 : positions_.back();
    if (!isVerticalTable()) {
        const float scale = c->getScaleX() > 0 ? c->getScaleX() : 1;
        from = -offset.x / scale;
        to = (-offset.x + getViewSize().width) / scale;
        return;
    }
    const float scale = c->getScaleY() > 0 ? c->getScaleY() : 1;
    const float bottom = -offset.y / scale, top = (-offset.y + getViewSize().height) / scale;
    if (fillOrder_ == FillOrder::TopDown) {
        from = total - top;
        to = total - bottom;
    } else {
        from = bottom;
        to = top;
    }
}

Vec2 TableView::slotOrigin(size_t idx) const {
    if (!isVerticalTable()) return {positions_[idx], 0};
    // Sizes 50, 30 and 20 give positions_ 0, 50, 80, 100, so the cells' bottoms lie at 50, 20 and
    // 0.
    if (fillOrder_ == FillOrder::TopDown) return {0, positions_.back() - positions_[idx + 1]};
    return {0, positions_[idx]};
}

void TableView::recycle(const Ptr<TableViewCell>& cell) {
    // The delegate hears of it while the cell is still attached and not yet reset.
    if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell.get());
    // Without clean-up: the cell keeps what the data source built into it.
    cell->removeFromParent(false);
    cell->reset();
    freed_.push_back(cell);
}

Ptr<TableViewCell> TableView::dequeueCell() {
    if (freed_.empty()) return {};
    Ptr<TableViewCell> cell = freed_.back();
    freed_.pop_back();
    return cell;
}

TableViewCell* TableView::cellAtIndex(size_t idx) const {
    auto it = std::lower_bound(used_.begin(), used_.end(), idx,
                               [](const Ptr<TableViewCell>& c, size_t i) { return c->getIdx() < i; });
    return it != used_.end() && (*it)->getIdx() == idx ? it->get() : nullptr;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> cells;
    for (const auto& c : used_) cells.push_back(c.get());
    return cells;
}

void TableView::reloadData() {
    // The pressed child may be a cell that is about to be recycled.
    forgetPressedChild();
    Node* container = getContainer();
    const Size view = getViewSize();
    const bool vertical = isVerticalTable();
    // How far the table is scrolled away from its first cell, to keep it.
    float scrolled = 0;
    if (keepPosition_) {
        const Vec2 o = getContentOffset();
        if (!vertical) {
            scrolled = -o.x;
        } else if (fillOrder_ == FillOrder::TopDown) {
            // Needs the old container size, so it is read before the size changes below. View 200,
            // content 1000 and offset -750 give 50; if the content grows to 1200, the new offset
            // is 200 - 1200 + 50 = -950, still 50 from the top.
            scrolled = o.y + container->getContentSize().height * container->getScaleY() - view.height;
        } else {
            scrolled = -o.y;
        }
    }
    for (const auto& cell : std::exchange(used_, {})) recycle(cell);

    const size_t count = source_ ? source_->numberOfCellsInTableView(this) : 0;
    // The leading 0 gives positions_ one entry more than there are cells, so back() is valid and
    // equals the total even for an empty table.
    positions_.assign(1, 0);
    positions_.reserve(count + 1);
    for (size_t i = 0; i < count; ++i) {
        const Size s = source_->tableCellSizeForIndex(this, i);
        // Negative sizes count as 0, because the binary searches need sums that never decrease.
        positions_.push_back(positions_.back() + std::max(0.f, vertical ? s.height : s.width));
    }
    const float total = positions_.back();
    container->setContentSize(vertical ? Size{view.width, total} : Size{total, view.height});

    Vec2 offset;
    if (!vertical) {
        offset = {-scrolled, 0};
    } else if (fillOrder_ == FillOrder::TopDown) {
        offset = {0, view.height - total * container->getScaleY() + scrolled};
    } else {
        offset = {0, -scrolled};
    }
    // Set before the offset, since layoutCells() does nothing until loaded_ is true.
    loaded_ = true;
    keepPosition_ = true;
    // Clamping applies here, so a table that became shorter may end up less far scrolled than
    // before.
    setContentOffset(offset);
    layoutCells(); // also when the offset stayed where it was
}

void TableView::contentOffsetChanged() {
    ScrollView::contentOffsetChanged();
    layoutCells();
}

void TableView::layoutCells() {
    // The data source may scroll the table while it builds a cell.
    if (laying_ || !loaded_) return;
    laying_ = true;
    const size_t count = numberOfCells();
    float from = 0, to = 0;
    visibleSpan(from, to);
    // Cell i covers [positions_[i], positions_[i + 1]) and shows when that meets [from, to).
    size_t first = count, last = 0;
    if (count > 0 && to > from) {
        // Searches the cells' ends for the first one beyond from. With positions_ 0, 50, 80, 100
        // and a span of 50 to 90, cell 0 ends at 50 and is left out, so first is 1.
        first = size_t(std::upper_bound(positions_.begin() + 1, positions_.end(), from) - (positions_.begin() + 1));
        // Searches the cells' starts for the first at or after to. In the same example none of 0,
        // 50, 80 reaches 90, so last becomes 3 and, after the decrement, 2.
        const auto end = std::lower_bound(positions_.begin(), positions_.end() - 1, to);
        last = size_t(end - positions_.begin());
        // The decrement then wraps around, but first equal to count already makes the range empty.
        if (last == 0) first = count; // everything lies after the view
        --last;
    }
    const bool any = first < count && first <= last;

    std::vector<Ptr<TableViewCell>> kept;
    // Recycling comes before building, so the source can dequeue cells that have just left the
    // view. Walking used_ in order keeps kept sorted.
    for (const auto& cell : std::exchange(used_, {})) {
        if (any && cell->getIdx() >= first && cell->getIdx() <= last) {
            kept.push_back(cell);
        } else {
            recycle(cell);
        }
    }
    used_ = std::move(kept);

    if (any) {
        for (size_t idx = first; idx <= last; ++idx) {
            // Cells already shown are neither rebuilt nor moved; changed data or sizes need
            // reloadData().
            if (cellAtIndex(idx)) continue;
            Ptr<TableViewCell> cell = source_->tableCellAtIndex(this, idx);
            if (!cell) {
                log("table view: the data source gave no cell for index %zu", idx);
                // The slot stays empty and is asked for again at the next layout.
                continue;
            }
            // A source that reuses a queued cell without dequeueing it.
            freed_.erase(std::remove(freed_.begin(), freed_.end(), cell), freed_.end());
            cell->setIdx(idx);
            cell->setAnchorPoint({0, 0});
            cell->setPosition(slotOrigin(idx));
            const Size s = source_->tableCellSizeForIndex(this, idx);
            cell->setContentSize(s);
            if (cell->getParent() != getContainer()) {
                if (cell->getParent()) cell->removeFromParent(false);
                getContainer()->addChild(cell.get());
            }
            // Scrolling back brings in lower indexes than those kept, so a new cell goes to its
            // sorted place, not the end.
            auto at = std::lower_bound(used_.begin(), used_.end(), idx,
                                       [](const Ptr<TableViewCell>& c, size_t i) { return c->getIdx() < i; });
            used_.insert(at, cell);
        }
    }
    laying_ = false;
}

void TableView::childPressed(Node* child) {
    // Children of the container that are not table cells are ignored.
    if (auto* cell = dynamic_cast<TableViewCell*>(child); cell && tableDelegate_)
        tableDelegate_->tableCellHighlight(this, cell);
}

void TableView::childReleased(Node* child) {
    if (auto* cell = dynamic_cast<TableViewCell*>(child); cell && tableDelegate_)
        tableDelegate_->tableCellUnhighlight(this, cell);
}

// ScrollView's version is not called, so a click on a cell is reported only through
// tableCellTouched().
void TableView::childClicked(Node* child) {
    if (auto* cell = dynamic_cast<TableViewCell*>(child); cell && tableDelegate_)
        tableDelegate_->tableCellTouched(this, cell);
}

} // namespace glen
