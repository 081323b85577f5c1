// Undo and redo: applying the records of one undo step to the document.
//
// Each record kind has two functions here: apply, which undoes or redoes that
// one change, and finish, which does what a step ends with when that record
// is the step's oldest (undo) or newest (redo). std::visit picks them by the
// record's type, so a new kind without its pair does not compile.
#include <algorithm>
#include <utility>
#include <variant>

#include "base/string_ids.h"
#include "table/document.h"

namespace orv::table {

namespace {

// Steps made of row deletes (or inserts) at non-decreasing (increasing) rows,
// as delete and paste make them, are replayed in one pass over the table.
template <class Kind>
bool bulk_rows(const UndoStep& step, bool strictly) {
    if (step.size() < 2) return false;
    int prev = 0;
    for (std::size_t i = 0; i < step.size(); ++i) {
        const Kind* rec = std::get_if<Kind>(&step[i]);
        if (rec == nullptr) return false;
        if (i > 0 && (strictly ? rec->row <= prev : rec->row < prev)) return false;
        prev = rec->row;
    }
    return true;
}

// The row a redone step of cell changes or inserts scrolls to, taken from the
// step's oldest record. Only cell changes and inserts start such steps; the
// other kinds give the row they name.
int first_row(const UndoRecord& rec) {
    struct Row {
        int operator()(const CellChanged& r) const { return r.row; }
        int operator()(const RowInserted& r) const { return r.row; }
        int operator()(const RowDeleted& r) const { return r.row; }
        int operator()(const RowMoved& r) const { return r.row; }
        int operator()(const Sorted& r) const { return static_cast<int>(r.new_index.size()); }
        int operator()(const BasePointChanged& r) const { return r.base_before; }
        int operator()(const DistanceToggled& r) const { return r.base_before; }
    };
    return std::visit(Row{}, rec);
}

}  // namespace

struct Document::UndoApply {
    // ---- one pass over the table for many row deletes or inserts ----

    // Deleted rows return to their original places.
    static void restore_deleted(Document& d, UndoStep& step) {
        std::vector<std::pair<int, PoiFields>> back;
        back.reserve(step.size());
        int base = -1;
        bool pinned = false;
        for (std::size_t k = 0; k < step.size(); ++k) {
            const RowDeleted& rec = std::get<RowDeleted>(step[k]);
            const int at = rec.row + static_cast<int>(k);
            back.emplace_back(at, rec.fields);
            if (rec.base_role != BaseRole::None) base = at;
            if (rec.base_role == BaseRole::PinnedBasePoint) pinned = true;
        }
        d.table_.insert_many(std::move(back), true);
        if (base >= 0) d.table_.set_base_index_raw(base);
        if (pinned) d.table_.set_pinned(true);
    }

    static void delete_again(Document& d, UndoStep& step) {
        std::vector<int> rows;
        bool pinned_gone = false, other = false;
        for (std::size_t k = 0; k < step.size(); ++k) {
            const RowDeleted& rec = std::get<RowDeleted>(step[k]);
            const int at = rec.row + static_cast<int>(k);
            rows.push_back(at);
            if (rec.base_role == BaseRole::PinnedBasePoint) {
                pinned_gone = true;
            } else {
                other = true;
            }
            d.table_.notify([&](DocumentListener& l) { l.page_row_changing(at); });
        }
        d.table_.remove_many(rows);
        if (pinned_gone) d.table_.set_pinned(false);
        if (other) d.modified_ = true;
    }

    // Inserted rows go, their values kept for redo.
    static void remove_inserted(Document& d, UndoStep& step) {
        std::vector<int> rows;
        for (const UndoRecord& rec : step) rows.push_back(std::get<RowInserted>(rec).row);
        for (int r : rows) d.table_.notify([&](DocumentListener& l) { l.page_row_changing(r); });
        std::vector<PoiFields> fields = d.table_.remove_many(rows);
        for (std::size_t k = 0; k < step.size(); ++k) {
            RowInserted& rec = std::get<RowInserted>(step[k]);
            if (!rec.fields) rec.fields = std::move(fields[k]);
            if (rec.pinned_base) d.table_.set_pinned(false);
        }
    }

    static void insert_again(Document& d, UndoStep& step) {
        std::vector<std::pair<int, PoiFields>> rows;
        for (const UndoRecord& r : step) {
            const RowInserted& rec = std::get<RowInserted>(r);
            rows.emplace_back(rec.row, *rec.fields);
            if (!rec.pinned_base) d.modified_ = true;
        }
        d.table_.insert_many(std::move(rows), true);
        if (std::get<RowInserted>(step.front()).pinned_base) pin_again(d);
    }

