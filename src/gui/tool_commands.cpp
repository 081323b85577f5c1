#include "gui/tool_commands.h"

namespace orv::gui {

bool ToolCommands::run(int id) {
    return run_find_command(context_, id) || run_field_command(context_, id) ||
           run_check_command(context_, id) || run_base_point_command(context_, id) ||
           run_help_link_command(context_, id);
}

}  // namespace orv::gui
