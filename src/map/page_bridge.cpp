/*
 * Turns the map page's tab-separated messages into table edits and selection changes, and maps the
 * browser's status texts to status-bar help. parse_page_message splits a message into a code and
 * fields; apply_page_message then finds or creates the row, edits it through the document, and
 * returns a PageEffect for the window to act on. Existing rows are found by comparing all five
 * columns, with coordinates rendered in the same plain decimal that page_row_texts sends, so a row
 * whose cells changed since the page received it no longer matches. StatusHelpMapper keeps one
 * count of "Done" texts across calls.
 */
#include "map/page_bridge.h"

#include "base/string_ids.h"
#include "base/strings.h"
#include "table/field_setters.h"

namespace orv::map {

namespace {

using table::kColLatitude;
using table::kColLongitude;
using table::PoiTable;

// Dropping the minus from this exact text lets a zero coordinate sent as negative zero compare
// equal to "0.00000".
constexpr std::u16string_view kMinusZero = u"-0.00000";

// Field indexes (0-based) of the message fields.
constexpr std::size_t kName = 0, kLng = 1, kLat = 2, kPhone = 3, kMemo = 4;
// Fields 5 to 7 exist only in code 2 messages, and index 5 is reused as the column digit of code
// 5.
constexpr std::size_t kNewLng = 5, kNewLat = 6, kNewMemo = 7, kColumnDigit = 5;

bool is_coordinate_field(std::size_t i) {
    return i == kLng || i == kLat || i == kNewLng || i == kNewLat;
}

const std::u16string& field(const PageMessage& m, std::size_t i) {
    static const std::u16string empty;
    // Missing fields read as empty text, so a short message never indexes past the vector.
    return i < m.fields.size() ? m.fields[i] : empty;
}

// The row a message that adds a POI goes to: the end for code 0; the first
// selected row for code 1 (none selected: the end), but never above the
// pinned base-point row.
int insert_target(const PoiTable& t, int code) {
    if (code != 1) return t.size();
    const int first = t.first_selected();
    if (first < 0) return t.size();
    // For example, with a pinned base point and row 0 selected this gives 1, so the new row lands
    // right after the base point.
    return first == 0 && t.pinned() ? 1 : first;
}

// Code 0 and 1: a new row from the message's five fields.
int add_row(table::Document& doc, const PageMessage& m, int target) {
    const std::u16string name = table::check_name(field(m, kName));
    // A name that check_name empties rejects the whole message: no row is inserted, and
    // apply_page_message returns an effect with no row.
    if (name.empty()) return -1;
    const PoiTable& t = doc.table();
    table::PoiFields f;
    f.lon = table::coord_value(field(m, kLng), table::kAxisLongitude);
    f.lat = table::coord_value(field(m, kLat), table::kAxisLatitude);
    const std::u16string phone = table::phone_value(field(m, kPhone), t.kind());
    // Favourites lists carry no memo, so the page's memo is dropped there.
    const std::u16string memo =
        t.favourites() ? std::u16string() : table::memo_value(field(m, kMemo), t.kind());
    f.text = table::RowText(name, phone, memo);
    return doc.insert_row(target, std::move(f));
}

// Code 2 with fields: the moved marker's place (and its address as memo).
void take_over(table::Document& doc, int r, const PageMessage& m) {
    doc.set_coord(r, kColLongitude, table::coord_value(field(m, kNewLng), table::kAxisLongitude));
    doc.set_coord(r, kColLatitude, table::coord_value(field(m, kNewLat), table::kAxisLatitude));
    // Only a message with at least eight fields carries a new memo; a shorter code 2 message moves
    // the marker but keeps the memo.
    if (!doc.table().favourites() && m.fields.size() > kNewMemo) {
        table::set_memo(doc, r, m.fields[kNewMemo]);
    }
}

void delete_page_row(table::Document& doc, int r) {
    PoiTable& t = doc.table();
    const bool pinned_row = t.pinned() && r == 0;
    const bool was_modified = doc.modified();
    doc.delete_row(r);
    // With distances shown, the base point is set again from base_index() once the rows have
    // moved, and the distance column is then refitted.
    if (t.show_distance()) t.set_base_point(t.base_index());
    t.notify([](table::DocumentListener& l) {
        l.fit_columns(table::column_bit(table::kColDistance), false);
    });
    // Deleting the pinned base-point row restores the modified mark it had before; any other
    // delete marks the document modified.
    doc.set_modified(pinned_row ? was_modified : true);
}

}  // namespace

std::optional<PageMessage> parse_page_message(std::u16string_view text) {
    // For example, "<\t3" alone is code 3 with no fields (deselect all), while "<\t3x" is refused
    // because the fourth character must be a tab.
    if (text.size() < 3 || text[0] != u'<' || text[1] != u'\t') return std::nullopt;
    if (text[2] < u'0' || text[2] > u'9') return std::nullopt;
    PageMessage m;
    m.code = text[2] - u'0';
    if (text.size() == 3) return m;
    if (text[3] != u'\t') return std::nullopt;
    std::u16string_view rest = text.substr(4);
    // Text after a final tab still becomes a field, even when it is empty, so "a\t" yields two
    // fields.
    for (;;) {
        const std::size_t tab = rest.find(u'\t');
        std::u16string_view f = rest.substr(0, tab);
        // The rewrite applies only at field positions 1, 2, 5 and 6, judged by how many fields are
        // already stored.
        if (is_coordinate_field(m.fields.size()) && f == kMinusZero) f = f.substr(1);
        m.fields.emplace_back(f);
        if (tab == std::u16string_view::npos) break;
        rest = rest.substr(tab + 1);
    }
    return m;
}

std::array<std::u16string, 5> page_row_texts(const PoiTable& t, int row) {
    const table::PoiRow& r = t.row(row);
    return {std::u16string(r.name()), table::plain_decimal(r.fields.lon),
            table::plain_decimal(r.fields.lat), std::u16string(r.phone()),
            std::u16string(r.memo())};
}

int find_page_row(const PoiTable& t, const std::vector<std::u16string>& fields) {
    // Fewer than five fields can match nothing. The text columns are compared first, so
    // coordinates are formatted only for rows that pass them.
    if (fields.size() < 5) return -1;
    for (int r = 0; r < t.size(); ++r) {
        const table::PoiRow& row = t.row(r);
        if (row.name() != fields[kName] || row.phone() != fields[kPhone] ||
            row.memo() != fields[kMemo]) {
            continue;
        }
        if (table::plain_decimal(row.fields.lon) == fields[kLng] &&
            table::plain_decimal(row.fields.lat) == fields[kLat]) {
            return r;
        }
    }
    return -1;
}

PageEffect apply_page_message(table::Document& doc, const PageMessage& m, bool in_bulk) {
    PoiTable& t = doc.table();
    PageEffect effect;
    int target = -1;
    if (!in_bulk) {
        // The target is computed before select_all(false) clears the selection it depends on.
        if (m.code == 0 || m.code == 1) target = insert_target(t, m.code);
        t.select_all(false);
        t.set_focus(-1);
        // Codes 3 and 5 only select, so they do not close the undo group.
        if (m.code != 3 && m.code != 5) doc.begin_command();
    }
    // With no fields, code 2 asks the window to run the bulk-update loop; code 3 just leaves
    // everything deselected.
    if (m.fields.empty()) {
        effect.bulk_update = m.code == 2 && !in_bulk;
        return effect;
    }
    int r = -1;
    if (m.code == 0 || m.code == 1) {
        // Inside the bulk loop no target was computed, so adds go to the end.
        if (target < 0) target = t.size();
        r = add_row(doc, m, target);
        if (r < 0) return effect;
    } else {
        r = find_page_row(t, m.fields);
        if (r < 0) return effect;
        if (m.code == 4) {
            delete_page_row(doc, r);
            effect.changed = true;
            return effect;
        }
        if (m.code == 2) {
            take_over(doc, r, m);
        } else if (m.code != 3 && m.code != 5) {
            // Codes 6 to 9 stop here even when a row matches.
            return effect;
        }
    }
    // Only codes 0, 1 and 2 change cells; codes 3 and 5 reach this point only to select.
    if (m.code <= 2) {
        // The document already refreshed the row's distance and set the
        // modified mark (never for the pinned base-point row).
        t.notify([](table::DocumentListener& l) { l.fit_columns(table::kFitAll, false); });
        effect.changed = true;
    }
    t.select(r, true);
    t.set_focus(r);
    effect.row = r;
    effect.scroll = !in_bulk;
    if (effect.scroll) t.notify([r](table::DocumentListener& l) { l.make_visible(r); });
    if (m.code == 5) {
        const std::u16string& digit = field(m, kColumnDigit);
        // Only a digit from 0 to 4 starts the editor, one for each of the five page texts;
        // anything else leaves edit_column at -1.
        if (!digit.empty() && digit[0] >= u'0' && digit[0] <= u'4')
            effect.edit_column = digit[0] - u'0';
    }
    effect.clear_map_sync = true;
    return effect;
}

// ---- status help ----

namespace {

// The help of an event name (14395..14426); the names 14395..14421 show the
// help 1255 ids below their own.
int event_help(int event_id) {
    // Ids up to kEventFwShowNext use the fixed offset; the later names share or have their own
    // help, and any other id gives 0.
    if (event_id <= str::kEventFwShowNext) return event_id - 1255;
    switch (event_id) {
        case str::kEventLsAdd:
        case str::kEventIqrAdd:
            return str::kMapHelpAdd;
        case str::kEventLsInsert:
            return str::kMapHelpInsert;
        case str::kEventLsImage:
            return str::kMapHelpImage;
        case str::kEventFwRemove:
            return str::kMapHelpRemove;
        default:
            return 0;
    }
}

}  // namespace

StatusHelp StatusHelpMapper::map(std::u16string_view status) {
    if (status.empty()) return {};
    if (status == strings::text16(str::kBrowserDone)) {
        ++done_calls_;
        const int phase = done_calls_ % 8;
        if (phase != 0 && phase != 4) return {};
        std::u16string text = strings::text16(str::kStatusReady);
        text += u"  ";
        text += strings::text16(phase == 0 ? str::kStatusMapHintShift : str::kStatusMapHintMiddle);
        return {StatusHelp::Kind::Show, std::move(text)};
    }
    const std::u16string scheme = strings::text16(str::kJavascriptScheme) + u":";
    if (status.starts_with(scheme)) {
        const std::u16string_view call = status.substr(scheme.size());
        // Names are tried in string-id order, and a match needs "(" right after the name, so a
        // name that is a prefix of another matches only its own calls.
        for (int id = str::kEventAdd; id <= str::kEventVoid; ++id) {
            const std::u16string name = strings::text16(id);
            if (call.size() <= name.size() || !call.starts_with(name) ||
                call[name.size()] != u'(') {
                continue;
            }
            if (id == str::kEventVoid) return {StatusHelp::Kind::Keep, {}};
            return {StatusHelp::Kind::Show, strings::text16(event_help(id))};
        }
    }
    // Any other text, including a javascript: call to an unknown name, is shown as it is.
    return {StatusHelp::Kind::Show, std::u16string(status)};
}

}  // namespace orv::map
