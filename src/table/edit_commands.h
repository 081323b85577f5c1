// The row commands of the POI menu: add, insert, delete, cut, copy, paste,
// copy and paste coordinates, select all and invert the selection. Each change
// is one undo step. Functions that touch the clipboard return 0 or the string
// id of the message to show (information icon).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_ui.h"
#include "table/clipboard.h"
#include "table/coord_text.h"
#include "table/document.h"

namespace orv::table {

// ---- add and insert (1016, 1017) ----

// A new empty row after the last row (add) or before the one selected row
// (insert; -1 unless exactly one row is selected). Row 0 becomes row 1 while
// the pinned base-point row exists. A speed-camera row starts with the speed
// limit "60" and the first camera kind, a phonebook row with the first phone
// type. The row is no undo step until its name is committed (cell_edit.h);
// Esc removes it. Returns the new row, which the caller opens the editor on.
int add_row(Document& doc);
int insert_row(Document& doc);

// ---- delete, cut and copy (1020, 1022, 1023) ----

// Deletes the selected rows as one step; returns how many went.
int delete_rows(Document& doc);

// What copy puts on the clipboard for the selected rows: the list's private
// format (the speed-camera format for speed-camera lists) and the plain text.
std::map<std::string, std::string> copy_payload(const PoiTable& table, bool lng_first);
// Copy: 0, 14259 when the clipboard cannot be used, 14260 when memory ran out.
int copy_rows(const PoiTable& table, bool lng_first, ClipboardPort& clipboard);
// Cut: copy, then delete the selected rows only when the copy succeeded.
int cut_rows(Document& doc, bool lng_first, ClipboardPort& clipboard);

// ---- paste (1024) ----

// Asks what to do with a pasted record whose name a row has already.
using DuplicateQuestion = std::function<base::DuplicateChoice(std::u16string_view name)>;

struct PasteResult {
    int pasted = 0;
    int skipped = 0;  // duplicates left out: message 14214 with this number
};

// Whether paste has something to read: the list's own private format, or the
// sibling program's format.
bool can_paste(TableKind kind, ClipboardPort& clipboard);

// Inserts records before the first selected row (at the end when none is
// selected; never before the pinned base-point row) as one step, selected.
// Names go through the name setter (a record whose name comes out empty is
// left out); with check_name, a record whose name a row has already is
// offered to `ask` (Keep/Drop, or KeepAll/DropAll for the rest of this
// paste). Coordinates go through the coordinate setter (out of range or
// unreadable leaves the cell empty; phonebooks take none); phone and memo
// only when `five_fields`, through their setters (no memo in a favourites
// list).
PasteResult paste_records(Document& doc, const std::vector<ClipRecord>& records, bool five_fields,
                          bool check_name, const DuplicateQuestion& ask);

// Where and how records received from another program go in.
struct InsertPlan {
    // The row the first record goes before; -1: before the first selected
    // row as paste does. Never before the pinned base-point row.
    int at = -1;
    bool five_fields = false;
    bool memos = true;  // false: received memos are ignored (coded OV2 records)
    bool check_name = false;
    DuplicateQuestion ask;  // empty: a duplicate is dropped without asking
};
// Inserts records as paste does (one step, selected, the first brought into
// view), at the plan's row.
PasteResult insert_records(Document& doc, const std::vector<ClipRecord>& records,
                           const InsertPlan& plan);
// Paste from the clipboard: the list's own format with five fields, else the
// sibling format with three.
PasteResult paste_rows(Document& doc, ClipboardPort& clipboard, bool check_name,
                       const DuplicateQuestion& ask);

// ---- coordinates (1025, 1026) ----

// "latitude, longitude" of a row in the notation n, always with hemisphere
// letters.
std::u16string coordinates_text(const PoiTable& table, int row, Notation n);
// Copy coordinates of the one selected row: plain text only. 0 or 14259.
int copy_coordinates(const PoiTable& table, Notation n, ClipboardPort& clipboard);

// Whether paste coordinates applies: text on the clipboard and none of the
// three POI formats.
bool can_paste_coordinates(ClipboardPort& clipboard);

// Reads a coordinate pair from text: at most 63 characters, upper-cased, the
// first tab taken as a comma, normalised; split at the first comma, else at a
// hemisphere letter (before the second letter when the text starts with one,
// else after the first), else at the first blank. Which part is the latitude:
// an S or N in the first part; else a letter in the second part (E/W: it is
// the longitude, S/N: the latitude); else an E or W in the first part makes
// it the longitude; else the display order (lng_first: longitude first).
// A part that does not parse or lies out of its axis range is kNoCoord.
struct CoordPair {
    std::int32_t lon = kNoCoord;
    std::int32_t lat = kNoCoord;
    bool operator==(const CoordPair&) const = default;
};
CoordPair parse_coordinate_pair(std::u16string_view text, bool lng_first);

// Sets both coordinates of every selected row from the text, as one step
// (unreadable values clear the cells). Returns the rows changed.
int paste_coordinates(Document& doc, std::u16string_view text, bool lng_first);

// ---- dropping dragged rows ----

// What dropping the selected rows before row `drop_row` would do: nothing
// when no row is selected or the pinned base-point row is among them, or,
// when moving, when the rows form one block and the drop row lies inside it
// or directly after it; otherwise move or copy.
enum class DropMode { None = 0, Move = 1, Copy = 2 };
DropMode drop_mode(const PoiTable& table, int drop_row, bool copy);

// The end of a row drag inside the table: inserts copies of the selected
// rows, in order, before row `drop_row` (the row count: at the end; never
// before the pinned base-point row) and, when moving, deletes the originals.
// The copies end up selected (copying deselects the sources) and the first
// one focused; a moved base point follows its row; distances are recomputed.
// One undo step. A drop whose mode is None changes nothing. Returns the
// number of rows moved or copied.
int drop_rows(Document& doc, int drop_row, bool copy);

// ---- selection (1037, 1038) ----

void select_all(PoiTable& table);
// Flips every row's selection and clears the focus.
void invert_selection(PoiTable& table);

}  // namespace orv::table
