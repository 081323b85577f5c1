/*
 * Decides, for one cell of a PoiTable, which editor it gets (a text editor with a length limit and
 * a typing filter, or a picker of fixed items), what text or item the editor opens with, and
 * whether the typed value may enter the table. begin_edit opens an edit and commit or cancel
 * closes it. All three go through the Document, and its undo log's pending RowInserted record ties
 * them together. An unnamed new row keeps that pending insert through begin_edit, and
 * commit_new_row or cancel_new_row settles it. The column rules in column_editable decide which
 * columns begin_edit, next_edit_column and commit may touch.
 */
#include "table/cell_edit.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <string>

#include "base/string_ids.h"
#include "base/strings.h"
#include "table/field_setters.h"
#include "table/text_norm.h"
#include "base/ascii.h"

namespace orv::table {

namespace {

// Index into picker_items(SpeedLimit), whose items run "0", "20", "30", "40", "50", "60", so index
// 5 is "60".
constexpr int kSpeedLimitDefault = 5;  // "60"

using base::is_digit;

// Shared by the typing filter and by commit, so pasted phone text is held to the same characters
// as typed text.
bool is_phone_char(char16_t c) {
    return is_digit(c) || c == u' ' || c == u'#' || c == u'*' || c == u'+' || c == u'-';
}

// Backspace and Ctrl+C, V, X, Z arrive as these characters.
bool is_editing_key(char16_t c) {
    // Letting these through keeps backspace and clipboard shortcuts working in the filtered
    // coordinate and phone columns.
    return c == 0x08 || c == 0x03 || c == 0x16 || c == 0x18 || c == 0x1A;
}

// Keeps at most n UTF-16 units; shorter text is returned whole.
std::u16string_view cut(std::u16string_view s, std::size_t n) {
    return s.substr(0, std::min(s.size(), n));
}

// Runs only when nothing is selected and the table has rows. The row is clamped into range, so
// after a row was removed the row now at its place (or the last row) is selected and scrolled into
// view.
void reselect(PoiTable& t, int row) {
    if (t.selected_count() > 0 || t.empty()) return;
    const int r = std::clamp(row, 0, t.size() - 1);
    t.select_only(r);
    t.notify([&](DocumentListener& l) { l.make_visible(r); });
}

// Refused results carry the string id that the caller shows while the editor stays open.
CommitResult refused(int message) {
    return {CommitStatus::Refused, message};
}

}  // namespace

// ---- per column ----

int editor_limit(int column) {
    // Any column not listed, including the distance column, gets the name's limit.
    switch (column) {
        case kColLongitude:
        case kColLatitude:
            return 23;
        case kColPhone:
            return static_cast<int>(kMaxPhoneChars);
        case kColMemo:
            return static_cast<int>(kMaxMemoChars);
        default:
            return static_cast<int>(kMaxNameChars);
    }
}

// Coordinates take digits, signs, the decimal point, degree, minute and second marks and the two
// hemisphere letters of their axis.
bool accepts_typed(int column, char16_t c) {
    switch (column) {
        case kColLongitude:
        case kColLatitude: {
            if (is_digit(c) || is_editing_key(c)) return true;
            switch (c) {
                case u' ':
                case u'"':
                case u'\'':
                case u'+':
                case u'-':
                case u'.':
                case u'\u00B0':
                    return true;
                default:
                    break;
            }
            // Folds lowercase ASCII to uppercase by subtracting 32, so 'e' becomes 'E' and is
            // taken in the longitude column.
            const char16_t up = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
            return column == kColLongitude ? (up == u'E' || up == u'W')
                                           : (up == u'N' || up == u'S');
        }
        case kColPhone:
            return is_phone_char(c) || is_editing_key(c);
        case kColMemo:
            return true;
        default:
            // The name column and any other column refuse only '>' and '|', the same characters
            // commit rejects in names.
            return c != u'>' && c != u'|';
    }
}

Picker picker_for(TableKind kind, int column) {
    // Only the speed-camera and phonebook lists have pickers; every other table gets the text
    // editor in every column.
    if (kind == TableKind::SpeedCamera) {
        if (column == kColPhone) return Picker::SpeedLimit;
        if (column == kColMemo) return Picker::CameraKind;
    }
    if (kind == TableKind::Phonebook && column == kColMemo) return Picker::PhoneType;
    return Picker::None;
}

std::vector<std::u16string> picker_items(Picker picker) {
    std::vector<std::u16string> items;
    switch (picker) {
        case Picker::SpeedLimit:
            items.emplace_back(u"0");
            // Steps of ten from 20 to 140, after "0": fourteen items in all.
            for (int v = 20; v <= 140; v += 10) {
                const std::string s = std::to_string(v);
                items.emplace_back(s.begin(), s.end());
            }
            break;
        case Picker::CameraKind:
            for (int i = 0; i < kCameraKinds; ++i) items.push_back(camera_kind_text(i));
            break;
        case Picker::PhoneType:
            for (int i = 0; i < kPhoneTypes; ++i) items.push_back(phone_type_text(i));
            break;
        case Picker::None:
            break;
    }
    return items;
}

int picker_default(Picker picker) {
    return picker == Picker::SpeedLimit ? kSpeedLimitDefault : 0;
}

// Compares the cell text with each item exactly; a text not in the list, including an empty one,
// selects the picker's default.
int picker_index(Picker picker, std::u16string_view cell_text) {
    const std::vector<std::u16string> items = picker_items(picker);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == cell_text) return static_cast<int>(i);
    }
    return picker_default(picker);
}

