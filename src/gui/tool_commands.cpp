/*
 * Owns the tool context and sends each command id to the group runners in turn. The constructor
 * starts two background desktop queries, and the destructor stops any still running and removes
 * the hand-off file.
 */
#include "gui/tool_commands.h"

#include "gui/desktop_handler.h"

#include <QProcess>

namespace orv::gui {

ToolCommands::ToolCommands(ToolContext context) : context_(std::move(context)) {
    earth_detection_ = start_earth_detection(context_);
    drive_probe_ = start_drive_probes(context_);
}

ToolCommands::~ToolCommands() {
    // QPointer is null once a process is deleted, so only queries still alive are stopped.
    if (earth_detection_) stop_handler_query(earth_detection_);
    if (drive_probe_) stop_handler_query(drive_probe_);
    remove_earth_file();
}

bool ToolCommands::run(int id) {
    return run_find_command(context_, id) || run_field_command(context_, id) ||
           run_check_command(context_, id) || run_base_point_command(context_, id) ||
           run_geocode_command(context_, id) || run_drive_command(context_, id) ||
           run_map_command(context_, id) || run_device_command(context_, id) ||
           run_help_link_command(context_, id) || run_exchange_command(context_, id);
}

}  // namespace orv::gui
