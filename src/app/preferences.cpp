/*
 * Applies the Preferences dialog's choices to the settings. preferences_of takes a snapshot of the
 * current settings, and store_preferences compares the chosen values with it. Changed flags that
 * have a menu command are returned as toggles for the caller to run, and other changed flags are
 * written at once. The rest of the result says what must be rebuilt, repainted, restarted or
 * reloaded.
 */
#include "app/preferences.h"

#include "app/commands.h"

namespace orv::app {

namespace {

struct FlagCommand {
    Flag flag;
    int command;
};
// In the order of the flags, which is the order the commands run in: the
// toolbar is shown before its size or wrapping is changed.
constexpr std::array<FlagCommand, 10> kToggles{{
    {Flag::ShowMenuBar, cmd::kShowMenuBar},
    {Flag::ShowToolbar, cmd::kShowToolbar},
    {Flag::LargeToolbar, cmd::kLargeToolbar},
    {Flag::WrapToolbar, cmd::kWrapToolbar},
    {Flag::LngFirst, cmd::kLngFirst},
    {Flag::DmsFormat, cmd::kDmsFormat},
    {Flag::CompassDirection, cmd::kCompassDirection},
    {Flag::ShowDistance, cmd::kShowDistance},
    {Flag::MetricUnit, cmd::kMetricUnit},
    {Flag::ShowStatusBar, cmd::kShowStatusBar},
}};

struct MapOption {
    Flag flag;
    int on_command;  // the off command is the next number
};
constexpr std::array<MapOption, 3> kMapOptions{{
    {Flag::GoogleMapsCookie, 11},
    {Flag::GoogleMapsMemo, 13},
    {Flag::GoogleMapsRoute, 15},
}};

}  // namespace

Preferences preferences_of(const Settings& settings) {
    Preferences p;
    // Flag(i) for each i below kFlagCount relies on the flags being numbered from 0 without gaps.
    for (int i = 0; i < kFlagCount; ++i) p.flags[static_cast<std::size_t>(i)] = settings.flag(Flag(i));
    p.file_count = settings.file_count;
    p.backup_interval = settings.backup_interval;
    p.map_region = settings.google_maps_lang;
    return p;
}

int toggle_command(Flag f) {
    for (const FlagCommand& t : kToggles) {
        if (t.flag == f) return t.command;
    }
    // A 0 result means the flag has no command and store_preferences writes it directly.
    return 0;
}

PreferenceEffects store_preferences(Settings& settings, const Preferences& chosen) {
    const Preferences before = preferences_of(settings);
    PreferenceEffects e;
    for (int i = 0; i < kFlagCount; ++i) {
        const Flag f = Flag(i);
        // Unchanged flags produce nothing, so a command is queued only for a flag that really
        // changes.
        if (before.flag(f) == chosen.flag(f)) continue;
        // For these flags the setting is not written here; it keeps its old value until the caller
        // runs the command.
        if (const int command = toggle_command(f)) {
            e.toggles.push_back(PreferenceToggle{command, f, chosen.flag(f)});
        } else {
            settings.set_flag(f, chosen.flag(f));
        }
    }
    // Only a switch from off to on asks for the columns to be fitted; turning AutoColumn off fits
    // nothing.
    e.fit_columns = chosen.flag(Flag::AutoColumn) && !before.flag(Flag::AutoColumn);

    const bool recent = chosen.flag(Flag::RecentFile);
    settings.file_count = chosen.file_count;
    // The recent menu is rebuilt when the list is turned on or off or its length changes.
    // Shrinking from 9 files to 4 keeps the first four entries.
    e.recent_menu = recent != before.flag(Flag::RecentFile) || chosen.file_count != before.file_count;
    if (!recent) {
        settings.recent.clear();
    } else if (settings.recent.size() > static_cast<std::size_t>(chosen.file_count)) {
        settings.recent.resize(static_cast<std::size_t>(chosen.file_count));
    }

    e.repaint_table = chosen.flag(Flag::ShadeTable) != before.flag(Flag::ShadeTable);
    settings.backup_interval = chosen.backup_interval;
    e.restart_auto_save = chosen.flag(Flag::BackupFile) != before.flag(Flag::BackupFile) ||
                          chosen.backup_interval != before.backup_interval;

    settings.google_maps_lang = chosen.map_region;
    e.reload_map = chosen.map_region != before.map_region;
    // A region change reloads the whole map, so no option commands are sent. Otherwise each
    // changed option adds its on or off command; GoogleMapsMemo turned off gives 14.
    if (!e.reload_map) {
        for (const MapOption& m : kMapOptions) {
            if (chosen.flag(m.flag) != before.flag(m.flag))
                e.map_options.push_back(chosen.flag(m.flag) ? m.on_command : m.on_command + 1);
        }
    }
    return e;
}

}  // namespace orv::app
