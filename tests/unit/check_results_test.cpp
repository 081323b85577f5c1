/*
 * Tests the check-results list helpers. coordinate_sort_value turns a coordinate cell's text into
 * a number, or none when blank. sort_check_items orders the items by the name, a coordinate or the
 * distance column: names are compared by NameOrder, coordinates by that number, distances by each
 * item's key, and the sort keeps equal items in their order. check_distance_key gives the key
 * stored for each group item, measured from the group's head row, with kHeadKey and kNoDistanceKey
 * as its special values.
 */
#include "tools/check_results.h"

#include <gtest/gtest.h>

#include "table/coord_text.h"
#include "tools/check_scan.h"

namespace orv::tools {
namespace {

// Fills only the name and longitude texts. The key defaults to 0 and is used only by distance
// sorting.
CheckListItem item(std::uint32_t id, std::u16string name, std::u16string lon,
                   std::int32_t key = 0) {
    CheckListItem i;
    i.row_id = id;
    i.key = key;
    i.texts[table::kColName] = std::move(name);
    i.texts[table::kColLongitude] = std::move(lon);
    return i;
}

// Row ids in list order, the form the expected orders are written in.
std::vector<std::uint32_t> ids(const std::vector<CheckListItem>& items) {
    std::vector<std::uint32_t> out;
    for (const auto& i : items) out.push_back(i.row_id);
    return out;
}

TEST(CheckResults, CoordinateSortValues) {
    struct Case {
        std::u16string text;
        std::optional<double> value;
    };
    const table::Notation dms{.dms = true, .compass = true};
    const Case cases[] = {
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u"121.50000", 121.5},
        {u"-25.25000", -25.25},
        // Hemisphere letters are ignored: south sorts as its plain value.
        {table::format_units(-2550000, table::kAxisLatitude, dms), 25.5},
        {table::format_units(12150000, table::kAxisLongitude, dms), 121.5},
        {table::format_units(-2550000, table::kAxisLatitude,
                             table::Notation{.dms = false, .compass = true}),
         25.5},
    };
    for (const Case& c : cases) {
        const auto v = coordinate_sort_value(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << std::string(c.text.begin(), c.text.end());
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-6);
        }
    }
}

// Names sort Alpha, Stop 2, stop 9, Stop 10: numbers by value and case ignored. Longitudes sort
// "", -3.25, 20, 121.5 with the empty text lowest. Ascending distance puts kHeadKey first and
// kNoDistanceKey last, and descending reverses the whole order.
TEST(CheckResults, SortsByEachKindOfColumn) {
    const std::vector<CheckListItem> base = {
        item(1, u"Stop 10", u"121.5", kHeadKey), item(2, u"stop 9", u"", 30),
        item(3, u"Stop 2", u"-3.25", kNoDistanceKey), item(4, u"Alpha", u"20", 5)};
    struct Case {
        int column;
        bool ascending;
        std::vector<std::uint32_t> order;
    };
    const Case cases[] = {
        // Names: digits by value, letters without regard to case.
        {table::kColName, true, {4, 3, 2, 1}},
        {table::kColName, false, {1, 2, 3, 4}},
        // Coordinates by value, the empty text lowest.
        {table::kColLongitude, true, {2, 3, 4, 1}},
        {table::kColLongitude, false, {1, 4, 3, 2}},
        // Distances by key: the head first when ascending, no distance last.
        {table::kColDistance, true, {1, 4, 2, 3}},
        {table::kColDistance, false, {3, 2, 4, 1}},
    };
    for (const Case& c : cases) {
        std::vector<CheckListItem> items = base;
        sort_check_items(items, c.column, c.ascending, table::NameOrder());
        EXPECT_EQ(ids(items), c.order) << c.column << ' ' << c.ascending;
    }
}

// All three longitudes are equal, so neither direction may reorder them. Descending does not
// reverse equal items.
TEST(CheckResults, EqualItemsKeepTheirOrder) {
    std::vector<CheckListItem> items = {item(1, u"b", u"1"), item(2, u"a", u"1"),
                                        item(3, u"c", u"1")};
    sort_check_items(items, table::kColLongitude, false, table::NameOrder());
    EXPECT_EQ(ids(items), (std::vector<std::uint32_t>{1, 2, 3}));
    sort_check_items(items, table::kColLongitude, true, table::NameOrder());
    EXPECT_EQ(ids(items), (std::vector<std::uint32_t>{1, 2, 3}));
}

// Rows 0.001 degree apart (100 units) must give a key of 110 to 112, about 111 m. A
// default-constructed PoiFields on either side gives kNoDistanceKey.
TEST(CheckResults, DistanceKeyOfAGroupItem) {
    table::PoiFields head, near, empty;
    head.lon = 12150000;
    head.lat = 2500000;
    near.lon = 12150000;
    near.lat = 2500100;  // 0.001 degree north: about 111 m
    EXPECT_EQ(check_distance_key(head, head), 0);
    const std::int32_t d = check_distance_key(head, near);
    EXPECT_GE(d, 110);
    EXPECT_LE(d, 112);
    EXPECT_EQ(check_distance_key(head, empty), kNoDistanceKey);
    EXPECT_EQ(check_distance_key(empty, near), kNoDistanceKey);
}

}  // namespace
}  // namespace orv::tools
