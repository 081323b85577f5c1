// The document: the POI table with its undo log, modified flag and sort state.
// Every undoable change of the table goes through here, so that each is
// recorded before it is made and can be reversed and replayed exactly.
#pragma once

#include <cstdint>
#include <string_view>

#include "table/name_order.h"
#include "table/poi_table.h"
#include "table/undo_log.h"

namespace orv::table {

class Document {
  public:
    PoiTable& table() { return table_; }
    const PoiTable& table() const { return table_; }
    UndoLog& undo_log() { return undo_; }
    const UndoLog& undo_log() const { return undo_; }

    bool modified() const { return modified_; }
    void set_modified(bool m) { modified_ = m; }

    int sort_column() const { return sort_column_; }
    bool sort_ascending() const { return sort_ascending_; }
    bool sort_arrow() const { return sort_arrow_; }
    int current_column() const { return current_column_; }
    void set_current_column(int c) { current_column_ = c; }
    // The order the text columns sort in (the program sets its language).
    NameOrder& name_order() { return name_order_; }
    const NameOrder& name_order() const { return name_order_; }

    // Empties the document: rows, undo log, kind and flags, base point.
    void clear();

    // ---- undoable edits ----
    // Starts a command: the records it makes form one new undo step.
    void begin_command() { undo_.begin_step(); }
    // Sets a text cell (name, phone or memo) as an undoable change. Returns
    // false when the text is unchanged.
    bool set_text(int r, int column, std::u16string_view text);
    // Sets a coordinate cell (units, kNoCoord for empty) as an undoable change.
    bool set_coord(int r, int column, std::int32_t units);
    // Inserts a row as an undoable step member; returns its index.
    int insert_row(int index, PoiFields fields, bool selected = false);
    // Inserts the pinned base-point row at row 0 as an undoable step member;
    // while the distance column is shown it becomes the base point.
    void insert_pinned_row(PoiFields fields);
    // Deletes one row as an undoable step member.
    void delete_row(int r);
    // Deletes the selected rows (one step); returns how many were deleted.
    int delete_selected();

    // Add and insert: a new empty row whose insert record is held pending
    // until the row is named. Returns the new row's index.
    int begin_new_row(int index);
    // The new row got its name: the pending insert becomes the undo step.
    void commit_new_row(int r, std::u16string_view name);
    // Esc on a row that was never named: the row goes, nothing is recorded.
    void cancel_new_row(int r);

    // ---- order ----
    bool can_move_up() const;
    bool can_move_down() const;
    // Moves the one selected row up or down one place (one undo step).
    bool move_selected(bool up);
    // Whether there are at least two rows besides the pinned base-point row.
    bool can_sort() const;
    // Sorts by a column (0..5) as a user command (one undo step).
    void sort(int column, bool ascending);
    // The header click: the sort column again reverses the direction, another
    // column sorts in the current direction.
    void sort_by_header(int column);

    // ---- distance column and base point ----
    // Shows or hides the distance column (one undo step).
    void toggle_distance();
    // Makes row r the base point (one undo step).
    void set_base_point(int r);
    // Makes row r the base point (-1: none) as a member of the open step, for
    // commands that change more in the same step. A row without coordinates
    // leaves no base point. Only while the distance column is shown.
    void change_base_point(int r);

    // ---- undo and redo ----
    bool can_undo() const { return undo_.can_undo(); }
    bool can_redo() const { return undo_.can_redo(); }
    bool undo();
    bool redo();

  private:
    // Applies undo records to the document (undo_apply.cpp).
    struct UndoApply;

    enum class SortMode { User, Replay, Restore };
    bool move_row(int s, bool up, bool recording);
    // Sorts as a user command (rec null; records the sort), or puts a
    // recorded sort back (Restore) or makes it again (Replay).
    void apply_sort(int column, bool ascending, SortMode mode, const Sorted* rec);
    void show_distance(int base_row);
    void hide_distance(bool recording);
    BaseRole base_role(int r) const;
    bool counts_as_change(int r) const { return !(table_.pinned() && r == 0); }
    void swap_cell(CellChanged& cell);
    // Records the insert of a row at `index`, before it is made.
    void record_insert(int index, bool pinned_base);
    // Undoes or redoes one step (undo_apply.cpp).
    bool replay(Direction dir);

    PoiTable table_;
    UndoLog undo_;
    bool modified_ = false;
    int sort_column_ = 0;
    bool sort_ascending_ = true;
    bool sort_arrow_ = false;
    int current_column_ = 0;
    NameOrder name_order_;
};

}  // namespace orv::table
