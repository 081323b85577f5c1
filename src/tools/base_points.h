// Base points: command 1041 (the first selected row becomes the base point)
// and the user's own list of up to 100 places (dialog 6012), one of which can
// be inserted into the table as the pinned row 0, the base point.
//
// The list is kept in the settings file, one place per value: its five fields
// joined by '>' in the order name, longitude, latitude, phone, memo, with the
// coordinates in plain decimal degrees ("%.5f", a minus sign for west and
// south). Reading and writing the keys is the settings' business
// (app/settings.h); this file turns the values into places and back and
// carries out what the list does to the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/document.h"

namespace orv::tools {

inline constexpr int kMaxBasePoints = 100;
// At most this many UTF-16 units of a stored value are read.
inline constexpr std::size_t kMaxBasePointValue = 578;
// At most this many characters of a stored coordinate are read.
inline constexpr std::size_t kMaxBasePointCoordinate = 31;

// One place of the list. Coordinates in units (kNoCoord: none).
struct BasePoint {
    std::u16string name;
    std::int32_t lon = table::kNoCoord;
    std::int32_t lat = table::kNoCoord;
    std::u16string phone;
    std::u16string memo;
    bool operator==(const BasePoint&) const = default;
};

// A stored value as a place. False for a value whose name is empty (it starts
// with '>'), which the list skips.
bool parse_base_point(std::string_view value, BasePoint& out);
// The stored value of a place: coordinates in plain decimal with a sign.
std::string format_base_point(const BasePoint& place);

// The stored values, in key order, as the list shows them (empty names
// skipped, at most 100).
std::vector<BasePoint> parse_base_points(const std::vector<std::string>& values);
std::vector<std::string> format_base_points(const std::vector<BasePoint>& places);

// The fields of the pinned row made from a place: the name normalised, the
// coordinates, and in an ordinary list the phone and the memo as well.
table::PoiFields pinned_fields(const BasePoint& place, table::TableKind kind);

// Command 1041, one undo step: a pinned base-point row is deleted first, then
// the first selected row (counted after the deletion) becomes the base point.
// Returns the new base-point row, -1 when none.
int set_base_point(table::Document& doc);

// Button 5451, one undo step: the place becomes the pinned row 0 (a new row,
// or the existing pinned row takes its name and values) and the base point.
void insert_base_point(table::Document& doc, const BasePoint& place);

// Button 5457, one undo step: every place is appended to the table, selected;
// distances are recomputed from the current base point. Returns the index of
// the first new row, -1 when the list is empty.
int export_base_points(table::Document& doc, const std::vector<BasePoint>& places);

// The list of dialog 6012 with its state and the actions of its buttons.
struct BasePointList {
    std::vector<BasePoint> entries;
    int current = 0;        // the entry to pre-select; the one last inserted
    bool modified = false;  // the list must be saved
    bool exported = false;  // export all was used in this dialog

    int size() const { return static_cast<int>(entries.size()); }
    // 新增: rows are selected in the table and the list has room.
    bool can_add(const table::PoiTable& t) const;
    // 全部匯出: the list is not empty and was not exported yet.
    bool can_export() const { return !entries.empty() && !exported; }

    // Exchanges entry i with the one above (up) or below; the current index
    // follows. Returns the entry's new index (i when it cannot move).
    int move(int i, bool up);
    // Deletes the entries (ascending indexes). The current index moves with
    // its entry (to 0 when it goes). Returns the entry to select: the one at
    // the first deleted position, or the last; -1 when the list is empty.
    int remove(const std::vector<int>& ascending);
    void clear();
    // 新增: takes min(selected rows, room) selected rows in table order; those
    // with both coordinates update the entry of the same name or are
    // appended. Returns the first entry added or updated, -1 when none.
    int take_from(const table::PoiTable& t);
};

}  // namespace orv::tools
