/*
 * Implements the user's edit commands on a Document: adding and inserting rows, deleting, cutting
 * and copying, pasting clipboard records with duplicate-name handling, copying and parsing
 * coordinate text, dropping dragged rows, and selection. Commands show a progress text through the
 * listeners. Changes go through Document methods, or write records to the undo log directly,
 * inside one step opened with begin_command, so each command undoes as a whole. The clipboard is
 * reached through ClipboardPort. Copy writes the table kind's own MIME type and plain text, and
 * paste prefers the own type over the sibling type. Message ids are returned on clipboard failure,
 * and 0 on success.
 */
#include "table/edit_commands.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "base/string_ids.h"
#include "table/field_setters.h"
#include "table/text_norm.h"

namespace orv::table {

using base::DuplicateChoice;

namespace {

void status(const PoiTable& t, int id) {
    t.notify([id](DocumentListener& l) { l.status_text(id); });
}

int new_row(Document& doc, int index) {
    // Values written below go straight to the table, bypassing Document, so they are neither
    // recorded nor count as a modification.
    const int r = doc.begin_new_row(index);
    PoiTable& t = doc.table();
    // Defaults of the special lists; not recorded (the pending insert covers
    // them) and not a modification while the row has no name.
    if (t.kind() == TableKind::SpeedCamera) {
        t.set_text(r, RowText::kPhone, u"60");
        t.set_text(r, RowText::kMemo, camera_kind_text(0));
    } else if (t.kind() == TableKind::Phonebook) {
        t.set_text(r, RowText::kMemo, phone_type_text(0));
    }
    t.notify([r](DocumentListener& l) { l.make_visible(r); });
    return r;
}

bool is_hemisphere(char16_t c) {
    return c == u'E' || c == u'W' || c == u'S' || c == u'N';
}

char16_t first_hemisphere(std::u16string_view s) {
    for (char16_t c : s) {
        if (is_hemisphere(c)) return c;
    }
    return 0;
}

bool contains(std::u16string_view s, char16_t a, char16_t b) {
    return s.find(a) != std::u16string_view::npos || s.find(b) != std::u16string_view::npos;
}

std::int32_t part_units(std::u16string_view part, int axis) {
    // Returns kNoCoord when the text does not parse or the value fails validation for the axis.
    const auto degrees = parse_user_degrees(part, kAxisNumber);
    if (!degrees) return kNoCoord;
    return validate(*degrees, axis).value_or(kNoCoord);
}

}  // namespace

// ---- add and insert ----

int add_row(Document& doc) {
    return new_row(doc, doc.table().size());
}

int insert_row(Document& doc) {
    // Needs exactly one selected row. The new row goes in at that row's index, above it.
    if (doc.table().selected_count() != 1) return -1;
    return new_row(doc, doc.table().first_selected());
}

// ---- delete, cut and copy ----

int delete_rows(Document& doc) {
    status(doc.table(), str::kProgressDeleting);
    return doc.delete_selected();
}

std::map<std::string, std::string> copy_payload(const PoiTable& table, bool lng_first) {
    const std::vector<int> rows = table.selected_rows();
    std::vector<ClipRecord> records;
    records.reserve(rows.size());
    for (int r : rows) records.push_back(clip_record(table, r));
    std::map<std::string, std::string> out;
    // Writes two formats: the encoded records under the kind's own MIME type, and a plain-text
    // form under kMimeText.
    out.emplace(std::string(own_mime(table.kind())), encode_records(records));
    out.emplace(std::string(kMimeText), text_to_clipboard(plain_text(table, rows, lng_first)));
    return out;
}

int copy_rows(const PoiTable& table, bool lng_first, ClipboardPort& clipboard) {
    if (table.selected_count() == 0) return 0;
    status(table, str::kProgressCopying);
    std::map<std::string, std::string> payload;
    // Building the payload can run out of memory. That case becomes a message id instead of an
    // exception.
    try {
        payload = copy_payload(table, lng_first);
    } catch (const std::bad_alloc&) {
        return str::kMsgClipboardOutOfMemory;
    }
    return clipboard.put(payload) ? 0 : str::kMsgClipboardBusy;
}

int cut_rows(Document& doc, bool lng_first, ClipboardPort& clipboard) {
    // Rows are deleted only after the copy succeeds, so a failed copy leaves the table unchanged.
    if (const int m = copy_rows(doc.table(), lng_first, clipboard); m != 0) return m;
    status(doc.table(), str::kProgressCutting);
    doc.delete_selected();
    return 0;
}

// ---- paste ----

bool can_paste(TableKind kind, ClipboardPort& clipboard) {
    return clipboard.has(std::string(own_mime(kind))) || clipboard.has(std::string(kMimeSibling));
}

PasteResult paste_records(Document& doc, const std::vector<ClipRecord>& records, bool five_fields,
                          bool check_names, const DuplicateQuestion& ask) {
    status(doc.table(), str::kProgressPasting);
    return insert_records(doc, records,
                          InsertPlan{.at = -1,
                                     .five_fields = five_fields,
                                     .memos = true,
                                     .check_name = check_names,
                                     .ask = ask ? ask : [](std::u16string_view) {
                                         return base::DuplicateChoice::Keep;
                                     }});
}

PasteResult insert_records(Document& doc, const std::vector<ClipRecord>& records,
                           const InsertPlan& plan) {
    PoiTable& t = doc.table();
    const bool five_fields = plan.five_fields;
    const bool check_names = plan.check_name;
    const DuplicateQuestion& ask = plan.ask;
    // Position: plan.at, capped at the end. Otherwise the first selected row, or the end if
    // nothing is selected. Never above a pinned row 0.
    int pos = plan.at >= 0 ? std::min(plan.at, t.size()) : t.first_selected();
    if (pos < 0) pos = t.size();
    if (pos == 0 && t.pinned()) pos = 1;
    // Clears the selection so that only the pasted rows end up selected.
    t.select_all(false);

    const TableKind kind = t.kind();
    PasteResult result;
    std::unordered_set<std::u16string> names;
    if (check_names) {
        names.reserve(static_cast<std::size_t>(t.size()) + records.size());
        // Existing names are collected only when checking. Accepted pasted names are added later,
        // so duplicates within the pasted records are caught too.
        for (const PoiRow& r : t.rows()) names.emplace(r.name());
    }
    base::DuplicateChoice decision = base::DuplicateChoice::Keep;
    std::vector<PoiFields> rows;
    rows.reserve(records.size());
    for (const ClipRecord& rec : records) {
        std::u16string name = check_name(rec.name);
        // Records whose name checks out empty are dropped without counting as skipped.
        if (name.empty()) continue;
        // Once the answer is KeepAll, no further duplicate is asked about or dropped. DropAll
        // likewise stops the questions, but drops every later duplicate. Keep and Drop apply only
        // to the name just asked about. With no callback, the first duplicate sets DropAll.
        if (check_names && names.count(name) != 0 && decision != base::DuplicateChoice::KeepAll) {
            if (decision != base::DuplicateChoice::DropAll) {
                decision = ask ? ask(name) : base::DuplicateChoice::DropAll;
            }
            if (decision == base::DuplicateChoice::Drop || decision == base::DuplicateChoice::DropAll) {
                ++result.skipped;
                continue;
            }
        }
        PoiFields f;
        // Phonebook rows take no coordinates.
        if (kind != TableKind::Phonebook) {
            f.lon = coord_value(rec.lon, kAxisLongitude);
            f.lat = coord_value(rec.lat, kAxisLatitude);
        }
        std::u16string phone, memo;
        if (five_fields) {
            phone = phone_value(rec.phone, kind);
            // Favourites tables take no memos.
            if (plan.memos && !t.favourites()) memo = memo_value(rec.memo, kind);
        }
        f.text = RowText(name, phone, memo);
        if (check_names) names.insert(std::move(name));
        rows.push_back(std::move(f));
    }
    // If every record was dropped, nothing is recorded and the modified flag is unchanged.
    if (rows.empty()) return result;

    // One insert record per row, as inserting them one by one would record
    // them, then the rows go in with one pass over the table.
    doc.begin_command();
    const int base_before = t.base_index();
    std::vector<std::pair<int, PoiFields>> at;
    at.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int index = pos + static_cast<int>(k);
        // The base index each record would have seen if the rows went in one at a time. With base
        // 5 and pos 3, the values are 5, 6, 7. With base 2, it stays 2 throughout.
        const int base_now = base_before >= pos ? base_before + static_cast<int>(k) : base_before;
        doc.undo_log().record(RowInserted{.row = index,
                                          .was_modified = k == 0 ? doc.modified() : true,
                                          .pinned_base = false,
                                          .base_before = base_now,
                                          .fields = std::nullopt});
        at.emplace_back(index, std::move(rows[k]));
    }
    t.insert_many(std::move(at), true);
    result.pasted = static_cast<int>(rows.size());
    // Focus goes to the last pasted row.
    t.set_focus(pos + result.pasted - 1);
    if (t.show_distance()) t.set_base_point(t.base_index());
    doc.set_modified(true);
    t.notify([pos](DocumentListener& l) {
        l.fit_columns(kFitAll, false);
        l.scroll_to_middle(pos);
    });
    return result;
}