int prompt_id(TableKind kind, int column) {
    // Picker cells get the picker's own prompt before the column-based prompt is considered.
    switch (picker_for(kind, column)) {
        case Picker::SpeedLimit:
            return str::kPromptSpeedLimit;
        case Picker::CameraKind:
            return str::kPromptCameraKind;
        case Picker::PhoneType:
            return str::kPromptPhoneType;
        case Picker::None:
            break;
    }
    // Out-of-range columns, such as the distance column, are treated as the name, so the result is
    // kPromptName offset by a column from name to memo.
    if (column < kColName || column > kColMemo) column = kColName;
    return str::kPromptName + column;
}

bool column_editable(const PoiTable& table, int column) {
    switch (column) {
        case kColName:
        case kColPhone:
            return true;
        case kColLongitude:
        case kColLatitude:
            return table.kind() != TableKind::Phonebook;
        case kColMemo:
            return !table.favourites();
        default:
            return false;
    }
}

int edit_column(const PoiTable& table, int column) {
    return column_editable(table, column) ? column : kColName;
}

// Walks the display order cyclically from the current column. A column not in the order starts
// from position 1, the name. Backwards steps by kColumnCount - 1, which modulo six is a step of
// minus one. For example, with lng_first false, Tab from latitude (position 2) lands on longitude,
// but in a phonebook longitude is skipped and phone is returned.
int next_edit_column(const PoiTable& table, bool lng_first, int column, bool backwards) {
    const std::array<int, kColumnCount> order =
        lng_first ? std::array<int, kColumnCount>{kColDistance, kColName,  kColLongitude,
                                                  kColLatitude, kColPhone, kColMemo}
                  : std::array<int, kColumnCount>{kColDistance,  kColName,  kColLatitude,
                                                  kColLongitude, kColPhone, kColMemo};
    // Distance sits at position 0 but never passes column_editable, so it is always skipped.
    int pos = 1;
    for (int i = 0; i < kColumnCount; ++i) {
        if (order[static_cast<std::size_t>(i)] == column) pos = i;
    }
    // Six steps come back round to the starting column itself, which is returned when it is the
    // only editable one.
    for (int step = 0; step < kColumnCount; ++step) {
        pos = (pos + (backwards ? kColumnCount - 1 : 1)) % kColumnCount;
        const int c = order[static_cast<std::size_t>(pos)];
        if (column_editable(table, c)) return c;
    }
    return kColName;
}

// ---- the text an editor starts with ----

