/*
 * Implements every undoable change to the POI table: each edit calls the listeners'
 * page_row_changing first, writes an undo record with the old value and the modified flag, changes
 * the table, and then tells the check-results window by stable row id. Rows are added, deleted,
 * moved and sorted here. The distance column and the base point are kept current as rows change.
 * Records go into whatever step the caller opened with begin_command, except in begin_new_row,
 * where the log holds the insert pending until commit_new_row or cancel_new_row. Row 0 is treated
 * specially while the table is pinned: it cannot be moved or sorted away, and edits to it do not
 * set the modified flag.
 */
#include "table/document.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/string_ids.h"
#include "table/name_order.h"

namespace orv::table {

namespace {
// Any column other than name or phone maps to memo, so callers must first check the column with
// is_text_column or is_coord_column.
RowText::Field text_field(int column) {
    return column == kColName ? RowText::kName
                              : (column == kColPhone ? RowText::kPhone : RowText::kMemo);
}
bool is_text_column(int column) {
    return column == kColName || column == kColPhone || column == kColMemo;
}
bool is_coord_column(int column) {
    return column == kColLongitude || column == kColLatitude;
}

}  // namespace

// Leaves sort_column_ and sort_ascending_ as they were, so the next header click still toggles
// from the last sort.
void Document::clear() {
    table_.clear();
    undo_.clear();
    table_.set_kind(TableKind::Ordinary);
    table_.set_favourites(false);
    table_.set_pinned(false);
    table_.set_base_index_raw(-1);
    current_column_ = 0;
    sort_arrow_ = false;
    modified_ = false;
}

BaseRole Document::base_role(int r) const {
    // The pinned check comes first, so a pinned row 0 that is also the base index is reported as
    // PinnedBasePoint.
    if (table_.pinned() && r == 0) return BaseRole::PinnedBasePoint;
    if (r == table_.base_index()) return BaseRole::BasePoint;
    return BaseRole::None;
}

// ---- cells ----

bool Document::set_text(int r, int column, std::u16string_view text) {
    // Rejects non-text columns and rows out of range, and returns false without recording anything
    // when the text is unchanged.
    if (!is_text_column(column) || r < 0 || r >= table_.size()) return false;
    const RowText::Field f = text_field(column);
    std::u16string_view current = table_.row(r).fields.text.get(f);
    if (current == text) return false;
    // Sent before the cell changes, so the map page still sees the old row.
    table_.notify([&](DocumentListener& l) { l.page_row_changing(r); });
    // The log declines cell records while a new row's insert is pending, because undoing that
    // insert removes the row with all its cells.
    if (undo_.wants_cell_record()) {
        undo_.record(CellChanged{.row = r,
                                 .column = column,
                                 .was_modified = modified_,
                                 .base_role = base_role(r),
                                 .text = std::u16string(current),
                                 .coord = kNoCoord});
    }
    table_.set_text(r, f, text);
    const std::uint32_t id = table_.row(r).id;
    table_.notify([&](DocumentListener& l) { l.check_cell_changed(id, column); });
    // Edits to the pinned row 0 do not mark the document modified.
    if (counts_as_change(r)) modified_ = true;
    return true;
}

bool Document::set_coord(int r, int column, std::int32_t units) {
    if (!is_coord_column(column) || r < 0 || r >= table_.size()) return false;
    const std::int32_t current = table_.coord(r, column);
    if (current == units) return false;
    table_.notify([&](DocumentListener& l) { l.page_row_changing(r); });
    if (undo_.wants_cell_record()) {
        undo_.record(CellChanged{.row = r,
                                 .column = column,
                                 .was_modified = modified_,
                                 .base_role = base_role(r),
                                 .text = {},
                                 .coord = current});
    }
    table_.set_coord(r, column, units);
    const std::uint32_t id = table_.row(r).id;
    table_.notify([&](DocumentListener& l) { l.check_cell_changed(id, column); });
    // With a base point set, the row's distance depends on its coordinates, so the table
    // recomputes after the change.
    if (table_.base_index() >= 0) table_.after_coord_change(r);
    if (counts_as_change(r)) modified_ = true;
    return true;
}

// Exchanges a cell record's other value with the cell's current value, which
// undoes the change or makes it again.
void Document::swap_cell(CellChanged& cell) {
    // Calling this twice on the same record leaves the cell unchanged: for example, with a cell
    // now holding 5 and the record holding 3, the first call sets the cell to 3 and the record to
    // 5, and the second call reverses that.
    const int r = cell.row;
    table_.notify([&](DocumentListener& l) { l.page_row_changing(r); });
    if (is_coord_column(cell.column)) {
        const std::int32_t now = table_.coord(r, cell.column);
        table_.set_coord(r, cell.column, cell.coord);
        cell.coord = now;
    } else {
        const RowText::Field f = text_field(cell.column);
        std::u16string now(table_.row(r).fields.text.get(f));
        table_.set_text(r, f, cell.text);
        cell.text = std::move(now);
    }
    const std::uint32_t id = table_.row(r).id;
    const int column = cell.column;
    table_.notify([&](DocumentListener& l) { l.check_cell_changed(id, column); });
}

// ---- rows ----

void Document::record_insert(int index, bool pinned_base) {
    // Stores the base index from before the insert, and no fields, since undoing an insert only
    // needs the position.
    undo_.record(RowInserted{.row = index,
                             .was_modified = modified_,
                             .pinned_base = pinned_base,
                             .base_before = table_.base_index(),
                             .fields = std::nullopt});
}

int Document::insert_row(int index, PoiFields fields, bool selected) {
    // An index past the end appends: with 4 rows, index 10 becomes 4.
    index = std::clamp(index, 0, table_.size());
    record_insert(index, false);
    table_.insert(index, std::move(fields), selected);
    if (table_.show_distance()) table_.recompute_row(index);
    if (counts_as_change(index)) modified_ = true;
    return index;
}

void Document::insert_pinned_row(PoiFields fields) {
    // Recorded with pinned_base set. The modified flag is left alone, matching counts_as_change,
    // which ignores the pinned row.
    record_insert(0, true);
    table_.insert(0, std::move(fields));
    table_.set_pinned(true);
    if (table_.show_distance()) table_.set_base_point(0);
}

void Document::delete_row(int r) {
    if (r < 0 || r >= table_.size()) return;
    table_.notify([&](DocumentListener& l) { l.page_row_changing(r); });
    // The record takes a copy of the row's fields and base role before removal, so undo can put
    // the row back exactly.
    undo_.record(RowDeleted{r, modified_, base_role(r), table_.row(r).fields});
    const std::uint32_t id = table_.row(r).id;
    table_.notify([&](DocumentListener& l) { l.check_row_deleted(id); });
    const bool pinned_row = table_.pinned() && r == 0;
    table_.remove(r);
    // Once the pinned row is removed, row 0 is an ordinary row.
    if (pinned_row) table_.set_pinned(false);
}

int Document::delete_selected() {
    const std::vector<int> sel = table_.selected_rows();
    if (sel.empty()) return 0;
    begin_command();
    // Deleting only the pinned row leaves the modified flag unchanged.
    const bool only_pinned = sel.size() == 1 && sel[0] == 0 && table_.pinned();
    // Record every delete with the row index it has at its turn, then remove
    // the rows in one pass.
    for (std::size_t k = 0; k < sel.size(); ++k) {
        const int r = sel[k];
        // Each earlier delete shifts later rows up by one, so selected rows 2, 5 and 6 are
        // recorded at 2, 4 and 4. Row data and base role are still read at r, because nothing has
        // been removed yet.
        const int at = r - static_cast<int>(k);
        table_.notify([&](DocumentListener& l) { l.page_row_changing(at); });
        undo_.record(RowDeleted{at, modified_, base_role(r), table_.row(r).fields});
        const std::uint32_t id = table_.row(r).id;
        table_.notify([&](DocumentListener& l) { l.check_row_deleted(id); });
    }
    const bool pinned_gone = table_.pinned() && sel[0] == 0;
    table_.remove_many(sel);
    if (pinned_gone) table_.set_pinned(false);
    if (!table_.empty()) {
        // Selects the row now at the first deleted position, or the last row if the deletion
        // reached the end.
        const int at = std::min(sel[0], table_.size() - 1);
        table_.select_only(at);
        table_.notify([&](DocumentListener& l) { l.make_visible(at); });
    }
    // Re-applies the base point after the indexes have shifted.
    if (table_.show_distance()) table_.set_base_point(table_.base_index());
    table_.notify([](DocumentListener& l) { l.fit_columns(column_bit(kColDistance), false); });
    if (!only_pinned) modified_ = true;
    return static_cast<int>(sel.size());
}

int Document::begin_new_row(int index) {
    undo_.set_mode(UndoLog::Mode::PendingInsert);
    current_column_ = 0;
    // A new row never goes above the pinned row.
    if (index == 0 && table_.pinned()) index = 1;
    index = std::clamp(index, 0, table_.size());
    // The insert is recorded in PendingInsert mode, so it stays pending instead of opening a step.
    record_insert(index, false);
    table_.insert(index, PoiFields{});
    table_.select_only(index);
    if (table_.show_distance()) table_.recompute_row(index);
    // The log stays in its pending mode: cell changes that fill the new row
    // are not recorded, since undoing the insert removes them anyway.
    return index;
}

void Document::commit_new_row(int r, std::u16string_view name) {
    if (undo_.has_pending()) {
        // The pending insert becomes the undo step. The log is then switched off so that naming
        // the row is not recorded separately: undoing the step removes the row, name and all.
        // NewStep then restores normal recording.
        undo_.commit_pending();
        undo_.set_mode(UndoLog::Mode::Off);
        table_.notify([&](DocumentListener& l) { l.page_row_changing(r); });
        table_.set_text(r, RowText::kName, name);
        undo_.set_mode(UndoLog::Mode::NewStep);
        if (counts_as_change(r)) modified_ = true;
    } else {
        // Without a pending insert, the row already exists, and the name change is an ordinary
        // one-step edit.
        begin_command();
        set_text(r, kColName, name);
    }
}

void Document::cancel_new_row(int r) {
    if (!undo_.has_pending()) return;
    undo_.discard_pending();
    undo_.set_mode(UndoLog::Mode::NewStep);
    // The row is removed only after its pending record is discarded, so no trace of it stays in
    // the log.
    table_.remove(r);
    // The row that moved up into index r gets its distance recomputed.
    if (table_.show_distance() && r < table_.size()) table_.recompute_row(r);
}

// ---- move ----

bool Document::can_move_up() const {
    if (table_.selected_count() != 1) return false;
    const int s = table_.first_selected();
    // Row 1 cannot move up while row 0 is pinned. Row 0 can never move up.
    return s >= 2 || (s == 1 && !table_.pinned());
}

bool Document::can_move_down() const {
    if (table_.selected_count() != 1) return false;
    const int s = table_.first_selected();
    // The last row cannot move down, and neither can the pinned row 0.
    return s + 1 < table_.size() && !(table_.pinned() && s == 0);
}

bool Document::move_selected(bool up) {
    if (!(up ? can_move_up() : can_move_down())) return false;
    begin_command();
    return move_row(table_.first_selected(), up, true);
}

bool Document::move_row(int s, bool up, bool recording) {
    const int t = up ? s - 1 : s + 1;
    if (t < 0 || t >= table_.size()) return false;
    table_.notify([](DocumentListener& l) { l.status_text(str::kProgressMoving); });
    if (recording) {
        // Records the destination index and direction, which is enough to swap the two rows back.
        undo_.record(RowMoved{.row = t, .up = up, .was_modified = modified_});
    }
    table_.swap_rows(s, t);
    table_.select_only(t);
    if (table_.base_index() >= 0) {
        const int lo = std::min(s, t);
        // lo and lo+1 are exactly the two swapped rows, s and t.
        table_.recompute_row(lo);
        table_.recompute_row(lo + 1);
    }
    // Keeps three rows beyond the moved row in view, clamped to the table: moving row 1 up gives
    // clamp(-2) = 0.
    const int visible = std::clamp(up ? s - 3 : s + 3, 0, table_.size() - 1);
    table_.notify([&](DocumentListener& l) {
        l.make_visible(visible);
        l.check_rows_exchanged(s, t);
    });
    modified_ = true;
    return true;
}

// ---- sort ----

bool Document::can_sort() const {
    // The pinned row does not count: 3 rows with a pinned row 0 can sort, 2 cannot.
    return table_.size() - (table_.pinned() ? 1 : 0) >= 2;
}

void Document::sort(int column, bool ascending) {
    if (column < 0 || column >= kColumnCount || !can_sort()) return;
    begin_command();
    apply_sort(column, ascending, SortMode::User, nullptr);
}

void Document::sort_by_header(int column) {
    // Clicking the current sort column flips the direction. Clicking another column keeps the
    // direction.
    const bool ascending = column == sort_column_ ? !sort_ascending_ : sort_ascending_;
    sort(column, ascending);
}

void Document::apply_sort(int column, bool ascending, SortMode mode, const Sorted* rec) {
    table_.notify([](DocumentListener& l) { l.status_text(str::kProgressSorting); });
    // The header arrow shows after user sorts and replays, but not after a sort is undone.
    sort_arrow_ = mode != SortMode::Restore;
    sort_column_ = column;
    sort_ascending_ = ascending;
    const std::size_t n = static_cast<std::size_t>(table_.size());
    std::vector<std::uint32_t> order(n);

    // rec must be non-null in both of these modes.
    if (mode == SortMode::Restore || mode == SortMode::Replay) {
        const std::vector<std::uint32_t>& new_index = rec->new_index;
        if (mode == SortMode::Restore) {
            // Old row i is now at new_index[i]: put it back.
            for (std::size_t i = 0; i < n; ++i) order[i] = new_index[i];
        } else {
            // new_index maps each old row to its new position. Replay therefore fills position
            // new_index[i] from current row i.
            for (std::size_t i = 0; i < n; ++i) order[new_index[i]] = static_cast<std::uint32_t>(i);
        }
    } else {
        std::iota(order.begin(), order.end(), 0u);
        const auto& rows = table_.rows();
        // Sorting starts at index 1 when pinned, so the pinned row stays first.
        const std::size_t first = table_.pinned() ? 1 : 0;  // the pinned row stays first
        auto by = [&](auto less) {
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(),
                             [&](std::uint32_t a, std::uint32_t b) {
                                 // Descending swaps the arguments rather than negating, so the
                                 // stable sort keeps equal rows in their relative order in both
                                 // directions.
                                 return ascending ? less(rows[a], rows[b]) : less(rows[b], rows[a]);
                             });
        };
        if (column == kColDistance) {
            by([](const PoiRow& a, const PoiRow& b) { return a.key < b.key; });
        } else if (column == kColLongitude || column == kColLatitude) {
            // An empty coordinate sorts before any value.
            const bool lon = column == kColLongitude;
            by([lon](const PoiRow& a, const PoiRow& b) {
                const std::int32_t x = lon ? a.fields.lon : a.fields.lat;
                const std::int32_t y = lon ? b.fields.lon : b.fields.lat;
                return x < y;  // kNoCoord is the smallest int
            });
        } else {
            // The name order of the user's language, from sort keys made
            // once per row.
            const RowText::Field f = text_field(column);
            sort_rows_by_name(name_order_, std::span(order).subspan(first), ascending,
                              [&](std::uint32_t r) { return rows[r].fields.text.get(f); });
        }
        Sorted r{column, ascending, modified_, std::vector<std::uint32_t>(n)};
        // order[i] is the old index of the row that ends at position i; new_index is its inverse.
        // For rows A, B, C sorted to C, A, B: order is [2,0,1] and new_index is [1,2,0]. Restore
        // then uses order [1,2,0], which puts A, B, C back.
        for (std::size_t i = 0; i < n; ++i) r.new_index[order[i]] = static_cast<std::uint32_t>(i);
        undo_.record(std::move(r));
    }
    table_.reorder(order);
    // Distances are recomputed for all rows only when a base point exists and the table reports
    // adjacent.
    if (table_.base_index() >= 0 && table_.adjacent()) table_.recompute_all();
    // A restore leaves the modified flag unchanged.
    if (mode != SortMode::Restore) modified_ = true;
}