PasteResult paste_rows(Document& doc, ClipboardPort& clipboard, bool check_names,
                       const DuplicateQuestion& ask) {
    std::optional<std::vector<ClipRecord>> records;
    bool five = true;
    // The table kind's own format wins over the sibling format. Sibling records carry no phone or
    // memo fields, so five stays false for them.
    if (auto own = clipboard.get(std::string(own_mime(doc.table().kind())))) {
        records = decode_records(*own);
    } else if (auto sibling = clipboard.get(std::string(kMimeSibling))) {
        records = decode_sibling_records(*sibling);
        five = false;
    }
    // Neither format present, or undecodable data, pastes nothing.
    if (!records) return {};
    return paste_records(doc, *records, five, check_names, ask);
}

// ---- coordinates ----

std::u16string coordinates_text(const PoiTable& table, int row, Notation n) {
    // Compass letters are forced on, and latitude comes first.
    n.compass = true;
    return table.cell_text(row, kColLatitude, n) + u", " + table.cell_text(row, kColLongitude, n);
}

int copy_coordinates(const PoiTable& table, Notation n, ClipboardPort& clipboard) {
    if (table.selected_count() != 1) return 0;
    const std::u16string text = coordinates_text(table, table.first_selected(), n);
    return clipboard.put({{std::string(kMimeText), text_to_clipboard(text)}})
               ? 0
               : str::kMsgClipboardBusy;
}

