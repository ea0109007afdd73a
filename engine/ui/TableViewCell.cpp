/*
 * Makes a reusable table cell, which starts with no index.
 */
#include "ui/TableViewCell.h"

namespace glen {

Ptr<TableViewCell> TableViewCell::create() { return makeRef<TableViewCell>(); }

} // namespace glen
