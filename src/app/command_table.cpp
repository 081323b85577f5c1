/*
 * Holds the program's fixed command list with Chinese and English menu texts and shortcut keys. It
 * also holds the menus and context menus as lists of command ids, and the default toolbar. Lookups
 * by id search kCommands linearly, and menu_path and dialog_title build their display strings
 * through plain_menu_text. The toolbar setting is a space-separated list of image numbers:
 * parse_toolbar_setting maps it back to default-toolbar buttons and toolbar_setting writes it out.
 * command_state builds a Facts snapshot of the table, document, settings and host, then asks the
 * group rules in turn for a command's enabled and checked state.
 */
#include "app/command_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "app/commands.h"
#include "app/recent_files.h"
#include "table/clipboard.h"
#include "table/edit_commands.h"

namespace orv::app {

using table::TableKind;

namespace {

// A command whose menu item shows a check mark.
constexpr CommandInfo toggle(CommandInfo info) {
    info.checkable = true;
    return info;
}

// Each entry gives id, menu, Chinese text, English text and then up to two shortcut key names. The
// main-menu ids run from 1000 to 1062 and the header ids from 1203 to 1214. Ids must stay unique,
// because find_command returns the first match.
constexpr std::array kCommands = std::to_array<CommandInfo>({
    // 檔案
    {1000, Menu::File, "開新檔案(&N)", "&New File", "Ctrl+N", ""},
    {1001, Menu::File, "開啟舊檔(&O)...", "&Open File...", "Ctrl+O", ""},
    {1002, Menu::File, "開啟最愛(&F)...", "Open &Favorites...", "Alt+R", ""},
    {1003, Menu::File, "開啟裝置(&D)...", "Open from &Device...", "Alt+D", ""},
    {1004, Menu::File, "轉儲裝置(&U)...", "D&ump Device Screenshots...", "Alt+I", ""},
    {1005, Menu::File, "儲存檔案(&S)", "&Save File", "Ctrl+S", ""},
    {1006, Menu::File, "另存新檔(&A)...", "Save &As...", "Alt+S", ""},
    {1007, Menu::File, "儲存裝置(&I)...", "Save to Dev&ice...", "Alt+U", ""},
    {1008, Menu::File, "匯入檔案(&M)...", "I&mport File...", "Ctrl+I", ""},
    {1009, Menu::File, "匯出檔案(&E)...", "&Export File...", "Ctrl+E", ""},
    {1010, Menu::File, "查詢名稱(&L)...", "&Look Up Name...", "Alt+N", ""},
    {1011, Menu::File, "轉換名稱(&T)...", "Conver&t Names...", "Ctrl+T", ""},
    {1012, Menu::File, "轉換格式(&R)...", "Convert Fo&rmat...", "Alt+B", ""},
    {1013, Menu::File, "結束(&X)", "E&xit", "Alt+F4", "", false},
    // 景點
    {1014, Menu::Poi, "復原(&U)", "&Undo", "Ctrl+Z", ""},
    {1015, Menu::Poi, "重複(&R)", "&Redo", "Ctrl+Y", ""},
    {1016, Menu::Poi, "新增景點(&A)", "&Add POI", "Enter", "", false},
    {1017, Menu::Poi, "插入景點(&I)", "&Insert POI", "Ins", ""},
    {1018, Menu::Poi, "合併欄位(&M)...", "&Merge Fields...", "Ctrl+W", ""},
    {1019, Menu::Poi, "編輯景點(&E)", "&Edit POI", "F2", ""},
    {1020, Menu::Poi, "刪除景點(&D)", "&Delete POI", "Del", ""},
    {1021, Menu::Poi, "清除欄位(&L)...", "C&lear Fields...", "Ctrl+L", ""},
    {1022, Menu::Poi, "剪下景點(&T)", "Cu&t POI", "Ctrl+X", "Shift+Del"},
    {1023, Menu::Poi, "複製景點(&C)", "&Copy POI", "Ctrl+C", "Ctrl+Ins"},
    {1024, Menu::Poi, "貼上景點(&P)", "&Paste POI", "Ctrl+V", "Shift+Ins"},
    {1025, Menu::Poi, "複製座標(&Y)", "Cop&y Coordinates", "Alt+C", ""},
    {1026, Menu::Poi, "貼上座標(&N)", "Paste Coordi&nates", "Alt+V", ""},
    {1027, Menu::Poi, "查詢座標(&O)", "Look Up C&oordinates", "Alt+Q", ""},
    {1028, Menu::Poi, "查詢地址(&S)", "Look Up Addre&ss", "Alt+A", ""},
    {1029, Menu::Poi, "尋找景點(&F)...", "&Find POI...", "Ctrl+F", ""},
    {1030, Menu::Poi, "找下一個(&X)", "Find Ne&xt", "F3", ""},
    {1031, Menu::Poi, "取代景點(&L)...", "Rep&lace POI...", "Ctrl+H", ""},
    {1032, Menu::Poi, "取代目標(&H)", "Replace Matc&h", "F4", ""},
    {1033, Menu::Poi, "調整座標(&J)", "Ad&just Coordinates", "Alt+M", ""},
    toggle({1034, Menu::Poi, "檢查景點(&K)...", "Chec&k POIs...", "Ctrl+G", ""}),
    {1035, Menu::Poi, "新增最愛(&V)", "Add Fa&vorite", "Ctrl+R", ""},
    {1036, Menu::Poi, "新增行程(&U)", "Add to Ro&ute", "Alt+X", ""},
    {1037, Menu::Poi, "全部選取(&S)", "&Select All", "Ctrl+A", ""},
    {1038, Menu::Poi, "反向選取(&V)", "In&vert Selection", "Ctrl+B", ""},
    // 位置
    {1039, Menu::Position, "往上移動(&U)", "Move &Up", "Ctrl+U", ""},
    {1040, Menu::Position, "往下移動(&D)", "Move &Down", "Ctrl+D", ""},
    {1041, Menu::Position, "設基準點(&B)", "Set &Base Point", "Ctrl+P", ""},
    {1042, Menu::Position, "我的基準點(&M)...", "&My Base Points...", "Ctrl+M", ""},
    {1043, Menu::Position, "由小到大(&A)", "Sort &Ascending", "Ctrl+J", ""},
    {1044, Menu::Position, "由大到小(&N)", "Sort Desce&nding", "Ctrl+K", ""},
    {1045, Menu::Position, "Google 地圖(&G)", "&Google Maps", "F5", ""},
    {1046, Menu::Position, "Google 地球(&E)", "Google &Earth", "F6", ""},
    // 工具
    {1047, Menu::Tools, "更新星曆(&E)...", "Update &Ephemeris...", "Ctrl+Q", ""},
    toggle({1048, Menu::Tools, "顯示功能表列(&M)", "Show &Menu Bar", "Ctrl+Alt+M", ""}),
    toggle({1049, Menu::Tools, "顯示工具列(&T)", "Show &Toolbar", "Ctrl+Alt+T", ""}),
    toggle({1050, Menu::Tools, "大圖示工具列(&L)", "&Large Toolbar Icons", "", ""}),
    toggle({1051, Menu::Tools, "工具列自動換列(&W)", "&Wrap Toolbar", "", ""}),
    {1052, Menu::Tools, "工具列背景(&B)...", "Toolbar &Background...", "", ""},
    {1053, Menu::Tools, "工具列圖示(&N)...", "Toolbar Butto&ns...", "", ""},
    {1054, Menu::Tools, "表格字型(&F)...", "Table &Font...", "", ""},
    toggle({1055, Menu::Tools, "表格背景(&K)...", "Table Bac&kground...", "", ""}),
    toggle({1056, Menu::Tools, "顯示狀態列(&S)", "Show &Status Bar", "Ctrl+Alt+S", ""}),
    {1057, Menu::Tools, "偏好選項(&P)...", "&Preferences...", "F12", ""},
    // 說明
    {1058, Menu::Help, "瀏覽 TomTom 的家(&T)", "&TomTom Home Page", "", ""},
    {1059, Menu::Help, "瀏覽使用者的討論區(&F)", "Users' &Forum", "", ""},
    {1060, Menu::Help, "瀏覽 Orvane 的家(&P)", "Orvane Home &Page", "", ""},
    {1061, Menu::Help, "聯絡 Orvane 的褓姆(&M)", "Contact the Orvane &Maintainer", "", ""},
    {1062, Menu::Help, "關於 Orvane(&A)...", "&About Orvane...", "F1", ""},
    // Header strip
    toggle({1203, Menu::Header, "經度欄位排在前面(&L)", "&Longitude First", "", ""}),
    toggle({1204, Menu::Header, "座標使用度分秒格式(&D)", "&Degrees, Minutes, Seconds", "", ""}),
    toggle({1205, Menu::Header, "座標使用指北針方位(&C)", "&Compass Letters", "", ""}),
    {1206, Menu::Header, "調整全部欄位的寬度(&F)", "&Fit All Columns", "", ""},
    {1207, Menu::Header, "清除這個欄位(&T)", "Clear &This Column", "", ""},
    {1208, Menu::Header, "清除備註中的地址(&A)", "Clear &Addresses in Memos", "", ""},
    toggle({1209, Menu::Header, "顯示距離欄位(&S)", "Show Di&stance Column", "", ""}),
    toggle({1210, Menu::Header, "使用公制計算距離(&M)", "&Metric Distances", "", ""}),
    toggle({1211, Menu::Header, "與相鄰景點的距離(&J)", "Distance to the Ad&jacent POI", "", ""}),
    toggle({1212, Menu::Header, "與基準點的距離(&B)", "Distance to the &Base Point", "", ""}),
    {1213, Menu::Header, "依這個欄位由小到大排序(&I)", "Sort This Column Ascend&ing", "", ""},
    {1214, Menu::Header, "依這個欄位由大到小排序(&G)", "Sort This Column Descendin&g", "", ""},
});

// The separator button has image kSeparatorImage and command 0. parse_toolbar_setting pushes this
// same value for a separator token.
constexpr ToolbarButton sep{kSeparatorImage, 0};
// Images 0 to 50 appear once each, in order, with separators between groups. command_image and
// parse_toolbar_setting both look buttons up here, so this array ties each image number to its
// command.
constexpr std::array kDefaultToolbar = std::to_array<ToolbarButton>({
    {0, 1000},  {1, 1001},  {2, 1002},  {3, 1003},  {4, 1004},  sep,        {5, 1005},  {6, 1006},
    {7, 1007},  {8, 1008},  {9, 1009},  sep,        {10, 1010}, {11, 1011}, {12, 1012}, sep,
    {13, 1014}, {14, 1015}, {15, 1016}, {16, 1017}, {17, 1018}, {18, 1019}, {19, 1020}, {20, 1021},
    sep,        {21, 1022}, {22, 1023}, {23, 1024}, {24, 1027}, {25, 1028}, sep,        {26, 1029},
    {27, 1030}, {28, 1031}, {29, 1032}, sep,        {30, 1033}, {31, 1034}, {32, 1035}, {33, 1036},
    sep,        {34, 1039}, {35, 1040}, {36, 1041}, {37, 1042}, {38, 1043}, {39, 1044}, sep,
    {40, 1045}, {41, 1046}, sep,        {42, 1047}, {43, 1054}, {44, 1055}, {45, 1057}, sep,
    {46, 1058}, {47, 1059}, {48, 1060}, {49, 1061}, {50, 1062},
});
// 51 buttons plus 10 separators.
static_assert(kDefaultToolbar.size() == 61);

// The menus, item by item: S a separator, R the recent files.
constexpr int S = kMenuSeparator;
constexpr int R = kMenuRecentFiles;
// Main menu order, left to right. Menu::Header is not on the bar; its items are reached through
// menu_items and context_menu.
constexpr std::array kMenuBar =
    std::to_array<Menu>({Menu::File, Menu::Poi, Menu::Position, Menu::Tools, Menu::Help});
// R marks where the recent files are listed, between Export File and Look Up Name.
constexpr std::array kFileMenu =
    std::to_array<int>({1000, 1001, 1002, 1003, 1004, S, 1005, 1006, 1007, S, 1008, 1009, S, R,
                        1010, 1011, 1012, S, 1013});
constexpr std::array kPoiMenu = std::to_array<int>(
    {1014, 1015, S,    1016, 1017, 1018, 1019, 1020, 1021, S,    1022, 1023, 1024, S, 1025, 1026,
     S,    1027, 1028, S,    1029, 1030, 1031, 1032, S,    1033, 1034, 1035, 1036, S, 1037, 1038});
constexpr std::array kPositionMenu =
    std::to_array<int>({1039, 1040, S, 1041, 1042, S, 1043, 1044, S, 1045, 1046});
constexpr std::array kToolsMenu =
    std::to_array<int>({1047, S, 1048, 1049, 1050, 1051, 1052, 1053, S, 1054, 1055, 1056, S, 1057});
constexpr std::array kHelpMenu = std::to_array<int>({1058, 1059, 1060, 1061, S, 1062});
// The window's own context menu: the three bar toggles and Exit.
constexpr std::array kWindowMenu = std::to_array<int>({1048, 1049, 1056, S, 1013});
constexpr std::array kToolbarMenu = std::to_array<int>({1050, 1051, S, 1052, S, 1053});
constexpr std::array kHeaderMenu = std::to_array<int>(
    {1203, 1204, 1205, S, 1206, S, 1207, 1208, S, 1209, 1210, S, 1211, 1212, S, 1213, 1214});
// The list's right-click menu: a subset of the POI and position commands, ending with Export File.
constexpr std::array kListViewMenu = std::to_array<int>(
    {1016, 1017, 1018, 1020, 1021, S,    1022, 1023, 1024, S, 1025, 1026, S, 1027,
     1028, S,    1035, 1036, S,    1039, 1040, S,    1041, S, 1045, 1046, S, 1009});


// Only ZhTW selects the Chinese texts; every other language gets English.
bool is_zh(strings::Language lang) {
    return lang == strings::Language::ZhTW;
}

}  // namespace

// ---- menu commands ----

std::span<const CommandInfo> command_table() {
    return kCommands;
}

// Linear search over the 75 entries. It returns nullptr for an unknown id, which menu_path and
// dialog_title turn into an empty string.
const CommandInfo* find_command(int id) {
    for (const CommandInfo& c : kCommands) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// The column menu has no access key in either language. The return after the switch is reached
// only for a value outside the enum.
std::string_view menu_title(Menu menu, strings::Language lang) {
    const bool zh = is_zh(lang);
    switch (menu) {
        case Menu::File:
            return zh ? "檔案(&F)" : "&File";
        case Menu::Poi:
            return zh ? "景點(&P)" : "&POI";
        case Menu::Position:
            return zh ? "位置(&O)" : "P&osition";
        case Menu::Tools:
            return zh ? "工具(&T)" : "&Tools";
        case Menu::Help:
            return zh ? "說明(&H)" : "&Help";
        case Menu::Header:
            return zh ? "欄位" : "Column";
    }
    return {};
}

std::string_view menu_text(const CommandInfo& info, strings::Language lang) {
    return is_zh(lang) ? info.text_zh : info.text_en;
}

// Example: id 1001 in English gives "File > Open File...", because plain_menu_text drops the '&'
// in both parts. The dots stay here, unlike in dialog_title.
std::string menu_path(int id, strings::Language lang) {
    const CommandInfo* c = find_command(id);
    if (c == nullptr) return {};
    return plain_menu_text(menu_title(c->menu, lang)) + " > " +
           plain_menu_text(menu_text(*c, lang));
}

// Example: id 1001 gives "Open File" in English. In Chinese, "開啟舊檔(&O)..." loses its "(&O)" and
// then its dots, leaving "開啟舊檔".
std::string dialog_title(int id, strings::Language lang) {
    const CommandInfo* c = find_command(id);
    if (c == nullptr) return {};
    std::string out = plain_menu_text(menu_text(*c, lang));
    // The three ASCII dots and the single ellipsis character are checked one after the other, so
    // either ending is removed once.
    for (std::string_view dots : {std::string_view("..."), std::string_view("\u2026")}) {
        if (out.size() >= dots.size() &&
            out.compare(out.size() - dots.size(), dots.size(), dots) == 0)
            out.erase(out.size() - dots.size());
    }
    return out;
}

std::string plain_menu_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '(' followed later by a ')' drops the whole group, such as "(&O)". An unmatched '(' is
        // copied as text.
        if (c == '(') {
            const std::size_t close = text.find(')', i + 1);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        // A lone '&' marks the access key and is dropped; "&&" stands for one literal '&'.
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += c;
    }
    // Only spaces are trimmed, at both ends. Text made only of spaces gives an empty string.
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// True for every key except the seven delete, cut, copy and paste shortcuts listed here. An empty
// key also counts as active.
bool key_active_in_map_pane(std::string_view key) {
    constexpr std::array<std::string_view, 7> kPageKeys = {
        "Del", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Shift+Del", "Ctrl+Ins", "Shift+Ins"};
    return std::find(kPageKeys.begin(), kPageKeys.end(), key) == kPageKeys.end();
}

// ---- menus ----

std::span<const Menu> menu_bar() {
    return kMenuBar;
}

// The column menu shares kHeaderMenu with the header context menu. A value outside the enum gives
// an empty span.
std::span<const int> menu_items(Menu menu) {
    switch (menu) {
        case Menu::File:
            return kFileMenu;
        case Menu::Poi:
            return kPoiMenu;
        case Menu::Position:
            return kPositionMenu;
        case Menu::Tools:
            return kToolsMenu;
        case Menu::Help:
            return kHelpMenu;
        case Menu::Header:
            return kHeaderMenu;
    }
    return {};
}

std::span<const int> context_menu(ContextMenu menu) {
    switch (menu) {
        case ContextMenu::Toolbar:
            return kToolbarMenu;
        case ContextMenu::Header:
            return kHeaderMenu;
        case ContextMenu::ListView:
            return kListViewMenu;
        case ContextMenu::Window:
            return kWindowMenu;
    }
    return {};
}

// ---- toolbar ----

std::span<const ToolbarButton> default_toolbar() {
    return kDefaultToolbar;
}

// Returns the image of the first non-separator button with that command, or -1 for a command not
// on the default toolbar, such as Exit (1013). The separator check keeps command 0 from matching
// sep.
int command_image(int command) {
    for (const ToolbarButton& b : kDefaultToolbar) {
        if (!b.separator() && b.command == command) return b.image;
    }
    return -1;
}

// Tokens are split on spaces and tabs. A token that is not a whole decimal integer, such as "3x"
// or "+3", is skipped. A repeated command is dropped, so "5 5 0" gives Save File and then New
// File; separators may repeat.
std::vector<ToolbarButton> parse_toolbar_setting(std::string_view value) {
    std::vector<ToolbarButton> out;
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < value.size() && value[i] != ' ' && value[i] != '\t') ++i;
        const std::string_view token = value.substr(start, i - start);
        // The token is empty only after trailing whitespace, where i has reached the end and the
        // loop stops.
        if (token.empty()) continue;
        int n = -1;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), n);
        if (ec != std::errc() || end != token.data() + token.size()) continue;
        if (n == kSeparatorImage) {
            out.push_back(sep);
        } else if (n >= 0 && n < kToolbarImageCount) {
            const auto it = std::find_if(kDefaultToolbar.begin(), kDefaultToolbar.end(),
                                         [n](const ToolbarButton& b) { return b.image == n; });
            // The check compares commands rather than images, so each command appears at most
            // once.
            const bool present = std::any_of(out.begin(), out.end(), [&](const ToolbarButton& b) {
                return b.command == it->command;
            });
            if (!present) out.push_back(*it);
        }
    }
    return out;
}

