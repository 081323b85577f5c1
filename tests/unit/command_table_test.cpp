// The command table, the toolbar setting, and the command states with the
// edit commands dispatched through AppState.
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/commands.h"
#include "base/string_ids.h"
#include "table/clipboard.h"
#include "table/edit_commands.h"

using namespace orv;
using namespace orv::app;
using table::PoiFields;
using table::RowText;
using table::TableKind;

namespace {

// Phone and memo are left empty; these tests only care about names and coordinates.
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat) {
    return PoiFields{RowText(name, u"", u""), lon, lat};
}

// Running New first drops whatever an earlier load left, so one AppState can be loaded several
// times in a test; the kind is set only after finish_bulk.
void load(AppState& app, std::vector<PoiFields> rows, TableKind kind = TableKind::Ordinary) {
    app.execute(cmd::kNew);
    for (auto& r : rows) app.table().append_bulk(std::move(r));
    app.table().finish_bulk();
    app.table().set_kind(kind);
}

// Two rows with coordinates and a third with neither, so coordinate commands can be checked
// against a row that has none.
std::vector<PoiFields> three() {
    return {poi(u"a", 12150000, 2503000), poi(u"b", 12151000, 2504000),
            poi(u"c", table::kNoCoord, table::kNoCoord)};
}

// Records messages and answers duplicate questions from a script.
struct ScriptedUi : Ui {
    // One message the program showed: its string id and only its first argument.
    struct Message {
        int id;
        std::string arg;
    };
    std::vector<Message> messages;
    // The answer returned to every duplicate question; tests switch it to Drop before pasting.
    base::DuplicateChoice answer = base::DuplicateChoice::Keep;
    // Counts duplicate questions, one per duplicate found.
    int asked = 0;
    using orv::base::FileUi::message;
    // The third argument is ignored; an argument-less message records an empty arg.
    void message(int id, const std::vector<std::string>& args, bool) override {
        messages.push_back({id, args.empty() ? std::string() : args[0]});
    }
    base::DuplicateChoice ask_duplicate(std::u16string_view) override {
        ++asked;
        return answer;
    }
};

// Returns the ids of the table's commands belonging to m, in table order, which the menu tests
// compare against the menus' own item lists.
std::vector<int> ids_of(Menu m) {
    std::vector<int> out;
    for (const CommandInfo& c : command_table()) {
        if (c.menu == m) out.push_back(c.id);
    }
    return out;
}

}  // namespace

TEST(CommandTable, EveryMenuCommandOnce) {
    std::vector<int> ids;
    for (const CommandInfo& c : command_table()) ids.push_back(c.id);
    std::vector<int> expected;
    // Two unbroken id runs, 1000 to 1062 and 1203 to 1214, 75 commands in all; the table must hold
    // them in exactly this order with none repeated.
    for (int id = 1000; id <= 1062; ++id) expected.push_back(id);
    for (int id = 1203; id <= 1214; ++id) expected.push_back(id);
    EXPECT_EQ(ids, expected);  // in menu order, which is id order
    EXPECT_EQ(ids_of(Menu::File).back(), cmd::kExit);
    EXPECT_EQ(ids_of(Menu::Poi).front(), cmd::kUndo);
    EXPECT_EQ(ids_of(Menu::Position).front(), cmd::kMoveUp);
    EXPECT_EQ(ids_of(Menu::Tools).front(), cmd::kUpdateEphemeris);
    EXPECT_EQ(ids_of(Menu::Help).size(), 5u);
    for (const CommandInfo& c : command_table()) {
        EXPECT_FALSE(c.text_zh.empty()) << c.id;
        EXPECT_FALSE(c.text_en.empty()) << c.id;
    }
    // An id the table lacks gives nullptr rather than a default entry.
    EXPECT_EQ(find_command(9999), nullptr);
}

