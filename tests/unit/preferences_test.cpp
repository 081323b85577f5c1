/*
 * Checks store_preferences, which writes the values chosen in a Preferences back into Settings and
 * returns a PreferenceEffects naming what the caller still has to do. preferences_of reads the
 * current values out of Settings, so storing its result unchanged asks for nothing. A changed flag
 * that has a menu command is not written; it comes back as a toggle with its new value for that
 * command to apply, ordered by flag. Other changes are stored at once and may ask for column
 * fitting, a new recent menu, a table repaint, an auto-save restart, a map reload or page
 * commands.
 */
#include "app/preferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"

using namespace orv::app;
namespace cmd = orv::app::cmd;

namespace {

// True only when every effect field named here is empty or false; an effect not named here would
// go unchecked.
bool nothing_to_do(const PreferenceEffects& e) {
    return e.toggles.empty() && !e.fit_columns && !e.recent_menu && !e.repaint_table &&
           !e.restart_auto_save && !e.reload_map && e.map_options.empty();
}

}  // namespace

TEST(Preferences, UnchangedValuesAskForNothing) {
    Settings s;
    // A non-empty recent list shows that an unchanged store neither cuts nor clears it.
    s.recent = {"/a", "/b"};
    const Settings before = s;
    const PreferenceEffects e = store_preferences(s, preferences_of(s));
    EXPECT_TRUE(nothing_to_do(e));
    EXPECT_EQ(preferences_of(s), preferences_of(before));
    EXPECT_EQ(s.recent, before.recent);
}

// Every flag changed alone: the ten with a menu command are left as they
// were and handed to their command; the others are stored at once. The map
// flags also give their page command.
TEST(Preferences, EachFlagGoesThroughItsCommandOrIsStored) {
    struct Case {
        Flag flag;
        int command;     // 0: stored directly
        int map_option;  // the page command for the flipped value; 0: none
    };
    const Case cases[] = {
        {Flag::ShowMenuBar, cmd::kShowMenuBar, 0},
        {Flag::ShowToolbar, cmd::kShowToolbar, 0},
        {Flag::LargeToolbar, cmd::kLargeToolbar, 0},
        {Flag::WrapToolbar, cmd::kWrapToolbar, 0},
        {Flag::LngFirst, cmd::kLngFirst, 0},
        {Flag::DmsFormat, cmd::kDmsFormat, 0},
        {Flag::CompassDirection, cmd::kCompassDirection, 0},
        {Flag::AutoColumn, 0, 0},
        {Flag::ShowDistance, cmd::kShowDistance, 0},
        {Flag::MetricUnit, cmd::kMetricUnit, 0},
        {Flag::RecentFile, 0, 0},
        {Flag::FadeWindow, 0, 0},
        {Flag::ShadeTable, 0, 0},
        {Flag::ShowStatusBar, cmd::kShowStatusBar, 0},
        {Flag::SignalMark, 0, 0},
        {Flag::OptimisePoi, 0, 0},
        {Flag::CheckName, 0, 0},
        {Flag::AutoBp, 0, 0},
        {Flag::OpenLast, 0, 0},
        {Flag::TranslateName, 0, 0},
        {Flag::BackupFile, 0, 0},
        // On by default: switched off.
        {Flag::GoogleMapsCookie, 0, 12},
        {Flag::GoogleMapsMemo, 0, 14},
        {Flag::GoogleMapsRoute, 0, 16},
    };
    // The table must hold one case per flag, so a flag added without a case fails here.
    ASSERT_EQ(std::size(cases), static_cast<std::size_t>(kFlagCount));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(flag_key(c.flag)));
        Settings s;
        // Each case starts from default Settings and flips just one flag.
        const bool old = s.flag(c.flag);
        Preferences chosen = preferences_of(s);
        chosen.set_flag(c.flag, !old);
        const PreferenceEffects e = store_preferences(s, chosen);
        EXPECT_EQ(toggle_command(c.flag), c.command);
        if (c.command != 0) {
            ASSERT_EQ(e.toggles.size(), 1u);
            EXPECT_EQ(e.toggles[0].command, c.command);
            EXPECT_EQ(e.toggles[0].flag, c.flag);
            EXPECT_EQ(e.toggles[0].value, !old);
            // A flag with a command keeps its old value in Settings; the toggle carries the new
            // one.
            EXPECT_EQ(s.flag(c.flag), old);
        } else {
            EXPECT_TRUE(e.toggles.empty());
            EXPECT_EQ(s.flag(c.flag), !old);
        }
        // Switching off the three map flags, which are on by default, yields page commands 12, 14
        // and 16. No other flag sends one.
        EXPECT_EQ(e.map_options, c.map_option ? std::vector<int>{c.map_option} : std::vector<int>{});
        // Columns are fitted only when AutoColumn is switched on, never when it is switched off.
        EXPECT_EQ(e.fit_columns, c.flag == Flag::AutoColumn && !old);
        EXPECT_EQ(e.repaint_table, c.flag == Flag::ShadeTable);
        EXPECT_EQ(e.restart_auto_save, c.flag == Flag::BackupFile);
        EXPECT_EQ(e.recent_menu, c.flag == Flag::RecentFile);
        EXPECT_FALSE(e.reload_map);
    }
}

