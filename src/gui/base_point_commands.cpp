// Base points in the window: command 1041 makes the selected row the base
// point, command 1042 runs dialog 6012 over the user's own list.
#include "app/commands.h"
#include "gui/base_points_dialog.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/tool_commands.h"
#include "tools/base_points.h"

namespace orv::gui {

namespace {

void run_my_base_points(ToolContext& context) {
    BasePointsDialog dlg(*context.app, context.window);
    const int result = exec_modal(dlg);
    if (result != BasePointsDialog::kInserted) return;
    // The inserted place is row 0, the base point: it alone is selected.
    table::PoiTable& t = context.app->table();
    t.select_only(0);
    t.set_focus(0);
    context.view->sync_selection_from_core();
    t.notify([](table::DocumentListener& l) { l.fit_columns(table::kFitAll, false); });
}

}  // namespace

bool run_base_point_command(ToolContext& context, int id) {
    switch (id) {
        case app::cmd::kSetBasePoint:
            tools::set_base_point(context.app->doc());
            return true;
        case app::cmd::kMyBasePoints:
            run_my_base_points(context);
            return true;
        default:
            return false;
    }
}

}  // namespace orv::gui
