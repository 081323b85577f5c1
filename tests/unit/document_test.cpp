// Document edits, undo/redo, sort and move, distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "table/document.h"
#include "table/edit_commands.h"
#include "table/name_order.h"

using namespace orv::table;

namespace {

// Everything the undo checks compare: each row's fields in table order, plus the document's
// modified flag and the table's pinned, base-index and show-distance state. The defaulted ==
// compares every member, so a difference in any one of them fails the EXPECT_EQ.
struct Snap {
    std::vector<PoiFields> rows;
    bool modified;
    bool pinned;
    int base;
    bool show;
    bool operator==(const Snap&) const = default;
};

// Only the stored fields are copied, not the computed distance keys or the selection. Undo is
// therefore judged on data and flags, and the keys get their own checks in the Distance tests.
Snap snap(const Document& d) {
    Snap s{{}, d.modified(), d.table().pinned(), d.table().base_index(), d.table().show_distance()};
    for (const PoiRow& r : d.table().rows()) s.rows.push_back(r.fields);
    return s;
}

// Row names in the current table order, used to check the results of sorts, moves and deletes.
std::vector<std::u16string> names(const Document& d) {
    std::vector<std::u16string> out;
    for (const PoiRow& r : d.table().rows()) out.emplace_back(r.name());
    return out;
}

// Phone and memo default to empty, so most rows need only a name and two coordinates.
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// A loaded document: rows appended without undo, not modified.
void load(Document& d, std::vector<PoiFields> rows) {
    // Clearing first means the bulk appends start from an empty table, whatever the document held
    // before.
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    // Called once, after the last append_bulk, as every bulk load in these tests does.
    d.table().finish_bulk();
}

// Six rows with different edge cases. Rows 0 and 4 share coordinates. Row 2 has no longitude. Row
// 5 has a negative longitude. Alpha and alpha differ only by case, and p1, P2 and P10 differ by
// their digits.
std::vector<PoiFields> sample() {
    return {poi(u"P2", 12150000, 2503000, u"02 1234", u"memo a"),
            poi(u"Alpha", 12151000, 2504000),
            poi(u"p1", kNoCoord, 2500000, u"", u"no longitude"),
            poi(u"P10", 12000000, 2400000, u"+886 2"),
            poi(u"alpha", 12150000, 2503000),
            poi(u"Beta", -7300000, 4000000, u"", u"west")};
}

}  // namespace