TEST(CommandTable, MenuPathsAndKeys) {
    using strings::Language;
    // The path joins the menu title and the command text with " > "; the access-key markers the
    // texts carry (see EveryMenuHasAccessKeys) do not appear, while the ellipsis stays.
    EXPECT_EQ(menu_path(cmd::kNew, Language::ZhTW), "檔案 > 開新檔案");
    EXPECT_EQ(menu_path(cmd::kOpen, Language::ZhTW), "檔案 > 開啟舊檔...");
    EXPECT_EQ(menu_path(cmd::kGoogleMaps, Language::ZhTW), "位置 > Google 地圖");
    EXPECT_EQ(menu_path(cmd::kCopy, Language::En), "POI > Copy POI");
    // An unknown id gives an empty path.
    EXPECT_EQ(menu_path(5, Language::En), "");
    const CommandInfo* cut = find_command(cmd::kCut);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->key, "Ctrl+X");
    EXPECT_EQ(cut->key2, "Shift+Del");
    EXPECT_EQ(find_command(cmd::kShowToolbar)->key, "Ctrl+Alt+T");
    EXPECT_EQ(find_command(cmd::kEditPoi)->key, "F2");
    // Enter is not registered as an accelerator because the table handles it itself; Ins is.
    EXPECT_FALSE(find_command(cmd::kAddPoi)->accelerator);  // Enter is the table's own key
    EXPECT_TRUE(find_command(cmd::kInsertPoi)->accelerator);

    // The tooltip strings carry the same keys.
    for (const CommandInfo& c : command_table()) {
        // Commands without a key, without an accelerator, or belonging only to the header menu are
        // skipped; every other tooltip must name its key in parentheses, for example "(Ctrl+X)".
        if (c.key.empty() || !c.accelerator || c.menu == Menu::Header) continue;
        const std::string tip = strings::text(strings::Language::En, str::tip_for_command(c.id));
        EXPECT_NE(tip.find("(" + std::string(c.key) + ")"), std::string::npos)
            << c.id << " " << tip;
    }

    // Keys that edit text inside the map pane.
    for (const char* k :
         {"Del", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Shift+Del", "Ctrl+Ins", "Shift+Ins"}) {
        // Delete, cut, copy and paste in both key styles are left to the map pane's text while it
        // has focus.
        EXPECT_FALSE(key_active_in_map_pane(k)) << k;
    }
    // These keys still reach the commands while the map pane has focus.
    for (const char* k : {"Ctrl+Z", "Ins", "F2", "Ctrl+A"}) EXPECT_TRUE(key_active_in_map_pane(k));
}