    // The pinned row came back at row 0: it is the base point again, as the
    // insert made it (the base point the table had moved down with the
    // insert and is no longer it).
    static void pin_again(Document& d) {
        d.table_.set_pinned(true);
        if (d.table_.show_distance()) d.table_.set_base_index_raw(0);
    }

    // Applies a step of many row deletes or inserts in one pass; false when
    // the step is not one of those.
    static bool in_one_pass(Document& d, UndoStep& step, Direction dir) {
        const bool undo = dir == Direction::Undo;
        if (bulk_rows<RowDeleted>(step, false)) {
            undo ? restore_deleted(d, step) : delete_again(d, step);
            return true;
        }
        if (bulk_rows<RowInserted>(step, true)) {
            undo ? remove_inserted(d, step) : insert_again(d, step);
            return true;
        }
        return false;
    }

    // ---- one record ----

    static void apply(Document& d, CellChanged& rec, Direction dir) {
        d.swap_cell(rec);
        d.table_.select(rec.row, true);
        if (dir == Direction::Undo) {
            if (rec.base_role != BaseRole::None) d.table_.set_base_index_raw(rec.row);
        } else if (rec.base_role != BaseRole::PinnedBasePoint) {
            d.modified_ = true;
        }
    }

    static void apply(Document& d, RowInserted& rec, Direction dir) {
        PoiTable& t = d.table_;
        if (dir == Direction::Redo) {
            t.insert(rec.row, *rec.fields, true);
            if (rec.pinned_base) {
                pin_again(d);
            } else {
                d.modified_ = true;
            }
            return;
        }
        t.notify([&](DocumentListener& l) { l.page_row_changing(rec.row); });
        if (!rec.fields) rec.fields = t.row(rec.row).fields;
        const std::uint32_t id = t.row(rec.row).id;
        t.notify([&](DocumentListener& l) { l.check_row_deleted(id); });
        t.remove(rec.row);
        if (rec.pinned_base) t.set_pinned(false);
    }

    static void apply(Document& d, RowDeleted& rec, Direction dir) {
        PoiTable& t = d.table_;
        const bool pinned = rec.base_role == BaseRole::PinnedBasePoint;
        if (dir == Direction::Undo) {
            t.insert(rec.row, rec.fields, true);
            t.set_focus(rec.row);
            if (pinned) t.set_pinned(true);
            if (rec.base_role != BaseRole::None) t.set_base_index_raw(rec.row);
            return;
        }
        t.notify([&](DocumentListener& l) { l.page_row_changing(rec.row); });
        if (pinned) {
            t.set_pinned(false);
        } else {
            d.modified_ = true;
        }
        const std::uint32_t id = t.row(rec.row).id;
        t.notify([&](DocumentListener& l) { l.check_row_deleted(id); });
        t.remove(rec.row);
    }

    // Undo moves the POI back the other way, redo moves it again; either way
    // the record then names the POI's new place.
    static void apply(Document& d, RowMoved& rec, Direction dir) {
        const bool up = dir == Direction::Undo ? !rec.up : rec.up;
        d.table_.select_only(rec.row);
        d.move_row(rec.row, up, false);
        rec.row += up ? -1 : 1;
    }

    static void apply(Document& d, Sorted& rec, Direction dir) {
        d.apply_sort(rec.column, rec.ascending,
                     dir == Direction::Undo ? SortMode::Restore : SortMode::Replay, &rec);
    }

    static void apply(Document& d, BasePointChanged& rec, Direction dir) {
        PoiTable& t = d.table_;
        // The base point the step goes back or forward to; -1 when there was
        // none (the command's row had no coordinates), which the row the
        // keys still mark must not become.
        const int base = dir == Direction::Redo ? rec.base_after : rec.base_before;
        if (base < 0) {
            t.clear_base_point();
        } else {
            t.set_base_point(base);
            t.select(base, true);
        }
    }

    // Shown again on undo, the column takes its old base point; on redo,
    // row 0, as the command did.
    static void apply(Document& d, DistanceToggled& rec, Direction dir) {
        if (d.table_.show_distance()) {
            d.hide_distance(false);
        } else {
            d.show_distance(dir == Direction::Undo ? rec.base_before : 0);
        }
    }

    // ---- the end of a step ----