LocalTime local_time_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills tm with a zero-based month, hence the +1 below.
    localtime_r(&t, &tm);
    return LocalTime{tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::u16string new_row_name(TableKind kind, const LocalTime& now) {
    if (kind == TableKind::SpeedCamera) return strings::text16(str::kSpeedCameraName);
    const int id = kind == TableKind::Phonebook ? str::kNewRecordName : str::kNewPoiName;
    // Maps the 24-hour clock to a 12-hour dial: hour 0 gives 12 and hour 13 gives 1, with "A"
    // before noon and "P" from noon on.
    const int h12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    const std::string month = std::to_string(now.month), day = std::to_string(now.day),
                      hour = std::to_string(h12), minute = std::to_string(now.minute),
                      second = std::to_string(now.second);
    // The arguments are passed in the order the format text expects them: month, day, A or P,
    // hour, minute, second.
    const std::string text = strings::format_text(
        strings::text(id), {month, day, now.hour < 12 ? "A" : "P", hour, minute, second});
    return strings::to_utf16(text);
}

// True only when the undo log's pending record is a RowInserted for exactly this row.
bool is_unnamed_new_row(const Document& doc, int row) {
    const UndoRecord* pending = doc.undo_log().pending();
    const RowInserted* insert = pending != nullptr ? std::get_if<RowInserted>(pending) : nullptr;
    return insert != nullptr && insert->row == row;
}

EditorSetup begin_edit(Document& doc, int row, int column, Notation notation,
                       const LocalTime& now) {
    PoiTable& t = doc.table();
    EditorSetup s;
    s.row = row;
    s.column = edit_column(t, column);
    s.limit = editor_limit(s.column);
    s.picker = picker_for(t.kind(), s.column);
    s.prompt = prompt_id(t.kind(), s.column);
    // A new row's insert stays pending until the name is committed.
    if (!doc.undo_log().has_pending()) doc.begin_command();
    t.select_all(false);
    // For a row outside the table the setup still names the column, limit, picker and prompt, but
    // its text is empty and it has no picker items.
    if (row < 0 || row >= t.size()) return s;
    s.text = t.cell_text(row, s.column, notation);
    if (s.picker != Picker::None) {
        s.items = picker_items(s.picker);
        s.selected = picker_index(s.picker, s.text);
    } else if (s.column == kColName && s.text.empty() && is_unnamed_new_row(doc, row)) {
        s.text = new_row_name(t.kind(), now);
    }
    return s;
}

// ---- commit and cancel ----

CommitResult commit(Document& doc, int row, int column, std::u16string_view text,
                    const EditOptions& options, bool accept_duplicate) {
    PoiTable& t = doc.table();
    // An invalid row or non-editable column returns the default result, Unchanged, which
    // accepted() reports as accepted and records nothing.
    if (row < 0 || row >= t.size() || !column_editable(t, column)) return {};
    // The text is cut to the column's limit before it is normalised.
    const std::u16string value =
        normalize(cut(text, static_cast<std::size_t>(editor_limit(column))));
    const bool pinned_row = t.pinned() && row == 0;
    const TableKind kind = t.kind();
    CommitResult result{CommitStatus::Applied, 0};

    if (column == kColLongitude || column == kColLatitude) {
        std::int32_t units = kNoCoord;
        // An empty coordinate is stored as kNoCoord, except on a pinned table's row 0, which must
        // keep both coordinates.
        if (value.empty()) {
            if (pinned_row) return refused(str::kMsgBasePointCoordinateEmpty);
        } else {
            const auto parsed = parse_user_units(value, column);
            if (!parsed) {
                return refused(column == kColLongitude ? str::kMsgBadLongitude
                                                       : str::kMsgBadLatitude);
            }
            units = *parsed;
        }
        // Comparing parsed units rather than text treats differently written equal coordinates as
        // Unchanged, and no undo step is opened for them.
        if (units == t.coord(row, column)) {
            result.status = CommitStatus::Unchanged;
        } else {
            doc.begin_command();
            doc.set_coord(row, column, units);
        }
        reselect(t, row);
        return result;
    }

    std::u16string stored = value;
    switch (column) {
        case kColName:
            // In a speed-camera list the typed name is replaced with the fixed speed-camera name,
            // so the empty, bad-character and duplicate checks apply only to the pinned row.
            if (kind == TableKind::SpeedCamera && !pinned_row) {
                stored = strings::text16(str::kSpeedCameraName);
                break;
            }
            if (stored.empty()) return refused(str::kMsgNameEmpty);
            if (stored.find_first_of(u">|") != std::u16string::npos) {
                return refused(str::kMsgNameBadChars);
            }
            // find_name is given the edited row, and a non-negative result counts as a clash.
            // accept_duplicate is the caller's second commit after the user pressed OK.
            if (options.check_name && !accept_duplicate && t.find_name(stored, row) >= 0) {
                return {CommitStatus::NeedsConfirm, str::kMsgNameExists};
            }
            break;
        case kColPhone:
            if (kind == TableKind::SpeedCamera) {
                // In speed-camera lists the phone column holds the speed-limit picker's choice, so
                // the value is mapped by phone_value instead of being checked character by
                // character.
                stored = phone_value(stored, kind);
            } else {
                for (char16_t c : stored) {
                    if (!is_phone_char(c)) return refused(str::kMsgBadPhone);
                }
            }
            break;
        case kColMemo:
            if (kind != TableKind::Ordinary) stored = memo_value(stored, kind);
            break;
        default:
            break;
    }

    // An unnamed new row always goes through commit_new_row, even when the text equals the cell,
    // because that call settles the pending insert.
    if (column == kColName && is_unnamed_new_row(doc, row)) {
        doc.commit_new_row(row, stored);
    } else if (t.cell_text(row, column, options.notation) == stored) {
        result.status = CommitStatus::Unchanged;
    } else {
        doc.begin_command();
        doc.set_text(row, column, stored);
    }
    reselect(t, row);
    return result;
}

void cancel(Document& doc, int row) {
    // Only an unnamed new row is removed; for any other row cancel changes nothing but the
    // selection.
    if (is_unnamed_new_row(doc, row)) doc.cancel_new_row(row);
    reselect(doc.table(), row);
}

}  // namespace orv::table
