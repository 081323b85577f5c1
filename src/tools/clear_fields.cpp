/*
 * Implements the clear commands. Each one posts a progress status, opens one command on the
 * document, writes cells through the document's setters and sums their boolean results, then asks
 * listeners to fit the columns it touched. clear_fields works over bulk_rows(), clear_column skips
 * a pinned first row, and clear_addresses visits every row. Clearing a coordinate sets the base
 * point again so the distances follow.
 */
#include "tools/clear_fields.h"

#include <algorithm>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"
#include "table/field_setters.h"
#include "table/text_norm.h"
#include "tools/row_set.h"

namespace orv::tools {

using table::Document;
using table::DocumentListener;
using table::kColLatitude;
using table::kColLongitude;
using table::kColMemo;
using table::kColName;
using table::kColPhone;

namespace {

bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The name with the units [begin, end) kept, trimmed; the name itself when
// nothing would be left.
std::u16string kept_part(std::u16string_view name, std::size_t begin, std::size_t end) {
    // The trimmed remainder may be empty, for example the blank after "12" in "12 "; the whole
    // name is then returned unchanged.
    std::u16string rest = table::normalize(name.substr(begin, end - begin));
    return rest.empty() ? std::u16string(name) : rest;
}

void show_status(const table::PoiTable& t, int id) {
    t.notify([id](DocumentListener& l) { l.status_text(id); });
}

bool clear_text(Document& doc, int r, int column) {
    return doc.set_text(r, column, u"");
}

bool clear_coord(Document& doc, int r, int column) {
    return doc.set_coord(r, column, table::kNoCoord);
}

// The boxes of one row, in the dialog's order; returns the cells changed.
int clear_row(Document& doc, int r, const ClearChoice& c) {
    // Each setter returns a bool, so the count goes up by one for each cell it reports as changed.
    int changed = 0;
    // The trailing box reads the name again after the leading cut, so with both boxes ticked
    // "12Cafe34" becomes "Cafe34" and then "Cafe".
    if (c.leading_serial)
        changed += doc.set_text(r, kColName, without_leading_serial(doc.table().row(r).name()));
    if (c.trailing_serial)
        changed += doc.set_text(r, kColName, without_trailing_serial(doc.table().row(r).name()));
    if (c.longitude) changed += clear_coord(doc, r, kColLongitude);
    if (c.latitude) changed += clear_coord(doc, r, kColLatitude);
    if (c.phone) changed += clear_text(doc, r, kColPhone);
    if (c.memo) changed += clear_text(doc, r, kColMemo);
    return changed;
}

// The distances again after coordinates were cleared, when a base point is set.
void recompute_distances(table::PoiTable& t) {
    // Setting the base point to the index it already has makes the table compute the distances
    // again from the now-empty coordinates.
    if (t.base_index() >= 0) t.set_base_point(t.base_index());
}

}  // namespace

ClearChoice clear_offered(table::TableKind kind) {
    // Only ordinary lists offer the serial boxes, every kind but a phonebook offers the
    // coordinates, and phone and memo are always offered.
    const bool ordinary = kind == table::TableKind::Ordinary;
    const bool coords = kind != table::TableKind::Phonebook;
    return ClearChoice{ordinary, ordinary, coords, coords, true, true};
}

std::u16string without_leading_serial(std::u16string_view name) {
    std::size_t n = 0;
    while (n < name.size() && is_digit(name[n])) ++n;
    // A name that is digits only, such as "123", gives n equal to its size and is kept whole.
    if (n == 0 || n == name.size()) return std::u16string(name);
    return kept_part(name, n, name.size());
}

std::u16string without_trailing_serial(std::u16string_view name) {
    std::size_t n = name.size();
    while (n > 0 && is_digit(name[n - 1])) --n;
    if (n == name.size() || n == 0) return std::u16string(name);
    return kept_part(name, 0, n);
}

int clear_fields(Document& doc, const ClearChoice& choice) {
    table::PoiTable& t = doc.table();
    const std::vector<int> rows = bulk_rows(t);
    // Returns 0 before the status or begin_command when no box is ticked or there are no rows.
    if (!choice.any() || rows.empty()) return 0;
    show_status(t, str::kProgressClearing);
    doc.begin_command();
    int changed = 0;
    for (int r : rows) changed += clear_row(doc, r, choice);
    // The distances are recomputed only when a coordinate box was ticked, whatever the count says.
    if (choice.longitude || choice.latitude) recompute_distances(t);
    t.notify([](DocumentListener& l) { l.fit_columns(table::kFitAll, false); });
    return changed;
}

int clear_column(Document& doc, int column) {
    // Only the range kColLongitude..kColMemo is accepted, so the name and distance columns are
    // never emptied here.
    if (column < kColLongitude || column > kColMemo) return 0;
    table::PoiTable& t = doc.table();
    show_status(t, str::kProgressClearing);
    const bool coord = column == kColLongitude || column == kColLatitude;
    doc.begin_command();
    int changed = 0;
    // Starting at 1 when the table is pinned keeps the base-point row out of the loop.
    for (int r = t.pinned() ? 1 : 0; r < t.size(); ++r)
        changed += coord ? clear_coord(doc, r, column) : clear_text(doc, r, column);
    // Clearing a coordinate also changes the distance column, so its bit is added to the columns
    // to fit.
    unsigned fit = table::column_bit(column);
    if (coord) {
        recompute_distances(t);
        fit |= table::column_bit(table::kColDistance);
    }
    t.notify([fit](DocumentListener& l) { l.fit_columns(fit, false); });
    return changed;
}

namespace {
// Where the address mark "=>" stands in the memo's first 255 characters.
std::size_t address_at(std::u16string_view memo, std::u16string_view mark) {
    // The search covers only the first kMaxMemoChars units, so a mark placed beyond them is not
    // found.
    return memo.substr(0, table::kMaxMemoChars).find(mark);
}
}  // namespace

std::u16string memo_without_address(std::u16string_view memo) {
    const std::size_t at = address_at(memo, strings::text16(str::kAddressMark));
    if (at == std::u16string_view::npos) return std::u16string(memo);
    return table::normalize(memo.substr(0, at));
}

int clear_addresses(Document& doc) {
    table::PoiTable& t = doc.table();
    show_status(t, str::kProgressClearing);
    const std::u16string mark = strings::text16(str::kAddressMark);
    doc.begin_command();
    int changed = 0;
    // Unlike clear_column, this loop starts at row 0 and includes a pinned row.
    for (int r = 0; r < t.size(); ++r) {
        const std::u16string_view memo = t.row(r).memo();
        const std::size_t at = address_at(memo, mark);
        if (at == std::u16string_view::npos) continue;
        changed += doc.set_text(r, kColMemo, table::normalize(memo.substr(0, at)));
    }
    // The memo column is refit only when at least one memo was cut.
    if (changed > 0)
        t.notify([](DocumentListener& l) { l.fit_columns(table::column_bit(kColMemo), false); });
    return changed;
}

}  // namespace orv::tools
