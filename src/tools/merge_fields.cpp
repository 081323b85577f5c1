/*
 * Builds one merged text per bulk row from a prefix part and a suffix part and writes it into a
 * single target column. The kAllowed table, indexed through the two combo orders, decides which
 * pairs are accepted. merge_ready gates the command, and bulk_rows picks the rows. Two PartMaker
 * objects each add their piece in row order, with serial counters set up before the loop. Each
 * result is cut, then passed to write_target; all writes follow one begin_command call.
 */
#include "tools/merge_fields.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/string_ids.h"
#include "table/field_setters.h"
#include "table/text_norm.h"
#include "tools/row_set.h"

namespace orv::tools {

using table::Document;

namespace {

// Each array holds all five parts in its combo order, so index_of finds every part and gives a row
// or column of kAllowed within 0..4.
constexpr std::array kPrefixParts = {MergePart::Text, MergePart::Serial, MergePart::Name,
                                     MergePart::Phone, MergePart::Memo};
constexpr std::array kSuffixParts = {MergePart::Name, MergePart::Phone, MergePart::Memo,
                                     MergePart::Text, MergePart::Serial};

// Allowed combinations: a row per prefix in kPrefixParts order, a column per
// suffix in kSuffixParts order (name, phone, memo, text, serial).
constexpr bool kAllowed[kMergeParts][kMergeParts] = {
    {true, true, true, false, false},    // text
    {true, false, false, false, false},  // serial
    {false, true, true, true, true},     // name
    {true, false, true, true, false},    // phone
    {true, true, false, true, false},    // memo
};

int index_of(const std::array<MergePart, kMergeParts>& parts, MergePart p) {
    return static_cast<int>(std::find(parts.begin(), parts.end(), p) - parts.begin());
}

// Text and Serial name no column and give -1. merge_target relies on this to fall back to the
// other part.
int column_of(MergePart p) {
    switch (p) {
        case MergePart::Name:
            return table::kColName;
        case MergePart::Phone:
            return table::kColPhone;
        case MergePart::Memo:
            return table::kColMemo;
        default:
            return -1;
    }
}

bool is_edit(MergePart p) {
    return p == MergePart::Text || p == MergePart::Serial;
}

// An empty string is not counted as digits, so an empty serial edit is refused here too.
bool all_digits(std::u16string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// A text or serial edit's text counts when it is not empty after
// normalisation; a serial's must be digits only.
bool edit_ready(MergePart p, std::u16string_view text) {
    if (!is_edit(p)) return true;
    if (table::normalize(text).empty()) return false;
    return p != MergePart::Serial || all_digits(text);
}

// Reads only digit characters, as edit_ready has already required for a serial, so "007" gives 7.
std::uint64_t serial_start(std::u16string_view text) {
    std::uint64_t v = 0;
    for (char16_t c : text) v = v * 10 + static_cast<std::uint64_t>(c - u'0');
    return v;
}

// Counts 0 as one digit: 0 gives 1, 9 gives 1 and 100 gives 3.
int digits_of(std::uint64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// One part of one row's merged text; a serial part takes the next number.
struct PartMaker {
    MergePart part;
    // Refers to the choice's string, which must outlive the maker. next and width matter only for
    // a Serial part.
    const std::u16string& text;
    std::uint64_t next = 0;
    int width = 1;

    void append(const table::PoiRow& row, std::u16string& out) {
        switch (part) {
            case MergePart::Text:
                out += text;
                break;
            case MergePart::Serial:
                // The post-increment gives each row the following number in bulk-row order, for
                // example 7, 8, 9.
                out += serial_text(next++, width);
                break;
            case MergePart::Name:
                // Each column's content is cut on its own before the pieces are joined, and the
                // joined text is cut again by the caller.
                out += row.name().substr(0, table::kMaxNameChars);
                break;
            case MergePart::Phone:
                out += row.phone().substr(0, table::kMaxNameChars);
                break;
            case MergePart::Memo:
                out += row.memo().substr(0, table::kMaxNameChars);
                break;
        }
    }
};

// Writes a merged text through the target column's setter; true when the
// cell changed.
bool write_target(Document& doc, int row, int column, std::u16string_view text) {
    switch (column) {
        case table::kColName: {
            // A name that normalises to empty is skipped, so the row keeps its old name and is not
            // counted as changed.
            const std::u16string name = table::check_name(text);
            return !name.empty() && doc.set_text(row, column, name);
        }
        case table::kColPhone:
            return doc.set_text(row, column, table::phone_value(text, doc.table().kind()));
        // An allowed pair always names a column, so this branch is reached for the memo column.
        default:
            return doc.set_text(row, column, table::memo_value(text, doc.table().kind()));
    }
}

}  // namespace

MergePart prefix_part(int combo_index) {
    // An index outside 0..4 is clamped: -1 gives the first entry and 9 gives the last.
    return kPrefixParts[static_cast<std::size_t>(std::clamp(combo_index, 0, kMergeParts - 1))];
}

MergePart suffix_part(int combo_index) {
    return kSuffixParts[static_cast<std::size_t>(std::clamp(combo_index, 0, kMergeParts - 1))];
}

bool merge_allowed(MergePart prefix, MergePart suffix) {
    return kAllowed[index_of(kPrefixParts, prefix)][index_of(kSuffixParts, suffix)];
}

int merge_target(MergePart prefix, MergePart suffix) {
    const int c = column_of(prefix);
    // Prefix Phone with suffix Name writes the phone column; prefix Text with suffix Memo writes
    // the memo column.
    return c >= 0 ? c : column_of(suffix);
}

bool merge_ready(const MergeChoice& choice, bool favourites) {
    if (!merge_allowed(choice.prefix, choice.suffix)) return false;
    if (!edit_ready(choice.prefix, choice.prefix_text)) return false;
    if (!edit_ready(choice.suffix, choice.suffix_text)) return false;
    return !(favourites && merge_target(choice.prefix, choice.suffix) == table::kColMemo);
}

int serial_width(std::u16string_view start_text, std::size_t rows) {
    // With "007" and 5 rows, the largest number is 7+5-1=11, so the width is 2 and the serials are
    // "07" to "11". "7", or zero rows, gives width 1.
    if (start_text.size() < 2 || start_text.front() != u'0' || rows == 0) return 1;
    return digits_of(serial_start(start_text) + rows - 1);
}

std::u16string serial_text(std::uint64_t number, int width) {
    const std::string digits = std::to_string(number);
    std::u16string out;
    // Numbers longer than the width are never cut: serial_text(1234, 2) gives "1234", and
    // serial_text(7, 3) gives "007".
    if (static_cast<int>(digits.size()) < width)
        out.assign(static_cast<std::size_t>(width) - digits.size(), u'0');
    for (char c : digits) out += static_cast<char16_t>(c);
    return out;
}

int merge_fields(Document& doc, const MergeChoice& choice) {
    table::PoiTable& t = doc.table();
    if (!merge_ready(choice, t.favourites())) return 0;
    const std::vector<int> rows = bulk_rows(t);
    // With no rows, the command returns before any status text or undo group is started.
    if (rows.empty()) return 0;
    t.notify([](table::DocumentListener& l) { l.status_text(str::kProgressMerging); });
    PartMaker prefix{choice.prefix, choice.prefix_text};
    PartMaker suffix{choice.suffix, choice.suffix_text};
    // The serial counter and width are fixed once from the typed start and the row count, so both
    // parts count from their own start.
    for (PartMaker* p : {&prefix, &suffix}) {
        if (p->part != MergePart::Serial) continue;
        p->next = serial_start(p->text);
        p->width = serial_width(p->text, rows.size());
    }
    const int target = merge_target(choice.prefix, choice.suffix);
    // Opens the undo group, so every set_text in the loop becomes one undo step.
    doc.begin_command();
    int changed = 0;
    std::u16string merged;
    for (int r : rows) {
        merged.clear();
        prefix.append(t.row(r), merged);
        suffix.append(t.row(r), merged);
        if (merged.size() > table::kMaxNameChars) merged.resize(table::kMaxNameChars);
        if (write_target(doc, r, target, merged)) ++changed;
    }
    // Only the target column is refitted, since it is the only column written.
    t.notify(
        [target](table::DocumentListener& l) { l.fit_columns(table::column_bit(target), false); });
    return changed;
}

}  // namespace orv::tools