// Each undoable command: apply, undo gives the table and flags before; redo
// gives the table and flags after. Between them the cases record every kind
// of undo record, each in both directions.
TEST(UndoInvariant, EveryRecordedCommand) {
    // setup runs before the modified flag is forced and before the "before" snapshot, so its
    // changes count as the starting state. apply is the command under test.
    struct Case {
        const char* what;
        std::function<void(Document&)> setup;
        std::function<void(Document&)> apply;
    };
    auto none = [](Document&) {};
    // Row 1 (Alpha) becomes the base point. Several cases depend on this row staying or moving as
    // the base.
    auto with_distance = [](Document& d) {
        d.table().set_show_distance(true);
        d.table().set_base_point(1);
    };
    // A pinned base point at row 0, inserted without a record.
    auto with_pinned = [](Document& d) {
        d.table().set_show_distance(true);
        // Recording is switched off so the pinned row leaves no step. NewStep then restores
        // recording, so the command under test opens its own step.
        d.undo_log().set_mode(UndoLog::Mode::Off);
        d.insert_pinned_row(poi(u"Home", 12100000, 2500000));
        d.undo_log().set_mode(UndoLog::Mode::NewStep);
        d.table().set_base_point(0);
    };
    // The selection is cleared first, so only the listed rows end up selected.
    auto select = [](Document& d, std::initializer_list<int> rows) {
        d.table().select_all(false);
        for (int r : rows) d.table().select(r, true);
    };
    // Row numbers in the cases refer to sample() after setup. Under with_pinned they are shifted
    // by one, because the pinned row is row 0.
    const std::vector<Case> cases = {
        {"set name", none,
         [](Document& d) {
             d.begin_command();
             d.set_text(2, kColName, u"New");
         }},
        {"set memo to empty", none,
         [](Document& d) {
             d.begin_command();
             // Row 0 starts with the memo "memo a". Undo must bring a non-empty text back from
             // empty.
             d.set_text(0, kColMemo, u"");
         }},
        {"clear a coordinate", with_distance,
         [](Document& d) {
             d.begin_command();
             // Under with_distance, row 1 is the base point. Clearing its latitude changes every
             // distance, and undo must restore them.
             d.set_coord(1, kColLatitude, kNoCoord);
         }},
        {"two cells in one step", none,
         [](Document& d) {
             d.begin_command();
             // Both cells follow one begin_command, so a single undo must revert both of them.
             d.set_coord(3, kColLongitude, 1);
             d.set_coord(3, kColLatitude, -1);
         }},
        {"insert rows (paste)", none,
         [](Document& d) {
             d.begin_command();
             // Each insert lands right after the previous one, at rows 2, 3 and 4, giving a run of
             // three new rows in one step.
             for (int i = 0; i < 3; ++i) d.insert_row(2 + i, poi(u"ins", i, i), true);
         }},
        {"delete scattered selection", with_distance,
         [](Document& d) {
             // Rows 0, 1 and 4 are not adjacent, and row 1 is the base point. Undo must put each
             // row back in its place and restore the base.
             d.table().select(0, true);
             d.table().select(1, true);  // the base point
             d.table().select(4, true);
             d.delete_selected();
         }},
        {"delete one", none,
         [](Document& d) {
             // No begin_command is called here. delete_selected opens a step of its own, since
             // can_undo must hold afterwards.
             d.table().select_only(5);
             d.delete_selected();
         }},
        {"move up", none,
         [](Document& d) {
             // Row 3 (P10) swaps with row 2.
             d.table().select_only(3);
             d.move_selected(true);
         }},
        {"move base down", with_distance,
         [](Document& d) {
             // The base point itself moves down. The base index must follow the row and come back
             // on undo.
             d.table().select_only(1);
             d.move_selected(false);
         }},
        {"sort name asc", none, [](Document& d) { d.sort(kColName, true); }},
        {"sort name desc", none, [](Document& d) { d.sort(kColName, false); }},
        {"sort longitude", none, [](Document& d) { d.sort(kColLongitude, true); }},
        {"sort latitude desc", none, [](Document& d) { d.sort(kColLatitude, false); }},
        {"sort phone", none, [](Document& d) { d.sort(kColPhone, true); }},
        {"sort memo desc", none, [](Document& d) { d.sort(kColMemo, false); }},
        {"sort distance", with_distance, [](Document& d) { d.sort(kColDistance, true); }},
        {"sort distance desc", with_distance, [](Document& d) { d.sort(kColDistance, false); }},
        {"show distance", none, [](Document& d) { d.toggle_distance(); }},
        {"hide distance", with_distance, [](Document& d) { d.toggle_distance(); }},
        {"hide distance with pinned row",
         [](Document& d) {
             // Same state as with_pinned, written out inline: a pinned base-point row 0 that was
             // inserted while recording was off.
             d.table().set_show_distance(true);
             d.undo_log().set_mode(UndoLog::Mode::Off);
             d.insert_pinned_row(poi(u"Home", 12100000, 2500000));
             d.undo_log().set_mode(UndoLog::Mode::NewStep);
             d.table().set_base_point(0);
         },
         [](Document& d) { d.toggle_distance(); }},
        {"set base point", with_distance, [](Document& d) { d.set_base_point(3); }},
        // A row without coordinates leaves no base point: redo must not find
        // the old one again by its key.
        {"set base point on a row without coordinates", with_distance,
         [](Document& d) { d.set_base_point(2); }},
        // The inserted pinned row is the base point, also after a redo.
        {"insert the pinned row below a base point", with_distance,
         [](Document& d) {
             // The pinned row is inserted at row 0, so the earlier base point, row 1, shifts to
             // row 2. Setting the base to 0 in the same step makes the pinned row the base.
             d.begin_command();
             d.insert_pinned_row(poi(u"Home", 12100000, 2500000));
             d.table().set_base_point(0);
         }},
        {"add and name a row", none,
         [](Document& d) {
             // Appending at size() creates row 6. Naming it commits the new row as one step.
             int r = d.begin_new_row(d.table().size());
             d.commit_new_row(r, u"Named");
         }},
        {"move down", none,
         [](Document& d) {
             // Row 2 has no longitude, so a row with an incomplete coordinate is moved.
             d.table().select_only(2);
             d.move_selected(false);
         }},
        {"base point coordinate", with_distance,
         [](Document& d) {
             d.begin_command();
             // Moving the base point changes every other row's distance.
             d.set_coord(1, kColLongitude, 12152000);
         }},
        {"pinned row name", with_pinned,
         [](Document& d) {
             d.begin_command();
             d.set_text(0, kColName, u"Away");
         }},
        {"insert the pinned row", [](Document& d) { d.table().set_show_distance(true); },
         [](Document& d) {
             // The setup only shows distances and sets no base point, so the insert runs without
             // one.
             d.begin_command();
             d.insert_pinned_row(poi(u"Home", 12100000, 2500000));
         }},
        {"delete the pinned row", with_pinned,
         [](Document& d) {
             d.table().select_only(0);
             d.delete_selected();
         }},
        {"delete the pinned row and others", with_pinned,
         [&select](Document& d) {
             // The pinned row is deleted together with two rows below it.
             select(d, {0, 2, 3});
             d.delete_selected();
         }},
        {"sort below the pinned row", with_pinned, [](Document& d) { d.sort(kColName, true); }},
        {"merge rows one by one", none,
         [](Document& d) {
             d.begin_command();
             // Each insert goes at the current size, so both rows are appended at the end.
             for (int i = 0; i < 2; ++i) d.insert_row(d.table().size(), poi(u"m", i, i), true);
         }},
        {"paste records", with_distance,
         [&select](Document& d) {
             select(d, {0});
             // Two records of five texts each are pasted, with row 0 selected.
             paste_records(d, {{u"x", u"1", u"2", u"", u""}, {u"y", u"3", u"4", u"", u""}}, true,
                           false, {});
         }},
        {"paste coordinates", with_distance,
         [&select](Document& d) {
             select(d, {1, 4});
             // The coordinate text is pasted onto rows 1 and 4; row 1 is the base point.
             paste_coordinates(d, u"N 1.5, E 2.5", true);
         }},
        {"drop rows moving the base point", with_distance,
         [&select](Document& d) {
             select(d, {1, 2});
             // Rows 1 and 2 are dropped at position 5, with false as the last argument. The base
             // point travels with them.
             drop_rows(d, 5, false);
         }},
        {"drop copies", none,
         [&select](Document& d) {
             select(d, {0, 3});
             // The last argument is true here: the case name says copies are made instead of the
             // rows being moved.
             drop_rows(d, 1, true);
         }},
        {"cells, then a delete in one step", none,
         [](Document& d) {
             d.begin_command();
             // Two cell edits on row 4 are followed, in the same step, by a delete of row 1, which
             // shifts row 4 up. The whole step must still come back exactly.
             d.set_text(4, kColPhone, u"123");
             d.set_coord(4, kColLatitude, 7);
             d.delete_row(1);
         }},
    };
    // One flag for each alternative of UndoRecord, set when any case's step holds that kind. The
    // final loop then fails for any record kind that no case produces.
    std::vector<bool> kinds(std::variant_size_v<UndoRecord>, false);
    for (const Case& c : cases) {
        // Every case runs with the flag both cleared and set, because undo must restore whichever
        // value it had.
        for (bool modified_before : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (modified_before ? " (modified)" : ""));
            Document d;
            load(d, sample());
            c.setup(d);
            // The flag is forced after setup, so edits made during setup cannot decide the
            // starting value.
            d.set_modified(modified_before);
            const Snap before = snap(d);
            c.apply(d);
            const Snap after = snap(d);
            // A guard against commands that change nothing. Without it, the undo and redo
            // comparisons below would pass trivially. It looks at rows, the distance display and
            // the base, but not at the flags.
            ASSERT_NE(
                before.rows == after.rows && before.show == after.show && before.base == after.base,
                true)
                << "the command changed nothing";
            ASSERT_TRUE(d.can_undo());
            // index() after apply names the step just recorded. rec.index() is the variant
            // alternative, which selects the flag to set.
            for (const UndoRecord& rec : d.undo_log().step(d.undo_log().index())) {
                kinds[rec.index()] = true;
            }
            ASSERT_TRUE(d.undo());
            EXPECT_EQ(snap(d), before);
            ASSERT_TRUE(d.can_redo());
            ASSERT_TRUE(d.redo());
            EXPECT_EQ(snap(d), after);
            // And once more round, the records reversed twice.
            ASSERT_TRUE(d.undo());
            EXPECT_EQ(snap(d), before);
            ASSERT_TRUE(d.redo());
            EXPECT_EQ(snap(d), after);
            // The command made one step, so after its redo nothing is left to redo.
            EXPECT_FALSE(d.can_redo());
        }
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        EXPECT_TRUE(kinds[k]) << "no case records undo record kind " << k;
    }
}