// ---- distance column and base point ----

void Document::show_distance(int base_row) {
    table_.set_show_distance(true);
    // An out-of-range base_row, such as 0 on an empty table, shows the column with no base point.
    if (base_row >= 0 && base_row < table_.size()) {
        table_.set_base_point(base_row);
    } else {
        table_.clear_base_point();
    }
    table_.notify([](DocumentListener& l) { l.fit_columns(column_bit(kColDistance), true); });
}

void Document::hide_distance(bool recording) {
    table_.set_show_distance(false);
    // When recording, hiding the column deletes the pinned row as a member of the current step, so
    // undo brings it back.
    if (recording && table_.pinned() && !table_.empty()) delete_row(0);
    table_.set_base_index_raw(-1);
    // Ensures some row is selected, for example after the pinned row was the selection.
    if (table_.selected_count() == 0 && !table_.empty()) table_.select_only(0);
    table_.notify([](DocumentListener& l) { l.fit_columns(column_bit(kColDistance), true); });
}

void Document::toggle_distance() {
    begin_command();
    const int before = table_.base_index();
    if (table_.show_distance()) {
        hide_distance(true);
    } else {
        show_distance(0);
    }
    // Written after the change, with the base index from before it. A pinned-row delete done by
    // hide_distance is recorded earlier in the same step.
    undo_.record(DistanceToggled{before});
}

void Document::set_base_point(int r) {
    if (!table_.show_distance() || r < 0 || r >= table_.size()) return;
    begin_command();
    change_base_point(r);
}

void Document::change_base_point(int r) {
    // Accepts -1 to clear the base point. No step is opened here, so the record joins whatever
    // step the caller has open.
    if (!table_.show_distance() || r >= table_.size()) return;
    const int before = table_.base_index();
    if (r >= 0) {
        table_.set_base_point(r);
    } else {
        table_.clear_base_point();
    }
    // The after-value is read back from the table, since setting a row without coordinates can
    // leave no base point.
    undo_.record(BasePointChanged{before, table_.base_index()});
}

}  // namespace orv::table
