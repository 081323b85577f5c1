/*
 * Keeps the document's rows in a vector and keeps three kinds of state in step with it: the
 * base-point index, which inserts, removals, swaps and reorders move along with its row; the
 * cached selection count, reset before changes to selection or row positions; and the listeners,
 * told after most changes. Distances use the spherical law of cosines. set_base_point() caches the
 * base point's sine, cosine and radian longitude, and compute_row() then fills each row's sort key
 * and shown distance. In adjacent mode the shown distance is measured from the previous row
 * instead of the base point.
 */
#include "table/poi_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace orv::table {

namespace {
constexpr double kEarthRadius = 6378137.527506568;  // metres
// Coordinate units to radians: units / kUnitsPerDegree gives degrees, and pi/180 turns degrees
// into radians.
constexpr double kRadPerUnit = std::numbers::pi / 180.0 / kUnitsPerDegree;

// Great-circle distance in whole metres (truncated). The cosine can come out a
// hair above 1 for nearly equal points; it is clamped so acos never yields NaN.
std::int32_t great_circle(double sin_lat1, double cos_lat1, double lon1_rad, double sin_lat2,
                          double cos_lat2, double lon2_rad) {
    // Example: two points on the equator 90 degrees of longitude apart give c = 0 and acos = pi/2,
    // which is roughly 10,019 km.
    double c = sin_lat1 * sin_lat2 + cos_lat1 * cos_lat2 * std::cos(lon1_rad - lon2_rad);
    c = std::clamp(c, -1.0, 1.0);
    // The largest result, R times pi, is about 20,037,510 m, so the truncating cast always fits in
    // int32.
    return static_cast<std::int32_t>(kEarthRadius * std::acos(c));
}
}  // namespace

int PoiTable::insert(int index, PoiFields fields, bool selected) {
    invalidate_selection();
    index = std::clamp(index, 0, size());
    PoiRow row;
    row.fields = std::move(fields);
    row.id = next_id_++;
    row.selected = selected;
    rows_.insert(rows_.begin() + index, std::move(row));
    // A base at 2 with an insert at 2 becomes 3 because the new row takes slot 2. A base of -1
    // stays -1 because index is at least 0.
    if (base_index_ >= index) ++base_index_;
    notify([&](DocumentListener& l) { l.rows_inserted(index, 1); });
    return index;
}

void PoiTable::append_bulk(PoiFields fields) {
    invalidate_selection();
    PoiRow row;
    row.fields = std::move(fields);
    row.id = next_id_++;
    // Appending never shifts existing rows, so base_index_ needs no change. Listeners hear nothing
    // until finish_bulk().
    rows_.push_back(std::move(row));
}

void PoiTable::finish_bulk() {
    notify([](DocumentListener& l) { l.table_reset(); });
}

PoiFields PoiTable::remove(int index) {
    invalidate_selection();
    // index is not clamped and must be a valid row. The fields are moved out before the erase so
    // they survive the row.
    PoiFields f = std::move(rows_[static_cast<std::size_t>(index)].fields);
    rows_.erase(rows_.begin() + index);
    // Example: removing row 1 with the base at 3 leaves the base at 2; removing row 3 itself
    // leaves no base.
    if (base_index_ == index) {
        base_index_ = -1;
    } else if (base_index_ > index) {
        --base_index_;
    }
    notify([&](DocumentListener& l) { l.rows_removed(index, 1); });
    return f;
}