// 65 edits are made against a history of 64 steps, so the oldest edit falls out.
TEST(Undo, KeepsOnlyTheLast64Steps) {
    Document d;
    load(d, {poi(u"x", 0, 0)});
    for (int i = 1; i <= 65; ++i) {
        d.begin_command();
        // Each name is "v", then the letter 'A' + i % 26, then i dots. The growing dot count makes
        // every name distinct, so each set_text is a real change and records a step. For i = 1
        // this gives "vB.".
        d.set_text(0, kColName,
                   u"v" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                       std::u16string(static_cast<std::size_t>(i), u'.'));
    }
    int undos = 0;
    while (d.can_undo()) {
        ASSERT_TRUE(d.undo());
        ++undos;
    }
    EXPECT_EQ(undos, 64);
    // The first edit is beyond reach: the name is the one after edit 1.
    EXPECT_EQ(d.table().row(0).name(), u"vB" + std::u16string(1, u'.'));
    EXPECT_FALSE(d.undo());
}

// Three steps are taken: a name edit, a sort and a delete. load left the document unmodified, so
// undoing all three must clear the flag again.
TEST(Undo, ModifiedFlagReturnsAfterUndoingEverything) {
    Document d;
    load(d, sample());
    d.begin_command();
    d.set_text(0, kColName, u"A");
    d.sort(kColName, true);
    d.table().select_only(2);
    d.delete_selected();
    EXPECT_TRUE(d.modified());
    while (d.can_undo()) d.undo();
    EXPECT_FALSE(d.modified());
}

