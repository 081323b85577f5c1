/*
 * Builds the UTF-8 window title and status-bar texts from the app state and the POI table. Each
 * function returns a new string and keeps no state; counter_text formats what status_counters
 * computes, and help_text works in UTF-16 units so that the 254 limit and the cut fall on whole
 * units.
 */
#include "app/status_text.h"

#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"

namespace orv::app {

std::string window_title(std::string_view display_title, bool modified) {
    std::string out(display_title);
    if (modified) out += '*';
    out += " - ";
    out += strings::text(str::kProgramTitle);
    return out;
}

std::string window_title(const AppState& app) {
    return window_title(app.display_title(), app.dirty());
}

StatusCounters status_counters(const table::PoiTable& table, int edited_row) {
    // With no edited row (-1), the first selected row is used, so current is that index plus one.
    const int current = edited_row >= 0 ? edited_row : table.first_selected();
    return StatusCounters{current + 1, table.selected_count(), table.size()};
}

std::string counter_text(const StatusCounters& c) {
    const std::string current = std::to_string(c.current), selected = std::to_string(c.selected),
                      rows = std::to_string(c.rows);
    return strings::format_text("  %s  %d - %d / %d  ",
                                {strings::text(str::kStatusPoiLabel), current, selected, rows});
}

std::string clock_text(int hour, int minute, int millisecond, bool blink) {
    // Maps 0 and 12 to 12 and 13 to 1, so 0:05 shows as AM 12:05.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    const std::string h = std::to_string(h12), m = std::to_string(minute);
    const char* separator = blink && millisecond < 500 ? " " : ":";
    return strings::format_text("  %cM %u%c%.2u  ", {hour < 12 ? "A" : "P", h, separator, m});
}

std::string ready_text() {
    return strings::text(str::kStatusReady);
}

std::string help_text(std::string_view text) {
    if (text.empty() || text.front() == ' ') return std::string(text);
    std::u16string s = base::utf8_to_utf16(text);
    // The cut falls at 254 units, or at 253 when unit 253 is a high surrogate, so that a pair is
    // never split.
    if (s.size() > 254) {
        std::size_t n = 254;
        // Keep a surrogate pair whole.
        if (s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
        s.resize(n);
    }
    if (!s.empty() && s.back() == u'\u3002') {
        s.pop_back();
    } else if (!s.empty() && s.back() == u'.' && !(s.size() >= 2 && s[s.size() - 2] == u'.')) {
        s.pop_back();
    }
    return base::utf16_to_utf8(s);
}

std::string edit_prompt_text(int prompt_id) {
    return strings::text(prompt_id) + " " + strings::text(str::kPromptTabHint);
}

}  // namespace orv::app
