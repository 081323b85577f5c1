// Base points: the personal list's stored form, its dialog actions, command
// 1041, inserting a place as the pinned row (with undo and redo), and the
// automatic insert after a file was opened.
#include "tools/base_points.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/base_point_list.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/format_registry.h"
#include "temp_dir.h"

using namespace orv;
using tools::BasePoint;
using tools::BasePointList;
using table::Document;
using table::kNoCoord;
using table::PoiFields;
using table::RowText;

namespace {

// Like the helper in the other test file, but phone and memo can be given too. Coordinates are in
// hundred-thousandths of a degree.
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// A document as read from a file: rows without undo, the distance column
// shown with row `base` as the base point.
void load(Document& d, std::vector<PoiFields> rows, int base = 0) {
    // clear() plus bulk append gives rows with no undo step. The distance column is in base mode,
    // measuring from row `base`, so every row gets a distance key.
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    d.table().finish_bulk();
    d.table().set_show_distance(true);
    d.table().set_adjacent(false);
    d.table().set_base_point(base);
}

std::vector<PoiFields> sample() {
    // "No place" has no coordinates, so the tests can check which actions skip such rows and which
    // keep them.
    return {poi(u"Station", 12151700, 2504780, u"02 1234", u"train"),
            poi(u"Tower", 12156450, 2503400), poi(u"No place", kNoCoord, kNoCoord),
            poi(u"Harbour", 12074000, 2515000, u"", u"boats")};
}

// A pinned base point at row 0, as the automatic insert leaves it.
void pin(Document& d, PoiFields home) {
    // With the undo log off, the pinned row is not an undo step. NewStep then lets the next
    // command start a fresh one.
    d.undo_log().set_mode(table::UndoLog::Mode::Off);
    d.insert_pinned_row(std::move(home));
    d.undo_log().set_mode(table::UndoLog::Mode::NewStep);
}

// The whole state an undo or redo must bring back: every row's fields, every distance key, the
// modified flag, the pinned flag and the base index.
struct Snap {
    std::vector<PoiFields> rows;
    std::vector<std::int32_t> keys;
    bool modified;
    bool pinned;
    int base;
    bool operator==(const Snap&) const = default;
};

Snap snap(const Document& d) {
    Snap s{{}, {}, d.modified(), d.table().pinned(), d.table().base_index()};
    for (const table::PoiRow& r : d.table().rows()) {
        s.rows.push_back(r.fields);
        s.keys.push_back(r.key);
    }
    return s;
}

std::vector<std::u16string> names(const std::vector<BasePoint>& list) {
    std::vector<std::u16string> out;
    for (const BasePoint& p : list) out.push_back(p.name);
    return out;
}

BasePoint place(std::u16string name, std::int32_t lon = 100000, std::int32_t lat = 200000) {
    return BasePoint{std::move(name), lon, lat, {}, {}};
}

}  // namespace

// ---- the stored form ----

TEST(BasePoints, StoredValuesReadAndWrite) {
    struct Case {
        const char* value;
        bool kept;
        BasePoint expected;
    };
    // The stored value is name>lon>lat>phone>memo with degrees as text. For example, 121.51700
    // reads as 12151700. A name alone is kept with both coordinates left at kNoCoord. A pair that
    // does not read as coordinates also leaves both at kNoCoord but keeps the name. An empty name
    // or value is rejected.
    const Case cases[] = {
        {"Home>121.51700>25.04780>02 1234>door", true,
         {u"Home", 12151700, 2504780, u"02 1234", u"door"}},
        // West and south keep their sign.
        {"Lima>-77.04280>-12.04640>>", true, {u"Lima", -7704280, -1204640, u"", u""}},
        // Written by hand in the compass notation, read as the cell editor reads it.
        {"Hand>W 77.0428>S 12.0464>>", true, {u"Hand", -7704280, -1204640, u"", u""}},
        {"Only a name", true, {u"Only a name", kNoCoord, kNoCoord, u"", u""}},
        {"Bad>abc>999>>", true, {u"Bad", kNoCoord, kNoCoord, u"", u""}},
        {">121.5>25.0>>", false, {}},  // an empty name is skipped
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BasePoint p;
        // parse_base_point returns whether the entry is kept. Only kept entries are compared field
        // by field.
        ASSERT_EQ(tools::parse_base_point(c.value, p), c.kept);
        if (c.kept) {
            EXPECT_EQ(p, c.expected);
        }
    }
    // A place saved while the compass option was on is stored with a sign and
    // reads back the same, whatever the notation.
    const BasePoint west{u"West", -7300000, -3350000, u"+1 2", u"m"};
    // Writing always uses a sign and five decimals: -7300000 becomes -73.00000.
    EXPECT_EQ(tools::format_base_point(west), "West>-73.00000>-33.50000>+1 2>m");
    BasePoint back;
    ASSERT_TRUE(tools::parse_base_point(tools::format_base_point(west), back));
    EXPECT_EQ(back, west);
    // A place without coordinates writes empty fields for them, with empty phone and memo after
    // them.
    EXPECT_EQ(tools::format_base_point(place(u"None", kNoCoord, kNoCoord)), "None>>>>");
}

