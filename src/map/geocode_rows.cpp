/*
 * Fills coordinates from each row's memo (query_coordinates) or memos from each row's coordinates
 * (query_addresses) through a Geocoder. Both build a Command holding a skip test and a per-row
 * step and hand it to Loop::go. Loop::go walks the selected rows or, with none selected, every row
 * not skipped, after begin_command(), showing progress and stopping on Esc. Loop::answered retries
 * over-limit answers after a pause and turns service failures into a message that ends the run.
 * Text helpers cut the query from the memo, test whether a returned address already matches it and
 * strip the country from an address.
 */
#include "map/geocode_rows.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "table/field_setters.h"
#include "table/text_norm.h"

namespace orv::map {

using table::Document;
using table::DocumentListener;
using table::kColLatitude;
using table::kColLongitude;
using table::kColMemo;

namespace {

char16_t lower(char16_t c) {
    // ASCII takes a fast path; other characters go through ICU, and a lowercase form beyond 0xFFFF
    // leaves the character unchanged.
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    const UChar32 l = u_tolower(c);
    return l <= 0xFFFF ? static_cast<char16_t>(l) : c;
}

bool same_letter(char16_t a, char16_t b) {
    return a == b || lower(a) == lower(b);
}

bool equal_without_case(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_letter(a[i], b[i])) return false;
    }
    return true;
}

// The first place of `what` in `text` compared without ASCII case.
std::size_t find_without_case(std::u16string_view text, std::u16string_view what) {
    // An empty `what` gives npos here, where std::find would give 0.
    if (what.empty() || text.size() < what.size()) return std::u16string_view::npos;
    for (std::size_t i = 0; i + what.size() <= text.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < what.size() && match; ++k) {
            const char16_t a = text[i + k], b = what[k];
            // Only two ASCII characters fold case, so non-ASCII letters must match exactly here,
            // unlike in same_letter().
            match = a == b || (a < 0x80 && b < 0x80 && lower(a) == lower(b));
        }
        if (match) return i;
    }
    return std::u16string_view::npos;
}

// The text after the first `marker` (as `at` finds it), trimmed; empty when
// the marker is absent or nothing follows it.
std::u16string after_marker(std::u16string_view text, std::size_t at, std::size_t marker_size) {
    if (at == std::u16string_view::npos) return {};
    // With `at` 3 and a marker of 2 characters, the text from index 5 on is normalised.
    return table::normalize(text.substr(at + marker_size));
}

// The part of a command that differs between 1027 and 1028.
struct Command {
    int error_message;   // empty answer, no status, another status
    unsigned fit_mask;   // the columns re-fitted after the first changed row
    // Whether the row is left out when no row is selected.
    std::function<bool(int row)> skip;
    // Queries and writes one row; returns whether a cell changed. A status
    // that ends the loop sets Loop::end and changes nothing.
    std::function<bool(int row)> run_row;
};

struct Loop {
    Document& doc;
    Geocoder& geocoder;
    GeocodeUi& ui;
    GeocodeRun run;
    bool end = false;  // a message or Esc ends the loop

    Geocoder::Wait waiter() {
        // The geocoder's pauses run through the UI's wait.
        return [this](std::chrono::milliseconds t) { ui.wait(t); };
    }

    // Sends a query until it is not over the limit: between attempts the
    // pause, and Esc before each new attempt. Statuses that end the loop set
    // the message; returns whether the row's fields are to be written.
    bool answered(const std::function<GeocodeResult()>& ask, int error_message,
                  GeocodeResult& result) {
        for (;;) {
            result = ask();
            // Retries have no count limit; only another status, or Esc during the pause, ends
            // them.
            if (result.status != GeocodeStatus::OverLimit) break;
            ui.wait(kOverLimitPause);
            if (ui.esc_pressed()) {
                run.stopped = end = true;
                return false;
            }
        }
        switch (result.status) {
            case GeocodeStatus::Ok:
                return true;
            case GeocodeStatus::ZeroResults:
                // The emptied result makes the callers write the row's target fields as empty.
                result = GeocodeResult{};  // the row's target fields are cleared
                return true;
            case GeocodeStatus::Denied:
                run.message = str::kMsgQueryServiceDenied;
                break;
            case GeocodeStatus::NoConnection:
                run.message = str::kMsgCannotConnectMaps;
                break;
            default:
                run.message = error_message;
                break;
        }
        // Every failing status ends the whole run after this row, leaving the row itself
        // unwritten.
        end = true;
        return false;
    }