// The default bar has 61 entries: 10 separators and 51 image buttons whose images run 0 to 50 in
// order with none skipped or repeated.
TEST(CommandTable, DefaultToolbar) {
    const auto buttons = default_toolbar();
    ASSERT_EQ(buttons.size(), 61u);
    std::vector<int> images;
    int separators = 0;
    for (const ToolbarButton& b : buttons) {
        if (b.separator()) {
            ++separators;
        } else {
            images.push_back(b.image);
        }
    }
    EXPECT_EQ(separators, 10);
    std::vector<int> in_order(51);
    for (int i = 0; i < 51; ++i) in_order[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(images, in_order);  // images 0..50 in order, once each
    // The sixth entry is the first separator; the last is the About button with image 50.
    EXPECT_TRUE(buttons[5].separator());
    EXPECT_EQ(buttons[60], (ToolbarButton{50, cmd::kAbout}));
    EXPECT_EQ(command_image(cmd::kPaste), 23);
    EXPECT_EQ(command_image(cmd::kQueryCoordinates), 24);

    // The main-menu commands without an image.
    std::set<int> without;
    // Header-menu commands are left out; the twelve main-menu commands listed below have no
    // toolbar image (command_image below zero).
    for (const CommandInfo& c : command_table()) {
        if (c.menu != Menu::Header && command_image(c.id) < 0) without.insert(c.id);
    }
    EXPECT_EQ(without, (std::set<int>{1013, 1025, 1026, 1037, 1038, 1048, 1049, 1050, 1051, 1052,
                                      1053, 1056}));
}

TEST(CommandTable, ToolbarSetting) {
    auto images = [](const std::vector<ToolbarButton>& bs) {
        std::vector<int> out;
        for (const ToolbarButton& b : bs) out.push_back(b.image);
        return out;
    };
    // Numbers above 51, duplicates and text are left out.
    EXPECT_EQ(images(parse_toolbar_setting("0 1 51 1 60 23 x -3 7.5 51  50")),
              (std::vector<int>{0, 1, 51, 23, 51, 50}));
    EXPECT_EQ(parse_toolbar_setting("23")[0].command, cmd::kPaste);
    // An empty or blank setting gives no buttons rather than the default bar.
    EXPECT_TRUE(parse_toolbar_setting("").empty());
    EXPECT_TRUE(parse_toolbar_setting("   ").empty());

    // Writing the default bar and parsing it back must give the same buttons; its sixth number is
    // 51, standing for the separator at buttons[5].
    const std::vector<ToolbarButton> defaults(default_toolbar().begin(), default_toolbar().end());
    const std::string written = toolbar_setting(defaults);
    EXPECT_EQ(written.substr(0, 17), "0 1 2 3 4 51 5 6 ");
    EXPECT_EQ(parse_toolbar_setting(written), defaults);

    // Too long a list is cut after the last whole number that fits.
    std::vector<ToolbarButton> many(100, ToolbarButton{});
    // A hundred default buttons are separators, each written as "51"; 84 of them take 84 x 2 + 83
    // = 251 characters, and an 85th would need 254.
    const std::string cut = toolbar_setting(many);
    EXPECT_LE(cut.size(), kMaxToolbarSetting);
    EXPECT_EQ(cut.size(), 251u);  // 84 separators: 84 x 2 digits + 83 blanks
    // The cut falls after a whole number, never leaving a trailing blank.
    EXPECT_NE(cut.back(), ' ');

    Settings s;
    // Default settings give the full 61-button default bar.
    EXPECT_EQ(toolbar_buttons(s).size(), 61u);
    s.toolbar_button = "13 14";
    // Each number is an image, and the image decides the command: 13 is Undo, 14 is Redo.
    EXPECT_EQ(toolbar_buttons(s), (std::vector<ToolbarButton>{{13, cmd::kUndo}, {14, cmd::kRedo}}));
    // The header context menu starts with the same item as the header menu, which the menu test
    // below checks in full.
    EXPECT_EQ(context_menu(ContextMenu::ListView).size(), 28u);
    EXPECT_EQ(context_menu(ContextMenu::Header).front(), cmd::kLngFirst);
}

// Every menu the program shows, with a name for failure messages.
struct NamedMenu {
    // Shown by SCOPED_TRACE so a failure names the menu.
    const char* name;
    // The menu's item ids, including separators and the recent-files slot.
    std::span<const int> items;
};
// The six menus of the command table plus the four context menus; Header is listed here though it
// is not on the menu bar.
std::vector<NamedMenu> every_menu() {
    return {{"File", menu_items(Menu::File)},
            {"POI", menu_items(Menu::Poi)},
            {"Position", menu_items(Menu::Position)},
            {"Tools", menu_items(Menu::Tools)},
            {"Help", menu_items(Menu::Help)},
            {"Header", menu_items(Menu::Header)},
            {"toolbar context", context_menu(ContextMenu::Toolbar)},
            {"header context", context_menu(ContextMenu::Header)},
            {"table context", context_menu(ContextMenu::ListView)},
            {"window", context_menu(ContextMenu::Window)}};
}

// Every menu must be non-empty, start and end with a command, have no two separators in a row and
// no command twice, and name only known commands; the recent-files slot appears once in all menus
// together.
TEST(Menus, DescriptionIsWellFormed) {
    int recent_places = 0;
    for (const NamedMenu& m : every_menu()) {
        SCOPED_TRACE(m.name);
        ASSERT_FALSE(m.items.empty());
        EXPECT_NE(m.items.front(), kMenuSeparator) << "separator first";
        EXPECT_NE(m.items.back(), kMenuSeparator) << "separator last";
        std::set<int> seen;
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            const int id = m.items[i];
            if (id == kMenuSeparator) {
                EXPECT_NE(m.items[i - 1], kMenuSeparator) << "two separators at item " << i;
            } else if (id == kMenuRecentFiles) {
                ++recent_places;
            } else {
                EXPECT_NE(find_command(id), nullptr) << "unknown command " << id;
                EXPECT_TRUE(seen.insert(id).second) << "command " << id << " twice";
            }
        }
    }
    EXPECT_EQ(recent_places, 1);
    // The recent files follow a separator and precede a command.
    const auto file = menu_items(Menu::File);
    // The recent-files list sits between a separator and the name query command in the File menu.
    const auto recent = std::find(file.begin(), file.end(), kMenuRecentFiles);
    ASSERT_NE(recent, file.end());
    EXPECT_EQ(*(recent - 1), kMenuSeparator);
    EXPECT_EQ(*(recent + 1), cmd::kQueryName);

    // The menu bar shows every menu command once, each in the pop-up its
    // entry names, in the order of the command table.
    EXPECT_EQ(std::vector<Menu>(menu_bar().begin(), menu_bar().end()),
              (std::vector<Menu>{Menu::File, Menu::Poi, Menu::Position, Menu::Tools, Menu::Help}));
    // Dropping separators and the recent-files slot, each menu must list exactly the table's
    // commands of that menu in table order, so adding a command to the table without its menu
    // item, or the reverse, fails here.
    for (Menu m : {Menu::File, Menu::Poi, Menu::Position, Menu::Tools, Menu::Help, Menu::Header}) {
        std::vector<int> listed;
        for (int id : menu_items(m)) {
            if (id != kMenuSeparator && id != kMenuRecentFiles) listed.push_back(id);
        }
        EXPECT_EQ(listed, ids_of(m)) << menu_title(m, strings::Language::En);
    }
    // The header menu and its context menu must hold the same items in the same order.
    const auto header = menu_items(Menu::Header);
    const auto header_context = context_menu(ContextMenu::Header);
    EXPECT_TRUE(
        std::equal(header.begin(), header.end(), header_context.begin(), header_context.end()));

    // Separators where the main menus have always had them.
    const int S = kMenuSeparator;
    std::vector<int> before_separators;
    // Collects the item after each separator across the menu-bar pop-ups; the 18 expected entries
    // pin where every separator stands.
    for (Menu m : menu_bar()) {
        const auto items = menu_items(m);
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (items[i - 1] == S) before_separators.push_back(items[i]);
        }
    }
    EXPECT_EQ(before_separators,
              (std::vector<int>{1005, 1008, kMenuRecentFiles, 1013, 1016, 1022, 1025, 1027, 1029,
                                1033, 1037, 1041, 1043, 1045, 1048, 1054, 1057, 1062}));

    // The window menu: the three bars, a separator, closing the window.
    const std::vector<int> window(context_menu(ContextMenu::Window).begin(),
                                  context_menu(ContextMenu::Window).end());
    // Three bar toggles, a separator, then Exit.
    EXPECT_EQ(window, (std::vector<int>{cmd::kShowMenuBar, cmd::kShowToolbar, cmd::kShowStatusBar,
                                        S, cmd::kExit}));
}

