// Dropping dragged rows inside the table: the selected rows are moved (or
// copied) to a drop position as one undo step.
#pragma once

#include "table/document.h"

namespace orv::gui {

// Inserts copies of the selected rows, in order, before row `drop_row` (the
// row count: at the end) and, when moving, deletes the originals; the copies
// end up selected and a moved base point follows its row. One undo step.
// Returns the number of rows moved or copied.
int drop_rows(table::Document& doc, int drop_row, bool copy);

}  // namespace orv::gui