    // After undoing a step of cell or row changes: show its first row and
    // bring the distances up to date.
    static void show_rows_undone(Document& d, int first) {
        PoiTable& t = d.table_;
        const int row = std::min(first, t.size() - 1);
        if (row >= 0) t.notify([&](DocumentListener& l) { l.scroll_to_middle(row); });
        if (t.show_distance()) t.set_base_point(t.base_index());
        t.notify([](DocumentListener& l) { l.fit_columns(kFitAll, false); });
    }

    // After redoing a step of cell changes or inserts.
    static void show_rows_redone(Document& d, const UndoStep& step) {
        PoiTable& t = d.table_;
        const int row = std::min(first_row(step.front()), t.size() - 1);
        if (row >= 0) t.notify([&](DocumentListener& l) { l.scroll_to_middle(row); });
        if (t.show_distance()) t.set_base_point(t.base_index());
    }

    static void finish(Document& d, const CellChanged& rec, Direction dir, const UndoStep& step) {
        if (dir == Direction::Undo) {
            d.modified_ = rec.was_modified;
            show_rows_undone(d, rec.row);
        } else {
            show_rows_redone(d, step);
        }
    }

    static void finish(Document& d, const RowInserted& rec, Direction dir, const UndoStep& step) {
        if (dir == Direction::Undo) {
            d.modified_ = rec.was_modified;
            d.table_.set_base_index_raw(rec.base_before);
            show_rows_undone(d, rec.row);
        } else {
            show_rows_redone(d, step);
        }
    }

    static void finish(Document& d, const RowDeleted& rec, Direction dir, const UndoStep&) {
        if (dir == Direction::Undo) {
            d.modified_ = rec.was_modified;
            show_rows_undone(d, rec.row);
        } else if (d.table_.show_distance()) {
            d.table_.set_base_point(d.table_.base_index());
        }
    }

    static void finish(Document& d, const RowMoved& rec, Direction dir, const UndoStep&) {
        if (dir == Direction::Undo) d.modified_ = rec.was_modified;
    }

    static void finish(Document& d, const Sorted& rec, Direction dir, const UndoStep&) {
        if (dir == Direction::Undo) d.modified_ = rec.was_modified;
    }

    static void finish(Document& d, const BasePointChanged& rec, Direction dir, const UndoStep&) {
        PoiTable& t = d.table_;
        const int row = dir == Direction::Undo ? rec.base_before : rec.base_after;
        if (row >= 0) t.notify([&](DocumentListener& l) { l.scroll_to_middle(row); });
        if (dir == Direction::Undo) {
            if (row >= 0) t.set_base_point(row);
            t.notify([](DocumentListener& l) { l.fit_columns(kFitAll, false); });
        }
    }

    static void finish(Document&, const DistanceToggled&, Direction, const UndoStep&) {}
};

bool Document::undo() {
    return undo_.can_undo() && replay(Direction::Undo);
}

bool Document::redo() {
    return undo_.can_redo() && replay(Direction::Redo);
}

// Undo applies the step's records newest first and finishes by its oldest;
// redo applies them oldest first and finishes by its newest. Recording is off
// meanwhile.
bool Document::replay(Direction dir) {
    const bool undoing = dir == Direction::Undo;
    const int status = undoing ? str::kProgressUndo : str::kProgressRedo;
    table_.notify([status](DocumentListener& l) { l.status_text(status); });
    const UndoLog::Mode saved_mode = undo_.mode();
    undo_.set_mode(UndoLog::Mode::Off);
    table_.select_all(false);
    if (!undoing) undo_.set_index(undo_.index() + 1);
    UndoStep& step = undo_.step(undo_.index());

    if (!UndoApply::in_one_pass(*this, step, dir)) {
        auto apply = [this, dir](UndoRecord& rec) {
            std::visit([this, dir](auto& r) { UndoApply::apply(*this, r, dir); }, rec);
        };
        if (undoing) {
            std::for_each(step.rbegin(), step.rend(), apply);
        } else {
            std::for_each(step.begin(), step.end(), apply);
        }
    }
    if (undoing) undo_.set_index(undo_.index() - 1);

    std::visit([&](const auto& r) { UndoApply::finish(*this, r, dir, step); },
               undoing ? step.front() : step.back());
    if (!undoing) table_.notify([](DocumentListener& l) { l.fit_columns(kFitAll, false); });
    undo_.set_mode(saved_mode == UndoLog::Mode::Off ? saved_mode : UndoLog::Mode::NewStep);
    return true;
}

}  // namespace orv::table