// A new step after an undo discards the undone step B.
TEST(Undo, EditAfterUndoDropsRedo) {
    Document d;
    load(d, sample());
    d.begin_command();
    d.set_text(0, kColName, u"A");
    d.begin_command();
    d.set_text(0, kColName, u"B");
    d.undo();
    EXPECT_TRUE(d.can_redo());
    d.begin_command();
    d.set_text(1, kColName, u"C");
    EXPECT_FALSE(d.can_redo());
}

// begin_new_row(2) inserts an empty row at index 2, taking the size from 6 to 7. Cancelling it
// removes the row and must leave no step behind.
TEST(Undo, EscOnNewRowLeavesNothingToUndo) {
    Document d;
    load(d, sample());
    const Snap before = snap(d);
    const int r = d.begin_new_row(2);
    EXPECT_EQ(d.table().size(), 7);
    d.cancel_new_row(r);
    EXPECT_EQ(snap(d), before);
    EXPECT_FALSE(d.can_undo());
}

TEST(Undo, NamedNewRowIsOneStep) {
    Document d;
    load(d, sample());
    const int r = d.begin_new_row(d.table().size());
    // Defaults filled while the row is new are not separate steps.
    d.set_text(r, kColMemo, u"default");
    d.commit_new_row(r, u"Fresh");
    EXPECT_EQ(d.table().row(r).name(), u"Fresh");
    // Index 0 shows that the new row, its default memo and its name together form the only step.
    EXPECT_EQ(d.undo_log().index(), 0);
    d.undo();
    EXPECT_EQ(d.table().size(), 6);
    EXPECT_FALSE(d.can_undo());
    d.redo();
    // Redo must bring back the appended row 6 with both its name and the memo set while it was
    // new.
    EXPECT_EQ(d.table().row(6).name(), u"Fresh");
    EXPECT_EQ(d.table().row(6).memo(), u"default");
}