// The items with a check mark are exactly the commands whose state can be
// checked: each is checked in one of the states below and unchecked in
// another, and no other command is ever checked.
TEST(Menus, CheckableItemsAreTheToggles) {
    // Every flag, the table background, the check window and the distance
    // column on or off; distances to the adjacent POI or to the base point.
    std::vector<std::unique_ptr<AppState>> states;
    // Four states: everything on or everything off, each with distances measured to the adjacent
    // POI or to the base point, so each of the two distance modes is checked in one pair and
    // unchecked in the other.
    for (bool on : {true, false}) {
        for (bool adjacent : {true, false}) {
            Settings settings;
            for (int f = 0; f < kFlagCount; ++f) settings.set_flag(static_cast<Flag>(f), on);
            settings.font.use_bkgnd = on;
            // The background only counts as on with a file name as well as the flag, as
            // ToolsAndCheckMarks shows.
            settings.font.bkgnd = on ? "paper.bmp" : "";
            auto app = std::make_unique<AppState>(settings);
            app->host.check_window_open = on;
            app->table().set_show_distance(on);
            app->table().set_adjacent(adjacent);
            states.push_back(std::move(app));
        }
    }
    std::set<int> checkable, toggles;
    for (const CommandInfo& c : command_table()) {
        if (c.checkable) checkable.insert(c.id);
        int checked = 0;
        for (const auto& app : states) checked += command_state(*app, c.id).checked ? 1 : 0;
        // A command that is checked in some states but not all is a toggle; one checked in all
        // four would not count.
        if (checked > 0 && checked < static_cast<int>(states.size())) toggles.insert(c.id);
        // A command without a check mark must never be checked in any state.
        if (!c.checkable) {
            EXPECT_EQ(checked, 0) << "command " << c.id << " is checked";
        }
    }
    // Checkable and toggling must be the same set, and it must be exactly these 14 commands.
    EXPECT_EQ(checkable, toggles);
    EXPECT_EQ(
        checkable,
        (std::set<int>{cmd::kCheckPois, cmd::kShowMenuBar, cmd::kShowToolbar, cmd::kLargeToolbar,
                       cmd::kWrapToolbar, cmd::kTableBackground, cmd::kShowStatusBar,
                       cmd::kLngFirst, cmd::kDmsFormat, cmd::kCompassDirection, cmd::kShowDistance,
                       cmd::kMetricUnit, cmd::kAdjacentDistance, cmd::kBaseDistance}));
}

