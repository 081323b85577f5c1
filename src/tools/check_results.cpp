/*
 * Orders check-result items when a column header is clicked, and turns a head row and an item row
 * into a distance key. compare_check_items picks the comparison by column: integer keys for the
 * distance column, parsed degrees for longitude and latitude, and the name order for all other
 * columns. sort_check_items wraps it in a stable sort.
 */
#include "tools/check_results.h"

#include <algorithm>

#include "table/coord_text.h"
#include "table/name_order.h"
#include "table/poi_table.h"
#include "tools/check_scan.h"

namespace orv::tools {

namespace {

// True for the eight compass letters in either case; coordinate_sort_value drops them before
// parsing, so N and S (or E and W) give the same value.
bool hemisphere_letter(char16_t c) {
    switch (c) {
        case u'N':
        case u'S':
        case u'E':
        case u'W':
        case u'n':
        case u's':
        case u'e':
        case u'w':
            return true;
        default:
            return false;
    }
}

template <class T>
int three_way(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::optional<double> coordinate_sort_value(std::u16string_view text) {
    std::u16string plain;
    plain.reserve(text.size());
    for (char16_t c : text) {
        if (!hemisphere_letter(c)) plain.push_back(c);
    }
    // A text that is empty or only spaces and tabs once the letters are gone has no value.
    const auto first = plain.find_first_not_of(u" \t");
    if (first == std::u16string::npos) return std::nullopt;
    return table::read_cell(plain, table::Notation{.dms = true, .compass = false});
}

int compare_check_items(const CheckListItem& a, const CheckListItem& b, int column,
                        const table::NameOrder& order) {
    if (column == table::kColDistance) return three_way(a.key, b.key);
    const std::u16string& ta = a.texts[static_cast<std::size_t>(column)];
    const std::u16string& tb = b.texts[static_cast<std::size_t>(column)];
    if (column == table::kColLongitude || column == table::kColLatitude) {
        const std::optional<double> va = coordinate_sort_value(ta);
        const std::optional<double> vb = coordinate_sort_value(tb);
        // When either value is missing, the present one is larger (false < true), so an unreadable
        // or empty text sorts first ascending, and two missing values compare equal.
        if (!va || !vb) return three_way(va.has_value(), vb.has_value());
        return three_way(*va, *vb);
    }
    return table::compare_names(order, ta, tb);
}

void sort_check_items(std::vector<CheckListItem>& items, int column, bool ascending,
                      const table::NameOrder& order) {
    // A column outside the table's columns leaves the items untouched.
    if (column < 0 || column >= table::kColumnCount) return;
    std::stable_sort(items.begin(), items.end(),
                     [column, ascending, &order](const CheckListItem& a, const CheckListItem& b) {
                         const int c = compare_check_items(a, b, column, order);
                         // Descending flips the comparison rather than reversing the result, so
                         // equal items keep their original order in both directions.
                         return ascending ? c < 0 : c > 0;
                     });
}

std::int32_t check_distance_key(const table::PoiFields& head, const table::PoiFields& item) {
    const std::int32_t d =
        table::PoiTable::distance_between(head.lon, head.lat, item.lon, item.lat);
    // distance_between's kNoDistance marker becomes the list's own kNoDistanceKey.
    return d == table::kNoDistance ? kNoDistanceKey : d;
}

}  // namespace orv::tools
