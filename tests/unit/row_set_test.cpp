/*
 * Checks how bulk_rows and selected_or_all_rows pick the rows a tool works on from a PoiTable's
 * selection and pinned row, using tables of identical rows built by make_table.
 */
#include "tools/row_set.h"

#include <gtest/gtest.h>

namespace orv::tools {
namespace {

table::PoiTable make_table(int rows, bool pinned) {
    table::PoiTable t;
    for (int i = 0; i < rows; ++i) {
        table::PoiFields f;
        f.text.set(table::RowText::kName, u"row");
        t.insert(i, f);
    }
    t.set_pinned(pinned);
    return t;
}

TEST(RowSet, BulkRowsTakeTheSelectionUnlessItIsEmptyOrEverythingAndSkipThePinnedRow) {
    struct Case {
        bool pinned;
        std::vector<int> selected;
        std::vector<int> expected;
    };
    // Row 0 is the pinned row. An empty or full selection means every row, and results come back
    // ascending. The pinned row is dropped in every bulk_rows case, so selecting only it gives no
    // rows at all.
    const Case cases[] = {
        {false, {}, {0, 1, 2, 3}},
        {false, {2, 1}, {1, 2}},
        {false, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {true, {}, {1, 2, 3}},
        {true, {0}, {}},
        {true, {0, 3}, {3}},
        {true, {0, 1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        table::PoiTable t = make_table(4, c.pinned);
        for (int r : c.selected) t.select(r, true);
        EXPECT_EQ(bulk_rows(t), c.expected) << "pinned " << c.pinned << ", " << c.selected.size();
    }
}

TEST(RowSet, AdjustTakesTheSelectionOrEveryRow) {
    table::PoiTable t = make_table(3, true);
    // Unlike bulk_rows, the pinned row 0 is kept here.
    EXPECT_EQ(selected_or_all_rows(t), (std::vector<int>{0, 1, 2}));
    t.select(0, true);
    t.select(2, true);
    EXPECT_EQ(selected_or_all_rows(t), (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace orv::tools
