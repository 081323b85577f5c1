// The main window's side of the preferences dialog: opening it over the
// current values and taking the confirmed values over, mostly by running
// the same commands as the menus do.
#include <QDialog>

#include "app/command_table.h"
#include "app/commands.h"
#include "app/preferences.h"
#include "gui/main_window.h"
#include "gui/map_pane.h"
#include "gui/poi_view.h"
#include "gui/preferences_dialog.h"
#include "gui/prompts.h"
#include "gui/tool_commands.h"

namespace orv::gui {

namespace cmd = app::cmd;

void MainWindow::show_preferences() {
    PreferencesDialog dlg(app::preferences_of(app_.settings()),
                          app_.table().kind() == table::TableKind::Phonebook, this);
    if (exec_modal(dlg) != QDialog::Accepted) return;
    apply_preferences(dlg.chosen());
}

// Flags with a menu command keep their old values until the command runs and
// changes them, so the window, the table and the menus follow exactly as
// after the menu item. A command the list cannot run now (the coordinate
// options of a phonebook, the toolbar's size while the toolbar is hidden)
// leaves its value in the settings, where the window and the next list read
// it.
void MainWindow::apply_preferences(const app::Preferences& chosen) {
    app::Settings& s = app_.settings();
    const app::PreferenceEffects e = app::store_preferences(s, chosen);
    bool stored_directly = false;
    for (const app::PreferenceToggle& t : e.toggles) {
        if (app::command_state(app_, t.command).enabled) {
            run_command(t.command);
        } else {
            s.set_flag(t.flag, t.value);
            stored_directly = true;
        }
    }
    if (stored_directly) apply_view_settings();
    if (e.fit_columns) run_command(cmd::kFitColumns);
    if (e.recent_menu) rebuild_recent_menu();
    if (e.repaint_table) {
        view_->viewport()->update();
        if (QWidget* check = tools_->context().check_window) check->update();
    }
    if (e.restart_auto_save) restart_auto_save();
    if (map_pane_->is_open()) {
        if (e.reload_map) {
            run_command(cmd::kGoogleMaps);
        } else {
            for (const int option : e.map_options) map_pane_->send_option(option);
        }
    }
    states_dirty_ = true;
}

}  // namespace orv::gui