std::vector<PoiFields> PoiTable::remove_many(const std::vector<int>& ascending) {
    invalidate_selection();
    std::vector<PoiFields> out;
    out.reserve(ascending.size());
    std::vector<PoiRow> kept;
    kept.reserve(rows_.size() - ascending.size());
    std::size_t k = 0;
    int base = base_index_;
    int removed_before_base = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // k advances only on a match, so the indexes must be strictly ascending and in range.
        if (k < ascending.size() && static_cast<std::size_t>(ascending[k]) == i) {
            out.push_back(std::move(rows_[i].fields));
            if (static_cast<int>(i) == base_index_) base = -1;
            // Example: removing rows 1 and 3 with the base at 4 counts 2 rows before it, so the
            // base becomes 2.
            if (static_cast<int>(i) < base_index_) ++removed_before_base;
            ++k;
        } else {
            kept.push_back(std::move(rows_[i]));
        }
    }
    rows_ = std::move(kept);
    base_index_ = base < 0 ? -1 : base - removed_before_base;
    // A single reset replaces per-row removal notices.
    notify([](DocumentListener& l) { l.table_reset(); });
    return out;
}

void PoiTable::insert_many(std::vector<std::pair<int, PoiFields>> at_final, bool selected) {
    invalidate_selection();
    std::vector<PoiRow> next;
    next.reserve(rows_.size() + at_final.size());
    std::size_t k = 0, old = 0;
    int base = -1;
    const std::size_t total = rows_.size() + at_final.size();
    for (std::size_t i = 0; i < total; ++i) {
        // Example: rows A B C with {(1,X),(3,Y)} produce A X B Y C. The entries must be ascending
        // by final index, and each index must be below the final size.
        if (k < at_final.size() && static_cast<std::size_t>(at_final[k].first) <= i) {
            PoiRow row;
            row.fields = std::move(at_final[k].second);
            row.id = next_id_++;
            row.selected = selected;
            next.push_back(std::move(row));
            ++k;
        } else {
            // The base takes the new position of its old row. With no base, -1 never matches and
            // base stays -1.
            if (static_cast<int>(old) == base_index_) base = static_cast<int>(i);
            next.push_back(std::move(rows_[old++]));
        }
    }
    rows_ = std::move(next);
    base_index_ = base;
    notify([](DocumentListener& l) { l.table_reset(); });
}

void PoiTable::clear() {
    invalidate_selection();
    rows_.clear();
    // Frees the vector's storage, not just its rows.
    rows_.shrink_to_fit();
    base_index_ = -1;
    pinned_ = false;
    notify([](DocumentListener& l) { l.table_reset(); });
}

void PoiTable::swap_rows(int a, int b) {
    invalidate_selection();
    std::swap(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
    if (base_index_ == a) {
        // The id and the selected and focused flags travel with each row, and the base index
        // follows its row.
        base_index_ = b;
    } else if (base_index_ == b) {
        base_index_ = a;
    }
    // The notice covers every row from the lower to the higher index, including the rows in
    // between.
    notify([&](DocumentListener& l) { l.rows_changed(std::min(a, b), std::max(a, b)); });
}

void PoiTable::reorder(const std::vector<std::uint32_t>& order) {
    invalidate_selection();
    std::vector<PoiRow> next;
    next.reserve(rows_.size());
    int base = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Example: order {2,0,1} with the base at 0 moves the base to 1.
        if (static_cast<int>(order[i]) == base_index_) base = static_cast<int>(i);
        next.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(next);
    base_index_ = base;
    notify([](DocumentListener& l) { l.order_changed(); });
}

void PoiTable::set_text(int r, RowText::Field f, std::u16string_view value) {
    // Distances are not recomputed here, and the selection cache is left as is.
    rows_[static_cast<std::size_t>(r)].fields.text.set(f, value);
    notify([&](DocumentListener& l) { l.rows_changed(r, r); });
}

void PoiTable::set_coord(int r, int column, std::int32_t units) {
    PoiFields& f = rows_[static_cast<std::size_t>(r)].fields;
    (column == kColLongitude ? f.lon : f.lat) = units;
    notify([&](DocumentListener& l) { l.rows_changed(r, r); });
}

void PoiTable::set_fields(int r, PoiFields fields) {
    rows_[static_cast<std::size_t>(r)].fields = std::move(fields);
    notify([&](DocumentListener& l) { l.rows_changed(r, r); });
}

std::u16string PoiTable::cell_text(int r, int column, Notation n) const {
    const PoiRow& p = row(r);
    switch (column) {
        case kColName:
            return std::u16string(p.name());
        case kColLongitude:
            return p.fields.lon == kNoCoord ? std::u16string()
                                            : format_units(p.fields.lon, kAxisLongitude, n);
        case kColLatitude:
            return p.fields.lat == kNoCoord ? std::u16string()
                                            : format_units(p.fields.lat, kAxisLatitude, n);
        case kColPhone:
            return std::u16string(p.phone());
        case kColMemo:
            return std::u16string(p.memo());
        // The distance column (5) and unknown columns give empty text.
        default:
            return {};
    }
}

std::u16string PoiTable::distance_cell_text(int r, bool metric) const {
    const PoiRow& p = row(r);
    // The base row is blank by its index, whatever its shown value holds.
    if (r == base_index_ || p.shown == kNoDistance) return {};
    return distance_text(p.shown, metric);
}

bool PoiTable::row_incomplete(int r) const {
    const PoiRow& p = row(r);
    // A phonebook row needs only a phone; other kinds need both coordinates.
    if (kind_ == TableKind::Phonebook) return p.phone().empty();
    return !p.has_coords();
}

int PoiTable::find_name(std::u16string_view name, int skip) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // This is a linear scan comparing code units exactly, and it returns the first match.
        if (static_cast<int>(i) != skip && rows_[i].name() == name) return static_cast<int>(i);
    }
    return -1;
}

