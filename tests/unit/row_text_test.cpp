// Row texts: the owned block, views into an arena, and what copies and
// moves of each make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/poi_row.h"

using namespace orv::table;

TEST(RowText, ViewsIntoAnArenaAndTheirCopies) {
    TextArena arena;
    RowText view = arena.keep(u"Name", u"+1 2", u"memo");
    EXPECT_EQ(view.name(), u"Name");
    EXPECT_EQ(view.phone(), u"+1 2");
    EXPECT_EQ(view.memo(), u"memo");

    // A copy owns its text: it outlives the arena's reuse.
    RowText copy = view;
    RowText assigned;
    assigned = view;
    // A move keeps the view; the moved-from row is empty.
    RowText moved = std::move(view);
    EXPECT_TRUE(view.name().empty() && view.phone().empty() && view.memo().empty());
    EXPECT_EQ(moved.name(), u"Name");
    // Changing one field of a view makes the row own its text.
    RowText changed = arena.keep(u"Old", u"", u"keep");
    changed.set(RowText::kName, u"New");

    arena.clear();
    arena.keep(u"XXXXXXXXXXXXXXXXXXXXXX", u"", u"");  // overwrites the first texts
    EXPECT_EQ(copy.name(), u"Name");
    EXPECT_EQ(copy.memo(), u"memo");
    EXPECT_EQ(assigned.phone(), u"+1 2");
    EXPECT_EQ(moved.name(), u"XXXX");  // a view sees the arena's new content
    EXPECT_EQ(changed.name(), u"New");
    EXPECT_EQ(changed.memo(), u"keep");
}

// Texts fill blocks one after another and never move while the arena lives;
// a text longer than a block gets one of its own; clear() reuses the blocks.
TEST(RowText, ArenaTextsStayPut) {
    TextArena arena;
    std::vector<RowText> rows;
    std::vector<std::u16string> expected;
    for (int i = 0; i < 40000; ++i) {
        std::u16string name(1 + i % 200, static_cast<char16_t>(u'a' + i % 26));
        // Now and then a memo too long for a field of the table, which the
        // arena leaves to an owned block, and an empty row.
        std::u16string memo = i % 5000 == 7 ? std::u16string(70000, u'm') : u"";
        if (i % 3000 == 1) name.clear();
        rows.push_back(arena.keep(name, u"", memo));
        expected.push_back(name + u"|" + memo.substr(0, 0xFFFF));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(std::u16string(rows[i].name()) + u"|" + std::u16string(rows[i].memo()), expected[i])
            << i;
    }
    // Reuse: the same texts again land in the same blocks, read back right.
    std::vector<RowText> owned(rows.begin(), rows.begin() + 100);
    rows.clear();
    arena.clear();
    for (int i = 0; i < 100; ++i) rows.push_back(arena.keep(owned[i].name(), u"p", u""));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(rows[i].name(), owned[i].name());
        EXPECT_EQ(rows[i].phone(), u"p");
    }
}