TEST(BasePoints, AtMost578UnitsOfAValueAreRead) {
    // 565 units of name, '>', nine of longitude, '>': two units of the
    // latitude are left.
    const std::string name(565, 'n');
    BasePoint p;
    // 565 + 1 + 9 + 1 = 576 units, so only "25" of the latitude is read, giving 2500000. The phone
    // and memo fall past the limit and stay empty.
    ASSERT_TRUE(tools::parse_base_point(name + ">121.51700>25.04780>02 1>memo", p));
    EXPECT_EQ(p.name.size(), 565u);
    EXPECT_EQ(p.lon, 12151700);
    EXPECT_EQ(p.lat, 2500000);
    EXPECT_EQ(p.phone, u"");
    // A value with no separator is just a name, cut to kMaxBasePointValue units.
    ASSERT_TRUE(tools::parse_base_point(std::string(600, 'x'), p));
    EXPECT_EQ(p.name.size(), tools::kMaxBasePointValue);
}

TEST(BasePoints, ListStopsAtTheFirstMissingKey) {
    // Key 3 of five deleted by hand: the list shows 1 and 2 only.
    base::IniStore ini;
    // Keys are read from "BP List 1" upward and reading ends at the first gap. Keys 4 and 5 are
    // never reached.
    ini.parse(
        "[Base Points]\nBP List 1=One>1>2>>\nBP List 2=Two>3>4>>\nBP List 4=Four>5>6>>\n"
        "BP List 5=Five>7>8>>\n");
    std::vector<BasePoint> list = tools::parse_base_points(app::read_base_points(ini).entries);
    EXPECT_EQ(names(list), (std::vector<std::u16string>{u"One", u"Two"}));
    // An entry without a name is left out; the rest stay in order.
    ini.parse("[Base Points]\nBP List 1=One>1>2>>\nBP List 2=>3>4>>\nBP List 3=Three>5>6>>\n");
    list = tools::parse_base_points(app::read_base_points(ini).entries);
    EXPECT_EQ(names(list), (std::vector<std::u16string>{u"One", u"Three"}));
}

TEST(BasePoints, InsertListIsReadClamped) {
    // A missing Insert List reads as 1. Values are clamped into 1..100, so 500 reads as 100 and 0
    // as 1.
    const std::pair<const char*, int> cases[] = {
        {"", 1}, {"Insert List=3\n", 3}, {"Insert List=500\n", 100}, {"Insert List=0\n", 1}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        base::IniStore ini;
        ini.parse(std::string("[Base Points]\n") + text);
        app::Settings s;
        s.read(ini);
        EXPECT_EQ(s.insert_list, expected);
    }
}

// ---- the dialog's list ----