int PoiTable::find_id(std::uint32_t id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// ---- selection ----

void PoiTable::select(int r, bool selected) {
    invalidate_selection();
    rows_[static_cast<std::size_t>(r)].selected = selected;
    notify([](DocumentListener& l) { l.selection_changed(); });
}

void PoiTable::set_focus(int r) {
    // Focus does not change the selected count, so the cache stays valid.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].focused = static_cast<int>(i) == r;
    notify([](DocumentListener& l) { l.selection_changed(); });
}

void PoiTable::select_only(int r) {
    invalidate_selection();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].selected = rows_[i].focused = static_cast<int>(i) == r;
    }
    notify([](DocumentListener& l) { l.selection_changed(); });
}

void PoiTable::select_all(bool selected) {
    invalidate_selection();
    for (PoiRow& p : rows_) p.selected = selected;
    notify([](DocumentListener& l) { l.selection_changed(); });
}

void PoiTable::invert_selection() {
    invalidate_selection();
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
        it->selected = !it->selected;
        // Every row loses focus as well.
        it->focused = false;
    }
    notify([](DocumentListener& l) { l.selection_changed(); });
}

void PoiTable::count_selection() const {
    // A negative sel_count_ marks the cache as stale. Each change to the selection or to the row
    // order resets it to -1.
    if (sel_count_ >= 0) return;
    int count = 0, first = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].selected) continue;
        if (first < 0) first = static_cast<int>(i);
        ++count;
    }
    sel_count_ = count;
    first_sel_ = first;
}

int PoiTable::selected_count() const {
    count_selection();
    return sel_count_;
}

int PoiTable::first_selected() const {
    count_selection();
    return first_sel_;
}

std::vector<int> PoiTable::selected_rows() const {
    // This result is not cached, and each call scans all rows.
    std::vector<int> out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].selected) out.push_back(static_cast<int>(i));
    }
    return out;
}

int PoiTable::focused_row() const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].focused) return static_cast<int>(i);
    }
    return -1;
}

// ---- distances ----

std::int32_t PoiTable::distance_between(std::int32_t lon1, std::int32_t lat1, std::int32_t lon2,
                                        std::int32_t lat2) {
    if (lon1 == kNoCoord || lat1 == kNoCoord || lon2 == kNoCoord || lat2 == kNoCoord) {
        return kNoDistance;
    }
    // Equal points give exactly 0, without a trip through acos rounding.
    if (lon1 == lon2 && lat1 == lat2) return 0;
    const double p1 = lat1 * kRadPerUnit, p2 = lat2 * kRadPerUnit;
    return great_circle(std::sin(p1), std::cos(p1), lon1 * kRadPerUnit, std::sin(p2), std::cos(p2),
                        lon2 * kRadPerUnit);
}

