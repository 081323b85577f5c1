/*
 * Converts base points between their stored form, five '>'-separated fields (name, longitude,
 * latitude, phone, memo), and BasePoint values. It also implements the commands that bring a base
 * point into the table: choosing one of the rows, inserting or rewriting the pinned row 0, and
 * appending saved places as new rows. BasePointList keeps the saved places, a current entry and a
 * modified flag, changed by move, remove, clear and take_from.
 */
#include "tools/base_points.h"

#include <algorithm>
#include <optional>

#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "table/text_norm.h"

namespace orv::tools {

using table::kNoCoord;
using table::TableKind;

namespace {

// A stored coordinate: plain decimal as written, though a value edited by
// hand may use any notation the cell editor takes. Empty or refused: none.
std::int32_t read_coordinate(std::u16string_view text, int axis) {
    // Text beyond kMaxBasePointCoordinate characters is cut before parsing, so an over-long field
    // is read by its prefix.
    text = text.substr(0, kMaxBasePointCoordinate);
    if (text.empty()) return kNoCoord;
    const std::optional<std::int32_t> units = table::parse_user_units(text, axis);
    return units ? *units : kNoCoord;
}

// The next '>'-separated field of `rest`, which loses it and its separator.
std::u16string_view next_field(std::u16string_view& rest) {
    // With no '>' left, the whole remainder is the field and rest becomes empty, so later calls
    // return empty fields; e.g. "a>b" gives "a", then "b", then "".
    const std::size_t at = rest.find(u'>');
    const std::u16string_view field = rest.substr(0, at);
    rest = at == std::u16string_view::npos ? std::u16string_view() : rest.substr(at + 1);
    return field;
}

// The memo a speed camera is kept with: "speed limit <limit>, <camera>".
std::u16string speed_camera_memo(const table::PoiRow& row) {
    std::u16string memo = strings::text16(str::kColSpeedLimit);
    // A label in a script that separates words ("Speed limit") takes a blank
    // before the number; the Chinese label does not.
    if (!memo.empty() && memo.back() < 0x80) memo += u' ';
    // The number comes from the row's phone field and the camera text from its memo field.
    memo += row.phone();
    memo += u", ";
    memo += row.memo();
    return memo;
}

}  // namespace

bool parse_base_point(std::string_view value, BasePoint& out) {
    std::u16string text = base::utf8_to_utf16(value);
    // The limit counts UTF-16 units, so a kept text ending on a high surrogate comes out one unit
    // shorter.
    if (text.size() > kMaxBasePointValue) {
        std::size_t keep = kMaxBasePointValue;
        // Never keep half of a surrogate pair.
        if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
        text.resize(keep);
    }
    std::u16string_view rest = text;
    // Fields absent from the text keep BasePoint's defaults; only an empty name refuses the value.
    out = BasePoint{};
    out.name = next_field(rest);
    if (out.name.empty()) return false;
    // A missing or unreadable coordinate becomes kNoCoord instead of failing the parse.
    out.lon = read_coordinate(next_field(rest), table::kAxisLongitude);
    out.lat = read_coordinate(next_field(rest), table::kAxisLatitude);
    out.phone = next_field(rest);
    out.memo = next_field(rest);
    return true;
}

std::string format_base_point(const BasePoint& place) {
    // Writes the fields in the order parse_base_point reads them, with coordinates always in plain
    // decimal.
    std::string value = base::utf16_to_utf8(place.name);
    value += '>';
    value += table::plain_decimal8(place.lon);
    value += '>';
    value += table::plain_decimal8(place.lat);
    value += '>';
    value += base::utf16_to_utf8(place.phone);
    value += '>';
    value += base::utf16_to_utf8(place.memo);
    return value;
}

std::vector<BasePoint> parse_base_points(const std::vector<std::string>& values) {
    std::vector<BasePoint> places;
    for (const std::string& value : values) {
        // At most kMaxBasePoints places are kept; refused values take no slot, so later values can
        // fill it.
        if (places.size() == static_cast<std::size_t>(kMaxBasePoints)) break;
        BasePoint p;
        if (parse_base_point(value, p)) places.push_back(std::move(p));
    }
    return places;
}

std::vector<std::string> format_base_points(const std::vector<BasePoint>& places) {
    std::vector<std::string> values;
    values.reserve(places.size());
    for (const BasePoint& p : places) values.push_back(format_base_point(p));
    return values;
}

table::PoiFields pinned_fields(const BasePoint& place, TableKind kind) {
    table::PoiFields f;
    // Phone and memo carry over only into an ordinary table, and other kinds get empty ones. Only
    // the name is normalised.
    const bool all = kind == TableKind::Ordinary;
    f.text = table::RowText(table::normalize(place.name), all ? place.phone : u"",
                            all ? place.memo : u"");
    f.lon = place.lon;
    f.lat = place.lat;
    return f;
}

int set_base_point(table::Document& doc) {
    table::PoiTable& t = doc.table();
    // Returns -1 without beginning a step when no distance column is shown.
    if (!t.show_distance()) return -1;
    doc.begin_command();
    // The pinned row is deleted within the same step, before the base point moves to the first
    // selected row.
    if (t.pinned() && !t.empty()) doc.delete_row(0);
    doc.change_base_point(t.first_selected());
    t.notify([](table::DocumentListener& l) { l.fit_columns(table::kFitAll, false); });
    return t.base_index();
}

void insert_base_point(table::Document& doc, const BasePoint& place) {
    table::PoiTable& t = doc.table();
    doc.begin_command();
    const table::PoiFields f = pinned_fields(place, t.kind());
    // An existing pinned row is rewritten in place instead of a second one being inserted.
    if (t.pinned() && !t.empty()) {
        // Each value an undoable cell change of the pinned row.
        doc.set_text(0, table::kColName, f.text.name());
        doc.set_coord(0, table::kColLongitude, f.lon);
        doc.set_coord(0, table::kColLatitude, f.lat);
        if (t.kind() == TableKind::Ordinary) {
            doc.set_text(0, table::kColPhone, f.text.phone());
            doc.set_text(0, table::kColMemo, f.text.memo());
        }
    } else {
        doc.insert_pinned_row(f);
    }
    // Recorded in the same step, so that undo and redo give back exactly the
    // base point the insert left.
    doc.change_base_point(0);
    t.notify([](table::DocumentListener& l) { l.scroll_to_middle(0); });
}

int export_base_points(table::Document& doc, const std::vector<BasePoint>& places) {
    // Returns -1 with nothing to export; no step is begun and the table is untouched.
    if (places.empty()) return -1;
    table::PoiTable& t = doc.table();
    doc.begin_command();
    t.select_all(false);
    // The old size is the index the first appended row gets.
    const int first = t.size();
    for (const BasePoint& p : places) {
        table::PoiFields f{table::RowText(p.name, p.phone, p.memo), p.lon, p.lat};
        // Each place is appended at the end and the focus follows it, ending on the last appended
        // row.
        const int r = doc.insert_row(t.size(), std::move(f), true);
        t.set_focus(r);
    }
    if (t.show_distance()) t.set_base_point(t.base_index());
    t.notify([first](table::DocumentListener& l) {
        l.fit_columns(table::kFitAll, false);
        l.scroll_to_middle(first);
    });
    doc.set_modified(true);
    return first;
}

// ---- the list ----

bool BasePointList::can_add(const table::PoiTable& t) const {
    // Adding needs at least one selected row and room below kMaxBasePoints.
    return t.selected_count() > 0 && size() < kMaxBasePoints;
}

int BasePointList::move(int i, bool up) {
    const int j = up ? i - 1 : i + 1;
    // An index out of range, or a move past either end, leaves the list as it is and returns i.
    if (i < 0 || i >= size() || j < 0 || j >= size()) return i;
    std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
    // If current was one of the two swapped entries, it moves with that entry.
    if (current == i) {
        current = j;
    } else if (current == j) {
        current = i;
    }
    modified = true;
    return j;
}

int BasePointList::remove(const std::vector<int>& ascending) {
    // With nothing to remove, the list and its modified flag are untouched.
    if (ascending.empty()) return entries.empty() ? -1 : 0;
    int gone_before_current = 0;
    bool current_gone = false;
    // The indices must be ascending. Erasing from the highest down keeps the lower indices still
    // to be erased valid, and indices out of range are skipped.
    for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) {
        const int i = *it;
        if (i < 0 || i >= size()) continue;
        if (i == current) current_gone = true;
        if (i < current) ++gone_before_current;
        entries.erase(entries.begin() + i);
    }
    // E.g. current 5, with 1 and 3 removed, becomes 3; removing entry 5 itself resets current to
    // 0.
    current = current_gone ? 0 : std::max(0, current - gone_before_current);
    modified = true;
    if (entries.empty()) return -1;
    // Returns the entry to select next, the first removed index capped at the last entry; e.g. 4
    // entries less {2,3} leave 2, and min(2, 1) gives 1.
    return std::min(ascending.front(), size() - 1);
}

