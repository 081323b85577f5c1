// The POI tools in the window: find and replace, merge and clear fields,
// the POI check, base points and adjusting coordinates, and the map (F5,
// map_commands.cpp). Each command opens
// its dialog, calls its tool in the core (src/tools) and leaves the window's
// refresh to the main window, which runs after_command() afterwards.
#pragma once

#include <QPointer>
#include <QWidget>

class QProcess;

#include "app/app_state.h"

namespace orv::gui {

class DeviceMonitor;
class GuiUi;
class MainWindow;
class PoiView;
class StatusBar;
class WindowExchange;

// What a tool command may use of the window.
struct ToolContext {
    MainWindow* window = nullptr;
    app::AppState* app = nullptr;
    PoiView* view = nullptr;
    StatusBar* status = nullptr;
    GuiUi* ui = nullptr;
    // The modeless check-results window while it exists.
    QPointer<QWidget> check_window;
    // The device's state and address while the window watches it.
    DeviceMonitor* device = nullptr;
    // The exchange with other windows and the route editor, when on.
    WindowExchange* exchange = nullptr;
};

// Each group of tool commands lives in a file of its own; these return false
// for an id that is not theirs.
bool run_find_command(ToolContext& context, int id);        // find_commands.cpp
bool run_field_command(ToolContext& context, int id);       // field_commands.cpp
bool run_check_command(ToolContext& context, int id);       // check_commands.cpp
bool run_base_point_command(ToolContext& context, int id);  // base_point_commands.cpp
bool run_geocode_command(ToolContext& context, int id);     // geocode_commands.cpp
bool run_map_command(ToolContext& context, int id);         // map_commands.cpp
bool run_device_command(ToolContext& context, int id);      // device_commands.cpp
bool run_help_link_command(ToolContext& context, int id);   // help_links.cpp
bool run_drive_command(ToolContext& context, int id);       // drive_commands.cpp
bool run_exchange_command(ToolContext& context, int id);    // window_exchange.cpp
// Asks the desktop, without blocking, whether an application handles the
// device maker's URL scheme; the answer sets HostState::tomtom_home
// (drive_commands.cpp). Returns the question's process (desktop_handler.h).
QProcess* start_drive_probes(ToolContext& context);

// The desktop's KML viewer (geocode_commands.cpp): whether one is there is
// asked once per window, in the background; the answer sets
// HostState::google_earth. The hand-off file goes when the window does.
// start returns the process asking (desktop_handler.h).
QProcess* start_earth_detection(ToolContext& context);
void remove_earth_file();

class ToolCommands {
  public:
    explicit ToolCommands(ToolContext context);
    ~ToolCommands();
    ToolCommands(const ToolCommands&) = delete;
    ToolCommands& operator=(const ToolCommands&) = delete;
    // Carries out a tool command; false when the id is not a tool command.
    bool run(int id);
    ToolContext& context() { return context_; }

  private:
    ToolContext context_;
    QPointer<QProcess> earth_detection_;
    QPointer<QProcess> drive_probe_;
};

}  // namespace orv::gui
