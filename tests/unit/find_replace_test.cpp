// Find and replace over the document: matching as displayed, the wrap of find
// next, each column's rule for a replaced text, and undo of a replace.
#include "tools/find_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_table.h"
#include "app/commands.h"
#include "table/coord_text.h"
#include "table/document.h"

namespace orv::tools {
namespace {

using table::Document;
using table::kNoCoord;
using table::Notation;
using table::PoiFields;
using table::RowText;

// Builds one row's fields with RowText taking the texts in the order name, phone, memo.
// Coordinates default to kNoCoord and are whole units of 1/100000 degree, so 12150000 is shown as
// 121.50000.
PoiFields poi(std::u16string name, std::int32_t lon = kNoCoord, std::int32_t lat = kNoCoord,
              std::u16string phone = {}, std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// A loaded document: rows appended without undo, not modified.
void load(Document& d, std::vector<PoiFields> rows) {
    // Clearing first lets a test load a second table into the same document, as the wrap test does
    // for its only-match case.
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    // finish_bulk is called once, after every append_bulk, so the table is complete before any
    // search runs.
    d.table().finish_bulk();
}

// The defaults give a case-insensitive search over every column. `all` keeps the FindState default
// and is set only by the test that selects every match.
FindState state(std::u16string find, std::u16string replace = {}, bool case_sensitive = false,
                bool names_only = false) {
    FindState s;
    s.find_text = std::move(find);
    s.replace_text = std::move(replace);
    s.case_sensitive = case_sensitive;
    s.names_only = names_only;
    return s;
}

// Indices come back in ascending order, so tests compare them against sorted vectors such as {0,
// 1, 3}.
std::vector<int> selected(const Document& d) {
    return d.table().selected_rows();
}

// A full copy of every row's fields, so a snapshot taken before an edit can be compared whole
// after undo or redo.
std::vector<PoiFields> fields(const Document& d) {
    std::vector<PoiFields> out;
    for (const auto& r : d.table().rows()) out.push_back(r.fields);
    return out;
}

// Copies the name into an owned u16string so EXPECT_EQ can compare it with a u16 literal.
std::u16string name(const Document& d, int r) {
    return std::u16string(d.table().row(r).name());
}

// The first flag selects degrees, minutes and seconds, the second compass letters, as the
// coordinate cases show: 12150000 appears as 121.50000 in decimal and 121° 30' with the first
// flag, since 0.5° is 30'; -7300000 appears as W 73 with the second.
constexpr Notation kDecimal{};
constexpr Notation kDms{true, false};
constexpr Notation kCompass{false, true};
constexpr Notation kDmsCompass{true, true};

// ---- find ----

TEST(FindReplace, CaseCountsOnlyWhenAskedInEveryColumn) {
    Document d;
    load(d, {poi(u"first"), poi(u"second", kNoCoord, kNoCoord, u"", u"xABCx"), poi(u"Ärger")});
    // find returns the matching row or -1, and selects and focuses that row. "abc" matches only
    // row 1, through the "xABCx" in its memo.
    EXPECT_EQ(find(d, state(u"abc"), kDecimal, 0, false), 1);
    EXPECT_EQ(selected(d), std::vector<int>{1});
    EXPECT_EQ(d.table().focused_row(), 1);
    // A failed search also clears the earlier selection.
    EXPECT_EQ(find(d, state(u"abc", u"", true), kDecimal, 0, false), -1);
    EXPECT_TRUE(selected(d).empty());
    EXPECT_EQ(find(d, state(u"ABC", u"", true), kDecimal, 0, false), 1);
    // Letters beyond ASCII fold too.
    EXPECT_EQ(find(d, state(u"äRG"), kDecimal, 0, false), 2);
    EXPECT_EQ(find(d, state(u"äRG", u"", true), kDecimal, 0, false), -1);
}

TEST(FindReplace, FindNextWrapsAndComesBackToTheOnlyMatch) {
    Document d;
    load(d, {poi(u"match one"), poi(u"other"), poi(u"match two"), poi(u"other too")});
    const FindState s = state(u"match");
    // The search starts after the selected row: row 3 does not match, so it wraps to row 0, and
    // from row 0 the next match is row 2.
    d.table().select_only(2);
    EXPECT_EQ(find_next(d, s, kDecimal), 0);  // past the last row to the first match
    EXPECT_EQ(find_next(d, s, kDecimal), 2);
    EXPECT_EQ(selected(d), std::vector<int>{2});

    // The only match is the selected row itself, so the wrap goes all the way round and returns
    // that row.
    load(d, {poi(u"a"), poi(u"only here"), poi(u"b")});
    d.table().select_only(1);
    EXPECT_EQ(find_next(d, state(u"here"), kDecimal), 1);
    EXPECT_EQ(selected(d), std::vector<int>{1});

    // No selection: the search starts at row 0.
    d.table().select_all(false);
    EXPECT_EQ(find_next(d, state(u"b"), kDecimal), 2);
    // Nothing found leaves nothing selected.
    EXPECT_EQ(find_next(d, state(u"zzz"), kDecimal), -1);
    EXPECT_TRUE(selected(d).empty());
    EXPECT_EQ(d.table().focused_row(), -1);
}

TEST(FindReplace, SelectAllAndNamesOnly) {
    Document d;
    load(d, {poi(u"Park"), poi(u"Lake", kNoCoord, kNoCoord, u"", u"near the park"), poi(u"Hill"),
             poi(u"Parking")});
    // With `all` set, find_first selects every match and focuses the first. "park" matches row 0,
    // row 1 through its memo "near the park", and row 3 "Parking".
    FindState s = state(u"park");
    s.all = true;
    EXPECT_EQ(find_first(d, s, kDecimal), 0);
    EXPECT_EQ(selected(d), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(d.table().focused_row(), 0);
    // Restricting the search to names drops row 1, whose only match is in its memo.
    s.names_only = true;
    EXPECT_EQ(find_first(d, s, kDecimal), 0);
    EXPECT_EQ(selected(d), (std::vector<int>{0, 3}));
    // "near" appears only in a memo, so a name-only search finds nothing and leaves nothing
    // selected.
    s.find_text = u"near";
    EXPECT_EQ(find_first(d, s, kDecimal), -1);
    EXPECT_TRUE(selected(d).empty());
    // An empty find text finds nothing.
    s = state(u"");
    EXPECT_EQ(find_next(d, s, kDecimal), -1);
}

TEST(FindReplace, CoordinatesAreSearchedAsDisplayed) {
    Document d;
    load(d, {poi(u"a", 12150000, 2503000), poi(u"b", -7300000, -3350000)});
    struct Case {
        Notation n;
        std::u16string text;
        int row;
    };
    // Matching uses the displayed text. "121.5" misses under kDms because that row shows 121° 30',
    // and "-73" misses under kCompass because -7300000 shows as W 73. Row 1's latitude of -3350000
    // is -33.5°, shown as S 33° 30' with both flags.
    const Case cases[] = {
        {kDecimal, u"121.50000", 0},   {kDecimal, u"-73.0", 1},       {kDms, u"121° 30'", 0},
        {kDms, u"121.5", -1},          {kCompass, u"W 73", 1},        {kCompass, u"-73", -1},
        {kDmsCompass, u"S 33° 30'", 1}, {kDecimal, u"25.03", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find(d, state(c.text), c.n, 0, false), c.row)
            << std::string(c.text.begin(), c.text.end());
    }
    // The name-only search ignores them.
    EXPECT_EQ(find(d, state(u"121", u"", false, true), kDecimal, 0, false), -1);
}

TEST(FindReplace, CoordinateTextIntoABufferIsTheCellText) {
    for (const Notation n : {kDecimal, kDms, kCompass, kDmsCompass}) {
        // The values cover zero, one unit either side, the edge near one degree (99999 and
        // -100000), -180° and 90°, and kNoCoord, for each notation and axis.
        for (std::int32_t v : {0, 1, -1, 99999, -100000, 12150000, -18000000, 9000000, kNoCoord}) {
            for (int axis : {table::kAxisLongitude, table::kAxisLatitude}) {
                // The buffer is exactly kMaxCoordTextUnits long, so every text tested here must
                // fit in that many units.
                char16_t buf[table::kMaxCoordTextUnits];
                const std::size_t len = table::format_units_to(buf, v, axis, n);
                EXPECT_EQ(std::u16string(buf, len), table::format_units(v, axis, n)) << v;
            }
        }
    }
}

TEST(FindReplace, TextsAreCutTo255Units) {
    FindState s;
    // Each text is cut to 255 units: 300 becomes 255, and 256 becomes 255.
    s.set_texts(std::u16string(300, u'x'), std::u16string(256, u'y'));
    EXPECT_EQ(s.find_text.size(), 255u);
    EXPECT_EQ(s.replace_text.size(), 255u);
}

// ---- replace: each column's rule ----

struct ReplaceCase {
    // `what` labels the failure message. `row` is the single row loaded, and `expected` is that
    // row after replace_all with `s` shown in notation `n`.
    const char* what;
    PoiFields row;
    FindState s;
    PoiFields expected;
    Notation n = kDecimal;
};

TEST(FindReplace, ReplaceAllWritesThroughEachColumnsRule) {
    // Replacing each 'a' of a200 with "bb" would give 400 units, over the 255 limit, so the row
    // stays. 85 'a' each replaced by "bbb" gives exactly 255 and is accepted. Scanning "aaa-aa"
    // left to right without overlap gives "b"+"a", "-", "b", which is "ba-b".
    const std::u16string a200(200, u'a');
    const ReplaceCase cases[] = {
        {"every occurrence, not overlapping", poi(u"aaa-aa"), state(u"aa", u"b"), poi(u"ba-b")},
        {"ignoring case", poi(u"Café CAFÉ"), state(u"café", u"Bar"), poi(u"Bar Bar")},
        {"case counts", poi(u"Café CAFÉ"), state(u"café", u"Bar", true), poi(u"Café CAFÉ")},
        {"the result would be 400 units", poi(a200), state(u"a", u"bb"), poi(a200)},
        {"255 units are allowed", poi(std::u16string(85, u'a')), state(u"a", u"bbb"),
         poi(std::u16string(255, u'b'))},
        {"normalised", poi(u"Park x"), state(u"x", u"\u200e"), poi(u"Park")},
        {"an empty name is refused", poi(u"x"), state(u"x", u""), poi(u"x")},
        {"'>' is refused", poi(u"a-b"), state(u"-", u">"), poi(u"a-b")},
        {"'|' is refused", poi(u"a-b"), state(u"-", u"|"), poi(u"a-b")},
        {"longitude digit to a letter", poi(u"p", 12150000, 2503000), state(u"1", u"x"),
         poi(u"p", 12150000, 2503000)},
        {"... with compass letters", poi(u"p", 12150000, 2503000), state(u"1", u"x"),
         poi(u"p", 12150000, 2503000), kCompass},
        {"... in degrees, minutes, seconds", poi(u"p", 12150000, 2503000), state(u"1", u"x"),
         poi(u"p", 12150000, 2503000), kDms},
        {"a valid longitude is set", poi(u"p", 12150000, 2503000), state(u"121.", u"122."),
         poi(u"p", 12250000, 2503000)},
        {"minutes replaced", poi(u"p", 12150000, 2503000), state(u"30'", u"45'"),
         poi(u"p", 12175000, 2503000), kDms},
        {"out of range is refused", poi(u"p", 12150000, 2503000), state(u"121.", u"191."),
         poi(u"p", 12150000, 2503000)},
        {"hemisphere letter changed", poi(u"p", 12150000, 2503000), state(u"N ", u"S "),
         poi(u"p", 12150000, -2503000), kCompass},
        {"phone setter", poi(u"p", kNoCoord, kNoCoord, u"02-1234"), state(u"-", u"x"),
         poi(u"p", kNoCoord, kNoCoord, u"02 1234")},
        {"memo", poi(u"p", kNoCoord, kNoCoord, u"", u"old memo"), state(u"old", u"new"),
         poi(u"p", kNoCoord, kNoCoord, u"", u"new memo")},
        {"names only", poi(u"old", kNoCoord, kNoCoord, u"", u"old memo"),
         state(u"old", u"new", false, true), poi(u"new", kNoCoord, kNoCoord, u"", u"old memo")},
    };
    for (const ReplaceCase& c : cases) {
        Document d;
        load(d, {c.row});
        // The second EditOptions field is the duplicate-name check, exercised by the next test,
        // and is off here.
        replace_all(d, c.s, table::EditOptions{c.n, false});
        EXPECT_EQ(d.table().row(0).fields, c.expected) << c.what;
        // The document counts as modified, with the changed row selected, exactly when the row's
        // fields differ; a refused or empty replace leaves it unmodified with nothing selected.
        EXPECT_EQ(d.modified(), !(c.row == c.expected)) << c.what;
        EXPECT_EQ(selected(d).size(), c.row == c.expected ? 0u : 1u) << c.what;
    }
}

TEST(FindReplace, FavouritesMemoIsNeverReplaced) {
    Document d;
    load(d, {poi(u"home", kNoCoord, kNoCoord, u"", u"home memo")});
    // The table is marked as favourites, and the memo is then left as it is.
    d.table().set_favourites(true);
    EXPECT_TRUE(replace_all(d, state(u"home", u"work"), table::EditOptions{}));
    EXPECT_EQ(name(d, 0), u"work");
    EXPECT_EQ(d.table().row(0).memo(), u"home memo");
    d.table().select_only(0);
    // "memo" occurs only in the memo; replace_match returns 0 yet leaves that memo as it was.
    EXPECT_EQ(replace_match(d, state(u"memo", u"note"), table::EditOptions{}), 0);
    EXPECT_EQ(d.table().row(0).memo(), u"home memo");
}

TEST(FindReplace, CheckNameRefusesANameAnotherRowHas) {
    struct Case {
        std::vector<std::u16string> names;
        FindState s;
        bool check;
        std::vector<std::u16string> expected;
    };
    // Worked cases with the check on: "1"→"2" turns "Park 1" into "Park 2", which row 1 holds, so
    // it is refused. In {"Xa","xa"}, row 0 becomes "ya" first, so row 1's "ya" is refused. In
    // {"aa","a"}, row 0 gives up "aa" for "aaaa", so row 1 may take "aa". In the eleven-row case,
    // "X1" would become "y1", the first name given in the run, and is still refused after nine
    // more renames.
    const Case cases[] = {
        {{u"Park 1", u"Park 2"}, state(u"1", u"2"), true, {u"Park 1", u"Park 2"}},
        {{u"Park 1", u"Park 2"}, state(u"1", u"2"), false, {u"Park 2", u"Park 2"}},
        // A name given earlier in the same run counts.
        {{u"Xa", u"xa"}, state(u"x", u"y"), true, {u"ya", u"xa"}},
        // A name a row gave up in the same run is free again.
        {{u"aa", u"a"}, state(u"a", u"aa"), true, {u"aaaa", u"aa"}},
        // A result equal to the row's name changes nothing; a name that
        // only changes case is no duplicate of itself.
        {{u"Park", u"Lake"}, state(u"park", u"Park"), true, {u"Park", u"Lake"}},
        {{u"park", u"Lake"}, state(u"park", u"Park", true), true, {u"Park", u"Lake"}},
        // Many rows renamed in one run: the first new name is still found.
        {{u"x1", u"x2", u"x3", u"x4", u"x5", u"x6", u"x7", u"x8", u"x9", u"x10", u"X1"},
         state(u"x", u"y"),
         true,
         {u"y1", u"y2", u"y3", u"y4", u"y5", u"y6", u"y7", u"y8", u"y9", u"y10", u"X1"}},
    };
    for (const Case& c : cases) {
        Document d;
        std::vector<PoiFields> rows;
        for (const auto& n : c.names) rows.push_back(poi(n));
        load(d, rows);
        replace_all(d, c.s, table::EditOptions{kDecimal, c.check});
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(name(d, static_cast<int>(i)), c.expected[i])
                << std::string(c.s.find_text.begin(), c.s.find_text.end()) << " row " << i;
        }
    }
    // The single replace checks the same way.
    Document d;
    load(d, {poi(u"Park 1"), poi(u"Park 2")});
    d.table().select_only(0);
    // With the check on, row 0 would become "Park 2", which row 1 already holds, so nothing
    // changes and the document stays unmodified.
    replace_match(d, state(u"1", u"2"), table::EditOptions{kDecimal, true});
    EXPECT_EQ(name(d, 0), u"Park 1");
    EXPECT_FALSE(d.modified());
}

// ---- replace match ----

TEST(FindReplace, ReplaceMatchReplacesTheSelectedMatchAndSelectsTheNext) {
    Document d;
    load(d, {poi(u"cat one"), poi(u"dog"), poi(u"cat two"), poi(u"cat three")});
    const FindState s = state(u"cat", u"cow");
    d.table().select_only(2);
    bool changed = false;
    // The match in the selected row 2 is replaced, and the next match, row 3, is selected and
    // returned. `changed` reports whether a replace happened.
    EXPECT_EQ(replace_match(d, s, table::EditOptions{}, &changed), 3);
    EXPECT_TRUE(changed);
    EXPECT_EQ(name(d, 2), u"cow two");
    EXPECT_EQ(name(d, 0), u"cat one");
    EXPECT_EQ(selected(d), std::vector<int>{3});
    // After row 3 the search wraps, so row 0 is the next match.
    EXPECT_EQ(replace_match(d, s, table::EditOptions{}), 0);  // wraps
    EXPECT_EQ(name(d, 3), u"cow three");

    // A selected row without the text: only the next match is selected.
    d.table().select_only(1);
    // Row 1 has no "cat", so nothing is replaced and row 0 is only selected.
    EXPECT_EQ(replace_match(d, s, table::EditOptions{}, &changed), 0);
    EXPECT_FALSE(changed);
    EXPECT_EQ(name(d, 0), u"cat one");
    // No selection: find next.
    d.table().select_all(false);
    // Without a selection the call only finds and selects row 0. The next call replaces it, and
    // with no "cat" left it returns -1 and clears the selection.
    EXPECT_EQ(replace_match(d, s, table::EditOptions{}), 0);
    EXPECT_EQ(name(d, 0), u"cat one");
    // The last match replaced: nothing is found any more.
    EXPECT_EQ(replace_match(d, s, table::EditOptions{}), -1);
    EXPECT_EQ(name(d, 0), u"cow one");
    EXPECT_TRUE(selected(d).empty());
}

TEST(FindReplace, RefusedReplaceStopsAtItsRow) {
    // Row 0's name would become empty (refused); the single replace must not
    // go on to change row 1 unseen.
    Document d;
    load(d, {poi(u"cat"), poi(u"cat two")});
    d.table().select_only(0);
    // The empty name is refused, yet the selection still moves to the next match, row 1, which is
    // returned but not changed.
    EXPECT_EQ(replace_match(d, state(u"cat", u""), table::EditOptions{}), 1);
    EXPECT_EQ(name(d, 0), u"cat");
    EXPECT_EQ(name(d, 1), u"cat two");
    EXPECT_FALSE(d.modified());
}

// ---- undo ----

TEST(FindReplace, ReplaceAllIsOneUndoStepThatUndoesExactly) {
    Document d;
    load(d, {poi(u"Café one", 12150000, 2503000, u"02-1", u"café memo"), poi(u"other"),
             poi(u"CAFÉ two", -1000000, 100000), poi(u"Park", 11150000, 2503000)});
    const std::vector<PoiFields> before = fields(d);
    const table::EditOptions options{kDecimal, false};
    // The memo edit inside begin_command is an undo step of its own, before the two replaces.
    d.begin_command();
    d.set_text(1, table::kColMemo, u"earlier step");
    const std::vector<PoiFields> earlier = fields(d);
    // "1.5" occurs in two longitudes: 121.50000 becomes 122.50000 (12250000) and 111.50000 becomes
    // 112.50000 (11250000). Each replace_all is one undo step however many cells it changes.
    ASSERT_TRUE(replace_all(d, state(u"1.5", u"2.5"), options));
    ASSERT_TRUE(replace_all(d, state(u"café", u"Bar"), options));
    const std::vector<PoiFields> applied = fields(d);
    EXPECT_EQ(name(d, 0), u"Bar one");
    EXPECT_EQ(name(d, 2), u"Bar two");
    EXPECT_EQ(d.table().row(0).fields.lon, 12250000);
    EXPECT_EQ(d.table().row(3).fields.lon, 11250000);

    // Undo also restores row 0's memo, which the "café" replace changed together with its name.
    ASSERT_TRUE(d.undo());  // the whole second replace
    EXPECT_EQ(name(d, 0), u"Café one");
    EXPECT_EQ(name(d, 2), u"CAFÉ two");
    EXPECT_EQ(d.table().row(0).memo(), u"café memo");
    ASSERT_TRUE(d.undo());  // the whole first replace
    EXPECT_EQ(fields(d), earlier);
    ASSERT_TRUE(d.undo());
    // Three undos return to the loaded state, which counts as unmodified again; three redos then
    // rebuild every step, and no redo is left.
    EXPECT_EQ(fields(d), before);
    EXPECT_FALSE(d.modified());
    ASSERT_TRUE(d.redo());
    ASSERT_TRUE(d.redo());
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(fields(d), applied);
    EXPECT_FALSE(d.can_redo());
}

TEST(FindReplace, NothingReplacedRecordsNoStep) {
    Document d;
    load(d, {poi(u"a"), poi(u"b")});
    // replace_all returns false when nothing matched, and records no undo step.
    EXPECT_FALSE(replace_all(d, state(u"zzz", u"y"), table::EditOptions{}));
    EXPECT_FALSE(d.can_undo());
    EXPECT_FALSE(d.modified());
}

TEST(FindReplace, PinnedBasePointRowDoesNotMarkTheDocumentModified) {
    Document d;
    load(d, {poi(u"My home", 12150000, 2503000), poi(u"Shop", 12160000, 2504000)});
    // Row 0 is made the base point of a pinned table. Renaming that row leaves the document
    // unmodified, while renaming the other row marks it modified.
    d.table().set_pinned(true);
    d.table().set_show_distance(true);
    d.table().set_base_point(0);
    EXPECT_TRUE(replace_all(d, state(u"home", u"house"), table::EditOptions{}));
    EXPECT_EQ(name(d, 0), u"My house");
    EXPECT_FALSE(d.modified());
    EXPECT_TRUE(replace_all(d, state(u"Shop", u"Store"), table::EditOptions{}));
    EXPECT_TRUE(d.modified());
}

TEST(FindReplace, DistancesFollowReplacedCoordinates) {
    Document d;
    load(d, {poi(u"base", 12150000, 2503000), poi(u"far", 12160000, 2503000)});
    // With adjacent off, `shown` holds each row's distance from the base point, row 0.
    d.table().set_show_distance(true);
    d.table().set_adjacent(false);
    d.table().set_base_point(0);
    const std::int32_t before = d.table().row(1).shown;
    // The base point itself moves: every distance changes.
    ASSERT_TRUE(replace_all(d, state(u"121.50000", u"121.55000"), table::EditOptions{}));
    EXPECT_EQ(d.table().row(1).shown,
              table::PoiTable::distance_between(12155000, 2503000, 12160000, 2503000));
    EXPECT_LT(d.table().row(1).shown, before);
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.table().row(1).shown, before);
}

// ---- the commands' states ----

TEST(FindReplace, FindNextAndReplaceMatchNeedAFindText) {
    namespace cmd = app::cmd;
    app::AppState app;
    for (int id : {cmd::kFind, cmd::kFindNext, cmd::kReplace, cmd::kReplaceNext}) {
        // With no rows, find and replace and their next-match commands are all disabled.
        EXPECT_FALSE(app.command_state(id).enabled) << id;  // no rows
    }
    load(app.doc(), {poi(u"a"), poi(u"b")});
    EXPECT_TRUE(app.command_state(cmd::kFind).enabled);
    EXPECT_TRUE(app.command_state(cmd::kReplace).enabled);
    // With rows loaded, Find and Replace are enabled, but their next-match commands stay disabled
    // until a find text is set.
    EXPECT_FALSE(app.command_state(cmd::kFindNext).enabled);
    EXPECT_FALSE(app.command_state(cmd::kReplaceNext).enabled);
    // set_find_state also updates host.find_text, which follows whether the find text is empty.
    app.set_find_state(state(u"b"));
    EXPECT_TRUE(app.host.find_text);
    EXPECT_TRUE(app.command_state(cmd::kFindNext).enabled);
    EXPECT_TRUE(app.command_state(cmd::kReplaceNext).enabled);
    app.set_find_state(state(u""));
    EXPECT_FALSE(app.host.find_text);
    EXPECT_FALSE(app.command_state(cmd::kFindNext).enabled);
}

}  // namespace
}  // namespace orv::tools
