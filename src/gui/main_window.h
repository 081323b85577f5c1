// The main window: menus, toolbar and status bar around the POI table, with
// the map pane on the right behind a splitter. Every command id arrives at
// run_command(), which asks the core whether it is available and carries it
// out through the core; the window itself keeps no POI data.
#pragma once

#include <QBasicTimer>
#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "gui/gui_ui.h"
#include "gui/qt_clipboard.h"

class QAction;
class QMenu;
class QTimer;

namespace orv::app {
struct Preferences;
}

namespace orv::gui {

class CellEditor;
class DeviceMonitor;
class WindowExchange;
class MapPane;
class PaneSplitter;
class PoiModel;
class PoiView;
class StatusBar;
class ToolBar;
class ToolCommands;

// How a main window is made.
struct MainWindowOptions {
    // Where the settings are written when the window closes; empty: not
    // written (tests).
    std::filesystem::path settings_file;
    // Probe the navigation device and share its state with the other
    // copies of the program whose sockets are in `device_channel`
    // (empty: the user's runtime folder). Off in the tests that do not
    // want it.
    bool watch_device = false;
    QString device_channel;
    // Take part in the exchange with the route editor and the program's
    // other windows (window_exchange.h), in this folder (empty: the user's).
    bool exchange = false;
    QString exchange_dir;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    using Options = MainWindowOptions;

    explicit MainWindow(app::AppState& app, Options options = Options(), QWidget* parent = nullptr);
    ~MainWindow() override;

    app::AppState& app() { return app_; }
    PoiView* table_view() const { return view_; }
    PoiModel* table_model() const { return model_; }
    CellEditor* cell_editor() const { return editor_; }
    StatusBar* status() const { return status_; }
    ToolBar* tool_bar() const { return toolbar_; }
    MapPane* map_pane() const { return map_pane_; }
    ToolCommands* tools() const { return tools_.get(); }
    DeviceMonitor* device_monitor() const { return device_; }
    WindowExchange* exchange() const { return exchange_; }
    PaneSplitter* splitter() const { return splitter_; }
    QMenu* header_menu() const { return header_menu_; }
    QMenu* list_menu() const { return list_menu_; }
    QMenu* file_menu() const { return file_menu_; }
    // Showing and hiding the menu bar, the toolbar and the status bar, and
    // closing the window: the right-click menu of the menu bar, the status
    // bar and the window's other free areas (and Alt+Space), so that a hidden
    // menu bar can be brought back with the mouse.
    QMenu* window_menu() const { return window_menu_; }
    // The action of a command id (menus, toolbar, keys); nullptr when none.
    QAction* action(int command_id) const;
    std::vector<QAction*> recent_actions() const { return recent_actions_; }

    // Carries out a command id when it is available now.
    void run_command(int command_id);
    // Opens a file by name (command line, dropped file, recent list): asks
    // about unsaved work, picks the format from the extension.
    bool open_path(const QString& path);
    // Files dropped on the window.
    void drop_files(const QStringList& paths);
    // One refresh tick now: title, status bar, command states.
    void refresh_now();
    void update_command_states();
    // After a command: the view, the progress display, the title, the
    // status bar and the command states brought up to date.
    void after_command();
    // Whether a command is under way (a dialog of it may be open, or a long
    // operation pumping events).
    bool command_running() const;
    // Shows or hides the map pane.
    void set_map_pane_visible(bool visible);
    // Writes the settings now (also done when the window closes).
    void store_settings();
    // Where the settings are written (empty: nowhere).
    const std::filesystem::path& settings_file() const { return options_.settings_file; }
    // How often the automatic save's timer was started (for the tests).
    int auto_save_restarts() const { return auto_save_restarts_; }

  protected:
    // A click on the menu bar first commits a running cell edit; a refused
    // commit keeps the menu closed and the editor focused.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    void build_actions();
    void connect_view();
    void connect_model_and_panes();
    void build_menus();
    void fill_menu(QMenu* menu, std::span<const int> items);
    void build_window_menu();
    void build_toolbar();
    void rebuild_recent_menu();
    void apply_table_font();
    void apply_table_background();
    void apply_view_settings();
    void restart_auto_save();
    void auto_save_tick();
    void fit_requested(unsigned mask, bool forced);
    void show_header_menu(int column, const QPoint& global_pos);
    void show_table_menu(const QPoint& global_pos);
    void show_window_menu(const QPoint& global_pos);
    void on_drop(int drop_row, bool copy);
    bool commit_edit();
    void open_editor_for_request();
    QPixmap document_icon() const;

    // File commands.
    void new_file();
    void open_dialog(bool import);
    bool save_file();
    bool save_as_dialog(bool export_rows);
    void open_recent(int index);
    void report_no_pois(const std::string& path, formats::Format format, int rows_before);
    QString dialog_folder() const;

    // Appearance commands.
    void toggle_flag_command(int id);
    void choose_toolbar_background();
    void customise_toolbar();
    void choose_table_font();
    void toggle_table_background();
    void show_about();
    // The preferences dialog and taking its values over (main_window_prefs.cpp).
    void show_preferences();
    void apply_preferences(const app::Preferences& chosen);

    app::AppState& app_;
    Options options_;
    std::unique_ptr<GuiUi> ui_;
    std::unique_ptr<ToolCommands> tools_;
    QtClipboard clipboard_;

    PoiModel* model_ = nullptr;
    PoiView* view_ = nullptr;
    CellEditor* editor_ = nullptr;
    StatusBar* status_ = nullptr;
    ToolBar* toolbar_ = nullptr;
    PaneSplitter* splitter_ = nullptr;
    MapPane* map_pane_ = nullptr;
    DeviceMonitor* device_ = nullptr;  // while the device is watched
    WindowExchange* exchange_ = nullptr;  // while the exchange is on
    int command_depth_ = 0;

    std::map<int, QAction*> actions_;
    QMenu* file_menu_ = nullptr;
    QMenu* header_menu_ = nullptr;
    QMenu* list_menu_ = nullptr;
    QMenu* toolbar_menu_ = nullptr;
    QMenu* window_menu_ = nullptr;
    QMenu* recent_menu_ = nullptr;      // the menu that lists the recent files
    QAction* recent_before_ = nullptr;  // the first item after the recent entries
    std::vector<QAction*> recent_actions_;
    QAction* recent_separator_ = nullptr;

    // What the command states were last computed from, besides the commands
    // and table changes that mark them dirty.
    struct DocumentFacts {
        bool dirty = false;
        bool can_undo = false;
        bool can_redo = false;
        int rows = 0;
        std::string path;
        bool operator==(const DocumentFacts&) const = default;
    };
    DocumentFacts shown_facts_;
    int auto_save_restarts_ = 0;

    QBasicTimer refresh_timer_;
    QBasicTimer auto_save_timer_;
    bool states_dirty_ = true;
    bool counters_dirty_ = true;
    bool icon_dirty_ = true;
    bool fit_pending_ = false;
    unsigned fit_mask_ = 0;
    int pane_width_ = 0;
};

}  // namespace orv::gui