// Tokens are joined with single spaces. The loop stops at the first number that would push the
// length past kMaxToolbarSetting, so no number is ever cut. Example: with a limit of 5 and images
// 10, 11, 12, "10 11" needs 5 characters and fits, while adding 12 would need 8, so the result is
// "10 11".
std::string toolbar_setting(const std::vector<ToolbarButton>& buttons) {
    std::string out;
    for (const ToolbarButton& b : buttons) {
        const std::string n = std::to_string(b.image);
        const std::size_t need = out.size() + (out.empty() ? 0 : 1) + n.size();
        if (need > kMaxToolbarSetting) break;
        if (!out.empty()) out += ' ';
        out += n;
    }
    return out;
}

std::vector<ToolbarButton> toolbar_buttons(const Settings& settings) {
    // A stored setting, even an empty string, replaces the defaults entirely; only an absent one
    // falls back to kDefaultToolbar.
    if (settings.toolbar_button) return parse_toolbar_setting(*settings.toolbar_button);
    return {kDefaultToolbar.begin(), kDefaultToolbar.end()};
}

// ---- availability ----

namespace {

// What the rules look at, read once per question.
struct Facts {
    // Members are initialised in declaration order, so the references are bound before the derived
    // values below read them. New derived members must come after t, doc, settings and host.
    explicit Facts(const AppState& app)
        : app(app), t(app.table()), doc(app.doc()), settings(app.settings()), host(app.host) {}
    const AppState& app;
    const table::PoiTable& t;
    const table::Document& doc;
    const Settings& settings;
    const HostState& host;
    const int n = t.size();
    const int s = t.selected_count();
    // Rules read the row at f only after one is true, so f then names a selected row.
    const int f = t.first_selected();
    const bool one = s == 1;
    const bool pinned = t.pinned();
    // A lone pinned row does not count: n == 1 with pinned gives false, so a table holding only
    // the inserted base point cannot be saved.
    const bool real_rows = n > 1 || (n == 1 && !pinned);
    const bool phonebook = t.kind() == TableKind::Phonebook;
    const bool ordinary = t.kind() == TableKind::Ordinary;
    const int current = doc.current_column();
    const bool toolbar = settings.flag(Flag::ShowToolbar);
    // Needs both the flag and a non-empty background name.
    const bool background = settings.font.use_bkgnd && !settings.font.bkgnd.empty();
};

using Rule = std::optional<CommandState>;

// checked defaults to false, so most commands show no mark.
CommandState on(bool enabled, bool checked = false) { return CommandState{enabled, checked}; }

// File, Help and the commands of the program itself; nullopt for the commands of other groups.
Rule file_rule(const Facts& x, int id) {
    // kSave needs unsaved changes as well as real rows. The last four cases are internal commands
    // that are always enabled.
    switch (id) {
        case cmd::kNew:
        case cmd::kOpen:
        case cmd::kOpenFavorites:
        case cmd::kImport:
        case cmd::kQueryName:
        case cmd::kConvertNames:
        case cmd::kConvertFormat:
        case cmd::kExit:
            return on(true);
        case cmd::kOpenDevice:
            return on(x.host.device_present);
        case cmd::kDumpDevice:
            return on(x.host.device_can_dump);
        case cmd::kSave:
            return on(x.app.dirty() && x.real_rows);
        case cmd::kSaveAs:
            return on(x.real_rows);
        case cmd::kSaveDevice:
            return on(x.host.device_present && !x.phonebook && x.real_rows);
        case cmd::kExport:
            return on(x.s > 0);
        case cmd::kLinkTomTomHome:
        case cmd::kLinkForum:
        case cmd::kLinkProgramHome:
        case cmd::kLinkContactAuthor:
        case cmd::kAbout:
            return on(true);
        case cmd::kOpenCommandLine:
        case cmd::kRelayout:
        case cmd::kAfterEdit:
        case cmd::kContextMenuKey:
            return on(true);
        default:
            return std::nullopt;
    }
}

// The POI menu; nullopt for the commands of other groups.
Rule poi_rule(const Facts& x, int id) {
    switch (id) {
        case cmd::kUndo:
            return on(x.doc.can_undo());
        case cmd::kRedo:
            return on(x.doc.can_redo());
        case cmd::kAddPoi:
            return on(true);
        case cmd::kInsertPoi:
        case cmd::kEditPoi:
            return on(x.one);
        case cmd::kMergeFields:
            return on(x.ordinary && x.n > 0);
        case cmd::kDeletePoi:
        case cmd::kCut:
        case cmd::kCopy:
            return on(x.s > 0);
        case cmd::kClearFields:
        case cmd::kFind:
        case cmd::kReplace:
            return on(x.n > 0);
        case cmd::kCheckPois:
            return on(x.n > 0, x.host.check_window_open);
        case cmd::kPaste:
            // The null test comes first, so the clipboard is dereferenced only when it exists.
            return on(x.app.clipboard() != nullptr && table::can_paste(x.t.kind(), *x.app.clipboard()));
        case cmd::kCopyCoordinates:
            return on(x.one && !x.phonebook);
        case cmd::kPasteCoordinates:
            return on(x.s > 0 && !x.phonebook && x.app.clipboard() != nullptr &&
                      table::can_paste_coordinates(*x.app.clipboard()));
        case cmd::kQueryCoordinates:
        case cmd::kQueryAddress:
            return on(x.ordinary && !x.t.favourites() && x.n > 0);
        case cmd::kFindNext:
        case cmd::kReplaceNext:
            return on(x.host.find_text && x.n > 0);
        case cmd::kAdjustCoordinates:
            return on(!x.phonebook && x.n > 0);
        case cmd::kAddFavorite:
            // one is tested before the row is read, so row f exists and is the single selected
            // row.
            return on(x.host.tomtom_home && x.one && x.t.row(x.f).has_coords());
        case cmd::kAddRoute:
            return on(x.s > 0 && x.ordinary && x.host.sibling_window);
        case cmd::kSelectAll:
        case cmd::kInvertSelection:
            return on(x.n > 0);
        default:
            return std::nullopt;
    }
}

// The position menu; nullopt for the commands of other groups.
Rule position_rule(const Facts& x, int id) {
    switch (id) {
        case cmd::kMoveUp:
            return on(x.doc.can_move_up());
        case cmd::kMoveDown:
            return on(x.doc.can_move_down());
        case cmd::kSetBasePoint:
            // The pinned row 0 cannot be made the base point again. one comes before the row read,
            // as above.
            return on(x.t.show_distance() && x.one && !(x.pinned && x.f == 0) && x.t.row(x.f).has_coords());
        case cmd::kMyBasePoints:
            return on(x.t.show_distance());
        case cmd::kSortAscending:
        case cmd::kSortDescending:
            return on(x.doc.can_sort());
        case cmd::kGoogleMaps:
            return on(!x.phonebook && x.host.map_page);
        case cmd::kGoogleEarth:
            return on(!x.phonebook && x.host.google_earth);
        default:
            return std::nullopt;
    }
}

// The tools menu and the bars; nullopt for the commands of other groups.
Rule tools_rule(const Facts& x, int id) {
    switch (id) {
        case cmd::kUpdateEphemeris:
        case cmd::kTableFont:
        case cmd::kPreferences:
            return on(true);
        case cmd::kShowMenuBar:
            return on(true, x.settings.flag(Flag::ShowMenuBar));
        case cmd::kShowToolbar:
            return on(true, x.toolbar);
        case cmd::kLargeToolbar:
            return on(x.toolbar, x.settings.flag(Flag::LargeToolbar));
        case cmd::kWrapToolbar:
            return on(x.toolbar, x.settings.flag(Flag::WrapToolbar));
        case cmd::kToolbarBackground:
        case cmd::kCustomizeToolbar:
            return on(x.toolbar);
        case cmd::kTableBackground:
            return on(true, x.background);
        case cmd::kShowStatusBar:
            return on(true, x.settings.flag(Flag::ShowStatusBar));
        default:
            return std::nullopt;
    }
}

// The column header menu; nullopt for the commands of other groups.
Rule header_rule(const Facts& x, int id) {
    switch (id) {
        case cmd::kLngFirst:
            return on(!x.phonebook, x.app.lng_first());
        case cmd::kDmsFormat:
            return on(!x.phonebook, x.settings.flag(Flag::DmsFormat));
        case cmd::kCompassDirection:
            return on(true, x.settings.flag(Flag::CompassDirection));
        case cmd::kFitColumns:
            return on(true);
        case cmd::kClearColumn:
            // Only columns 1 to 4 can be cleared; kClearMemoColumn below needs column 4.
            return on(x.current >= 1 && x.current <= 4 && x.n > 0);
        case cmd::kClearMemoColumn:
            return on(x.current == 4 && x.ordinary && !x.t.favourites() && x.n > 0);
        case cmd::kShowDistance:
            return on(!x.phonebook, x.t.show_distance());
        case cmd::kMetricUnit:
            return on(!x.phonebook, x.app.metric());
        case cmd::kAdjacentDistance:
            // Adjacent and base-point distance take opposite values of adjacent(), so exactly one
            // of them shows a mark.
            return on(x.t.show_distance(), x.t.adjacent());
        case cmd::kBaseDistance:
            return on(x.t.show_distance(), !x.t.adjacent());
        case cmd::kSortColumnAscending:
        case cmd::kSortColumnDescending:
            // A negative current column disables sorting. Sorting by the distance column also
            // needs a base point, so a base_index below 0 disables it.
            return on(x.doc.can_sort() && x.current >= 0 &&
                      !(x.current == table::kColDistance && x.t.base_index() < 0));
        default:
            return std::nullopt;
    }
}

// The rule of each command, before asking whether it is implemented.
CommandState rule(const AppState& app, int id) {
    // A fresh Facts is built for every question, so the answers always reflect the current table
    // and settings.
    const Facts facts(app);
    // Recent-file ids are checked first. Id kOpenRecentFirst + i is enabled only when the list has
    // an entry i and recent_entry_available accepts it.
    if (id >= cmd::kOpenRecentFirst && id <= cmd::kOpenRecentLast) {
        const auto i = static_cast<std::size_t>(id - cmd::kOpenRecentFirst);
        return on(i < facts.settings.recent.size() && app::recent_entry_available(facts.settings.recent[i]));
    }
    // The groups are asked in order, and the first one that knows the id decides. An id that no
    // group knows is disabled and unchecked.
    for (auto group : {file_rule, poi_rule, position_rule, tools_rule, header_rule}) {
        if (const Rule r = group(facts, id)) return *r;
    }
    return on(false);
}

}  // namespace

CommandState command_state(const AppState& app, int id) {
    return rule(app, id);
}

}  // namespace orv::app