TEST(BasePointList, AddTakesAtMostTheRoomLeft) {
    struct Case {
        int entries;
        int selected;
        bool can_add;
        int size_after;
    };
    // The list holds at most 100 entries. With 98 entries and 5 selected rows, only 2 are taken.
    // Nothing selected, or a full list, means Add is off. With 3 entries and 2 rows, all fit.
    const Case cases[] = {{100, 5, false, 100}, {98, 5, true, 100}, {0, 0, false, 0}, {3, 2, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Document d;
        std::vector<PoiFields> rows;
        for (int i = 0; i < 6; ++i)
            rows.push_back(poi(u"row " + std::u16string(1, char16_t(u'a' + i)), i * 1000, i * 1000));
        load(d, rows);
        // The first `selected` rows are chosen, and all of them have coordinates.
        for (int r = 0; r < c.selected; ++r) d.table().select(r, true);
        BasePointList list;
        for (int i = 0; i < c.entries; ++i) list.entries.push_back(place(u"entry"));
        EXPECT_EQ(list.can_add(d.table()), c.can_add);
        if (c.can_add) list.take_from(d.table());
        EXPECT_EQ(list.size(), c.size_after);
    }
}

TEST(BasePointList, AddUpdatesTheEntryOfTheSameNameAndSkipsRowsWithoutCoordinates) {
    Document d;
    load(d, sample());
    d.table().select_all(true);
    BasePointList list;
    list.entries = {place(u"Other"), place(u"Tower", 1, 2), place(u"tower", 3, 4)};
    // Rows are taken in table order. An entry whose name matches exactly is updated in place, so
    // "Tower" changes and "tower" does not. Other named rows are appended and rows without
    // coordinates are skipped. The result is the index of the first appended entry: 3, "Station".
    const int first = list.take_from(d.table());
    // "Station" appended, "Tower" updated (case-sensitive), "No place" skipped.
    EXPECT_EQ(names(list.entries), (std::vector<std::u16string>{u"Other", u"Tower", u"tower",
                                                                u"Station", u"Harbour"}));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(list.entries[1].lon, 12156450);
    EXPECT_EQ(list.entries[2].lon, 3);
    EXPECT_EQ(list.entries[3], (BasePoint{u"Station", 12151700, 2504780, u"02 1234", u"train"}));
    EXPECT_TRUE(list.modified);
}

TEST(BasePointList, SpeedCameraMemoHoldsLimitAndCamera) {
    // The memo built below contains the localized speed-limit column title, so the language is
    // fixed first.
    strings::set_language(strings::Language::En);
    Document d;
    load(d, {poi(u"Cam", 12100000, 2500000, u"50", u"Fixed"), poi(u"Cam2", 1, 1)});
    d.table().set_kind(table::TableKind::SpeedCamera);
    pin(d, poi(u"Home", 12000000, 2400000, u"70", u"x"));
    d.table().select_all(true);
    BasePointList list;
    // For a speed-camera list, the phone (the limit) and the memo (the camera) are folded into the
    // entry's memo as "<title> 50, Fixed", and the phone is left empty. An empty row gives
    // "<title> , ". The pinned row is taken with neither.
    list.take_from(d.table());
    ASSERT_EQ(list.size(), 3);
    // The pinned row 0 keeps both empty.
    EXPECT_EQ(list.entries[0], (BasePoint{u"Home", 12000000, 2400000, u"", u""}));
    EXPECT_EQ(list.entries[1].phone, u"");
    EXPECT_EQ(list.entries[1].memo, strings::text16(str::kColSpeedLimit) + u" 50, Fixed");
    EXPECT_EQ(list.entries[2].memo, strings::text16(str::kColSpeedLimit) + u" , ");
}

TEST(BasePointList, MoveAndDeleteKeepTheCurrentEntry) {
    BasePointList list;
    list.entries = {place(u"a"), place(u"b"), place(u"c"), place(u"d"), place(u"e")};
    list.current = 1;
    // move returns the entry's new index. Current follows b from 1 to 2.
    EXPECT_EQ(list.move(1, false), 2);  // b moves down, current follows
    EXPECT_EQ(list.current, 2);
    // d moves up into index 2 and pushes b down to 3, so current follows b to 3.
    EXPECT_EQ(list.move(3, true), 2);  // d moves above b
    EXPECT_EQ(list.current, 3);
    EXPECT_EQ(names(list.entries), (std::vector<std::u16string>{u"a", u"c", u"d", u"b", u"e"}));
    // Index 0 cannot go up, and its index comes back unchanged.
    EXPECT_EQ(list.move(0, true), 0);  // the first cannot go up
    // Deleting entries above the current one moves it up with its entry.
    EXPECT_EQ(list.remove({0, 1}), 0);
    EXPECT_EQ(list.current, 1);
    EXPECT_EQ(names(list.entries), (std::vector<std::u16string>{u"d", u"b", u"e"}));
    // Deleting the current entry makes the first current; the selection goes
    // to the last entry when the deleted ones were at the end.
    EXPECT_EQ(list.remove({1, 2}), 0);
    EXPECT_EQ(list.current, 0);
    // Removing the only entry left returns -1.
    EXPECT_EQ(list.remove({0}), -1);
    EXPECT_TRUE(list.modified);
}

// ---- the table ----

TEST(BasePoints, SetBasePointRemovesThePinnedRowFirst) {
    Document d;
    load(d, sample());
    // The pinned row sits at 0 and is the base point, so "Tower" starts at row 2.
    pin(d, poi(u"Home", 12000000, 2400000));
    ASSERT_EQ(d.table().base_index(), 0);
    d.table().select_only(2);  // "Tower"
    const Snap before = snap(d);
    // The pinned row is removed before the base point moves. That shifts "Tower" up to row 1,
    // which is returned and keyed as the base, and the document stays unmodified.
    EXPECT_EQ(tools::set_base_point(d), 1);
    EXPECT_FALSE(d.table().pinned());
    EXPECT_EQ(d.table().row(1).name(), u"Tower");  // one row higher
    EXPECT_EQ(d.table().row(1).key, table::kBasePointKey);
    EXPECT_FALSE(d.modified());
    const Snap after = snap(d);
    // One undo restores both the pinned row and the old base, and redo repeats both.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(snap(d), before);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(snap(d), after);
}

// Every change of the base point: undo gives the state before, redo the state
// the command left (the pinned row, the base point and every distance key).
TEST(BasePoints, UndoAndRedoOfEveryBasePointChange) {
    struct Case {
        const char* what;
        std::function<void(Document&)> setup;
        std::function<void(Document&)> apply;
    };
    // The place inserted in the cases, with phone and memo filled in.
    const BasePoint home{u"Home", 12000000, 2400000, u"05 1", u"my memo"};
    auto plain = [](Document&) {};
    auto pinned = [](Document& d) { pin(d, poi(u"Old home", 12010000, 2410000)); };
    auto pinned_nowhere = [](Document& d) { pin(d, poi(u"Old home", kNoCoord, kNoCoord)); };
    const std::vector<Case> cases = {
        {"1041", plain,
         [](Document& d) {
             d.table().select_only(3);
             tools::set_base_point(d);
         }},
        {"1041 with a pinned row", pinned,
         [](Document& d) {
             d.table().select_only(4);
             tools::set_base_point(d);
         }},
        {"insert a place", plain, [&](Document& d) { tools::insert_base_point(d, home); }},
        {"insert a place below another base point", [](Document& d) { d.table().set_base_point(3); },
         [&](Document& d) { tools::insert_base_point(d, home); }},
        {"insert over the pinned row", pinned,
         [&](Document& d) { tools::insert_base_point(d, home); }},
        {"insert over a pinned row without coordinates", pinned_nowhere,
         [&](Document& d) { tools::insert_base_point(d, home); }},
        {"insert a place without coordinates", plain,
         [](Document& d) { tools::insert_base_point(d, place(u"Nowhere", kNoCoord, kNoCoord)); }},
        {"export all", pinned,
         [&](Document& d) { tools::export_base_points(d, {home, place(u"Second")}); }},
    };
    for (const Case& c : cases) {
        for (bool modified : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (modified ? " (modified)" : ""));
            Document d;
            load(d, sample());
            c.setup(d);
            // Each case runs both clean and modified, so undo and redo must restore the modified
            // flag too.
            d.set_modified(modified);
            const Snap before = snap(d);
            c.apply(d);
            const Snap after = snap(d);
            // A case that changed nothing would pass the undo checks vacuously, so each case must
            // change the snapshot.
            ASSERT_NE(before, after);
            // Two rounds show that redo leaves a state that undo can reverse again.
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(d.undo());
                EXPECT_EQ(snap(d), before);
                ASSERT_TRUE(d.redo());
                EXPECT_EQ(snap(d), after);
            }
        }
    }
}

