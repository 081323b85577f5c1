// Merge fields, clear fields, clear a column, clear addresses and adjust
// coordinates: what each writes, which rows it leaves alone, and that each is
// one undo step.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "table/coord_text.h"
#include "table/document.h"
#include "tools/adjust_coords.h"
#include "tools/clear_fields.h"
#include "tools/merge_fields.h"

namespace orv::tools {
namespace {

using table::Document;
using table::kNoCoord;
using table::PoiFields;
using table::RowText;

// Both coordinates default to kNoCoord and phone and memo to empty, so poi(u"x") is a row with a
// name only and no position; the adjust tests use such rows to check that a row missing either
// coordinate is left as it was.
PoiFields poi(std::u16string name, std::int32_t lon = kNoCoord, std::int32_t lat = kNoCoord,
              std::u16string phone = {}, std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// A loaded document: rows appended without undo, not modified.
void load(Document& d, std::vector<PoiFields> rows) {
    // Clearing first means a Document that already holds rows is loaded fresh; append_bulk and
    // finish_bulk then add the rows as one load, not as edits.
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    d.table().finish_bulk();
}

// A pinned base point at row 0 with the distance column shown, as the
// program inserts it: without an undo record.
void pin_base_point(Document& d, PoiFields home) {
    d.table().set_show_distance(true);
    // Undo logging is turned Off only around the insert so the pinned row leaves no step, then set
    // back to NewStep so the tool under test opens its own step; EachCommandIsOneUndoStep relies
    // on this when it expects can_undo to be false after a single undo.
    d.undo_log().set_mode(table::UndoLog::Mode::Off);
    d.insert_pinned_row(std::move(home));
    d.undo_log().set_mode(table::UndoLog::Mode::NewStep);
    // The base point is set after the insert because the pinned row only now sits at index 0;
    // other rows' shown distances are taken from it.
    d.table().set_base_point(0);
}

// Reads every row, the pinned row included, with the default Notation, so expected vectors in
// tests with a base point start with the pinned row's text.
std::vector<std::u16string> column(const Document& d, int c) {
    std::vector<std::u16string> out;
    for (int r = 0; r < d.table().size(); ++r)
        out.push_back(d.table().cell_text(r, c, table::Notation{}));
    return out;
}

// A snapshot holds the row fields, each row's shown value and the modified flag, so one equality
// check proves a command changed nothing, or that undo or redo restored every row, its shown
// distance and the flag.
struct Snap {
    std::vector<PoiFields> rows;
    std::vector<std::int32_t> shown;
    bool modified;
    bool operator==(const Snap&) const = default;
};

Snap snap(const Document& d) {
    Snap s{{}, {}, d.modified()};
    for (const table::PoiRow& r : d.table().rows()) {
        s.rows.push_back(r.fields);
        s.shown.push_back(r.shown);
    }
    return s;
}

// Names run Pa, Pb, Pc and longitudes 12100000 + i, so numbered(3) gives Pa at 12100000, Pb at
// 12100001 and Pc at 12100002, all at latitude 2500000; the distinct longitudes let tests tell
// rows apart after a move.
std::vector<PoiFields> numbered(int n) {
    std::vector<PoiFields> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(poi(u"P" + std::u16string(1, char16_t(u'a' + i)), 12100000 + i, 2500000));
    return rows;
}

// suffix_text defaults to empty because most cases only carry text for the prefix; a text or
// serial suffix passes it explicitly.
MergeChoice choice(MergePart prefix, std::u16string prefix_text, MergePart suffix,
                   std::u16string suffix_text = {}) {
    return MergeChoice{prefix, std::move(prefix_text), suffix, std::move(suffix_text)};
}

// ---- merge ----

TEST(MergeFields, AllowedCombinationsAndTarget) {
    // Rows: prefix combo order; columns: suffix combo order (name, phone,
    // memo, text, serial).
    const char* allowed[kMergeParts] = {"YYYNN", "YNNNN", "NYYYY", "YNYYN", "YYNYN"};
    // Every prefix and suffix pair is checked: allowed[p][s] is 'Y' exactly when the pair may
    // merge; for example row 1, "YNNNN", lets prefix 1 combine only with the first suffix.
    for (int p = 0; p < kMergeParts; ++p) {
        for (int s = 0; s < kMergeParts; ++s) {
            EXPECT_EQ(merge_allowed(prefix_part(p), suffix_part(s)), allowed[p][s] == 'Y')
                << p << "," << s;
        }
    }
    // In these four cases a Text or Serial prefix writes into the suffix's column, while a Phone
    // or Memo prefix writes into its own column.
    EXPECT_EQ(merge_target(MergePart::Text, MergePart::Phone), table::kColPhone);
    EXPECT_EQ(merge_target(MergePart::Serial, MergePart::Name), table::kColName);
    EXPECT_EQ(merge_target(MergePart::Phone, MergePart::Memo), table::kColPhone);
    EXPECT_EQ(merge_target(MergePart::Memo, MergePart::Text), table::kColMemo);
}

TEST(MergeFields, ReadyNeedsAUsableEditAndNoMemoTargetInFavourites) {
    struct Case {
        MergeChoice c;
        bool favourites;
        bool ready;
    };
    // The cases show that prefix text that is empty or only blanks (U+3000 included) is not
    // usable, a serial start must be digits with no blank, a part merged with itself is refused,
    // an empty serial start is refused, and in favourites a merge into the memo is refused unless
    // the prefix is Name or Phone.
    const Case cases[] = {
        {choice(MergePart::Text, u"台北-", MergePart::Name), false, true},
        {choice(MergePart::Text, u"", MergePart::Name), false, false},
        {choice(MergePart::Text, u" \u3000 ", MergePart::Name), false, false},
        {choice(MergePart::Serial, u"01", MergePart::Name), false, true},
        {choice(MergePart::Serial, u"1a", MergePart::Name), false, false},
        {choice(MergePart::Serial, u" 1", MergePart::Name), false, false},
        {choice(MergePart::Name, u"", MergePart::Serial, u""), false, false},
        {choice(MergePart::Name, u"", MergePart::Phone), false, true},
        {choice(MergePart::Name, u"", MergePart::Name), false, false},
        {choice(MergePart::Memo, u"", MergePart::Name), false, true},
        {choice(MergePart::Memo, u"", MergePart::Name), true, false},
        {choice(MergePart::Text, u"x", MergePart::Memo), true, false},
        {choice(MergePart::Text, u"x", MergePart::Memo), false, true},
        {choice(MergePart::Name, u"", MergePart::Memo), true, true},
        {choice(MergePart::Phone, u"", MergePart::Memo), true, true},
    };
    for (const Case& c : cases) {
        // The message names the two parts and the favourites flag so a failing case can be told
        // apart.
        EXPECT_EQ(merge_ready(c.c, c.favourites), c.ready)
            << int(c.c.prefix) << "/" << int(c.c.suffix) << " fav " << c.favourites;
    }
}

TEST(MergeFields, SerialWidthFollowsTheLargestNumber) {
    struct Case {
        std::u16string start;
        std::size_t rows;
        int width;
    };
    // In these cases, a start with a leading zero and more than one digit pads to the digit count
    // of the last number, start + rows - 1: "091" over 10 rows counts 91 to 100, so width 3, and
    // over 9 rows ends at 99, width 2; any other start, including "0" and "10", gives width 1.
    const Case cases[] = {{u"01", 12, 2}, {u"1", 12, 1},  {u"001", 5, 1}, {u"0", 12, 1},
                          {u"009", 2, 2}, {u"099", 2, 3}, {u"10", 5, 1},  {u"000000001", 1, 1},
                          {u"01", 9, 1},  {u"091", 9, 2}, {u"091", 10, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(serial_width(c.start, c.rows), c.width) << c.rows;
    }
    // serial_text pads with zeros up to the width but never cuts: 1234 at width 2 stays "1234".
    EXPECT_EQ(serial_text(7, 3), u"007");
    EXPECT_EQ(serial_text(1234, 2), u"1234");
}

TEST(MergeFields, WritesPrefixAndSuffixIntoTheTarget) {
    // A 250-character memo plus a 10-character prefix comes to 260, so the merged memo must be cut
    // to 255: the 10 prefix characters and the first 245 of the memo.
    const std::u16string long_memo(250, u'm');
    struct Case {
        const char* what;
        std::vector<PoiFields> rows;
        MergeChoice c;
        int column;
        std::vector<std::u16string> expected;
    };
    // Among the cases, '>' and '|' in the text turn into blanks, a serial from "9" over two rows
    // gives 9 and 10 without padding, the phone setter keeps only "02-123" of "02-123 ext", and
    // memo text " tail " is trimmed to "tail".
    const std::vector<Case> cases = {
        {"text before name",
         {poi(u"車站")},
         choice(MergePart::Text, u"台北-", MergePart::Name),
         table::kColName,
         {u"台北-車站"}},
        {"'>' and '|' become blanks",
         {poi(u"b")},
         choice(MergePart::Text, u"a>|", MergePart::Name),
         table::kColName,
         {u"a  b"}},
        {"serial before name",
         {poi(u"x"), poi(u"y")},
         choice(MergePart::Serial, u"9", MergePart::Name),
         table::kColName,
         {u"9x", u"10y"}},
        {"name and phone into the name",
         {poi(u"Shop", 1, 1, u"02 123")},
         choice(MergePart::Name, u"", MergePart::Phone),
         table::kColName,
         {u"Shop02 123"}},
        {"phone and text through the phone setter",
         {poi(u"a", 1, 1, u"02")},
         choice(MergePart::Phone, u"", MergePart::Text, u"-123 ext"),
         table::kColPhone,
         {u"02-123"}},
        {"text and memo cut at 255",
         {poi(u"a", 1, 1, u"", long_memo)},
         choice(MergePart::Text, u"0123456789", MergePart::Memo),
         table::kColMemo,
         {u"0123456789" + long_memo.substr(0, 245)}},
        {"empty memo and text into the memo",
         {poi(u"a")},
         choice(MergePart::Memo, u"", MergePart::Text, u" tail "),
         table::kColMemo,
         {u"tail"}},
    };
    for (const Case& c : cases) {
        Document d;
        load(d, c.rows);
        // Nothing is selected here, and every row in every case changes, including both rows of
        // the serial case.
        merge_fields(d, c.c);
        EXPECT_EQ(column(d, c.column), c.expected) << c.what;
        EXPECT_TRUE(d.modified()) << c.what;
    }
}

TEST(MergeFields, SerialSuffixCountsOverTheRows) {
    // Names Pa, Pb, ... with the numbers from `start` at `width` digits.
    auto with_suffix = [](int n, int start, int width) {
        std::vector<std::u16string> out;
        for (int i = 0; i < n; ++i) {
            const std::u16string name = u"P" + std::u16string(1, char16_t(u'a' + i));
            out.push_back(name + serial_text(static_cast<std::uint64_t>(start + i), width));
        }
        return out;
    };
    struct Case {
        std::u16string start;
        int rows;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {u"01", 12, with_suffix(12, 1, 2)},
        {u"1", 12, with_suffix(12, 1, 1)},
        {u"001", 5, {u"Pa1", u"Pb2", u"Pc3", u"Pd4", u"Pe5"}},
    };
    for (const Case& c : cases) {
        Document d;
        load(d, numbered(c.rows));
        // merge_fields returns the number of rows it changed; here that is every row.
        EXPECT_EQ(merge_fields(d, choice(MergePart::Name, u"", MergePart::Serial, c.start)),
                  c.rows);
        EXPECT_EQ(column(d, table::kColName), c.expected);
    }
    // "01" over 12 rows begins with Pa01 and ends with Pl12.
    Document d;
    load(d, numbered(12));
    // A literal check that does not depend on serial_text: twelve rows from "01" run Pa01 to Pl12.
    merge_fields(d, choice(MergePart::Name, u"", MergePart::Serial, u"01"));
    EXPECT_EQ(d.table().row(0).name(), u"Pa01");
    EXPECT_EQ(d.table().row(11).name(), u"Pl12");
}

TEST(MergeFields, SelectionAndThePinnedRow) {
    Document d;
    load(d, numbered(4));
    // With rows 1 and 3 selected only those two get the prefix, and Pa and Pc stay as they were.
    d.table().select(1, true);
    d.table().select(3, true);
    merge_fields(d, choice(MergePart::Text, u"x", MergePart::Name));
    EXPECT_EQ(column(d, table::kColName),
              (std::vector<std::u16string>{u"Pa", u"xPb", u"Pc", u"xPd"}));

    // Only the pinned base-point row selected: nothing changes.
    Document p;
    load(p, numbered(3));
    pin_base_point(p, poi(u"Home", 12000000, 2400000));
    // With the pinned row as the only selection, both merge and clear return 0, the snapshot
    // matches and no undo step exists, so a command that changes nothing leaves no step.
    p.table().select_only(0);
    const Snap before = snap(p);
    EXPECT_EQ(merge_fields(p, choice(MergePart::Text, u"x", MergePart::Name)), 0);
    ClearChoice all{true, true, true, true, true, true};
    EXPECT_EQ(clear_fields(p, all), 0);
    EXPECT_EQ(snap(p), before);
    EXPECT_FALSE(p.can_undo());
}

TEST(MergeFields, ChoiceNotReadyChangesNothing) {
    Document d;
    load(d, numbered(2));
    d.table().set_favourites(true);
    // Neither choice is ready in a favourites list, so both calls return 0 and leave neither the
    // modified flag nor an undo step.
    EXPECT_EQ(merge_fields(d, choice(MergePart::Text, u"x", MergePart::Memo)), 0);
    EXPECT_EQ(merge_fields(d, choice(MergePart::Serial, u"1", MergePart::Phone)), 0);
    EXPECT_FALSE(d.modified());
    EXPECT_FALSE(d.can_undo());
}

// ---- clear ----

TEST(ClearFields, SerialsOfTheName) {
    struct Case {
        std::u16string name;
        std::u16string leading;
        std::u16string trailing;
    };
    // From the cases: digits at one end are removed only when something else remains ("2013"
    // stays), blanks between them and the rest go too ("台北 01" gives "台北"), digits inside a word
    // stay ("A1B"), and a full-width digit is not a serial digit, so "0７x" loses only the "0".
    const Case cases[] = {
        {u"12台北", u"台北", u"12台北"},   {u"2013", u"2013", u"2013"},
        {u"台北 01", u"台北 01", u"台北"}, {u"1 台北 2", u"台北 2", u"1 台北"},
        {u"台北", u"台北", u"台北"},       {u"A1B", u"A1B", u"A1B"},
        {u"0７x", u"７x", u"0７x"},  // only the digits 0-9 count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(without_leading_serial(c.name), c.leading);
        EXPECT_EQ(without_trailing_serial(c.name), c.trailing);
    }
}

TEST(ClearFields, ClearsTheTickedFieldsOfTheRowSet) {
    Document d;
    load(d, {poi(u"1 Alpha 2", 100, 200, u"123", u"m"), poi(u"Beta", 300, 400, u"456", u"n"),
             poi(u"3Gamma", 500, 600)});
    d.table().select(0, true);
    d.table().select(2, true);
    ClearChoice c;
    // The count is of fields changed, not rows, and an already empty field is not counted; row 1
    // is not selected and must compare equal to its loaded fields.
    c.leading_serial = c.trailing_serial = c.longitude = c.memo = true;
    // Row 0: both serials, the longitude and the memo; row 2: the leading
    // serial and the longitude (its memo is empty already).
    EXPECT_EQ(clear_fields(d, c), 6);
    const table::PoiTable& t = d.table();
    EXPECT_EQ(t.row(0).name(), u"Alpha");
    EXPECT_EQ(t.row(0).fields.lon, kNoCoord);
    EXPECT_EQ(t.row(0).fields.lat, 200);
    EXPECT_EQ(t.row(0).phone(), u"123");
    EXPECT_EQ(t.row(0).memo(), u"");
    EXPECT_EQ(t.row(1).fields, poi(u"Beta", 300, 400, u"456", u"n"));
    EXPECT_EQ(t.row(2).name(), u"Gamma");
    EXPECT_EQ(t.row(2).fields.lon, kNoCoord);
    EXPECT_TRUE(d.modified());
}

TEST(ClearFields, ClearedCoordinateLosesItsDistance) {
    Document d;
    load(d, numbered(3));
    // set_adjacent(false) comes before set_base_point, as in the undo test, and the assert makes
    // sure row 2 had a distance, so losing it can only come from clearing its latitude.
    d.table().set_show_distance(true);
    d.table().set_adjacent(false);
    d.table().set_base_point(0);
    ASSERT_NE(d.table().row(2).shown, table::kNoDistance);
    d.table().select_only(2);
    ClearChoice c;
    c.latitude = true;
    clear_fields(d, c);
    EXPECT_EQ(d.table().row(2).shown, table::kNoDistance);
    EXPECT_NE(d.table().row(1).shown, table::kNoDistance);
}

TEST(ClearFields, BoxesOfferedByListKind) {
    using table::TableKind;
    // clear_offered reports which boxes a list kind offers: speed-camera lists offer no serial
    // boxes, and phonebooks offer neither serials nor coordinates, yet both offer phone and memo.
    const ClearChoice ordinary = clear_offered(TableKind::Ordinary);
    const ClearChoice camera = clear_offered(TableKind::SpeedCamera);
    const ClearChoice phonebook = clear_offered(TableKind::Phonebook);
    EXPECT_TRUE(ordinary.leading_serial && ordinary.trailing_serial && ordinary.longitude);
    EXPECT_FALSE(camera.leading_serial || camera.trailing_serial);
    EXPECT_TRUE(camera.longitude && camera.latitude && camera.phone && camera.memo);
    EXPECT_FALSE(phonebook.leading_serial || phonebook.longitude || phonebook.latitude);
    EXPECT_TRUE(phonebook.phone && phonebook.memo);
}

TEST(ClearColumn, EmptiesTheColumnButNotThePinnedRow) {
    Document d;
    load(d, {poi(u"A", 1, 2, u"11", u"a"), poi(u"B", 3, 4, u"", u"b")});
    pin_base_point(d, poi(u"Home", 5, 6, u"99", u"home"));
    // The pinned row keeps its memo and longitude, so each count is 2, the two loaded rows; the
    // name and distance columns cannot be cleared, return 0 and leave names alone.
    EXPECT_EQ(clear_column(d, table::kColMemo), 2);
    EXPECT_EQ(column(d, table::kColMemo), (std::vector<std::u16string>{u"home", u"", u""}));
    EXPECT_EQ(clear_column(d, table::kColLongitude), 2);
    EXPECT_EQ(d.table().row(0).fields.lon, 5);
    EXPECT_EQ(d.table().row(1).fields.lon, kNoCoord);
    EXPECT_EQ(d.table().row(1).shown, table::kNoDistance);
    EXPECT_EQ(clear_column(d, table::kColName), 0);
    EXPECT_EQ(clear_column(d, table::kColDistance), 0);
    EXPECT_EQ(d.table().row(1).name(), u"A");
}

TEST(ClearAddresses, CutsTheMemoBeforeTheMark) {
    struct Case {
        std::u16string memo;
        std::u16string expected;
    };
    // From the cases: the memo is cut at the first "=>" and the blanks before it are trimmed, "=
    // >" with a blank inside is not a mark, and a memo that starts with the mark becomes empty.
    const Case cases[] = {
        {u"台北101 => 台北市信義區", u"台北101"},
        {u"no address", u"no address"},
        {u"=> only an address", u""},
        {u"a = > b", u"a = > b"},
        {u"x=>y=>z", u"x"},
    };
    for (const Case& c : cases) EXPECT_EQ(memo_without_address(c.memo), c.expected);

    // A mark after the first 255 characters is not looked at.
    const std::u16string long_memo = std::u16string(255, u'a') + u"=>b";
    // The mark here starts at index 255, just past the first 255 characters, so the memo comes
    // back whole.
    EXPECT_EQ(memo_without_address(long_memo), long_memo);

    // The pinned row's memo is cut too, which alone does not make the
    // document modified.
    Document d;
    load(d, {poi(u"A", 1, 2, u"", u"plain")});
    pin_base_point(d, poi(u"Home", 5, 6, u"", u"Home => Road 1"));
    // Only the pinned row's memo has a mark, so the count is 1, and the "plain" memo is neither
    // changed nor counted.
    EXPECT_EQ(clear_addresses(d), 1);
    EXPECT_EQ(column(d, table::kColMemo), (std::vector<std::u16string>{u"Home", u"plain"}));
    EXPECT_FALSE(d.modified());
}

// ---- adjust coordinates ----

TEST(AdjustCoordinates, TheRuntimeGenerator) {
    // Pins the first six results for seed 1, so any change to the generator shows here and in the
    // adjust test that replays it to predict moves.
    RuntimeRandom r(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int e : expected) EXPECT_EQ(r.next(), e);
}

// Rows on the range limits, ±18000000 longitude and ±9000000 latitude, check that a move never
// leaves the range; the last two rows miss one coordinate and must stay unchanged.
TEST(AdjustCoordinates, MovesAtMostTwoUnitsAndStaysInRange) {
    const std::vector<PoiFields> rows = {
        poi(u"east edge", 18000000, 0),         poi(u"west edge", -18000000, 0),
        poi(u"south pole", 0, -9000000),        poi(u"north pole", 0, 9000000),
        poi(u"ordinary", 12150000, 2503000),    poi(u"no latitude", 12150000, kNoCoord),
        poi(u"no longitude", kNoCoord, 2503000)};
    // seen[k] counts moves of k - 2 on the ordinary row; after 200 seeds every move from -2 to +2
    // must have happened on one axis or the other.
    int seen[5] = {};
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        Document d;
        load(d, rows);
        // Multiplying by 7919 spreads the 200 seeds apart instead of using neighbouring values.
        adjust_coordinates(d, seed * 7919u);
        for (int r = 0; r < d.table().size(); ++r) {
            const PoiFields& was = rows[static_cast<std::size_t>(r)];
            const PoiFields& now = d.table().row(r).fields;
            if (was.lon == kNoCoord || was.lat == kNoCoord) {
                EXPECT_EQ(now, was) << "row " << r;
                continue;
            }
            EXPECT_LE(now.lon, 18000000);
            EXPECT_GE(now.lon, -18000000);
            EXPECT_LE(now.lat, 9000000);
            EXPECT_GE(now.lat, -9000000);
            // Both axes of each row are checked against the same two-unit limit.
            for (auto [a, b] : {std::pair{was.lon, now.lon}, std::pair{was.lat, now.lat}}) {
                ASSERT_LE(std::abs(b - a), 2);
                if (r == 4) ++seen[b - a + 2];
            }
        }
    }
    for (int k = 0; k < 5; ++k) EXPECT_GT(seen[k], 0) << "change " << k - 2;
}

TEST(AdjustCoordinates, SameSeedSameMovesOverTheChosenRows) {
    Document a, b;
    load(a, numbered(6));
    load(b, numbered(6));
    a.table().select(1, true);
    a.table().select(4, true);
    b.table().select(1, true);
    b.table().select(4, true);
    adjust_coordinates(a, 12345);
    adjust_coordinates(b, 12345);
    EXPECT_EQ(snap(a), snap(b));
    // The first two results of the generator move row 1.
    RuntimeRandom r(12345);
    // Each draw becomes a move with next() % 5 - 2; a result of 41, for example, gives 41 % 5 = 1,
    // so a move of -1; the longitude takes the first draw and the latitude the second, so row 0,
    // not selected, draws nothing.
    const int dlon = r.next() % 5 - 2;
    const int dlat = r.next() % 5 - 2;
    EXPECT_EQ(a.table().row(1).fields.lon, 12100001 + dlon);
    EXPECT_EQ(a.table().row(1).fields.lat, 2500000 + dlat);
    // Rows outside the selection keep exactly the fields numbered(6) gave them.
    for (int row : {0, 2, 3, 5}) EXPECT_EQ(a.table().row(row).fields, numbered(6)[row]);
}

// The command reads the stored units; in the degrees-minutes-seconds
// notation the cell shows hundredths of a second, and reading that text back
// gives the same units, so the notation cannot change what is adjusted.
TEST(AdjustCoordinates, DmsCellsReadBackAsTheStoredUnits) {
    // The values are the range limits, zero, ±1 and 2, plus 20000 longitudes from mt19937 with a
    // fixed seed, so each run checks the same numbers in both notations.
    const table::Notation dms{true, false};
    const table::Notation dms_compass{true, true};
    std::mt19937 gen(7);
    std::uniform_int_distribution<std::int32_t> lon(-18000000, 18000000);
    std::vector<std::int32_t> values = {18000000, -18000000, 9000000, -9000000, 0, 1, -1, 2};
    for (int i = 0; i < 20000; ++i) values.push_back(lon(gen));
    for (std::int32_t v : values) {
        for (table::Notation n : {dms, dms_compass}) {
            const std::u16string text = table::format_units(v, table::kAxisLongitude, n);
            // Formatting and reading back must give the same units, with and without compass
            // letters.
            ASSERT_EQ(table::read_cell_units(text, n), v);
        }
    }
}

// ---- when the commands are offered ----

TEST(FieldTools, CommandStatesFollowTheListAndTheColumn) {
    namespace cmd = app::cmd;
    using table::TableKind;
    // Each letter of enabled stands for one command in the order of ids below; the cases show an
    // empty list disables all five, favourites disable clearing addresses, speed-camera lists
    // refuse merge, and phonebooks refuse merge and adjust.
    struct Case {
        TableKind kind;
        bool favourites;
        int rows;
        int column;
        // merge, clear, adjust, clear column, clear addresses
        const char* enabled;
    };
    const Case cases[] = {
        {TableKind::Ordinary, false, 0, 4, "NNNNN"},
        {TableKind::Ordinary, false, 2, 4, "YYYYY"},
        {TableKind::Ordinary, false, 2, 0, "YYYNN"},
        {TableKind::Ordinary, false, 2, 1, "YYYYN"},
        {TableKind::Ordinary, true, 2, 4, "YYYYN"},
        {TableKind::SpeedCamera, false, 2, 4, "NYYYN"},
        {TableKind::Phonebook, false, 2, 3, "NYNYN"},
        {TableKind::Ordinary, false, 2, 5, "YYYNN"},
    };
    for (const Case& c : cases) {
        app::AppState a;
        load(a.doc(), numbered(c.rows));
        // Kind, favourites and the current column are set after loading, and command_state is
        // asked only afterwards.
        a.table().set_kind(c.kind);
        a.table().set_favourites(c.favourites);
        a.doc().set_current_column(c.column);
        const int ids[] = {cmd::kMergeFields, cmd::kClearFields, cmd::kAdjustCoordinates,
                           cmd::kClearColumn, cmd::kClearMemoColumn};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(a.command_state(ids[i]).enabled, c.enabled[i] == 'Y')
                << "command " << ids[i] << ", kind " << int(c.kind) << ", column " << c.column;
        }
    }
}

// ---- one undo step each ----

TEST(FieldTools, EachCommandIsOneUndoStep) {
    struct Case {
        const char* what;
        std::function<void(Document&)> apply;
    };
    // Each case applies one tool to the same rows: "1 A" and "B 2" carry serials, two memos carry
    // "=>" marks, and every row has coordinates, so each tool finds something to change.
    const std::vector<Case> cases = {
        {"merge",
         [](Document& d) {
             merge_fields(d, choice(MergePart::Name, u"", MergePart::Serial, u"01"));
         }},
        {"merge into phone",
         [](Document& d) { merge_fields(d, choice(MergePart::Text, u"+1 ", MergePart::Phone)); }},
        {"clear",
         [](Document& d) {
             clear_fields(d, ClearChoice{true, true, true, true, true, true});
         }},
        {"clear latitude column", [](Document& d) { clear_column(d, table::kColLatitude); }},
        {"clear memo column", [](Document& d) { clear_column(d, table::kColMemo); }},
        {"clear addresses", [](Document& d) { clear_addresses(d); }},
        {"adjust", [](Document& d) { adjust_coordinates(d, 99); }},
    };
    for (const Case& c : cases) {
        Document d;
        load(d, {poi(u"1 A", 12100000, 2500000, u"02", u"a => b"),
                 poi(u"B 2", 12100100, 2500100, u"", u"m"), poi(u"C", 12100200, 2500200)});
        pin_base_point(d, poi(u"Home", 12000000, 2400000, u"", u"Home => Road"));
        d.table().set_adjacent(false);
        d.table().set_base_point(0);
        // The after snapshot must differ so the undo check is not vacuous; one undo must restore
        // fields, shown distances and the modified flag, leave nothing more to undo, and redo must
        // return to exactly the after state.
        const Snap before = snap(d);
        c.apply(d);
        const Snap after = snap(d);
        ASSERT_NE(after, before) << c.what;
        ASSERT_TRUE(d.undo());
        EXPECT_EQ(snap(d), before) << c.what;
        EXPECT_FALSE(d.can_undo()) << c.what;
        ASSERT_TRUE(d.redo());
        EXPECT_EQ(snap(d), after) << c.what;
    }
}

}  // namespace
}  // namespace orv::tools
