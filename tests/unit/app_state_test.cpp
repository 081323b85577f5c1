// The headless program state: command dispatch, command states, display options.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/format_registry.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::app;
using table::PoiFields;
using table::RowText;

namespace {

// Starts with kNew so every earlier row, undo step and file state is gone. The rows then go
// through append_bulk and finish_bulk, and the kind is set last. Tests that check dirty() and
// can_undo() straight after a load expect both to be false.
void load(AppState& app, std::vector<PoiFields> rows,
          table::TableKind kind = table::TableKind::Ordinary) {
    app.execute(cmd::kNew);
    for (auto& r : rows) app.table().append_bulk(std::move(r));
    app.table().finish_bulk();
    app.table().set_kind(kind);
}

// Coordinates are in hundred-thousandths of a degree, so 12150000 shows as "121.50000". Phone and
// memo stay empty.
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat) {
    return PoiFields{RowText(name, u"", u""), lon, lat};
}

// Records what the document tells its listeners.
struct Recorder : table::DocumentListener {
    // Each counter counts one listener call. The notation test expects notation and check_notation
    // to move together, one call of each per toggle.
    int notation = 0, unit = 0, order = 0, check_notation = 0;
    void page_notation_changed() override { ++notation; }
    void page_unit_changed() override { ++unit; }
    void page_display_order_changed() override { ++order; }
    void check_notation_changed() override { ++check_notation; }
};

}  // namespace

TEST(AppState, NotationTogglesChangeTextNotValues) {
    AppState app;
    Recorder rec;
    app.table().add_listener(&rec);
    load(app, {poi(u"a", 12150000, -3386000)});
    // Decimal notation is the default: 12150000 / 100000 gives 121.50000.
    EXPECT_EQ(app.cell_text(0, table::kColLongitude), u"121.50000");
    ASSERT_TRUE(app.execute(cmd::kDmsFormat));
    // 121.5° is 121° plus 0.5 × 60 = 30 minutes and no seconds.
    EXPECT_EQ(app.cell_text(0, table::kColLongitude), u"121° 30' 00.00\"");
    ASSERT_TRUE(app.execute(cmd::kCompassDirection));
    // -3386000 is -33.86°. The fraction 0.86 × 60 = 51.6 minutes, and 0.6 × 60 = 36 seconds. The
    // compass letter S replaces the minus sign.
    EXPECT_EQ(app.cell_text(0, table::kColLatitude), u"S 33° 51' 36.00\"");
    ASSERT_TRUE(app.execute(cmd::kDmsFormat));
    // Switching DMS off again leaves the compass notation on, so the letter stays in front of the
    // decimal value.
    EXPECT_EQ(app.cell_text(0, table::kColLatitude), u"S 33.86000");
    EXPECT_EQ(rec.notation, 3);
    EXPECT_EQ(rec.check_notation, 3);
    // The toggles change only the text shown. They leave the document clean, add no undo step and
    // keep the stored latitude.
    EXPECT_FALSE(app.dirty());
    EXPECT_FALSE(app.doc().can_undo());
    EXPECT_EQ(app.table().row(0).fields.lat, -3386000);
}

TEST(AppState, DistanceUnitAndModes) {
    AppState app;
    load(app, {poi(u"base", 0, 0), poi(u"b", 100, 0), poi(u"c", 300000, 0)});
    // The distance column starts hidden until kShowDistance is run.
    EXPECT_TRUE(app.column_hidden(table::kColDistance));
    ASSERT_TRUE(app.execute(cmd::kShowDistance));
    EXPECT_FALSE(app.column_hidden(table::kColDistance));
    EXPECT_TRUE(app.settings().flag(Flag::ShowDistance));
    EXPECT_EQ(app.table().base_index(), 0);
    // Adjacent distances are the default.
    EXPECT_EQ(app.cell_text(1, table::kColDistance), u"111    m");
    // Lon 100 is 0.001° east of the first row, about 111 m. In adjacent mode row 2 is measured
    // from row 1, 2.999° away, so it reads a little less than the base-mode 334.0 km below.
    EXPECT_EQ(app.cell_text(2, table::kColDistance), u"333.8  km");
    ASSERT_TRUE(app.execute(cmd::kBaseDistance));
    EXPECT_FALSE(app.settings().adjacent_distance);
    // Base mode measures every row from row 0, so row 2 is a full 3° away.
    EXPECT_EQ(app.cell_text(2, table::kColDistance), u"334.0  km");
    ASSERT_TRUE(app.execute(cmd::kMetricUnit));
    // kMetricUnit switches away from metres: the same distances read 364 ft and 207.5 mi. The base
    // row itself shows no distance.
    EXPECT_EQ(app.cell_text(1, table::kColDistance), u"364    ft");
    EXPECT_EQ(app.cell_text(2, table::kColDistance), u"207.5  mi");
    EXPECT_EQ(app.cell_text(0, table::kColDistance), u"");
    // The toggle is one undo step.
    ASSERT_TRUE(app.execute(cmd::kUndo));
    // A single undo after the mode and unit commands already hides the column. The settings flag
    // only catches up once sync_settings copies the table state into it.
    EXPECT_FALSE(app.table().show_distance());
    app.sync_settings();
    EXPECT_FALSE(app.settings().flag(Flag::ShowDistance));
}

