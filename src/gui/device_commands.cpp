// The device commands in the window: looking up and converting device file
// names (1010, 1011).
#include "app/commands.h"
#include "gui/device_names_dialog.h"
#include "gui/main_window.h"
#include "gui/tool_commands.h"

namespace orv::gui {

bool run_device_command(ToolContext& context, int id) {
    switch (id) {
        case app::cmd::kQueryName:
            run_name_lookup(context.window);
            return true;
        case app::cmd::kConvertNames:
            run_rename_folder(context.window, context.status);
            return true;
        default:
            return false;
    }
}

}  // namespace orv::gui