void BasePointList::clear() {
    entries.clear();
    current = 0;
    modified = true;
}

int BasePointList::take_from(const table::PoiTable& t) {
    const std::vector<int> selected = t.selected_rows();
    // Only the first n selected rows are read, n being the free room. Rows without coordinates
    // still use up that count, so fewer than n places may be added.
    const int n = std::min(static_cast<int>(selected.size()), kMaxBasePoints - size());
    const bool camera = t.kind() == TableKind::SpeedCamera;
    int first = -1;
    for (int k = 0; k < n; ++k) {
        const int r = selected[static_cast<std::size_t>(k)];
        const table::PoiRow& row = t.row(r);
        if (!row.has_coords()) continue;
        // In a speed-camera table only a built memo is kept, and its pinned row 0 gets neither
        // phone nor memo.
        BasePoint p{std::u16string(row.name()), row.fields.lon, row.fields.lat, {}, {}};
        if (!camera) {
            p.phone = row.phone();
            p.memo = row.memo();
        } else if (!(t.pinned() && r == 0)) {
            p.memo = speed_camera_memo(row);
        }
        // An entry with the same name is overwritten where it stands, so taking a row again does
        // not add that name twice.
        auto same = std::find_if(entries.begin(), entries.end(),
                                 [&](const BasePoint& e) { return e.name == p.name; });
        int at = 0;
        if (same != entries.end()) {
            *same = std::move(p);
            at = static_cast<int>(same - entries.begin());
        } else {
            entries.push_back(std::move(p));
            at = size() - 1;
        }
        if (first < 0) first = at;
        modified = true;
    }
    // The index of the first place added or replaced, or -1 when none was.
    return first;
}

}  // namespace orv::tools
