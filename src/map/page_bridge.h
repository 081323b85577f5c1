// The table side of the map page: the messages the page leaves for the host
// (what the user did on the map) applied to the document, the texts a row is
// sent to the page with, and the help shown in the status bar for the page's
// links. No browser here: the window calls the page and hands its answers in.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/document.h"

namespace orv::map {

// A page message: "<" TAB code TAB field TAB field ... The fields are, by
// code: 0/1 name, longitude, latitude, phone, memo (add, insert); 2 the row's
// five fields as they were, new longitude, new latitude, new memo (take over
// a moved marker), or none (take over every marker with a new address);
// 3 five fields (select) or none (deselect all); 4 five fields (delete);
// 5 five fields and a column digit (select and edit).
struct PageMessage {
    int code = 0;
    std::vector<std::u16string> fields;  // fields[0] is the name
};

// Reads a message; nullopt when the text does not start with "<", TAB and a
// digit. A longitude or latitude field of "-0.00000" is read as "0.00000".
std::optional<PageMessage> parse_page_message(std::u16string_view text);

// What the window does after a message was applied.
struct PageEffect {
    int row = -1;                 // the row now selected and focused (-1: none)
    bool scroll = false;          // bring that row into view
    int edit_column = -1;         // start the cell editor on row, this column
    bool bulk_update = false;     // run the bulk-update loop (code 2 alone)
    bool changed = false;         // the table changed: refresh the title
    bool clear_map_sync = false;  // the page already shows the row
};

// Applies a message to the document. Outside the bulk-update loop every
// message first deselects all rows, and codes other than 3 and 5 close the
// undo group, so that each message's change is one undo step; inside the loop
// (in_bulk) the updates join the step the loop's message opened and nothing
// is deselected or scrolled. Messages whose fields match no row change
// nothing. Rows are matched by their five columns, coordinates in plain
// decimal, each exactly equal.
PageEffect apply_page_message(table::Document& doc, const PageMessage& message, bool in_bulk);

// The first row whose five columns equal fields[0..4]; -1 when none.
int find_page_row(const table::PoiTable& table, const std::vector<std::u16string>& fields);

// A row's five texts as the page receives them (PutGoogleMaps 0 and 1):
// name, longitude and latitude in plain decimal, phone, memo; an empty cell
// gives an empty text.
std::array<std::u16string, 5> page_row_texts(const table::PoiTable& table, int row);

// The status bar's help for the browser's status texts (link targets when the
// pointer is over a page link, and the browser's "Done").
struct StatusHelp {
    enum class Kind {
        Ready,  // the bar returns to the ready text
        Keep,   // the bar stays as it is
        Show,   // the bar shows `text`
    };
    Kind kind = Kind::Ready;
    std::u16string text;
};

class StatusHelpMapper {
  public:
    // An empty text returns the bar to ready. The "Done" text (string 14393)
    // is counted: the 4th, 12th, 20th... call shows the ready text with the
    // middle-button hint (13102), the 8th, 16th... the Shift hint (13101);
    // the others return the bar to ready. A text starting with "javascript:"
    // + an event name (14395..14427) + "(" shows that event's help; "void"
    // keeps the bar. Any other text is shown as it is.
    StatusHelp map(std::u16string_view status);
    int done_calls() const { return done_calls_; }

  private:
    int done_calls_ = 0;
};

}  // namespace orv::map