// "Show Distance" is the user's option: undo and redo of its toggle switch it
// back and forth, so New and Open bring the column back only when it is on;
// an opened file measures from its first row as the toggle does; a phonebook
// hides the column without switching the option off.
TEST(AppState, ShowDistanceOptionFollowsUndoAndFiles) {
    test::TempDir dir;
    const std::string path = (dir / "a.ov2").string();
    const std::string phonebook = (dir / "b.txt").string();
    AppState app;
    // These rows carry a phone number, and the same rows are saved as a phonebook further down.
    auto phoned = [](std::u16string name, std::int32_t lon) {
        return PoiFields{RowText(name, u"0912 345", u""), lon, 0};
    };
    load(app, {phoned(u"base", 0), phoned(u"b", 100), phoned(u"c", 300000)});
    // The file is saved while the distance column is off.
    ASSERT_TRUE(app.save_as(path, formats::kOv2));

    ASSERT_TRUE(app.execute(cmd::kShowDistance));
    EXPECT_TRUE(app.settings().flag(Flag::ShowDistance));
    ASSERT_TRUE(app.execute(cmd::kUndo));
    EXPECT_FALSE(app.settings().flag(Flag::ShowDistance));
    ASSERT_TRUE(app.execute(cmd::kRedo));
    EXPECT_TRUE(app.settings().flag(Flag::ShowDistance));
    ASSERT_TRUE(app.execute(cmd::kUndo));
    // After the last undo the option is off, so neither New nor Open shows the column.
    ASSERT_TRUE(app.execute(cmd::kNew));
    EXPECT_TRUE(app.column_hidden(table::kColDistance));
    ASSERT_TRUE(app.open_file(path, formats::kOv2));
    EXPECT_TRUE(app.column_hidden(table::kColDistance));
    app.sync_settings();
    EXPECT_FALSE(app.settings().flag(Flag::ShowDistance));

    // On at start-up: the opened file's distances are there at once.
    app.settings().set_flag(Flag::ShowDistance, true);
    // With the option set directly in the settings, opening the file shows distances at once,
    // measured from row 0.
    ASSERT_TRUE(app.open_file(path, formats::kOv2));
    EXPECT_FALSE(app.column_hidden(table::kColDistance));
    EXPECT_EQ(app.table().base_index(), 0);
    EXPECT_EQ(app.cell_text(1, table::kColDistance), u"111    m");
    EXPECT_EQ(app.cell_text(2, table::kColDistance), u"333.8  km");

    // A phonebook hides the column; the option stays on for the next file.
    ASSERT_TRUE(app.save_as(phonebook, formats::kPhonebook));
    ASSERT_TRUE(app.open_file(phonebook, formats::kPhonebook));
    // Opening the phonebook switches the table kind, and that kind hides the distance column.
    // After sync_settings the option itself is still on, so reopening the ov2 file shows the
    // column again.
    ASSERT_EQ(app.table().kind(), table::TableKind::Phonebook);
    EXPECT_TRUE(app.column_hidden(table::kColDistance));
    app.sync_settings();
    EXPECT_TRUE(app.settings().flag(Flag::ShowDistance));
    ASSERT_TRUE(app.open_file(path, formats::kOv2));
    EXPECT_FALSE(app.column_hidden(table::kColDistance));
}