TEST(CommandStates, EmptyOneSelectedAndPhonebook) {
    AppState app;
    // An in-memory clipboard lets the test put formats on it directly through its data map.
    table::MemoryClipboard clip;
    app.set_clipboard(&clip);
    struct Expect {
        int id;
        bool enabled;
    };
    // The label in each failure message names the situation, since the same command ids are
    // checked in several.
    auto check = [&](const char* what, std::initializer_list<Expect> list) {
        for (Expect e : list) {
            EXPECT_EQ(app.command_state(e.id).enabled, e.enabled) << what << ", command " << e.id;
        }
    };
    // With no rows only New, Add and the distance toggle are enabled here; everything that needs
    // rows, a selection or clipboard content is off.
    check("empty table", {{cmd::kNew, true},
                          {cmd::kSave, false},
                          {cmd::kSaveAs, false},
                          {cmd::kExport, false},
                          {cmd::kAddPoi, true},
                          {cmd::kInsertPoi, false},
                          {cmd::kEditPoi, false},
                          {cmd::kDeletePoi, false},
                          {cmd::kCut, false},
                          {cmd::kCopy, false},
                          {cmd::kPaste, false},
                          {cmd::kCopyCoordinates, false},
                          {cmd::kPasteCoordinates, false},
                          {cmd::kSelectAll, false},
                          {cmd::kInvertSelection, false},
                          {cmd::kSortAscending, false},
                          {cmd::kShowDistance, true}});

    load(app, three());
    app.table().select_only(1);
    // Marking the document modified is what enables Save; the rows alone would not.
    app.doc().set_modified(true);
    check("one row selected", {{cmd::kSave, true},
                               {cmd::kSaveAs, true},
                               {cmd::kExport, true},
                               {cmd::kInsertPoi, true},
                               {cmd::kEditPoi, true},
                               {cmd::kDeletePoi, true},
                               {cmd::kCut, true},
                               {cmd::kCopy, true},
                               {cmd::kPaste, false},  // nothing on the clipboard
                               {cmd::kCopyCoordinates, true},
                               {cmd::kPasteCoordinates, false},
                               {cmd::kSelectAll, true},
                               {cmd::kInvertSelection, true},
                               {cmd::kMoveUp, true},
                               {cmd::kMoveDown, true},
                               {cmd::kSortAscending, true}});
    // Adding row 2 to the selection turns off the commands that act on one row, and moving up a
    // multi-row selection is disabled too.
    app.table().select(2, true);
    check("two rows selected", {{cmd::kInsertPoi, false},
                                {cmd::kEditPoi, false},
                                {cmd::kCopyCoordinates, false},
                                {cmd::kDeletePoi, true},
                                {cmd::kMoveUp, false}});
    // Plain text on the clipboard enables pasting coordinates, not pasting POIs.
    clip.data[std::string(table::kMimeText)] = "25, 121";
    check("text on the clipboard", {{cmd::kPasteCoordinates, true}, {cmd::kPaste, false}});
    // Even an empty record list in the POI format enables Paste, and with POI records present
    // coordinate paste is disabled although the text is still there.
    clip.data[std::string(table::kMimePoi)] = table::encode_records({});
    check("POIs on the clipboard", {{cmd::kPasteCoordinates, false}, {cmd::kPaste, true}});

    // A phonebook has no coordinates, so coordinate commands, longitude-first and the distance
    // column are off; copy and paste still work with the POI records already on the clipboard.
    load(app, three(), TableKind::Phonebook);
    app.table().select_only(0);
    check("phonebook", {{cmd::kCopyCoordinates, false},
                        {cmd::kPasteCoordinates, false},
                        {cmd::kCopy, true},
                        {cmd::kPaste, true},
                        {cmd::kLngFirst, false},
                        {cmd::kShowDistance, false}});

    load(app, three(), TableKind::SpeedCamera);
    // A speed-camera table does not accept the ordinary POI format.
    check("speed cameras with POIs on the clipboard", {{cmd::kPaste, false}});
    // The sibling format's mere presence enables Paste; its content "x" is not decoded to decide
    // the state.
    clip.data[std::string(table::kMimeSibling)] = "x";
    check("sibling POIs on the clipboard", {{cmd::kPaste, true}});

    // One row that is only the pinned base point is no saveable content.
    load(app, {poi(u"home", 1, 1)});
    // A single pinned base-point row does not count as content, so Save stays off even when
    // modified.
    app.table().set_pinned(true);
    app.doc().set_modified(true);
    check("pinned row alone", {{cmd::kSave, false}, {cmd::kSaveAs, false}});

    // Without a clipboard nothing can be pasted.
    app.set_clipboard(nullptr);
    // A null clipboard disables both paste commands whatever was on the old one.
    check("no clipboard", {{cmd::kPaste, false}, {cmd::kPasteCoordinates, false}});
}

