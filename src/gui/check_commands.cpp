/*
 * Handles the command that checks the table's places: it either brings forward a running check
 * window or asks for options and starts a new check window scanning.
 */
#include <QDialog>

#include "app/commands.h"
#include "gui/check_options_dialog.h"
#include "gui/check_window.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/tool_commands.h"
#include "tools/check_scan.h"

namespace orv::gui {

// Check POIs (1034): with the check-results window open, brings it forward;
// otherwise asks for the options and starts a check.
bool run_check_command(ToolContext& context, int id) {
    // Other command ids return false, so the caller can try other handlers.
    if (id != app::cmd::kCheckPois) return false;
    if (auto* open = qobject_cast<CheckWindow*>(context.check_window.data());
        open && open->running()) {
        if (open->isVisible()) {
            open->raise();
            open->activateWindow();
        }
        return true;
    }
    app::AppState& app = *context.app;
    CheckOptionsDialog dialog(app, context.window);
    const int result = exec_modal(dialog);
    // Cancel ends the command with nothing changed.
    if (result != QDialog::Accepted) return true;
    const app::CheckChoices& c = dialog.choices();
    // The choices are kept in the app state so the next dialog starts from them.
    app.check_choices = c;
    tools::CheckOptions options;
    options.similar_names = c.similar_names;
    options.near_distances = c.near_distances;
    options.empty_coordinates = c.empty_coordinates;
    options.threshold_m = tools::check_threshold(c.distance, c.large_unit, app.metric());
    // The new window is kept in the context, so the next call finds it running.
    auto* window = new CheckWindow(context, options);
    context.check_window = window;
    if (context.window) context.window->update_command_states();
    window->scan_on();
    return true;
}

}  // namespace orv::gui
