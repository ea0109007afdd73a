// Where a table view gets its cells from.
#pragma once

#include <cstddef>

#include "core/Geometry.h"
#include "core/Ref.h"

namespace glen {

class TableView;
class TableViewCell;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // The size of cell `idx`; along the scrolling direction it is the cell's extent.
    virtual Size tableCellSizeForIndex(TableView* table, size_t idx) = 0;
    // The cell for `idx`, filled for it; table->dequeueCell() hands out a cell
    // that scrolled out of view, to be refilled, when one is waiting.
    virtual Ptr<TableViewCell> tableCellAtIndex(TableView* table, size_t idx) = 0;
    virtual size_t numberOfCellsInTableView(TableView* table) = 0;
};

} // namespace glen
