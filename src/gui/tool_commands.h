// The POI tools in the window: find and replace, merge and clear fields,
// the POI check, base points and adjusting coordinates. Each command opens
// its dialog, calls its tool in the core (src/tools) and leaves the window's
// refresh to the main window, which runs after_command() afterwards.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/app_state.h"

namespace orv::gui {

class GuiUi;
class MainWindow;
class PoiView;
class StatusBar;

// What a tool command may use of the window.
struct ToolContext {
    MainWindow* window = nullptr;
    app::AppState* app = nullptr;
    PoiView* view = nullptr;
    StatusBar* status = nullptr;
    GuiUi* ui = nullptr;
    // The modeless check-results window while it exists.
    QPointer<QWidget> check_window;
};

// Each group of tool commands lives in a file of its own; these return false
// for an id that is not theirs.
bool run_find_command(ToolContext& context, int id);        // find_commands.cpp
bool run_field_command(ToolContext& context, int id);       // field_commands.cpp
bool run_check_command(ToolContext& context, int id);       // check_commands.cpp
bool run_base_point_command(ToolContext& context, int id);  // base_point_commands.cpp
bool run_help_link_command(ToolContext& context, int id);   // help_links.cpp

class ToolCommands {
  public:
    explicit ToolCommands(ToolContext context) : context_(std::move(context)) {}
    // Carries out a tool command; false when the id is not a tool command.
    bool run(int id);
    ToolContext& context() { return context_; }

  private:
    ToolContext context_;
};

}  // namespace orv::gui