TEST(AppState, CommandStatesFollowTheDocument) {
    AppState app;
    struct Expect {
        int id;
        bool enabled;
    };
    // An empty ordinary list.
    for (Expect e : {Expect{cmd::kUndo, false},
                     {cmd::kRedo, false},
                     {cmd::kMoveUp, false},
                     {cmd::kSortAscending, false},
                     {cmd::kSortColumnAscending, false},
                     {cmd::kClearColumn, false},
                     {cmd::kLngFirst, true},
                     {cmd::kShowDistance, true},
                     {cmd::kAdjacentDistance, false}}) {
        // Every command in the list is checked against an empty ordinary table. Only the notation
        // and distance toggles are enabled there; the adjacent-distance mode is not.
        EXPECT_EQ(app.command_state(e.id).enabled, e.enabled) << "empty table, command " << e.id;
    }
    load(app, {poi(u"b", 0, 0), poi(u"a", 1, 1), poi(u"c", 2, 2)});
    // The middle row is selected so that both Move Up and Move Down have room.
    app.table().select_only(1);
    for (Expect e : {Expect{cmd::kMoveUp, true},
                     {cmd::kMoveDown, true},
                     {cmd::kSortAscending, true},
                     {cmd::kSortColumnAscending, true}}) {
        EXPECT_EQ(app.command_state(e.id).enabled, e.enabled)
            << "one row selected, command " << e.id;
    }
    // The distance column cannot be sorted here, because no base point has been set yet.
    app.doc().set_current_column(table::kColDistance);  // no base point yet
    EXPECT_FALSE(app.command_state(cmd::kSortColumnAscending).enabled);
    // With no current column, the column sort is disabled and executing it returns false.
    app.doc().set_current_column(-1);
    EXPECT_FALSE(app.command_state(cmd::kSortColumnDescending).enabled);
    EXPECT_FALSE(app.execute(cmd::kSortColumnDescending));

    // A phonebook cannot toggle coordinate or distance display.
    load(app,
         {poi(u"x", table::kNoCoord, table::kNoCoord), poi(u"y", table::kNoCoord, table::kNoCoord)},
         table::TableKind::Phonebook);
    // On a phonebook every coordinate and distance display toggle is disabled. The longitude
    // column is hidden and the memo column is titled as the icon column.
    for (int id : {cmd::kLngFirst, cmd::kDmsFormat, cmd::kShowDistance, cmd::kMetricUnit}) {
        EXPECT_FALSE(app.command_state(id).enabled) << "phonebook, command " << id;
    }
    EXPECT_TRUE(app.column_hidden(table::kColLongitude));
    EXPECT_EQ(app.column_title_id(table::kColMemo), str::kColIcon);
}

TEST(AppState, SortMoveUndoThroughCommands) {
    AppState app;
    // The ascending sort ignores case and compares the digits as numbers: p1, P2, P10.
    load(app, {poi(u"P10", 0, 0), poi(u"p1", 1, 1), poi(u"P2", 2, 2)});
    ASSERT_TRUE(app.execute(cmd::kSortAscending));
    EXPECT_EQ(app.table().row(0).name(), u"p1");
    EXPECT_EQ(app.table().row(2).name(), u"P10");
    EXPECT_TRUE(app.dirty());
    app.table().select_only(2);
    // P10, the last row after the sort, moves up one place.
    ASSERT_TRUE(app.execute(cmd::kMoveUp));
    EXPECT_EQ(app.table().row(1).name(), u"P10");
    ASSERT_TRUE(app.execute(cmd::kUndo));
    // Two undos reverse the move and then the sort, restoring the loaded order and a clean state.
    // A third undo has nothing left and returns false.
    ASSERT_TRUE(app.execute(cmd::kUndo));
    EXPECT_EQ(app.table().row(0).name(), u"P10");
    EXPECT_FALSE(app.dirty());
    EXPECT_FALSE(app.execute(cmd::kUndo));
    ASSERT_TRUE(app.execute(cmd::kRedo));
    // Redo reapplies the sort and marks the document dirty again.
    EXPECT_EQ(app.table().row(0).name(), u"p1");
    EXPECT_TRUE(app.dirty());
}

