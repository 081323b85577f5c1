// Find and replace over the POI table: a plain substring search in the cell
// texts as they are displayed (coordinates in the current notation), matches
// shown by selecting rows, and replacement written through each column's
// setter so that a replaced cell holds what typing it would have given.
#pragma once

#include <cstddef>
#include <string>

#include "table/cell_edit.h"
#include "table/document.h"

namespace orv::tools {

// The find and replace texts hold at most this many UTF-16 units; cells are
// searched in their first 255 units and a replaced cell may not grow beyond.
constexpr std::size_t kMaxFindUnits = 255;

// What the find and replace dialogs ask for, kept for the whole run.
struct FindState {
    bool case_sensitive = false;
    bool names_only = false;  // search the name column only (else columns 0..4)
    // Find: select every matching row. Replace: replace in every row.
    bool all = false;
    std::u16string find_text;
    std::u16string replace_text;

    // Stores the texts cut to kMaxFindUnits.
    void set_texts(std::u16string_view find, std::u16string_view replace);
};

// Searches from row `start` on; every row is first deselected and unfocused.
// Without select_all: the first row, going on past the last row to row 0 and
// stopping before `start` again, that holds the find text in a searched
// column is selected and focused and returned; -1 when there is none. With
// select_all: every matching row from `start` to the last is selected, and
// the first of them, which the window scrolls to, is focused and returned;
// -1 when there is none. An empty find text or a start outside the table
// finds nothing.
int find(table::Document& doc, const FindState& state, table::Notation notation, int start,
         bool select_all);

// Replaces the find text from row `start` on, after closing the undo group
// and deselecting every row. In a cell holding the find text, every
// occurrence (left to right, not overlapping) becomes the replace text; a
// result over 255 units leaves the cell alone, and the result is normalised.
// A result that differs from the cell's text goes through the column's rule:
//   name: refused when empty, holding '>' or '|', or (check_name) equal to
//     another row's name; otherwise set as it is;
//   longitude, latitude: refused unless it reads as a coordinate of the axis;
//     otherwise its plain decimal form goes through the coordinate setter;
//   phone: the phone setter; memo: the memo setter, never in a favourites list.
// With replace_all every row from `start` to the last is done, as one undo
// step, and the rows that changed are selected. Otherwise it stops after the
// first row (wrapping past the last row, up to `start` again) where a
// differing result was found, whether or not its rule took it. Returns
// whether any cell changed.
bool replace(table::Document& doc, const FindState& state, const table::EditOptions& options,
             int start, bool replace_all);

// ---- the commands after their dialogs ----

// Find (1029) on OK: from row 0, with the state's select-all flag. Returns
// the first selected row (to scroll into view) or -1.
int find_first(table::Document& doc, const FindState& state, table::Notation notation);

// Find next (1030): from the row after the first selected row (row 0 without
// a selection), without select-all. Returns the row found or -1.
int find_next(table::Document& doc, const FindState& state, table::Notation notation);

// Replace (1031) with "replace all": every row, one undo step; when
// something changed and more than names were searched, the distance column
// is recomputed from its base point. Returns whether anything changed.
bool replace_all(table::Document& doc, const FindState& state, const table::EditOptions& options);

// Replace match (1032): with no selected row, find next. Otherwise the search
// starts at the first selected row r itself; when r is the match, r's cells
// are replaced and the search goes on from the row after r. Returns the row
// found (to scroll into view) or -1, and sets `changed` when a cell changed.
int replace_match(table::Document& doc, const FindState& state, const table::EditOptions& options,
                  bool* changed = nullptr);

}  // namespace orv::tools
