/*
 * Gives the row index lists that the bulk tools work on, taken from the table's selection or from
 * every row.
 */
#include "tools/row_set.h"

#include <numeric>

namespace orv::tools {

namespace {
std::vector<int> all_rows(const table::PoiTable& table) {
    std::vector<int> rows(static_cast<std::size_t>(table.size()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}
}  // namespace

std::vector<int> bulk_rows(const table::PoiTable& table) {
    const int selected = table.selected_count();
    std::vector<int> rows =
        (selected > 0 && selected < table.size()) ? table.selected_rows() : all_rows(table);
    // The pinned base-point row sits at index 0, so it is dropped only when it heads the list.
    if (table.pinned() && !rows.empty() && rows.front() == 0) rows.erase(rows.begin());
    return rows;
}

std::vector<int> selected_or_all_rows(const table::PoiTable& table) {
    return table.selected_count() > 0 ? table.selected_rows() : all_rows(table);
}

}  // namespace orv::tools