// Several flags at once run their commands in the order of the flags, so
// the toolbar is shown before its size changes; map flags switched on give
// the odd page commands.
TEST(Preferences, CommandsRunInFlagOrderAndMapFlagsSwitchOn) {
    Settings s;
    s.set_flag(Flag::ShowToolbar, false);
    s.set_flag(Flag::GoogleMapsCookie, false);
    s.set_flag(Flag::GoogleMapsRoute, false);
    s.set_flag(Flag::AutoColumn, true);
    Preferences chosen = preferences_of(s);
    chosen.set_flag(Flag::ShowStatusBar, false);
    // The flags are changed in an order unlike their own, so the result shows that toggles follow
    // flag order.
    chosen.set_flag(Flag::LargeToolbar, !s.flag(Flag::LargeToolbar));
    chosen.set_flag(Flag::ShowToolbar, true);
    chosen.set_flag(Flag::GoogleMapsRoute, true);
    chosen.set_flag(Flag::GoogleMapsCookie, true);
    chosen.set_flag(Flag::AutoColumn, false);
    const PreferenceEffects e = store_preferences(s, chosen);
    std::vector<int> commands;
    for (const PreferenceToggle& t : e.toggles) commands.push_back(t.command);
    EXPECT_EQ(commands, (std::vector<int>{cmd::kShowToolbar, cmd::kLargeToolbar, cmd::kShowStatusBar}));
    // Cookie and Route switched on give 11 and 15, one below their switched-off commands 12 and
    // 16. They come in flag order even though Route was set first.
    EXPECT_EQ(e.map_options, (std::vector<int>{11, 15}));
    EXPECT_FALSE(e.fit_columns);  // switched off: nothing to fit
    EXPECT_FALSE(s.flag(Flag::AutoColumn));
}

// A new map region rebuilds the page, which takes every map flag from the
// settings: no page commands are sent besides.
TEST(Preferences, NewRegionReloadsTheMapInsteadOfSendingOptions) {
    Settings s;
    Preferences chosen = preferences_of(s);
    // map_region is stored as google_maps_lang. The reload replaces the 14 that switching the memo
    // flag off would otherwise send.
    chosen.map_region = 7;
    chosen.set_flag(Flag::GoogleMapsMemo, false);
    const PreferenceEffects e = store_preferences(s, chosen);
    EXPECT_TRUE(e.reload_map);
    EXPECT_TRUE(e.map_options.empty());
    EXPECT_EQ(s.google_maps_lang, 7);
    EXPECT_FALSE(s.flag(Flag::GoogleMapsMemo));
}

TEST(Preferences, RecentListFollowsItsSwitchAndCount) {
    const std::vector<std::string> five = {"/a", "/b", "/c", "/d", "/e"};
    struct Case {
        const char* what;
        bool on;
        int count;
        std::vector<std::string> list;
        bool menu;
    };
    const Case cases[] = {
        {"same count", true, 7, five, false},
        {"smaller count cuts the oldest", true, 3, {"/a", "/b", "/c"}, true},
        {"count of the list's length", true, 5, five, true},
        {"larger count keeps the list", true, 9, five, true},
        {"list switched off drops it", false, 7, {}, true},
    };
    // The list starts with five entries and a count of 7. A smaller count keeps the newest entries
    // at the front. Any count change, or switching the list off, asks for a new menu, and
    // switching off empties the list even with the count unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        ASSERT_TRUE(s.flag(Flag::RecentFile));
        s.file_count = 7;
        s.recent = five;
        Preferences chosen = preferences_of(s);
        chosen.set_flag(Flag::RecentFile, c.on);
        chosen.file_count = c.count;
        const PreferenceEffects e = store_preferences(s, chosen);
        EXPECT_EQ(s.recent, c.list);
        EXPECT_EQ(s.file_count, c.count);
        EXPECT_EQ(e.recent_menu, c.menu);
    }
}

TEST(Preferences, AutoSaveRestartsWhenItsSwitchOrIntervalChanges) {
    struct Case {
        const char* what;
        bool on;
        int interval;
        bool restart;
    };
    const Case cases[] = {
        {"unchanged", true, 10, false},
        {"new interval", true, 25, true},
        {"switched off", false, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s;
        ASSERT_TRUE(s.flag(Flag::BackupFile));
        ASSERT_EQ(s.backup_interval, 10);
        Preferences chosen = preferences_of(s);
        chosen.set_flag(Flag::BackupFile, c.on);
        chosen.backup_interval = c.interval;
        const PreferenceEffects e = store_preferences(s, chosen);
        // A changed switch or interval restarts auto-save. The interval is stored in every case,
        // even when saving is switched off.
        EXPECT_EQ(e.restart_auto_save, c.restart);
        EXPECT_EQ(s.backup_interval, c.interval);
        EXPECT_EQ(s.flag(Flag::BackupFile), c.on);
    }
}
