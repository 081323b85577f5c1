// The POI table: the document's rows in order, the list kind, and the distance
// column's state (base point, keys, shown distances).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "table/document_listener.h"
#include "table/poi_row.h"

namespace orv::table {

enum class TableKind : int { Ordinary = 0, SpeedCamera = 1, Phonebook = 2 };

class PoiTable {
  public:
    // ---- rows ----
    int size() const { return static_cast<int>(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    const PoiRow& row(int r) const { return rows_[static_cast<std::size_t>(r)]; }
    const std::vector<PoiRow>& rows() const { return rows_; }
    void reserve(std::size_t n) { rows_.reserve(n); }

    // Inserts a row at index (clamped to 0..size) and returns its index. A base
    // point at or below the index moves down with it. Distances are not
    // recomputed here.
    int insert(int index, PoiFields fields, bool selected = false);
    // Appends many rows without notifying per row (loading); call
    // finish_bulk() afterwards.
    void append_bulk(PoiFields fields);
    void finish_bulk();
    // Removes a row and returns its fields. Removing the base-point row clears
    // the base point; removing a row above it moves the base point up.
    PoiFields remove(int index);
    // Removes the rows at the given ascending indexes in one pass and returns
    // their fields in the same order. The base point follows its row.
    std::vector<PoiFields> remove_many(const std::vector<int>& ascending);
    // Inserts rows so that they end up at the given ascending final indexes,
    // in one pass. The base point follows its row.
    void insert_many(std::vector<std::pair<int, PoiFields>> at_final, bool selected);
    // Removes every row and clears the base point and the pinned flag.
    void clear();

    // Exchanges two rows whole (id and selection go with the POI).
    void swap_rows(int a, int b);
    // Reorders the rows: new row i is old row order[i]. order must be a
    // permutation of 0..size-1. The base point follows its row.
    void reorder(const std::vector<std::uint32_t>& order);

    // ---- cells ----
    void set_text(int r, RowText::Field f, std::u16string_view value);
    void set_coord(int r, int column, std::int32_t units);  // column 1 or 2
    void set_fields(int r, PoiFields fields);
    std::int32_t coord(int r, int column) const {
        return column == kColLongitude ? row(r).fields.lon : row(r).fields.lat;
    }
    // The text of a column, 0..4; coordinates in the notation n. (The distance
    // column's text comes from distance_cell_text.)
    std::u16string cell_text(int r, int column, Notation n) const;
    // The distance column's text: empty for the base-point row and for rows
    // without a distance.
    std::u16string distance_cell_text(int r, bool metric) const;
    // A row without coordinates (a phonebook row without a phone) is drawn red.
    bool row_incomplete(int r) const;

    // Finds a row whose name equals name exactly (case-sensitive), skipping the
    // row `skip`; -1 when none.
    int find_name(std::u16string_view name, int skip = -1) const;
    // Index of the row with this stable id, or -1.
    int find_id(std::uint32_t id) const;

    // ---- selection ----
    void select(int r, bool selected);
    void set_focus(int r);  // focus one row (-1: none)
    void select_only(int r);
    void select_all(bool selected = true);
    void invert_selection();
    int selected_count() const;
    int first_selected() const;
    std::vector<int> selected_rows() const;
    int focused_row() const;

    // ---- document kind and flags ----
    TableKind kind() const { return kind_; }
    void set_kind(TableKind k) { kind_ = k; }
    bool favourites() const { return favourites_; }
    void set_favourites(bool f) { favourites_ = f; }
    // Row 0 is the automatically inserted base point of the user's own, pinned
    // in place under sorting and moving.
    bool pinned() const { return pinned_; }
    void set_pinned(bool p) { pinned_ = p; }

    // ---- distances ----
    bool show_distance() const { return show_distance_; }
    void set_show_distance(bool s) { show_distance_ = s; }
    bool adjacent() const { return adjacent_; }
    void set_adjacent(bool a) { adjacent_ = a; }
    int base_index() const { return base_index_; }
    void set_base_index_raw(int index) { base_index_ = index; }
    // Sets the base point to row `index` (-1: the row whose key marks it) and
    // recomputes all rows. Only while the distance column is shown.
    void set_base_point(int index);
    // No row is the base point any more; every distance is recomputed (none
    // can be computed).
    void clear_base_point() {
        base_index_ = -1;
        recompute_all();
    }
    void recompute_all();
    // Recomputes one row, and in adjacent mode the row after it.
    void recompute_row(int r);
    // After row r's coordinates changed: the base point again when r is it,
    // else r and (adjacent) the next row.
    void after_coord_change(int r);
    // Distance in whole metres between two points in units, or kNoDistance.
    static std::int32_t distance_between(std::int32_t lon1, std::int32_t lat1, std::int32_t lon2,
                                         std::int32_t lat2);

    // ---- listeners ----
    void add_listener(DocumentListener* l) { listeners_.push_back(l); }
    void remove_listener(DocumentListener* l);
    template <class F>
    void notify(F&& f) const {
        for (DocumentListener* l : listeners_) f(*l);
    }

  private:
    std::int32_t distance_to_base(const PoiRow& r) const;
    // The selected count and first selected row are asked for often (every
    // command state); they are counted once after each change.
    void invalidate_selection() { sel_count_ = -1; }
    void count_selection() const;
    void compute_row(std::size_t r);

    std::vector<PoiRow> rows_;
    std::uint32_t next_id_ = 1;
    TableKind kind_ = TableKind::Ordinary;
    bool favourites_ = false;
    bool pinned_ = false;
    bool show_distance_ = false;
    bool adjacent_ = true;
    int base_index_ = -1;
    // Cached base point.
    std::int32_t base_lon_ = 0, base_lat_ = 0;
    double base_lon_rad_ = 0, base_sin_lat_ = 0, base_cos_lat_ = 1;
    std::vector<DocumentListener*> listeners_;
    mutable int sel_count_ = -1;
    mutable int first_sel_ = -1;
};

}  // namespace orv::table
