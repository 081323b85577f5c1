// Merge fields (1018), clear fields (1021), clear a column (1207), clear the
// addresses in the memos (1208) and adjust coordinates (1033). The dialogs
// ask; the core changes the table as one undo step, shows the status text
// and asks for the column refits, which the window carries out when
// automatic column widths are on.
#include "app/commands.h"
#include "gui/field_dialogs.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/tool_commands.h"
#include "tools/adjust_coords.h"
#include "tools/clear_fields.h"
#include "tools/merge_fields.h"

namespace orv::gui {

namespace {

// After a command: the title and the status text are brought up to date.
void changed(app::AppState& app) {
    app.title_refresh = true;
    app.status_reset = true;
}

void merge(ToolContext& c) {
    MergeFieldsDialog dlg(c.app->table().favourites(), c.window);
    if (exec_modal(dlg) != QDialog::Accepted) return;
    LongOperation running;
    tools::merge_fields(c.app->doc(), dlg.choice());
    changed(*c.app);
}

void clear(ToolContext& c) {
    ClearFieldsDialog dlg(c.app->table().kind(), c.window);
    if (exec_modal(dlg) != QDialog::Accepted) return;
    LongOperation running;
    tools::clear_fields(c.app->doc(), dlg.choice());
    changed(*c.app);
}

}  // namespace

bool run_field_command(ToolContext& context, int id) {
    app::AppState& app = *context.app;
    switch (id) {
        case app::cmd::kMergeFields:
            merge(context);
            return true;
        case app::cmd::kClearFields:
            clear(context);
            return true;
        case app::cmd::kClearColumn: {
            LongOperation running;
            tools::clear_column(app.doc(), app.doc().current_column());
            changed(app);
            return true;
        }
        case app::cmd::kClearMemoColumn: {
            LongOperation running;
            tools::clear_addresses(app.doc());
            changed(app);
            return true;
        }
        case app::cmd::kAdjustCoordinates: {
            LongOperation running;
            tools::adjust_coordinates(app.doc(), tools::adjust_seed_now());
            changed(app);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace orv::gui