bool can_paste_coordinates(ClipboardPort& clipboard) {
    // Offered only for plain text that carries none of the row formats, so a row copy is not
    // pasted as coordinates.
    return clipboard.has(std::string(kMimeText)) && !clipboard.has(std::string(kMimePoi)) &&
           !clipboard.has(std::string(kMimeSpeedCamera)) &&
           !clipboard.has(std::string(kMimeSibling));
}

CoordPair parse_coordinate_pair(std::u16string_view text, bool lng_first) {
    // Works on at most the first 63 characters. ASCII letters are uppercased, and the first tab
    // becomes a comma separator.
    std::u16string s(text.substr(0, std::min<std::size_t>(text.size(), 63)));
    for (char16_t& c : s) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (const std::size_t tab = s.find(u'\t'); tab != std::u16string::npos) s[tab] = u',';
    s = normalize(s);

    // Split into two parts.
    std::size_t at = std::u16string::npos;  // where the second part starts
    std::size_t skip = 0;                   // separator characters between them
    // A comma splits first. Otherwise hemisphere letters are tried, then a blank.
    if (const std::size_t comma = s.find(u','); comma != std::u16string::npos) {
        at = comma;
        skip = 1;
    } else {
        std::size_t letter = 0;
        while (letter < s.size() && !is_hemisphere(s[letter])) ++letter;
        // A leading letter, as in "N52 E13", splits before the next letter, giving "N52 " and
        // "E13". A letter found later, as in "52N13E", splits right after it.
        if (letter == 0 && !s.empty()) {
            std::size_t next = 1;
            while (next < s.size() && !is_hemisphere(s[next])) ++next;
            if (next < s.size()) at = next;
        } else if (letter < s.size()) {
            at = letter + 1;
        } else if (const std::size_t blank = s.find(u' '); blank != std::u16string::npos) {
            at = blank;
            skip = 1;
        }
    }
    // Text that cannot be split returns a default CoordPair.
    if (at == std::u16string::npos) return {};
    const std::u16string first = s.substr(0, at);
    const std::u16string second = s.substr(at + skip);

    bool first_is_latitude;
    // The first part is latitude if it holds S or N. Otherwise it is latitude if the second part's
    // first letter is E or W, and longitude if that letter is S or N or if the first part holds E
    // or W. Without any letters, lng_first decides: "52.5 13.4" with lng_first false reads 52.5 as
    // the latitude.
    if (contains(first, u'S', u'N')) {
        first_is_latitude = true;
    } else if (const char16_t l = first_hemisphere(second); l != 0) {
        first_is_latitude = l == u'E' || l == u'W';
    } else if (contains(first, u'E', u'W')) {
        first_is_latitude = false;
    } else {
        first_is_latitude = !lng_first;
    }
    const std::u16string& lat = first_is_latitude ? first : second;
    const std::u16string& lon = first_is_latitude ? second : first;
    return CoordPair{part_units(lon, kAxisLongitude), part_units(lat, kAxisLatitude)};
}

