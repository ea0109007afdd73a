// What a table view tells its owner, on top of the scroll view's calls.
#pragma once

#include "ui/ScrollViewDelegate.h"

namespace glen {

class TableView;
class TableViewCell;

class TableViewDelegate : public ScrollViewDelegate {
public:
    // A touch went down and up on the cell without dragging.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) {}
    // A touch went down on the cell ...
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {}
    // ... and ended, was cancelled or became a drag (before any touched call).
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {}
    // The cell left the view and waits for reuse.
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {}
};

} // namespace glen