TEST(CommandStates, ToolsAndCheckMarks) {
    AppState app;
    app.settings().set_flag(Flag::ShowToolbar, true);
    app.settings().set_flag(Flag::LargeToolbar, true);
    EXPECT_TRUE(app.command_state(cmd::kLargeToolbar).enabled);
    EXPECT_TRUE(app.command_state(cmd::kLargeToolbar).checked);
    EXPECT_TRUE(app.command_state(cmd::kShowToolbar).checked);
    app.settings().set_flag(Flag::ShowToolbar, false);
    // With the toolbar hidden its four related commands are disabled, but showing it again stays
    // enabled.
    for (int id :
         {cmd::kLargeToolbar, cmd::kWrapToolbar, cmd::kToolbarBackground, cmd::kCustomizeToolbar}) {
        EXPECT_FALSE(app.command_state(id).enabled) << id;
    }
    EXPECT_TRUE(app.command_state(cmd::kShowToolbar).enabled);
    EXPECT_FALSE(app.command_state(cmd::kTableBackground).checked);
    // The background check needs both the use flag and a file name.
    app.settings().font.use_bkgnd = true;
    app.settings().font.bkgnd = "/tmp/tile.png";
    EXPECT_TRUE(app.command_state(cmd::kTableBackground).checked);
    EXPECT_TRUE(app.command_state(cmd::kTableBackground).enabled);
}

TEST(CommandStates, AddToRouteNeedsSelectedRowsAnOrdinaryListAndTheRouteEditor) {
    AppState app;
    load(app, three());
    app.table().select_only(0);
    // Adding to a route needs the sibling window, at least one selected row and an ordinary table;
    // each requirement is removed in turn below.
    EXPECT_FALSE(app.command_state(cmd::kAddRoute).enabled);  // no route editor running
    app.host.sibling_window = true;
    EXPECT_TRUE(app.command_state(cmd::kAddRoute).enabled);
    app.table().select_all(false);
    EXPECT_FALSE(app.command_state(cmd::kAddRoute).enabled);
    app.table().select_only(1);
    app.table().set_kind(table::TableKind::SpeedCamera);
    EXPECT_FALSE(app.command_state(cmd::kAddRoute).enabled);
    // The drive-device commands follow their own rules.
    for (int id : {cmd::kOpenFavorites, cmd::kUpdateEphemeris})
        EXPECT_TRUE(app.command_state(id).enabled) << id;
    // An unknown id is disabled, not an error.
    EXPECT_FALSE(app.command_state(12345).enabled);
}