TEST(BasePoints, InsertMakesOrRenamesThePinnedRow) {
    Document d;
    load(d, sample(), 1);
    const BasePoint home{u"  Home ", 12000000, 2400000, u"05 1", u"my memo"};
    // Spaces around the name are trimmed. The place becomes pinned row 0 and the new base in place
    // of row 1. The table grows from 4 to 5 rows and stays unmodified.
    tools::insert_base_point(d, home);
    ASSERT_TRUE(d.table().pinned());
    EXPECT_EQ(d.table().size(), 5);
    EXPECT_EQ(d.table().row(0).fields, poi(u"Home", 12000000, 2400000, u"05 1", u"my memo"));
    EXPECT_EQ(d.table().base_index(), 0);
    EXPECT_FALSE(d.modified());
    // A second insert renames the pinned row instead of adding another.
    tools::insert_base_point(d, BasePoint{u"Work", 12100000, 2500000, u"", u""});
    EXPECT_EQ(d.table().size(), 5);
    EXPECT_EQ(d.table().row(0).fields, poi(u"Work", 12100000, 2500000));
    EXPECT_EQ(d.table().base_index(), 0);
    EXPECT_FALSE(d.modified());
    // A speed-camera list takes only the name and the coordinates.
    Document cam;
    load(cam, sample());
    cam.table().set_kind(table::TableKind::SpeedCamera);
    // A speed-camera list takes only the name and the coordinates, not the phone or memo.
    tools::insert_base_point(cam, home);
    EXPECT_EQ(cam.table().row(0).fields, poi(u"Home", 12000000, 2400000));
}

