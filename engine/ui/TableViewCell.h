// One row (or column) of a table view. The data source fills it with whatever
// nodes it needs; the table view owns its place and size and reuses it for
// another index once it scrolls out of view.
#pragma once

#include <cstddef>

#include "scene/Node.h"

namespace glen {

class TableViewCell : public Node {
public:
    static constexpr size_t kNoIndex = static_cast<size_t>(-1);

    static Ptr<TableViewCell> create();

    // The index the cell shows; kNoIndex while it waits for reuse.
    size_t getIdx() const { return idx_; }
    void setIdx(size_t idx) { idx_ = idx; }
    void reset() { idx_ = kNoIndex; }

private:
    size_t idx_ = kNoIndex;
};

} // namespace glen
