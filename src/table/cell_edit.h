// In-place cell editing without widgets: which editor a cell gets, what it
// accepts as the user types, the text it starts with, and the rules that
// decide whether a typed value may enter the table. The desktop program places
// its editor or picker over the cell and calls these; every change goes
// through the document, so it is undoable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/coord_text.h"
#include "table/document.h"

namespace orv::table {

// ---- per column ----

// Characters the cell editor accepts in a column: name 255, longitude 23,
// latitude 23, phone 18, memo 255. The distance column counts as the name.
int editor_limit(int column);

// The typing filter: whether a character typed into the editor of `column`
// is taken (refused characters are dropped silently). Text that arrives by
// pasting is not filtered here; commit() judges it.
//   name:        everything but '>' and '|';
//   coordinates: digits, blank, '"', '\'', '+', '-', '.', U+00B0 and the
//                hemisphere letters of the axis in either case;
//   phone:       digits, blank, '#', '*', '+', '-';
//   memo:        everything.
// In the filtered columns the editing keys backspace (U+0008) and Ctrl+C, V,
// X, Z (U+0003, U+0016, U+0018, U+001A) pass; other control characters do not.
bool accepts_typed(int column, char16_t c);

// The drop-down lists that replace the editor in the special lists.
enum class Picker { None, SpeedLimit, CameraKind, PhoneType };
// Speed-camera lists: column 3 the speed limit, column 4 the camera kind;
// phonebooks: column 4 the phone type. Every other cell gets the text editor.
Picker picker_for(TableKind kind, int column);
// The items of a picker, in the current language: speed limits "0", "20",
// "30", ..., "140"; the twelve camera kinds; the four phone types.
std::vector<std::u16string> picker_items(Picker picker);
// The item chosen when the cell's text is not in the list: "60", the first
// camera kind, the first phone type.
int picker_default(Picker picker);
// The item to select for a cell's text: the equal item, else the default.
int picker_index(Picker picker, std::u16string_view cell_text);

// The status prompt shown while a cell is edited (13103..13107 for the text
// columns, 13108, 13109 or 13167 for the pickers).
int prompt_id(TableKind kind, int column);

// Whether a column can be edited in this list: not the distance column, not
// the coordinates of a phonebook, not the memo of a favourites list.
bool column_editable(const PoiTable& table, int column);
// The column an edit request lands on: the column itself when editable, else
// the name (F2 after sorting by distance edits the name).
int edit_column(const PoiTable& table, int column);

// Tab and Shift+Tab: the next (or previous) editable column in display order,
// cyclically. The display order puts latitude before longitude unless
// lng_first.
int next_edit_column(const PoiTable& table, bool lng_first, int column, bool backwards);

// ---- the text an editor starts with ----

// Local time as the new-row names need it.
struct LocalTime {
    int month = 1, day = 1;                // 1..12, 1..31
    int hour = 0, minute = 0, second = 0;  // 0..23, 0..59, 0..59
};
LocalTime local_time_now();

// A new row's name: the speed-camera name in a speed-camera list; otherwise
// "新景點 %u/%u %cM %u:%.2u:%.2u" (phonebook: "新記錄 ...") with the month,
// day, A or P, the hour on a 12-hour dial (0 shown as 12), minutes, seconds.
std::u16string new_row_name(TableKind kind, const LocalTime& now);

// Whether row r is a new row that has not been named yet (add or insert made
// it and its insert is still held aside by the undo log).
bool is_unnamed_new_row(const Document& doc, int row);

// What the desktop program needs to open an editor on a cell.
struct EditorSetup {
    int row = 0;
    int column = 0;  // the column actually edited (see edit_column)
    int limit = 0;   // editor_limit(column)
    Picker picker = Picker::None;
    std::vector<std::u16string> items;  // picker items
    int selected = 0;                   // picker item to select
    std::u16string text;                // editor text (select all of it)
    int prompt = 0;                     // prompt_id(kind, column)
};

// Opens an edit: closes any open undo group (unless a new row awaits its
// name), deselects every row and returns how to show the editor. An unnamed
// new row's empty name is pre-filled with new_row_name().
EditorSetup begin_edit(Document& doc, int row, int column, Notation notation, const LocalTime& now);

// ---- commit and cancel ----

struct EditOptions {
    Notation notation;        // how coordinate text is written back
    bool check_name = false;  // "Check Name": ask before a duplicate name
};

enum class CommitStatus {
    Unchanged,     // the text equals the cell's: nothing recorded, not modified
    Applied,       // the value went into the table as one undo step
    Refused,       // message to show (information icon); the editor stays open
    NeedsConfirm,  // message 14203 asks OK/Cancel: OK commits again with
                   // accept_duplicate, Cancel keeps the editor open
};
struct CommitResult {
    CommitStatus status = CommitStatus::Unchanged;
    int message = 0;  // string id for Refused and NeedsConfirm
    bool accepted() const {
        return status == CommitStatus::Unchanged || status == CommitStatus::Applied;
    }
};

// Enter in the editor (or a choice in the picker, whose item text is `text`).
// The text is cut to the column's limit and normalised, then:
//   coordinates: a non-empty text must parse for its axis (14222 longitude,
//     14223 latitude); empty is allowed except on the pinned base-point row
//     (14205);
//   name: empty 14204; '>' or '|' 14226; with check_name, another row of
//     exactly this name asks 14203; in a speed-camera list every row but the
//     pinned one is named with the speed-camera name, whatever was typed;
//   phone: picker value in a speed-camera list, else only digits, blank, '#',
//     '*', '+', '-' (14225);
//   memo: picker value in the special lists, else the text as typed.
// An accepted commit selects the row again when nothing is selected.
CommitResult commit(Document& doc, int row, int column, std::u16string_view text,
                    const EditOptions& options, bool accept_duplicate = false);

// Esc: an unnamed new row is removed (nothing recorded); any other row keeps
// its text. The row (or, when it went, the row now at its place) is selected
// again when nothing is selected.
void cancel(Document& doc, int row);

}  // namespace orv::table