// With adjacent mode off, every key is the distance to the base point. Deleting the base leaves no
// base, so row 0 loses its key. Undo must make row 3 the base again and recompute row 0.
TEST(Undo, UndoingDeletedBasePointMakesItTheBaseAgain) {
    Document d;
    load(d, sample());
    d.table().set_show_distance(true);
    d.table().set_adjacent(false);
    d.table().set_base_point(3);
    d.table().select_only(3);
    d.delete_selected();
    EXPECT_EQ(d.table().base_index(), -1);
    EXPECT_EQ(d.table().row(0).key, kNoDistance);
    d.undo();
    EXPECT_EQ(d.table().base_index(), 3);
    EXPECT_EQ(d.table().row(3).key, kBasePointKey);
    EXPECT_NE(d.table().row(0).key, kNoDistance);
}

// The 50 names fall into three groups by i % 3: "same", "Same", and "x" plus a letter from i % 7.
// Many rows tie, and two undos must return every row to its exact load position.
TEST(Undo, SortRestoresExactOrderWithEqualNames) {
    Document d;
    std::vector<PoiFields> rows;
    for (int i = 0; i < 50; ++i) {
        rows.push_back(poi(
            i % 3 == 0 ? u"same"
                       : (i % 3 == 1 ? u"Same" : u"x" + std::u16string(1, char16_t(u'a' + i % 7))),
            i, i));
    }
    load(d, rows);
    const Snap before = snap(d);
    d.sort(kColName, true);
    d.sort(kColName, false);
    d.undo();
    d.undo();
    EXPECT_EQ(snap(d), before);
    // Once both sorts are undone, no sort arrow is shown.
    EXPECT_FALSE(d.sort_arrow());
}

// The expected orders show digit runs compared by value (P2 before P10), case ignored first, and
// lowercase before uppercase on a tie (b before B). "a01" comes before "a1". The descending order
// is the exact reverse.
TEST(Sort, NaturalNameOrder) {
    Document d;
    load(d, {poi(u"P10", 0, 0), poi(u"P2", 0, 0), poi(u"p1", 0, 0), poi(u"b", 0, 0),
             poi(u"B", 0, 0), poi(u"a01", 0, 0), poi(u"a1", 0, 0)});
    d.sort(kColName, true);
    EXPECT_EQ(names(d),
              (std::vector<std::u16string>{u"a01", u"a1", u"b", u"B", u"p1", u"P2", u"P10"}));
    d.sort(kColName, false);
    EXPECT_EQ(names(d),
              (std::vector<std::u16string>{u"P10", u"P2", u"p1", u"B", u"b", u"a1", u"a01"}));
}

// kNoCoord sorts below every real longitude, so it comes first ascending and last descending. Real
// values keep numeric order: -100, 0, 100.
TEST(Sort, EmptyCoordinatesFirstAscendingLastDescending) {
    Document d;
    load(d, {poi(u"a", 100, 0), poi(u"b", kNoCoord, 0), poi(u"c", -100, 0), poi(u"d", 0, 0)});
    d.sort(kColLongitude, true);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"b", u"c", u"d", u"a"}));
    d.sort(kColLongitude, false);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"a", u"d", u"c", u"b"}));
}

