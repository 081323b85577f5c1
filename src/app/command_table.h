// The command table: every menu command with its menu, texts, keys and
// whether it shows a check mark; the items of every menu, separators
// included; the toolbar's default buttons and the "Toolbar Button" setting;
// and the one rule that says which commands are available now. The user
// interface builds its menus by walking these lists, and toolbar, menus and
// keys all take their states from command_state().
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "base/strings.h"

namespace orv::app {

// ---- menu commands ----

// The five pop-ups of the main menu, and the header strip's context menu.
enum class Menu { File, Poi, Position, Tools, Help, Header };

struct CommandInfo {
    int id;
    Menu menu;
    std::string_view text_zh;  // menu item text, Traditional Chinese
    std::string_view text_en;  // menu item text, English
    // Shortcuts as portable key text ("Ctrl+N", "Alt+S", "F2", "Del",
    // "Ctrl+Alt+M"); empty when none.
    std::string_view key;
    std::string_view key2;
    // False for keys that are not window shortcuts: Enter (add a POI) is the
    // table's own key, Alt+F4 closes the window through the system.
    bool accelerator = true;
    // The menu item shows a check mark: the command turns something on or
    // off, and command_state() says whether it is on.
    bool checkable = false;
};

// Every command of the main menu in menu order, then the header menu's.
std::span<const CommandInfo> command_table();
// The entry of a command id; nullptr when the id has no menu item.
const CommandInfo* find_command(int id);

std::string_view menu_title(Menu menu, strings::Language lang);
std::string_view menu_text(const CommandInfo& info, strings::Language lang);
// "檔案 > 開新檔案": the plain texts of the menu and the item (no access
// keys); empty for an unknown id.
std::string menu_path(int id, strings::Language lang);
// The title of the dialog a command opens: its plain menu text without the
// trailing ellipsis ("Table Font..." gives "Table Font"); empty for an
// unknown id.
std::string dialog_title(int id, strings::Language lang);
// A menu text as the window menu and the toolbar's overflow menu show it:
// every "(...)" group and every access-key "&" removed ("&&" stays one "&"),
// blanks at both ends trimmed.
std::string plain_menu_text(std::string_view text);

// Keys that stay with the page while the focus is inside the map pane, where
// they edit text: Del and the cut, copy and paste keys.
bool key_active_in_map_pane(std::string_view key);

// ---- menus ----

// A menu is a list of items in order: command ids, kMenuSeparator for a
// separator, and (in the File menu) kMenuRecentFiles where the recent files
// go. No menu starts or ends with a separator or has two in a row.
inline constexpr int kMenuSeparator = 0;
// The recent files, when they are listed and there are any, followed by a
// separator.
inline constexpr int kMenuRecentFiles = -1;

// The pop-ups of the menu bar, left to right: File, POI, Position, Tools, Help.
std::span<const Menu> menu_bar();
// The items of a pop-up of the menu bar; for Menu::Header, the header strip's
// context menu.
std::span<const int> menu_items(Menu menu);

// The context menus: the toolbar's, the header strip's, the table's, and the
// window menu (showing and hiding the bars, closing the window) of the status
// bar, the menu bar and Alt+Space.
enum class ContextMenu { Toolbar, Header, ListView, Window };
std::span<const int> context_menu(ContextMenu menu);

// ---- toolbar ----

inline constexpr int kToolbarImageCount = 51;  // images 0..50
inline constexpr int kSeparatorImage = 51;     // stands for a separator in the setting
inline constexpr std::size_t kMaxToolbarSetting = 253;

struct ToolbarButton {
    int image = kSeparatorImage;
    int command = 0;  // 0 for a separator
    bool separator() const { return image == kSeparatorImage; }
    bool operator==(const ToolbarButton&) const = default;
};

// The 61 default buttons, separators included.
std::span<const ToolbarButton> default_toolbar();
// A command's toolbar (and menu) image; -1 when it has none.
int command_image(int command);

// The "Toolbar Button" setting read: numbers separated by blanks; 51 adds a
// separator, 0..50 adds the button with that image unless its command is on
// the toolbar already; other numbers and text are ignored.
std::vector<ToolbarButton> parse_toolbar_setting(std::string_view value);
// The setting written: image numbers separated by blanks, 51 for separators,
// cut after the last whole number that fits in 253 characters.
std::string toolbar_setting(const std::vector<ToolbarButton>& buttons);
// The buttons the toolbar starts with: the setting when present, else the
// defaults.
std::vector<ToolbarButton> toolbar_buttons(const Settings& settings);

// ---- availability ----

// The state of a command now: whether it is enabled, and whether its menu
// item is checked. The single source of truth for toolbar buttons, menu items
// and keys.
CommandState command_state(const AppState& app, int id);

}  // namespace orv::app