TEST(BasePoints, ExportAllAppendsEveryPlaceSelected) {
    Document d;
    load(d, sample());
    d.table().select_only(0);
    // The places are appended after the 4 rows, even one without coordinates. The selection moves
    // to the new rows, focus goes to the last one, and the first new index, 4, is returned. The
    // new rows get distance keys and the document becomes modified. An empty list returns -1.
    const int first = tools::export_base_points(
        d, {BasePoint{u"A", 1, 2, u"3", u"m"}, BasePoint{u"B", kNoCoord, kNoCoord, u"", u""}});
    EXPECT_EQ(first, 4);
    ASSERT_EQ(d.table().size(), 6);
    EXPECT_EQ(d.table().row(4).fields, poi(u"A", 1, 2, u"3", u"m"));
    EXPECT_EQ(d.table().selected_rows(), (std::vector<int>{4, 5}));
    EXPECT_EQ(d.table().focused_row(), 5);
    EXPECT_NE(d.table().row(4).key, table::kNoDistance);
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(tools::export_base_points(d, {}), -1);
}

// ---- the automatic insert after opening a file ----

TEST(AutoBasePoint, InsertsTheRememberedPlaceOrTheLastBelowIt) {
    test::TempDir dir;
    const std::string csv = (dir / "pois.csv").string();
    // Each line gives lon, lat and name, in that order.
    test::write_file(csv, "121.5,25.0,First\r\n121.6,25.1,Second\r\n");
    struct Case {
        const char* what;
        bool auto_bp;
        int insert_list;
        const char16_t* row0;
        int insert_list_after;  // in the file; 0: not written
    };
    // insert_list picks a stored entry by number, counting from 1. Asking for 7 of 3 entries takes
    // the last entry and writes Insert List=3 back to the file and into the settings. With AutoBp
    // off nothing is pinned and "First" stays at row 0.
    const Case cases[] = {
        {"remembered place", true, 2, u"Two", 0},
        {"past the last entry", true, 7, u"Three", 3},
        {"off", false, 2, u"First", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path ini = dir / "orvane.ini";
        // The settings file is rewritten for every case, because a case may write Insert List into
        // it.
        test::write_file(ini, "[Base Points]\nBP List 1=One>120.00000>24.00000>>\n"
                              "BP List 2=Two>-73.50000>-33.25000>1 2>memo\n"
                              "BP List 3=Three>10.00000>20.00000>>\n");
        app::Settings s;
        s.set_flag(app::Flag::AutoBp, c.auto_bp);
        s.set_flag(app::Flag::ShowDistance, true);
        s.insert_list = c.insert_list;
        s.file = ini;
        app::AppState app(s);
        ASSERT_TRUE(app.open_file(csv, formats::kCsvUtf8));
        const table::PoiTable& t = app.table();
        EXPECT_EQ(t.row(0).name(), c.row0);
        EXPECT_EQ(t.pinned(), c.auto_bp);
        EXPECT_EQ(t.base_index(), 0);
        EXPECT_EQ(t.size(), c.auto_bp ? 3 : 2);
        // The automatic insert leaves the opened file clean and without an undo step.
        EXPECT_FALSE(app.dirty());
        EXPECT_FALSE(app.doc().can_undo());
        base::IniStore store;
        store.load_file(ini);
        const std::optional<int> written = store.find_int("Base Points", "Insert List");
        EXPECT_EQ(written.value_or(0), c.insert_list_after);
        if (c.insert_list_after != 0) {
            EXPECT_EQ(app.settings().insert_list, c.insert_list_after);
        }
    }
    // The remembered place keeps all five fields.
    app::Settings s;
    s.set_flag(app::Flag::AutoBp, true);
    s.set_flag(app::Flag::ShowDistance, true);
    s.insert_list = 2;
    s.file = dir / "orvane.ini";
    app::AppState app(s);
    ASSERT_TRUE(app.open_file(csv, formats::kCsvUtf8));
    // "-73.50000" and "-33.25000" read as -7350000 and -3325000. The phone and memo come through
    // as well.
    EXPECT_EQ(app.table().row(0).fields, poi(u"Two", -7350000, -3325000, u"1 2", u"memo"));
}
