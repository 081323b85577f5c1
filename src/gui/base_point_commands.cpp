#include "gui/tool_commands.h"

namespace orv::gui {

bool run_base_point_command(ToolContext& context, int id) {
    (void)context, (void)id;
    return false;
}

}  // namespace orv::gui