TEST(AppEditCommands, AddInsertAndEditAskForTheEditor) {
    AppState app;
    load(app, three());
    // Adding asks the editor for a new row at the end (index 3 after three rows), starting in the
    // name column; the request can be taken once.
    ASSERT_TRUE(app.execute(cmd::kAddPoi));
    auto req = app.take_edit_request();
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->row, 3);
    EXPECT_EQ(req->column, table::kColName);
    EXPECT_FALSE(app.take_edit_request().has_value());  // taken once
    // Cancelling the edit of the added row removes it again, leaving three rows.
    table::cancel(app.doc(), req->row);
    EXPECT_EQ(app.table().size(), 3);

    app.table().select_only(1);
    // With the distance column current, editing starts in the name column instead; a latitude
    // column is kept as it is.
    app.doc().set_current_column(table::kColDistance);
    ASSERT_TRUE(app.execute(cmd::kEditPoi));
    req = app.take_edit_request();
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->row, 1);
    EXPECT_EQ(req->column, table::kColName);
    app.doc().set_current_column(table::kColLatitude);
    ASSERT_TRUE(app.execute(cmd::kEditPoi));
    EXPECT_EQ(app.take_edit_request()->column, table::kColLatitude);

    // Inserting puts the new row at the selected row's index; committing a name to it applies and
    // marks the document dirty.
    ASSERT_TRUE(app.execute(cmd::kInsertPoi));
    req = app.take_edit_request();
    ASSERT_TRUE(req.has_value());
    EXPECT_EQ(req->row, 1);
    const auto commit = table::commit(app.doc(), req->row, req->column, u"New", app.edit_options());
    EXPECT_EQ(commit.status, table::CommitStatus::Applied);
    EXPECT_TRUE(app.dirty());
}

TEST(AppEditCommands, ClipboardCommandsReportTheirMessages) {
    AppState app;
    ScriptedUi ui;
    app.set_ui(&ui);
    table::MemoryClipboard clip;
    load(app, three());
    app.table().select_only(0);

    // No clipboard, or a busy one: the message, and cut deletes nothing.
    ASSERT_TRUE(app.execute(cmd::kCut));
    app.set_clipboard(&clip);
    clip.busy = true;
    ASSERT_TRUE(app.execute(cmd::kCopy));
    ASSERT_TRUE(app.execute(cmd::kCopyCoordinates));
    ASSERT_EQ(ui.messages.size(), 3u);
    for (const auto& m : ui.messages) EXPECT_EQ(m.id, str::kMsgClipboardBusy);
    EXPECT_EQ(app.table().size(), 3);
    clip.busy = false;

    // Copy all and paste them back with "Check Name": three duplicates
    // dropped, reported with their number.
    ui.messages.clear();
    ASSERT_TRUE(app.execute(cmd::kSelectAll));
    ASSERT_TRUE(app.execute(cmd::kCopy));
    // With name checking on and Drop as answer, pasting the three copied rows asks once for each,
    // drops all three and shows one message whose argument is their count; the table is unchanged
    // and stays clean.
    app.settings().set_flag(Flag::CheckName, true);
    ui.answer = base::DuplicateChoice::Drop;
    ASSERT_TRUE(app.execute(cmd::kPaste));
    EXPECT_EQ(ui.asked, 3);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].id, str::kMsgDuplicatesDropped);
    EXPECT_EQ(ui.messages[0].arg, "3");
    EXPECT_EQ(app.table().size(), 3);
    EXPECT_FALSE(app.dirty());

    // Copy coordinates and paste them onto another row.
    app.table().select_only(0);
    ASSERT_TRUE(app.execute(cmd::kCopyCoordinates));
    // The coordinate text puts latitude first with hemisphere letters and five decimals.
    EXPECT_EQ(clip.data.at(std::string(table::kMimeText)), "N 25.03000, E 121.50000");
    app.table().select_only(2);
    // Row 2 had no coordinates; pasting gives it row 0's, and Undo returns it to kNoCoord.
    ASSERT_TRUE(app.execute(cmd::kPasteCoordinates));
    EXPECT_EQ(app.table().row(2).fields.lon, 12150000);
    EXPECT_EQ(app.table().row(2).fields.lat, 2503000);
    ASSERT_TRUE(app.execute(cmd::kUndo));
    EXPECT_EQ(app.table().row(2).fields.lon, table::kNoCoord);

    // Inverting the selection of row 2 selects rows 0 and 1, so deleting leaves one row.
    ASSERT_TRUE(app.execute(cmd::kInvertSelection));
    ASSERT_TRUE(app.execute(cmd::kDeletePoi));
    EXPECT_EQ(app.table().size(), 1);
}