// The base sits at longitude 0, with near at 1000 and far at 200000. The base point always takes
// the end nearest zero: first ascending, last descending. The row without a coordinate goes to the
// other end. base_index follows the moved row.
TEST(Sort, DistanceKeepsBasePointAndPinnedRow) {
    Document d;
    load(d, {poi(u"far", 200000, 0), poi(u"base", 0, 0), poi(u"none", kNoCoord, 0),
             poi(u"near", 1000, 0)});
    d.table().set_show_distance(true);
    d.table().set_base_point(1);
    d.sort(kColDistance, true);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"base", u"near", u"far", u"none"}));
    EXPECT_EQ(d.table().base_index(), 0);
    d.sort(kColDistance, false);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"none", u"far", u"near", u"base"}));
    EXPECT_EQ(d.table().base_index(), 3);

    // A pinned base-point row stays first in both directions, whatever the column.
    Document p;
    // zzz would sort last by name, so staying first shows that pinning outranks the sort.
    load(p, {poi(u"zzz", 0, 0), poi(u"b", 5000, 0), poi(u"a", 1000, 0)});
    p.table().set_pinned(true);
    p.table().set_show_distance(true);
    p.table().set_base_point(0);
    p.sort(kColDistance, false);
    EXPECT_EQ(names(p), (std::vector<std::u16string>{u"zzz", u"b", u"a"}));
    p.sort(kColName, true);
    EXPECT_EQ(names(p), (std::vector<std::u16string>{u"zzz", u"a", u"b"}));
}

TEST(Sort, HeaderClickAlternatesDirection) {
    Document d;
    load(d, sample());
    d.sort_by_header(kColName);  // current direction ascending, same column: reverses
    EXPECT_FALSE(d.sort_ascending());
    d.sort_by_header(kColName);
    EXPECT_TRUE(d.sort_ascending());
    d.sort_by_header(kColPhone);  // another column keeps the direction
    EXPECT_TRUE(d.sort_ascending());
    EXPECT_EQ(d.sort_column(), kColPhone);
    // Sorting through a header click turns the sort arrow on.
    EXPECT_TRUE(d.sort_arrow());
}