    void show_row(int r) {
        doc.table().notify([r](DocumentListener& l) { l.make_visible(r); });
    }

    void go(const Command& c) {
        table::PoiTable& t = doc.table();
        const std::vector<int> selected = t.selected_rows();
        const bool any = !selected.empty();
        // With 3 of 10 rows selected, 3 rows are walked as selected[k]; with none selected, all 10
        // are walked with r = k.
        run.rows = any ? static_cast<int>(selected.size()) : t.size();
        // The busy callback stays installed for the loop and is removed once it ends.
        geocoder.while_busy([this] { ui.busy(); });
        doc.begin_command();
        bool fitted = false;
        for (int k = 0; k < run.rows && !end; ++k) {
            const int r = any ? selected[static_cast<std::size_t>(k)] : k;
            // The count shows rows handled before this one, so the first row reads 0 of the total.
            ui.progress(strings::format(str::kProgressQuerying, {std::to_string(run.handled),
                                                                 std::to_string(run.rows)}));
            if (ui.esc_pressed()) {
                run.stopped = true;
                break;
            }
            // The skip test applies only without a selection; selected rows are always queried.
            if (!any && c.skip(r)) {
                ++run.handled;
                continue;
            }
            const bool changed = c.run_row(r);
            // A failing status leaves the row uncounted in handled.
            if (end) break;
            ++run.handled;
            if (!changed) continue;
            ++run.changed;
            // Columns are re-fitted once, after the first change, and not when the run has a
            // single row.
            if (!fitted && run.rows != 1) {
                fitted = true;
                t.notify([&c](DocumentListener& l) { l.fit_columns(c.fit_mask, false); });
            }
        }
        geocoder.while_busy({});
        // Shown after the busy callback is removed.
        if (run.message != 0) ui.message(run.message);
    }
};

}  // namespace

std::u16string memo_query(std::u16string_view memo) {
    // The memo is capped at kMaxMemoChars, and the query is the text before the first cut
    // character, the built-in set serving when the string resource is empty. "Station (north)"
    // gives "Station"; with no cut character the whole memo is kept.
    memo = memo.substr(0, std::min(memo.size(), table::kMaxMemoChars));
    const std::u16string cut = strings::text16(str::kGeocodeMemoCutChars);
    const std::size_t at = memo.find_first_of(cut.empty() ? std::u16string(u"(\uFF08") : cut);
    return table::normalize(memo.substr(0, at));
}

bool memo_fits_address(std::u16string_view memo, std::u16string_view address) {
    // Case-only differences, or an empty address, count as fitting.
    if (equal_without_case(memo, address) || address.empty()) return true;
    std::size_t m = 0;
    // The memo's letters must appear in order in the address, the last matching the address's last
    // letter: "abc" fits "xaybzc", but not "abcx", where c is found at index 2 of 4.
    for (std::size_t a = 0; a < address.size() && m < memo.size(); ++a) {
        if (!same_letter(memo[m], address[a])) continue;
        if (++m == memo.size()) return a + 1 == address.size();
    }
    return false;
}

std::u16string address_without_country(std::u16string_view address) {
    std::u16string text = table::normalize(address);
    // An address that begins with the house-number prefix is kept whole.
    if (text.starts_with(strings::text16(str::kGeocodeHouseNumberPrefix))) return text;
    const std::u16string zh = strings::text16(str::kGeocodeCountryZh);
    // The Chinese marker is matched exactly, then the English one ignoring ASCII case; the text
    // after the first one found is kept, else the whole text.
    std::u16string rest = after_marker(text, text.find(zh), zh.size());
    if (!rest.empty()) return rest;
    const std::u16string en = strings::text16(str::kGeocodeCountryEn);
    rest = after_marker(text, find_without_case(text, en), en.size());
    return rest.empty() ? text : rest;
}

