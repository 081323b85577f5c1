// The values the preferences dialog edits (the 24 option flags, the number
// of recent files, the automatic save's interval and the map region) and
// what taking them over means. The dialog only edits a copy; after OK the
// window stores the copy here and carries out the returned effects, running
// the menu's own toggle command for every flag that has one, so that a
// preference and its menu item always behave alike.
#pragma once

#include <array>
#include <vector>

#include "app/settings.h"

namespace orv::app {

struct Preferences {
    std::array<bool, kFlagCount> flags{};
    int file_count = 7;        // 1..9
    int backup_interval = 10;  // minutes, 1..99
    int map_region = 0;        // 0..8, map::map_regions()

    bool flag(Flag f) const { return flags[static_cast<std::size_t>(f)]; }
    void set_flag(Flag f, bool on) { flags[static_cast<std::size_t>(f)] = on; }
    bool operator==(const Preferences&) const = default;
};

Preferences preferences_of(const Settings& settings);

// The menu command that toggles a flag (1048, 1049, 1050, 1051, 1203, 1204,
// 1205, 1209, 1210, 1056); 0 for the flags that are only stored.
int toggle_command(Flag f);

// A flag to be changed by running its toggle command: the stored value is
// still the old one, the command turns it into `value`.
struct PreferenceToggle {
    int command = 0;
    Flag flag = Flag::ShowMenuBar;
    bool value = false;
};

// What the window does after storing the chosen values, in this order.
struct PreferenceEffects {
    std::vector<PreferenceToggle> toggles;  // in the order of the flags
    bool fit_columns = false;               // "Auto Column" switched on: command 1206
    bool recent_menu = false;               // the recent list or its count changed
    bool repaint_table = false;             // "Shade Table" changed
    bool restart_auto_save = false;         // "Backup File" or its interval changed
    // The map region changed: the map page is built again (command 1045)
    // when the pane is open.
    bool reload_map = false;
    // Otherwise the page commands for the map flags that changed: 11/12
    // cookies on/off, 13/14 memo update on/off, 15/16 route blinking on/off.
    std::vector<int> map_options;
};

// Stores `chosen` into `settings`, except the flags that have a toggle
// command: those keep their old values and are listed in the effects for
// the window to run. With the recent list on, the list is cut to the new
// count; with it off, the list is dropped.
PreferenceEffects store_preferences(Settings& settings, const Preferences& chosen);

}  // namespace orv::app