// The name sort follows the program's language: taken when the state is
// made, changed with the language, kept by New (which `sorted` runs first).
TEST(AppState, NameSortFollowsTheLanguage) {
    // The language is global, so the guard restores it for the tests that run later.
    struct LanguageGuard {
        strings::Language saved = strings::language();
        ~LanguageGuard() { strings::set_language(saved); }
    } guard;
    const std::vector<std::u16string> given = {u"林", u"王", u"二", u"一"};
    // Each call loads the rows through kNew, so this also checks that New keeps the state's sort
    // language.
    auto sorted = [&](AppState& app) {
        std::vector<PoiFields> rows;
        for (const auto& n : given) rows.push_back(poi(n, 0, 0));
        load(app, rows);
        EXPECT_TRUE(app.execute(cmd::kSortAscending));
        std::vector<std::u16string> out;
        for (const auto& r : app.table().rows()) out.emplace_back(r.name());
        return out;
    };
    // Code-point order: U+4E00, U+4E8C, U+6797, U+738B.
    const std::vector<std::u16string> code_points = {u"一", u"二", u"林", u"王"};
    // Stroke order: one, two, four and eight strokes, which puts 王 before 林.
    const std::vector<std::u16string> strokes = {u"一", u"二", u"王", u"林"};

    strings::set_language(strings::Language::ZhTW);
    AppState zh;
    // A state made under ZhTW sorts by strokes.
    EXPECT_EQ(sorted(zh), strokes);
    // AppState::set_language also changes the global language, which the next state made here
    // picks up.
    zh.set_language(strings::Language::En);
    EXPECT_EQ(strings::language(), strings::Language::En);
    EXPECT_EQ(sorted(zh), code_points);

    // The global language is En at this point, left so by zh.set_language.
    AppState en;
    EXPECT_EQ(sorted(en), code_points);
    en.set_language(strings::Language::ZhTW);
    EXPECT_EQ(strings::language(), strings::Language::ZhTW);
    EXPECT_EQ(sorted(en), strokes);
}

TEST(AppState, NewDocumentResetsEverything) {
    AppState app;
    load(app, {poi(u"a", 0, 0)}, table::TableKind::SpeedCamera);
    // A speed-camera list titles the phone column as the speed limit.
    EXPECT_EQ(app.column_title_id(table::kColPhone), str::kColSpeedLimit);
    app.file().path = "/tmp/x/cams.ov2";
    // The title drops the folders and the extension of the path.
    EXPECT_EQ(app.display_title(), "cams");
    // An edit left inside an open command still has to be discarded by New, together with its undo
    // step.
    app.doc().begin_command();
    app.doc().set_text(0, table::kColName, u"b");
    ASSERT_TRUE(app.execute(cmd::kNew));
    EXPECT_TRUE(app.table().empty());
    EXPECT_FALSE(app.dirty());
    EXPECT_FALSE(app.doc().can_undo());
    EXPECT_EQ(app.table().kind(), table::TableKind::Ordinary);
    // New brings back the ordinary kind, so the phone column gets its own title again.
    EXPECT_EQ(app.column_title_id(table::kColPhone), str::kColPhone);
    EXPECT_EQ(app.display_title(), strings::text(str::kUntitled));
}

// A set opened from the device has its name (decoded, dots kept) and no file;
// a file of its own, or a new document, takes the name's place.
TEST(AppState, DeviceSetIsNamedWithoutAFile) {
    AppState app;
    // display_name turns the device's stored name into the shown one. Only the final extension is
    // dropped, and an inner ".v2" stays.
    app.file().name = AppState::display_name("}J+O.v2 list.ov2");
    EXPECT_EQ(app.display_title(), "中.v2 list");
    app.file().path = "/tmp/x/own.ov2";
    // A file path takes priority over the device name for the title.
    EXPECT_EQ(app.display_title(), "own");
    app.file().path.clear();
    ASSERT_TRUE(app.execute(cmd::kNew));
    EXPECT_EQ(app.display_title(), strings::text(str::kUntitled));
}

TEST(AppState, DisplayOrderFollowsLngFirst) {
    AppState app;
    using A = std::array<int, 6>;
    // The default order puts column 5 first and column 2 before column 1.
    EXPECT_EQ(app.display_order(), (A{5, 0, 2, 1, 3, 4}));
    ASSERT_TRUE(app.execute(cmd::kLngFirst));
    // Lng First swaps columns 1 and 2 in the order and checks the command.
    EXPECT_EQ(app.display_order(), (A{5, 0, 1, 2, 3, 4}));
    EXPECT_TRUE(app.command_state(cmd::kLngFirst).checked);
}