GeocodeRun query_coordinates(Document& doc, Geocoder& geocoder, GeocodeUi& ui) {
    Loop loop{doc, geocoder, ui, {}};
    table::PoiTable& t = doc.table();
    Command c;
    c.error_message = str::kMsgCannotQueryCoordinates;
    c.fit_mask = table::column_bit(kColLongitude) | table::column_bit(kColLatitude) |
                 table::column_bit(kColMemo);
    // Without a selection, rows that already have coordinates are skipped.
    c.skip = [&t](int r) { return t.row(r).has_coords(); };
    c.run_row = [&](int r) {
        const std::u16string memo(t.row(r).memo());
        const std::u16string query = memo_query(memo);
        GeocodeResult res;  // an empty memo clears the coordinates without a query
        if (!query.empty()) {
            const auto ask = [&] { return geocoder.find_coordinates(query, loop.waiter()); };
            // A failed query leaves the row untouched and reports no change.
            if (!loop.answered(ask, c.error_message, res)) return false;
        }
        loop.show_row(r);
        // Both axes are written even from an empty result, which clears them.
        bool changed = doc.set_coord(r, kColLongitude,
                                     table::coord_value(base::utf8_to_utf16(res.longitude),
                                                        table::kAxisLongitude));
        changed |= doc.set_coord(r, kColLatitude,
                                 table::coord_value(base::utf8_to_utf16(res.latitude),
                                                    table::kAxisLatitude));
        // The address is joined to the memo only when coordinates came back and the address does
        // not already fit the query.
        if (!res.longitude.empty() && !res.latitude.empty() &&
            !memo_fits_address(query, res.address)) {
            const std::string both =
                strings::format(str::kGeocodeMemoWithAddress,
                                {base::utf16_to_utf8(memo), base::utf16_to_utf8(res.address)});
            changed |= doc.set_text(r, kColMemo, table::memo_value(base::utf8_to_utf16(both), t.kind()));
        }
        return changed;
    };
    loop.go(c);
    // After changes, the base point is set again at its current row while distances are shown.
    if (loop.run.changed > 0 && t.show_distance() && t.base_index() >= 0)
        t.set_base_point(t.base_index());
    unsigned fit = c.fit_mask;
    // The distance column is re-fitted too while it is shown.
    if (t.show_distance()) fit |= table::column_bit(table::kColDistance);
    t.notify([fit](DocumentListener& l) { l.fit_columns(fit, false); });
    return loop.run;
}

GeocodeRun query_addresses(Document& doc, Geocoder& geocoder, GeocodeUi& ui) {
    Loop loop{doc, geocoder, ui, {}};
    table::PoiTable& t = doc.table();
    Command c;
    c.error_message = str::kMsgCannotQueryAddress;
    c.fit_mask = table::column_bit(kColMemo);
    // Without a selection only rows with an empty memo are queried.
    c.skip = [&t](int r) { return !t.row(r).memo().empty(); };
    c.run_row = [&](int r) {
        const table::PoiFields& f = t.row(r).fields;
        GeocodeResult res;  // without both coordinates the memo is cleared without a query
        // A row missing either coordinate keeps an empty result, so its memo is cleared.
        if (f.lon != table::kNoCoord && f.lat != table::kNoCoord) {
            const std::string lat = table::plain_decimal8(f.lat);
            const std::string lon = table::plain_decimal8(f.lon);
            const auto ask = [&] { return geocoder.find_address(lat, lon, loop.waiter()); };
            if (!loop.answered(ask, c.error_message, res)) return false;
        }
        loop.show_row(r);
        const std::u16string memo =
            res.address.empty() ? std::u16string() : address_without_country(res.address);
        return doc.set_text(r, kColMemo, table::memo_value(memo, t.kind()));
    };
    loop.go(c);
    // The memo column is re-fitted at the end, whether or not any row changed.
    t.notify([](DocumentListener& l) { l.fit_columns(table::column_bit(kColMemo), false); });
    return loop.run;
}

}  // namespace orv::map