namespace {
// The access key of a menu text: the letter after its single "&" ("&&" is a
// plain "&"); 0 when it has none, -1 when it has more than one.
int access_key(std::string_view text) {
    int key = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        // "&&" is a literal ampersand: skip both characters.
        if (i + 1 < text.size() && text[i + 1] == '&') {
            ++i;
            continue;
        }
        // A second key, or an "&" as the last character, makes the text malformed.
        if (key != 0 || i + 1 >= text.size()) return -1;
        // Upper-cased, so "&s" and "(&S)" give the same key.
        key = std::toupper(static_cast<unsigned char>(text[i + 1]));
    }
    return key;
}
}  // namespace

// Every pop-up of the menu bar and every item of the menus reached from the
// keyboard has an access key in both languages: the Chinese texts carry the
// English letter as "(&F)", before an ellipsis; the pop-ups' keys differ.
TEST(CommandTable, EveryMenuHasAccessKeys) {
    using strings::Language;
    for (Language lang : {Language::En, Language::ZhTW}) {
        std::set<int> titles;
        for (Menu m : menu_bar()) {
            // Each language's menu-bar titles need an access key, and no two pop-ups may share
            // one.
            const int key = access_key(menu_title(m, lang));
            EXPECT_GT(key, 0) << menu_title(m, lang);
            EXPECT_TRUE(titles.insert(key).second) << menu_title(m, lang);
        }
    }
    for (const CommandInfo& c : command_table()) {
        const int en = access_key(c.text_en);
        EXPECT_GT(en, 0) << c.id << " " << c.text_en;
        // The Chinese text must use the same letter as the English one.
        EXPECT_EQ(access_key(c.text_zh), en) << c.id << " " << c.text_zh;
        // Built from the upper-cased English key, so the Chinese text must hold the letter in
        // upper case, as in "(&S)".
        const std::string letter = std::string("(&") + static_cast<char>(en) + ")";
        const std::string_view zh = c.text_zh;
        const std::size_t at = zh.find(letter);
        ASSERT_NE(at, std::string_view::npos) << c.id;
        const std::string_view rest = zh.substr(at + letter.size());
        // Only nothing or "..." may follow the letter.
        EXPECT_TRUE(rest.empty() || rest == "...") << c.id << " " << c.text_zh;
    }
    EXPECT_EQ(menu_path(cmd::kSaveAs, Language::En), "File > Save As...");
}

// Dialogs opened by a command carry its name: no access key, no ellipsis.
TEST(CommandTable, DialogTitles) {
    using strings::Language;
    // Dialog titles drop the access key and the ellipsis; an unknown id gives an empty title.
    EXPECT_EQ(dialog_title(cmd::kTableFont, Language::En), "Table Font");
    EXPECT_EQ(dialog_title(cmd::kTableFont, Language::ZhTW), "表格字型");
    EXPECT_EQ(dialog_title(cmd::kToolbarBackground, Language::ZhTW), "工具列背景");
    EXPECT_EQ(dialog_title(cmd::kCustomizeToolbar, Language::En), "Toolbar Buttons");
    EXPECT_EQ(dialog_title(cmd::kAbout, Language::En), "About Orvane");
    EXPECT_EQ(dialog_title(cmd::kNew, Language::ZhTW), "開新檔案");
    EXPECT_EQ(dialog_title(5, Language::En), "");
}

TEST(CommandTable, PlainMenuTexts) {
    struct C {
        const char* text;
        const char* plain;
    } cases[] = {
        {"顯示功能表列(&M)", "顯示功能表列"},
        {"&Show Menu Bar", "Show Menu Bar"},
        {"Save &As...", "Save As..."},
        {"Copy (Ctrl+C) now (&C)", "Copy  now"},
        {"Fish && Chips", "Fish & Chips"},
        {"Half (open", "Half (open"},
        {"(&X)", ""},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plain_menu_text(c.text), c.plain);
    }
    // The window menu: show menu bar, toolbar and status bar, each with a
    // menu item of its own.
    const std::span<const int> window = context_menu(ContextMenu::Window);
    // Only the items before the first separator are the bar toggles.
    const std::vector<int> items(window.begin(), std::find(window.begin(), window.end(), kMenuSeparator));
    EXPECT_EQ(items, (std::vector<int>{cmd::kShowMenuBar, cmd::kShowToolbar, cmd::kShowStatusBar}));
    for (int id : items) EXPECT_NE(find_command(id), nullptr);
}