std::int32_t PoiTable::distance_to_base(const PoiRow& p) const {
    if (base_index_ < 0 || !p.has_coords()) return kNoDistance;
    // Only this row's sine and cosine are computed here; the base side comes from the cache filled
    // in set_base_point().
    if (p.fields.lon == base_lon_ && p.fields.lat == base_lat_) return 0;
    const double phi = p.fields.lat * kRadPerUnit;
    return great_circle(std::sin(phi), std::cos(phi), p.fields.lon * kRadPerUnit, base_sin_lat_,
                        base_cos_lat_, base_lon_rad_);
}

void PoiTable::compute_row(std::size_t r) {
    PoiRow& p = rows_[r];
    // kBasePointKey is INT32_MIN, so the base row sorts before every real distance in ascending
    // key order.
    if (static_cast<int>(r) == base_index_) {
        p.key = kBasePointKey;
        p.shown = kNoDistance;
        return;
    }
    p.key = distance_to_base(p);
    if (p.key == kNoDistance) {
        p.shown = kNoDistance;
    } else if (!adjacent_) {
        p.shown = p.key;
    } else if (r == 0) {
        // In adjacent mode, row 0 has no previous row to measure from.
        p.shown = kNoDistance;
    } else {
        const PoiRow& prev = rows_[r - 1];
        // The previous row may be the base row or lack coordinates; in the latter case this gives
        // kNoDistance.
        p.shown = distance_between(prev.fields.lon, prev.fields.lat, p.fields.lon, p.fields.lat);
    }
}

void PoiTable::set_base_point(int index) {
    if (!show_distance_) return;
    if (index < 0) {
        index = -1;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            // The key set by the last compute travels with the row through reorders, so it still
            // marks the former base row.
            if (rows_[i].key == kBasePointKey) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    // An index past the end leaves the base and every distance unchanged.
    if (index >= size()) return;
    // A chosen row without both coordinates leaves no base point. Every key then becomes
    // kNoDistance.
    base_index_ = -1;
    if (index >= 0 && rows_[static_cast<std::size_t>(index)].has_coords()) {
        const PoiFields& f = rows_[static_cast<std::size_t>(index)].fields;
        base_lon_ = f.lon;
        base_lat_ = f.lat;
        base_lon_rad_ = f.lon * kRadPerUnit;
        base_sin_lat_ = std::sin(f.lat * kRadPerUnit);
        base_cos_lat_ = std::cos(f.lat * kRadPerUnit);
        base_index_ = index;
    }
    recompute_all();
}

void PoiTable::recompute_all() {
    for (std::size_t r = 0; r < rows_.size(); ++r) compute_row(r);
    // This check is needed because an empty table would otherwise report the range 0..-1.
    if (!rows_.empty()) notify([&](DocumentListener& l) { l.rows_changed(0, size() - 1); });
}

void PoiTable::recompute_row(int r) {
    if (r < 0 || r >= size()) return;
    compute_row(static_cast<std::size_t>(r));
    int last = r;
    // In adjacent mode the next row's shown distance depends on row r's coordinates, so it is
    // recomputed too.
    if (adjacent_ && r + 1 < size()) {
        compute_row(static_cast<std::size_t>(r + 1));
        last = r + 1;
    }
    notify([&](DocumentListener& l) { l.rows_changed(r, last); });
}

void PoiTable::after_coord_change(int r) {
    if (r == base_index_) {
        // Moving the base point changes every row's distance, so the trig cache is rebuilt and all
        // rows are recomputed. While the distance column is hidden this does nothing.
        set_base_point(r);
    } else {
        recompute_row(r);
    }
}

void PoiTable::remove_listener(DocumentListener* l) {
    // Removes every entry of l, including duplicates added by repeated add_listener() calls.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

}  // namespace orv::table
