// The texts of the window title and the status bar, as the refresh tick
// builds them. All UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "app/app_state.h"

namespace orv::app {

// "<display title>[*] - Orvane for TomTom": the star while modified.
std::string window_title(std::string_view display_title, bool modified);
std::string window_title(const AppState& app);

// The counter part: the row being edited (else the first selected row) + 1,
// the number of selected rows, the number of rows. With nothing selected and
// nothing edited the first number is 0.
struct StatusCounters {
    int current = 0;
    int selected = 0;
    int rows = 0;
    bool operator==(const StatusCounters&) const = default;
};
StatusCounters status_counters(const table::PoiTable& table, int edited_row = -1);
// "  景點  %d - %d / %d  " (string 14202 as the label).
std::string counter_text(const StatusCounters& counters);

// The clock part, "  AM 9:05  ": A before noon and P from noon on, the hour
// on a 12-hour dial (0 shown as 12), minutes with two digits. The separator
// blinks: it is a blank during the first half of each second, but only when
// `blink` (a blank and a colon have the same width in the status bar's font,
// so the text does not move).
std::string clock_text(int hour, int minute, int millisecond, bool blink);

// The Ready text (string 13100).
std::string ready_text();

// A text for the help part: cut to 254 UTF-16 units, without a final
// ideographic full stop or a single final "." (two dots stay). Texts that are
// empty or begin with a blank are left as they are.
std::string help_text(std::string_view text);

// The status line while a cell is edited: the prompt (cell_edit.h's
// prompt_id), a blank and the Tab hint.
std::string edit_prompt_text(int prompt_id);

}  // namespace orv::app
