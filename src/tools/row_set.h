// The rows a bulk tool (merge, clear, adjust) works on.
#pragma once

#include <vector>

#include "table/poi_table.h"

namespace orv::tools {

// Merge and clear fields: the selected rows in table order when some but not
// all rows are selected, otherwise every row. The pinned base-point row is
// never part of it.
std::vector<int> bulk_rows(const table::PoiTable& table);

// Adjust coordinates: the selected rows in table order, or every row when
// none is selected.
std::vector<int> selected_or_all_rows(const table::PoiTable& table);

}  // namespace orv::tools