int paste_coordinates(Document& doc, std::u16string_view text, bool lng_first) {
    PoiTable& t = doc.table();
    const std::vector<int> rows = t.selected_rows();
    if (rows.empty()) return 0;
    status(t, str::kProgressPasting);
    const CoordPair p = parse_coordinate_pair(text, lng_first);
    doc.begin_command();
    int changed = 0;
    for (int r : rows) {
        // Every selected row gets the same pair. A row counts once if either coordinate changed.
        const bool a = doc.set_coord(r, kColLongitude, p.lon);
        const bool b = doc.set_coord(r, kColLatitude, p.lat);
        if (a || b) ++changed;
    }
    // Re-applies the base point so that distances follow the new coordinates.
    if (t.base_index() >= 0) t.set_base_point(t.base_index());
    const int first = rows.front();
    t.notify([first](DocumentListener& l) {
        l.fit_columns(
            column_bit(kColLongitude) | column_bit(kColLatitude) | column_bit(kColDistance), false);
        l.scroll_to_middle(first);
    });
    return changed;
}

// ---- dropping dragged rows ----

DropMode drop_mode(const PoiTable& t, int drop_row, bool copy) {
    const std::vector<int> sel = t.selected_rows();
    if (sel.empty()) return DropMode::None;
    // The pinned row cannot be dragged.
    if (t.pinned() && sel.front() == 0) return DropMode::None;  // the pinned row stays
    if (copy) return DropMode::Copy;
    const bool contiguous = sel.back() - sel.front() + 1 == static_cast<int>(sel.size());
    // Moving a contiguous block onto itself or just below it does nothing: with rows 3 to 5
    // selected, drop rows 3 to 6 give None.
    if (contiguous && drop_row >= sel.front() && drop_row <= sel.back() + 1) return DropMode::None;
    return DropMode::Move;
}

int drop_rows(Document& doc, int drop_row, bool copy) {
    PoiTable& t = doc.table();
    if (drop_mode(t, drop_row, copy) == DropMode::None) return 0;
    const std::vector<int> selected = t.selected_rows();
    status(t, copy ? str::kProgressCopying : str::kProgressMoving);
    // Rows are followed by their stable ids while indexes shift.
    std::vector<std::uint32_t> ids;
    ids.reserve(selected.size());
    for (int r : selected) ids.push_back(t.row(r).id);
    const std::uint32_t base_id = t.base_index() >= 0 ? t.row(t.base_index()).id : 0;

    doc.begin_command();
    int at = std::clamp(drop_row, 0, t.size());
    // Drops never go above the pinned row.
    if (at == 0 && t.pinned()) at = 1;
    std::uint32_t new_base_id = 0;
    for (std::uint32_t id : ids) {
        const int source = t.find_id(id);
        if (source < 0) continue;
        PoiFields fields = t.row(source).fields;
        // For a copy, the source row is deselected, so that only the inserted copies stay
        // selected.
        if (copy) t.select(source, false);
        const int inserted = doc.insert_row(at, std::move(fields), true);
        if (!copy && id == base_id) new_base_id = t.row(inserted).id;
        // Each row goes in below the previous one, which keeps the selection's order.
        at = inserted + 1;
    }
    if (!copy) {
        // For a move, the rows are copied first and the originals are deleted afterwards, found by
        // id. Everything stays in one undo step.
        for (std::uint32_t id : ids) {
            const int source = t.find_id(id);
            if (source >= 0) doc.delete_row(source);
        }
        if (new_base_id != 0) {
            // The base point follows its row, within the same undo step.
            const int before = t.base_index();
            t.set_base_point(t.find_id(new_base_id));
            doc.undo_log().record(BasePointChanged{before, t.base_index()});
        }
    }
    // Re-applies the base point after the indexes have shifted.
    if (t.show_distance()) t.set_base_point(t.base_index());
    const int first = t.first_selected();
    if (first >= 0) {
        t.set_focus(first);
        t.notify([first](DocumentListener& l) { l.make_visible(first); });
    }
    doc.set_modified(true);
    // Returns the number of rows selected when the drop began.
    return static_cast<int>(ids.size());
}

// ---- selection ----

void select_all(PoiTable& table) {
    table.select_all(true);
}

void invert_selection(PoiTable& table) {
    table.invert_selection();
}

}  // namespace orv::table
