// The check-results list of the POI check: the order of its items when a
// column header is clicked, and the distances of a near-distance group after
// a coordinate of one of its rows changed. The window keeps the items; these
// rules live here so that they are the same wherever the list is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/name_order.h"
#include "table/poi_row.h"

namespace orv::tools {

// One result item as the list sorts it: the row it stands for, its distance
// key (kHeadKey, metres, kNoDistanceKey; 0 outside the near phase) and its
// texts indexed by table column (name, longitude, latitude, phone, memo,
// distance).
struct CheckListItem {
    std::uint32_t row_id = 0;
    std::int32_t key = 0;
    std::array<std::u16string, table::kColumnCount> texts;
};

// A coordinate text's value for sorting: degrees, in either notation;
// hemisphere letters are ignored, so "25°30′S" sorts as 25.5. nullopt for an
// empty text (it sorts lowest).
std::optional<double> coordinate_sort_value(std::u16string_view text);

// <0, 0, >0: the ascending order of two items by a column. The distance
// column compares the keys (the head first); the coordinate columns their
// values; the others their texts in the name order.
int compare_check_items(const CheckListItem& a, const CheckListItem& b, int column,
                        const table::NameOrder& order);

// Sorts the items by a column in either direction; equal items keep their
// order.
void sort_check_items(std::vector<CheckListItem>& items, int column, bool ascending,
                      const table::NameOrder& order);

// The distance key of an item of a near-distance group: the whole metres
// between its row and the head's row, kNoDistanceKey when either lacks a
// coordinate.
std::int32_t check_distance_key(const table::PoiFields& head, const table::PoiFields& item);

}  // namespace orv::tools