TEST(Move, EnablingWithPinnedRowAndBasePointTravels) {
    Document d;
    // Row 0 is pinned. Row 1 cannot move above it, and the pinned row cannot move at all.
    load(d, {poi(u"home", 0, 0), poi(u"a", 1000, 0), poi(u"b", 2000, 0)});
    d.table().set_pinned(true);
    d.table().set_show_distance(true);
    d.table().set_base_point(0);
    d.table().select_only(1);
    EXPECT_FALSE(d.can_move_up());  // directly below the pinned row
    EXPECT_TRUE(d.can_move_down());
    d.table().select_only(0);
    EXPECT_FALSE(d.can_move_down());  // the pinned row cannot move

    Document e;
    // No row is pinned this time. The base point at row 0 moves like any other row, and its key,
    // the selection and base_index all follow it to row 1.
    load(e, {poi(u"a", 0, 0), poi(u"b", 1000, 0), poi(u"c", 2000, 0)});
    e.table().set_show_distance(true);
    e.table().set_base_point(0);
    e.table().select_only(0);
    EXPECT_FALSE(e.can_move_up());
    ASSERT_TRUE(e.move_selected(false));
    EXPECT_EQ(names(e), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_EQ(e.table().base_index(), 1);
    EXPECT_EQ(e.table().row(1).key, kBasePointKey);
    EXPECT_EQ(e.table().first_selected(), 1);
    // Adjacent mode: the distance shown is to the row before.
    EXPECT_EQ(e.table().row(2).shown, PoiTable::distance_between(0, 0, 2000, 0));
    e.table().select_only(2);
    // The last row cannot move down.
    EXPECT_FALSE(e.can_move_down());
}

// Adjacent mode is off, so every key below is the distance to row 0.
TEST(Distance, KeysAndShownValues) {
    Document d;
    load(d, {poi(u"base", 12150000, 2503000), poi(u"same", 12150000, 2503000),
             poi(u"nolat", 12150000, kNoCoord), poi(u"east", 12151000, 2503000)});
    d.table().set_show_distance(true);
    d.table().set_adjacent(false);
    d.table().set_base_point(0);
    const PoiTable& t = d.table();
    EXPECT_EQ(t.row(0).key, kBasePointKey);
    // The base point's own cell is empty, and an identical point shows "0    m".
    EXPECT_EQ(t.distance_cell_text(0, true), u"");
    EXPECT_EQ(t.row(1).key, 0);
    EXPECT_EQ(t.distance_cell_text(1, true), u"0    m");
    EXPECT_EQ(t.row(2).key, kNoDistance);
    EXPECT_EQ(t.distance_cell_text(2, true), u"");
    // A row missing a coordinate has no distance and counts as incomplete.
    EXPECT_TRUE(t.row_incomplete(2));
    // 0.01 degree of longitude at 25.03 N is about 1008 m.
    EXPECT_NEAR(t.row(3).key, 1008, 2);

    // Adjacent mode: row 0 has no text but keeps its key to the base point.
    Document a;
    // In adjacent mode, row 0 has no row before it, so nothing is shown. Its key is still the
    // distance to the base: one degree on the equator, 111319 m. Row 2 follows the base, so its
    // shown value and key agree.
    load(a, {poi(u"a", 0, 0), poi(u"base", 100000, 0), poi(u"c", 100000, 1000)});
    a.table().set_show_distance(true);
    a.table().set_adjacent(true);
    a.table().set_base_point(1);
    EXPECT_EQ(a.table().row(0).shown, kNoDistance);
    EXPECT_EQ(a.table().row(0).key, 111319);
    EXPECT_EQ(a.table().row(2).shown, PoiTable::distance_between(100000, 0, 100000, 1000));
    EXPECT_EQ(a.table().row(2).key, PoiTable::distance_between(100000, 0, 100000, 1000));

    // No base point: every key and text is empty.
    Document n;
    load(n, {poi(u"a", 0, 0), poi(u"b", 1, 1)});
    n.table().set_show_distance(true);
    // Without a base point, recompute_all leaves every key at kNoDistance.
    n.table().recompute_all();
    EXPECT_EQ(n.table().row(1).key, kNoDistance);
}

// Coordinates are in units of 1e-5 degree and results are whole metres. Besides a plain degree,
// the cases test equal points, one unit apart, longitude steps near the pole, the same meridian
// written as -180 and 180, and antipodal poles.
TEST(Distance, FormulaIsStableForNearlyEqualPoints) {
    struct C {
        std::int32_t lon1, lat1, lon2, lat2;
        std::int32_t expect;
    } cases[] = {
        {0, 0, 100000, 0, 111319},  // one degree on the equator
        {12150000, 2503000, 12150000, 2503000, 0},
        {12150000, 2503000, 12150001, 2503000, 1},  // 1e-5 degree: about 1 m, never NaN
        {0, 8999999, 1, 8999999, 0},
        {-18000000, 0, 18000000, 0, 0},       // the same meridian
        {0, 9000000, 0, -9000000, 20037510},  // pole to pole: pi * R
    };
    for (const C& c : cases) {
        EXPECT_EQ(PoiTable::distance_between(c.lon1, c.lat1, c.lon2, c.lat2), c.expect)
            << c.lon1 << "," << c.lat1 << " - " << c.lon2 << "," << c.lat2;
    }
    // A missing coordinate in either point gives kNoDistance.
    EXPECT_EQ(PoiTable::distance_between(kNoCoord, 0, 0, 0), kNoDistance);
}

// Hiding distances drops the pinned row without setting the modified flag. Showing them again
// makes row 0 the base point.
TEST(Distance, HidingRemovesPinnedRowShowingMakesRowZeroBase) {
    Document d;
    load(d, {poi(u"a", 0, 0), poi(u"b", 1000, 0)});
    d.table().set_show_distance(true);
    d.undo_log().set_mode(UndoLog::Mode::Off);
    d.insert_pinned_row(poi(u"home", 500, 500));
    d.undo_log().set_mode(UndoLog::Mode::NewStep);
    d.table().set_base_point(0);
    d.toggle_distance();
    EXPECT_FALSE(d.table().show_distance());
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_FALSE(d.table().pinned());
    EXPECT_FALSE(d.modified());  // only the pinned row went
    d.toggle_distance();
    EXPECT_TRUE(d.table().show_distance());
    EXPECT_EQ(d.table().base_index(), 0);
    EXPECT_EQ(d.table().row(0).key, kBasePointKey);
}

TEST(Document, CellSettersRecordOnlyRealChanges) {
    Document d;
    load(d, sample());
    d.begin_command();
    // Setting row 0's name to its current value returns false and records nothing.
    EXPECT_FALSE(d.set_text(0, kColName, u"P2"));
    EXPECT_FALSE(d.modified());
    EXPECT_FALSE(d.can_undo());
    EXPECT_FALSE(d.set_text(0, kColLongitude, u"1"));  // not a text column
    // Unlike the unchanged name, this coordinate change returns true and sets the flag.
    EXPECT_TRUE(d.set_coord(0, kColLongitude, 5));
    EXPECT_TRUE(d.modified());
    // Matching is case-sensitive. A second argument of 4 skips the match at row 4.
    EXPECT_EQ(d.table().find_name(u"alpha"), 4);
    EXPECT_EQ(d.table().find_name(u"alpha", 4), -1);
    EXPECT_EQ(d.table().find_name(u"ALPHA"), -1);
}

// The fast sort must give exactly the order of a plain stable sort with the
// name comparison, on names built to share long prefixes, digits at every
// position, case variants and equal texts, in both languages' orders.
TEST(Sort, AgreesWithPlainComparisonSort) {
    // A fixed seed keeps the 3000 generated names the same on every run.
    std::mt19937 rng(7);
    const std::u16string pieces[] = {u"Station", u"station", u"STATION ", u"Café", u"cafe",
                                     u"12",      u"012",     u"9",        u" ",    u"Ä",
                                     u"ä",       u"台北",    u"x",        u"",     u"Stationen"};
    std::vector<PoiFields> rows;
    for (int i = 0; i < 3000; ++i) {
        std::u16string name;
        // Zero to four pieces per name, so empty names occur too.
        const int parts = static_cast<int>(rng() % 5);
        for (int p = 0; p < parts; ++p) name += pieces[rng() % std::size(pieces)];
        // The longitude holds the row's original index, which identifies each row after the sort.
        rows.push_back(poi(name, i, i));
    }
    for (const auto lang : {orv::strings::Language::En, orv::strings::Language::ZhTW}) {
        for (bool ascending : {true, false}) {
            Document d;
            // The language is set before load, so the sort uses that language's order.
            d.name_order().set_language(lang);
            load(d, rows);
            d.sort(kColName, ascending);
            std::vector<std::size_t> expect(rows.size());
            std::iota(expect.begin(), expect.end(), 0);
            // A stable sort of indices under compare_names leaves tied names in load order, which
            // is the order the document's sort must match.
            std::stable_sort(expect.begin(), expect.end(), [&](std::size_t a, std::size_t b) {
                const int c = compare_names(d.name_order(), rows[a].text.name(),
                                            rows[b].text.name());
                return ascending ? c < 0 : c > 0;
            });
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The longitude is compared, since it is the original index of the row in that
                // position.
                ASSERT_EQ(d.table().row(static_cast<int>(i)).fields.lon,
                          static_cast<std::int32_t>(expect[i]))
                    << "position " << i << (ascending ? " ascending" : " descending");
            }
        }
    }
}
