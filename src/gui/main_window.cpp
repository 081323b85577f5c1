/*
 * Builds the main window around the core AppState: a status bar, with a GuiUi through which the
 * core asks and tells the user, and a splitter holding the table view (with its cell editor)
 * beside a hidden map pane. It also builds a toolbar and the tool commands. Every command goes
 * through run_command, then to the core or the tool commands, and ends in after_command and
 * refresh_now. Handlers mostly only set flags (states_dirty_, counters_dirty_, icon_dirty_, and
 * the core's title_refresh and status_reset). refresh_now acts on these flags, either at once or
 * on the 500 ms tick. A second timer drives the automatic save.
 */
#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/command_table.h"
#include "app/commands.h"
#include "base/ini_store.h"
#include "app/status_text.h"
#include "formats/format_registry.h"
#include "app/recent_files.h"
#include "gui/about_dialog.h"
#include "gui/cell_editor.h"
#include "gui/check_window.h"
#include "gui/device_state.h"
#include "gui/folder_convert_dialog.h"
#include "gui/icons.h"
#include "gui/map_pane.h"
#include "gui/poi_model.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/window_exchange.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_bar.h"
#include "gui/tool_commands.h"
#include "gui/colour_dialog.h"
#include "gui/font_dialog.h"
#include "gui/toolbar_dialog.h"
#include "gui/window_effects.h"
#include "gui/window_placement.h"
#include "table/edit_commands.h"

namespace orv::gui {

namespace cmd = app::cmd;
using app::Flag;

namespace {
// Period of the refresh tick. A flag set between ticks is acted on at most this long afterwards.
constexpr int kRefreshMs = 500;
// Extensions a dropped file may have.
const std::set<QString> kDropExtensions = {"ov2", "kml", "gpx", "gpi", "csv", "asc", "poi", "txt"};

// Colours are kept in the settings as 0x00BBGGRR values.
QColor from_bgr(std::uint32_t c) {
    // Example: 0x00336699 gives red 0x99, green 0x66, blue 0x33; the top byte is ignored.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}
// The inverse of from_bgr. Alpha is dropped, so only red, green and blue survive a round trip.
std::uint32_t to_bgr(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}
}  // namespace

// The order of steps matters. The ui is handed to the core before any part that may prompt.
// device_ and exchange_ exist before the ToolContext copies them. build_actions runs before
// build_toolbar, which looks actions up by command id.
MainWindow::MainWindow(app::AppState& app, Options options, QWidget* parent)
    : QMainWindow(parent), app_(app), options_(std::move(options)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(program_icon());
    setMinimumSize(app::kMinWindowWidth, app::kMinWindowHeight);
    setAcceptDrops(true);

    status_ = new StatusBar(this);
    setStatusBar(status_);
    ui_ = std::make_unique<GuiUi>(this, status_);
    ui_->set_save_as([this] { return save_as_dialog(false); });
    // A save run from the unsaved-work question restarts the automatic
    // save's timer as every other save does.
    ui_->set_after_save([this] {
        if (!app_.dirty()) restart_auto_save();
        states_dirty_ = true;
    });
    // The core keeps only pointers to the ui and the clipboard. The destructor's body clears both
    // before ui_ is destroyed.
    app_.set_ui(ui_.get());
    app_.set_clipboard(&clipboard_);
    set_fade_settings(&app_.settings());

    model_ = new PoiModel(app_, this);
    splitter_ = new PaneSplitter(this);
    view_ = new PoiView(app_, model_, splitter_);
    // Together with the splitter handle, the view's minimum adds up to the splitter's smallest
    // side.
    view_->setMinimumWidth(PaneSplitter::kMinSide - PaneSplitter::kHandleWidth);
    map_pane_ = new MapPane(splitter_);
    map_pane_->attach(this);
    splitter_->addWidget(view_);
    splitter_->addWidget(map_pane_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // Stays hidden until set_map_pane_visible gives it a width.
    map_pane_->hide();
    editor_ = new CellEditor(app_, view_);
    // The prompt of a running edit stays in the status bar.
    status_->set_help_paused([this] { return editor_->active(); });
    // device_ stays null unless watching was asked for, and the tool commands then receive that
    // null pointer.
    if (options_.watch_device) device_ = watch_device(*this, app_, options_.device_channel);
    if (options_.exchange) {
        exchange::Channel channel = exchange::Channel::standard();
        // An empty exchange_dir keeps the standard channel's folder.
        if (!options_.exchange_dir.isEmpty()) channel.dir = options_.exchange_dir;
        exchange_ = new WindowExchange(*this, app_, std::move(channel));
    }
    ToolContext tool_context;
    tool_context.window = this;
    tool_context.device = device_;
    tool_context.exchange = exchange_;
    tool_context.app = &app_;
    tool_context.view = view_;
    tool_context.status = status_;
    tool_context.ui = ui_.get();
    tools_ = std::make_unique<ToolCommands>(std::move(tool_context));

    toolbar_ = new ToolBar(this);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(toolbar_);
    layout->addWidget(splitter_, 1);
    setCentralWidget(central);

    build_actions();
    build_menus();
    build_toolbar();
    // The edit is committed before the menu opens, so command states reflect the committed cell. A
    // refused commit opens no menu.
    connect(toolbar_, &ToolBar::menuRequested, this, [this](const QPoint& pos) {
        if (!commit_edit()) return;
        update_command_states();
        toolbar_menu_->exec(pos);
    });
    rebuild_recent_menu();
    apply_table_font();
    apply_table_background();
    apply_view_settings();
    connect_view();
    connect_model_and_panes();
    // Started only after every connection above is in place.
    if (exchange_) exchange_->start();

    refresh_timer_.start(kRefreshMs, this);
    restart_auto_save();
    status_->set_text(qs(app::ready_text()));
    view_->setFocus();
    // One refresh now, so that the first paint has a title, counters and command states without
    // waiting for the first tick.
    refresh_now();
}

// The table view's requests.
void MainWindow::connect_view() {
    view_->commit_edit = [this] { return commit_edit(); };
    view_->editing = [this] { return editor_->active(); };
    connect(view_, &PoiView::addRequested, this, [this] { run_command(cmd::kAddPoi); });
    connect(view_, &PoiView::editRequested, this, [this](int row, int column) {
        if (!commit_edit()) return;
        // The memo column cannot be edited in a favourites table.
        if (column == table::kColMemo && app_.table().favourites()) return;
        app_.doc().set_current_column(column);
        // The clicked column is passed through edit_column to choose which column the editor opens
        // on.
        editor_->open(row, table::edit_column(app_.table(), column));
    });
    connect(view_, &PoiView::headerClicked, this, [this](int column) {
        WaitCursor wait;
        app_.doc().set_current_column(column);
        // Sorting changes the title and the status, so both flags are raised and after_command
        // refreshes at once.
        app_.doc().sort_by_header(column);
        app_.title_refresh = true;
        app_.status_reset = true;
        after_command();
    });
    connect(view_, &PoiView::headerMenuRequested, this, &MainWindow::show_header_menu);
    connect(view_, &PoiView::tableMenuRequested, this, &MainWindow::show_table_menu);
    connect(view_, &PoiView::dropRequested, this, &MainWindow::on_drop);
    connect(editor_, &CellEditor::prompt, status_, &StatusBar::set_text);
    connect(editor_, &CellEditor::finished, this, [this] { after_command(); });
}

// The model's notifications, the clipboard and the map pane's splitter.
void MainWindow::connect_model_and_panes() {
    // Both notifications only mark state; the next refresh_now recomputes counters and command
    // states once, however many signals came in.
    connect(model_, &PoiModel::documentChanged, this, [this] {
        states_dirty_ = true;
        counters_dirty_ = true;
    });
    connect(model_, &PoiModel::coreSelectionChanged, this, [this] {
        states_dirty_ = true;
        counters_dirty_ = true;
    });
    connect(model_, &PoiModel::fitColumnsRequested, this, &MainWindow::fit_requested);
    connect(model_, &PoiModel::scrollToMiddleRequested, view_, &PoiView::scroll_to_middle);
    connect(model_, &PoiModel::makeVisibleRequested, view_, &PoiView::make_visible);
    connect(model_, &PoiModel::statusTextRequested, this, [this](int id) {
        status_->set_text(tr_id(id));
        // repaint draws the text at once instead of at the next event loop pass. status_reset lets
        // a later refresh put the ready text back.
        status_->repaint();
        app_.status_reset = true;
    });
    if (QClipboard* cb = QGuiApplication::clipboard()) {
        // Any clipboard change makes the next refresh recompute the command states.
        connect(cb, &QClipboard::dataChanged, this, [this] { states_dirty_ = true; });
    }
    connect(splitter_, &PaneSplitter::handleHoverChanged, this, [this](bool hovering) {
        if (hovering) {
            status_->set_text(tr_id(str::kStatusSplitterHint));
        } else {
            // Leaving the handle lets the next refresh restore the ready text, unless an edit or a
            // progress display is showing.
            app_.status_reset = true;
        }
    });
    connect(splitter_, &PaneSplitter::closeRequested, this,
            [this] { map_pane_->close_pane(); });
}

MainWindow::~MainWindow() {
    // The fade settings are cleared only if they still point at this window's settings.
    if (fade_settings() == &app_.settings()) set_fade_settings(nullptr);
    app_.set_ui(nullptr);
    app_.set_clipboard(nullptr);
}

// Null when no action was built for the id.
QAction* MainWindow::action(int command_id) const {
    const auto it = actions_.find(command_id);
    return it == actions_.end() ? nullptr : it->second;
}

// ---- building (the actions and menus: main_window_menus.cpp) ----

void MainWindow::build_toolbar() {
    std::vector<QAction*> buttons;
    // Separator entries become null entries in the button list.
    for (const app::ToolbarButton& b : app::toolbar_buttons(app_.settings())) {
        buttons.push_back(b.separator() ? nullptr : action(b.command));
    }
    toolbar_->set_actions(buttons);
    toolbar_->set_spacing(app_.settings().toolbar_spacing);
    toolbar_->set_background(from_bgr(app_.settings().toolbar_bkgnd));
}

void MainWindow::apply_view_settings() {
    const auto& s = app_.settings();
    menuBar()->setVisible(s.flag(Flag::ShowMenuBar));
    toolbar_->setVisible(s.flag(Flag::ShowToolbar));
    toolbar_->set_large(s.flag(Flag::LargeToolbar));
    toolbar_->set_wrap(s.flag(Flag::WrapToolbar));
    status_->setVisible(s.flag(Flag::ShowStatusBar));
    // Checkable commands show these flags, so their states are recomputed.
    states_dirty_ = true;
}

void MainWindow::apply_table_font() {
    const app::FontSettings& f = app_.settings().font;
    QFont font = QApplication::font(view_);
    // An empty font name keeps the application's font for the view.
    if (!f.name.empty()) {
        font = QFont(qs(f.name));
        // The height is stored negative (see choose_table_font), so -15 gives 15 px; 0 keeps the
        // font's own size.
        if (f.height != 0) font.setPixelSize(std::abs(f.height));
        // The stored weight is clamped into QFont's 100..900 range.
        font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 100, 900)));
        font.setItalic(f.italic);
    }
    view_->setFont(font);
    view_->horizontalHeader()->setFont(font);
    // Example: a font 16 px high gives 22 px rows and an 18 px minimum section size.
    const int row = QFontMetrics(font).height() + 6;
    view_->verticalHeader()->setMinimumSectionSize(QFontMetrics(font).height() + 2);
    view_->verticalHeader()->setDefaultSectionSize(row);
    QPalette p = view_->palette();
    p.setColor(QPalette::Text, from_bgr(f.color));
    view_->setPalette(p);
    // Rows may have changed height, so the open editor is moved to fit its cell again.
    editor_->reposition();
}

void MainWindow::apply_table_background() {
    const app::FontSettings& f = app_.settings().font;
    QPalette p = view_->palette();
    QPixmap image;
    // The image is loaded only when enabled and named. A failed load leaves the pixmap null, which
    // falls back to the default base brush.
    if (f.use_bkgnd && !f.bkgnd.empty()) image.load(qs(f.bkgnd));
    if (!image.isNull()) {
        p.setBrush(QPalette::Base, QBrush(image));
    } else {
        p.setBrush(QPalette::Base, QApplication::palette(view_).brush(QPalette::Base));
    }
    view_->setPalette(p);
    view_->viewport()->update();
}

// ---- commands ----

bool MainWindow::commit_edit() {
    // False when the editor refuses the value; callers then abandon what they were about to do.
    return editor_->commit();
}

void MainWindow::open_editor_for_request() {
    // take_edit_request consumes the request. The row check drops a request whose row no longer
    // exists.
    if (const auto r = app_.take_edit_request()) {
        if (r->row >= 0 && r->row < app_.table().size()) editor_->open(r->row, r->column);
    }
}

void MainWindow::run_command(int id) {
    // Exit does not commit here; closeEvent commits itself and can refuse the close.
    if (id != cmd::kExit && editor_->active() && !commit_edit()) return;
    // Recent-file ids skip the command_state check. Example: kOpenRecentFirst + 2 opens the third
    // entry of the list.
    if (id >= app::cmd::kOpenRecentFirst && id <= cmd::kOpenRecentLast) {
        open_recent(id - app::cmd::kOpenRecentFirst);
        after_command();
        return;
    }
    // Nothing runs for a disabled command. The states are recomputed, so a control that looked
    // enabled is corrected.
    if (!app::command_state(app_, id).enabled) {
        states_dirty_ = true;
        update_command_states();
        return;
    }
    // Every command shows its button pressed while it runs.
    // The header menu's clear commands show the button of Clear Fields.
    const bool clears = id == cmd::kClearColumn || id == cmd::kClearMemoColumn;
    const ButtonHeldDown pressed(toolbar_, action(clears ? cmd::kClearFields : id));
    ++command_depth_;
    // The guard decrements on every way out, including Exit's early return; command_running reads
    // the depth.
    const auto done = qScopeGuard([this] { --command_depth_; });
    switch (id) {
        case cmd::kNew:
            new_file();
            break;
        case cmd::kOpen:
            open_dialog(false);
            break;
        case cmd::kImport:
            open_dialog(true);
            break;
        case cmd::kSave:
            save_file();
            break;
        case cmd::kSaveAs:
            save_as_dialog(false);
            break;
        case cmd::kExport:
            save_as_dialog(true);
            break;
        case cmd::kConvertFormat:
            run_folder_conversion(this, *ui_, status_, app_.format_options());
            break;
        case cmd::kExit:
            close();
            // No after_command: the window may already be closing.
            return;
        case cmd::kShowMenuBar:
        case cmd::kShowToolbar:
        case cmd::kLargeToolbar:
        case cmd::kWrapToolbar:
        case cmd::kShowStatusBar:
            toggle_flag_command(id);
            break;
        case cmd::kToolbarBackground:
            choose_toolbar_background();
            break;
        case cmd::kCustomizeToolbar:
            customise_toolbar();
            break;
        case cmd::kTableFont:
            choose_table_font();
            break;
        case cmd::kTableBackground:
            toggle_table_background();
            break;
        case cmd::kAbout:
            show_about();
            break;
        case cmd::kPreferences:
            show_preferences();
            break;
        case cmd::kFitColumns: {
            WaitCursor wait;
            app_.execute(id);
            // The core's step runs first, then the view fits every column.
            view_->fit_columns(table::kFitAll);
            break;
        }
        default: {
            // Tool commands take their ids first; any other id goes to the core.
            if (tools_->run(id)) break;
            {
                WaitCursor wait;
                app_.execute(id);
            }
            // Runs after the wait cursor's scope ends, so the editor opens with the normal cursor.
            open_editor_for_request();
            break;
        }
    }
    after_command();
}

bool MainWindow::command_running() const {
    // A long operation's pump or an open modal dialog also counts as running.
    return command_depth_ > 0 || pumping() || QApplication::activeModalWidget() != nullptr;
}

// Columns are applied before the selection is synced from the core. Progress is ended, and
// everything is refreshed at once instead of at the next tick.
void MainWindow::after_command() {
    view_->apply_columns();
    view_->sync_selection_from_core();
    status_->end_progress();
    states_dirty_ = true;
    counters_dirty_ = true;
    refresh_now();
}

void MainWindow::fit_requested(unsigned mask, bool forced) {
    // A forced fit ignores the AutoColumn setting.
    if (!forced && !app_.settings().flag(Flag::AutoColumn)) return;
    // Requests are merged, and one queued call serves them all. Example: masks 1 and 2 asked for
    // in the same pass give a single fit with mask 3.
    fit_mask_ |= mask;
    if (fit_pending_) return;
    fit_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fit_pending_ = false;
            const unsigned m = fit_mask_;
            fit_mask_ = 0;
            view_->apply_columns();
            view_->fit_columns(m);
        },
        Qt::QueuedConnection);
}

void MainWindow::show_header_menu(int column, const QPoint& global_pos) {
    // A negative column, which is no column, keeps the current column.
    if (column >= 0) app_.doc().set_current_column(column);
    update_command_states();
    header_menu_->exec(global_pos);
}

void MainWindow::show_window_menu(const QPoint& global_pos) {
    window_menu_->exec(global_pos);
}

// Right-clicks that no part of the window took for itself (the menu bar, the
// status bar, the splitter, the empty map pane).
void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // Accepting stops the event from going on to a parent.
    event->accept();
    show_window_menu(event->globalPos());
}

void MainWindow::show_table_menu(const QPoint& global_pos) {
    update_command_states();
    list_menu_->exec(global_pos);
}

void MainWindow::on_drop(int drop_row, bool copy) {
    {
        WaitCursor wait;
        // copy chooses between copying and moving the dragged rows to drop_row.
        table::drop_rows(app_.doc(), drop_row, copy);
    }
    app_.title_refresh = true;
    app_.status_reset = true;
    after_command();
}

void MainWindow::update_command_states() {
    states_dirty_ = false;
    for (const auto& [id, a] : actions_) {
        const app::CommandState st = app::command_state(app_, id);
        const bool enabled = st.enabled;
        // Only changed values are set, so the regular tick sends no needless change signals.
        if (a->isEnabled() != enabled) a->setEnabled(enabled);
        if (a->isCheckable() && a->isChecked() != st.checked) a->setChecked(st.checked);
    }
    // The recent-file actions are not in actions_, so they are enabled by their id range instead.
    for (std::size_t i = 0; i < recent_actions_.size(); ++i) {
        const int id = app::cmd::kOpenRecentFirst + static_cast<int>(i);
        recent_actions_[i]->setEnabled(app::command_state(app_, id).enabled);
    }
}

// ---- the refresh tick ----

void MainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == refresh_timer_.timerId()) {
        map_pane_->tick();  // polls the map page before the map sync
        refresh_now();
    } else if (event->timerId() == auto_save_timer_.timerId()) {
        auto_save_tick();
        refresh_now();
    } else {
        QMainWindow::timerEvent(event);
    }
}

void MainWindow::refresh_now() {
    const QString title = qs(app::window_title(app_));
    // The title is set only when it differs.
    if (windowTitle() != title) setWindowTitle(title);
    if (app_.title_refresh) {
        app_.title_refresh = false;
        // A title change may mean another file or kind, so the document icon is redrawn.
        icon_dirty_ = true;
    }
    // While an edit or a progress display is showing, status_reset stays set and is tried again on
    // the next refresh.
    if (!editor_->active() && app_.status_reset && !status_->progress_visible()) {
        app_.status_reset = false;
        status_->set_text(qs(app::ready_text()));
    }
    if (counters_dirty_) {
        counters_dirty_ = false;
        // The edited row, or -1 when no edit is open, is passed so the counters can account for
        // it.
        const auto c = app::status_counters(app_.table(), editor_->active() ? editor_->row() : -1);
        status_->set_counters(qs(app::counter_text(c)));
    }
    const QTime now = QTime::currentTime();
    // The clock is updated on every refresh, including each tick.
    status_->set_clock(
        qs(app::clock_text(now.hour(), now.minute(), now.msec(), status_->clock_can_blink())));
    if (icon_dirty_) {
        icon_dirty_ = false;
        status_->set_file_icon(document_icon());
    }
    // Saves, automatic ones included, and other changes made outside a
    // command change what Save, Undo and Redo offer: the toolbar follows at
    // once.
    const DocumentFacts facts{app_.dirty(), app_.doc().can_undo(), app_.doc().can_redo(),
                              app_.table().size(), app_.file().path};
    if (facts != shown_facts_) {
        shown_facts_ = facts;
        states_dirty_ = true;
    }
    if (states_dirty_) update_command_states();
}

QPixmap MainWindow::document_icon() const {
    // The height is capped at 24: a 14 px font gives 20, a 20 px font gives 24.
    const int h = std::min(24, status_->fontMetrics().height() + 6);
    const auto& t = app_.table();
    const std::string& path = app_.file().path;
    const QString title = qs(app_.display_title());
    // Favourites are recognised by comparing the title with the translated favourites name.
    const bool favourites = title == tr_id(str::kFavoritesName);
    if (t.kind() == table::TableKind::SpeedCamera)
        return file_icon_pixmap(FileIcon::SpeedCamera, h);
    if (t.kind() == table::TableKind::Phonebook) return file_icon_pixmap(FileIcon::Phonebook, h);
    if (!path.empty()) {
        // A saved file other than .ov2 shows no icon.
        if (QFileInfo(qs(path)).suffix().compare(QLatin1String("ov2"), Qt::CaseInsensitive) != 0)
            return {};
        // The POI category image beside the file.
        QFileInfo info(qs(path));
        // Example: /maps/cafe.ov2 looks for /maps/cafe.bmp.
        const QString bmp = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bmp"));
        QPixmap own;
        if (QFileInfo::exists(bmp) && own.load(bmp)) return own.scaledToHeight(h);
        return file_icon_pixmap(favourites ? FileIcon::Favourites : FileIcon::PoiFile, h);
    }
    // An untitled document shows no icon. Any other unnamed document gets the POI or favourites
    // icon.
    if (title == tr_id(str::kUntitled)) return {};
    return file_icon_pixmap(favourites ? FileIcon::Favourites : FileIcon::PoiFile, h);
}

void MainWindow::restart_auto_save() {
    ++auto_save_restarts_;
    auto_save_timer_.stop();
    // Without the BackupFile flag, the timer stays stopped.
    if (app_.settings().flag(Flag::BackupFile)) {
        auto_save_timer_.start(app::auto_save_period_ms(app_.settings().backup_interval), this);
    }
}

void MainWindow::auto_save_tick() {
    // Not while a dialog is open or inside a long operation's pump.
    if (modal_depth() > 0 || pumping()) return;
    const auto& f = app_.file();
    // auto_save_due makes the decision from whether an automatic save is already running, the
    // dirty state, the row count, whether a path exists, and the format.
    if (!app::auto_save_due(app_.auto_save_running, app_.dirty(),
                            static_cast<std::size_t>(app_.table().size()), !f.path.empty(),
                            f.format)) {
        return;
    }
    // The flag marks this save as automatic; save_file then returns instead of opening Save As
    // when the document needs a new name.
    app_.auto_save_running = true;
    save_file();
    app_.auto_save_running = false;
}

// ---- files ----

void MainWindow::new_file() {
    // Declining the question cancels the New command.
    if (!app_.ask_keep_unsaved()) return;
    close_check_window(tools_->context());
    app_.execute(cmd::kNew);
    // The columns take their first widths again; the fit the new document
    // asked for would shrink them to their titles over the empty table.
    fit_mask_ = 0;
    // One first width for each of the kColumnCount columns, in column order.
    const int widths[table::kColumnCount] = {200, 100, 100, 150, 150, 100};
    for (int c = 0; c < table::kColumnCount; ++c) view_->setColumnWidth(c, widths[c]);
    icon_dirty_ = true;
}

QString MainWindow::dialog_folder() const {
    const std::string& path = app_.file().path;
    // Empty when there is no path, or when it names a missing file or a folder; the dialog then
    // opens wherever choose_file defaults.
    if (path.empty()) return {};
    const QFileInfo info(qs(path));
    if (!info.exists() || info.isDir()) return {};
    return info.absolutePath();
}

void MainWindow::open_dialog(bool import) {
    // Import adds to the document instead of replacing it, so there is no unsaved-work question.
    if (!import && !app_.ask_keep_unsaved()) return;
    FileDialogRequest req;
    req.title_id = import ? str::kTitleImport : str::kTitleOpen;
    req.save = false;
    for (const auto& e : formats::open_filters())
        req.filters << tr_id(e.string_id) + QStringLiteral(" (") + qs(e.pattern) + QLatin1Char(')');
    req.position = formats::open_position(app_.file().format);
    req.directory = dialog_folder();
    req.file_name = qs(app_.display_title());
    req.default_suffix = QStringLiteral("ov2");
    const auto chosen = choose_file(this, req);
    if (!chosen) return;
    const std::string path = u8(chosen->path);
    // Choosing the phonebook filter overrides the extension; otherwise the file's extension picks
    // the format.
    const formats::Format format =
        formats::format_from_open_position(chosen->position) == formats::kPhonebook
            ? formats::kPhonebook
            : formats::format_for_extension(formats::extension_of(path));
    bool ok = false;
    // The count before an import lets report_no_pois tell whether anything was added; an open
    // compares with 0.
    const int rows_before = import ? app_.table().size() : 0;
    if (!import) close_check_window(tools_->context());
    {
        // Scoped so the busy state ends before any message that follows.
        LongOperation busy;
        ok = import ? app_.import_file(path, format) : app_.open_file(path, format);
    }
    status_->end_progress();
    if (ok) report_no_pois(path, format, rows_before);
    if (!import) {
        // The timer is restarted after every open attempt, whether it succeeded or not.
        restart_auto_save();
        if (ok) view_->scrollToTop();
    }
    if (ok && app_.settings().flag(Flag::AutoColumn)) view_->fit_columns(table::kFitAll);
    icon_dirty_ = true;
    rebuild_recent_menu();
}

bool MainWindow::save_file() {
    app::SaveOutcome outcome;
    {
        LongOperation busy;
        outcome = app_.save();
    }
    status_->end_progress();
    if (outcome == app::SaveOutcome::NeedsSaveAs) {
        // An automatic save never opens a dialog; it just reports that nothing was saved.
        if (app_.auto_save_running) return false;
        return save_as_dialog(false);
    }
    // A refused or failed save leaves the auto-save timer running as it was.
    if (outcome == app::SaveOutcome::Saved) restart_auto_save();
    states_dirty_ = true;
    return outcome == app::SaveOutcome::Saved;
}

bool MainWindow::save_as_dialog(bool export_rows) {
    FileDialogRequest req;
    req.title_id = export_rows ? str::kTitleExport : str::kTitleSaveAs;
    req.save = true;
    for (const auto& e : formats::save_filters())
        req.filters << tr_id(e.string_id) + QStringLiteral(" (") + qs(e.pattern) + QLatin1Char(')');
    req.position = formats::save_position(app_.file().format);
    req.directory = dialog_folder();
    req.file_name = qs(app_.display_title());
    req.default_suffix = QStringLiteral("ov2");
    const auto chosen = choose_file(this, req);
    if (!chosen) return false;
    const std::string path = u8(chosen->path);
    // The format comes from the chosen filter's position, not from the typed extension.
    const formats::Format entry = formats::format_from_save_position(chosen->position);
    bool ok = false;
    {
        LongOperation busy;
        ok = export_rows ? app_.export_file(path, entry) : app_.save_as(path, entry);
    }
    status_->end_progress();
    // An export leaves the document's own file unchanged, so the auto-save timer is not restarted.
    if (ok && !export_rows) restart_auto_save();
    icon_dirty_ = true;
    rebuild_recent_menu();
    return ok;
}

bool MainWindow::open_path(const QString& path) {
    if (editor_->active() && !commit_edit()) return false;
    // Used by the command line, the recent list and drops, so the unsaved-work question is asked
    // here.
    if (!app_.ask_keep_unsaved()) return false;
    close_check_window(tools_->context());
    bool ok = false;
    const std::string p = u8(path);
    const formats::Format format = formats::format_for_extension(formats::extension_of(p));
    {
        LongOperation busy;
        // Unsaved work was asked about above: open without asking again.
        ok = app_.open_file(p, format);
    }
    status_->end_progress();
    if (ok) report_no_pois(p, format, 0);
    restart_auto_save();
    if (ok) {
        view_->scrollToTop();
        if (app_.settings().flag(Flag::AutoColumn)) view_->fit_columns(table::kFitAll);
    }
    icon_dirty_ = true;
    rebuild_recent_menu();
    after_command();
    return ok;
}

// A KML or GPX file may hold only tracks, routes or elements of other kinds:
// the user is told so rather than left with an empty table.
void MainWindow::report_no_pois(const std::string& path, formats::Format format, int rows_before) {
    if (format != formats::kKml && format != formats::kGpx) return;
    // Any change in the row count means POIs were found.
    if (app_.table().size() != rows_before) return;
    ui_->message(str::kMsgNoPoisInFile, {app::AppState::display_name(path)}, false);
}

void MainWindow::open_recent(int index) {
    const auto& recent = app_.settings().recent;
    // Out-of-range indexes and entries that are not available are ignored without a message.
    if (index < 0 || index >= static_cast<int>(recent.size())) return;
    const std::string path = recent[static_cast<std::size_t>(index)];
    if (!app::recent_entry_available(path)) return;
    open_path(qs(path));
}

void MainWindow::drop_files(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Dropping more than one file opens nothing.
    if (paths.size() > 1) {
        show_message(this, str::kMsgOnlyOneFile, QString(), PromptIcon::Information);
        return;
    }
    const QFileInfo info(paths.front());
    // The extension is lower-cased before the check, so "Stops.OV2" is accepted.
    if (!kDropExtensions.count(info.suffix().toLower())) {
        show_message(this, str::kMsgUnsupportedExtension, info.fileName(), PromptIcon::Information);
        return;
    }
    open_path(paths.front());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag carrying URLs is accepted here; dropEvent keeps only local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    // Drops on the map pane belong to the pane.
    if (map_pane_->isVisible()) {
        // The drop point is mapped into the pane's coordinates to test whether it lies inside the
        // pane.
        const QPoint p = map_pane_->mapFrom(this, event->position().toPoint());
        if (map_pane_->rect().contains(p)) return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Non-local URLs are skipped. If none remain, drop_files returns on the empty list.
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    drop_files(paths);
}

// ---- window ----

void MainWindow::set_map_pane_visible(bool visible) {
    // Nothing changes when the pane is already in the asked-for state.
    if (visible == map_pane_->isVisible()) return;
    if (visible) {
        const int total = splitter_->width();
        // The width comes first from the last hide, then from the stored ie_pane, then from half
        // the splitter.
        int w = pane_width_ > 0 ? pane_width_ : app_.settings().window.ie_pane.value_or(total / 2);
        // Example: with total 800, w is clamped to kMinSide..700. When total - 100 is below
        // kMinSide, the pane gets exactly kMinSide.
        w = std::clamp(w, PaneSplitter::kMinSide, std::max(PaneSplitter::kMinSide, total - 100));
        map_pane_->show();
        // The table gets what remains after the pane and the handle.
        splitter_->setSizes({total - w - PaneSplitter::kHandleWidth, w});
    } else {
        // Remembered so the next show reopens the pane at this width.
        pane_width_ = map_pane_->width();
        map_pane_->hide();
    }
}

void MainWindow::store_settings() {
    // Without a settings file, nothing is stored.
    if (options_.settings_file.empty()) return;
    app_.sync_settings();
    app::Settings& s = app_.settings();
    const QRect g = outer_normal_geometry(*this);  // frame included
    s.window.left = g.x();
    s.window.top = g.y();
    s.window.width = g.width();
    s.window.height = g.height();
    // main reads 3 as "maximized" at the next start.
    s.window.show = isMaximized() ? 3 : 1;
    // A hidden pane leaves the stored width as it was.
    if (map_pane_->isVisible()) s.window.ie_pane = map_pane_->width();
    base::IniStore store;
    // The store starts from the file's current content before the settings are written into it.
    store.load_file(options_.settings_file);
    s.write(store);
    store.save_file(options_.settings_file);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The edit is committed first, then the unsaved-work question is asked; either refusal keeps
    // the window open and the settings unstored.
    if (editor_->active() && !commit_edit()) {
        event->ignore();
        return;
    }
    if (!app_.ask_keep_unsaved()) {
        event->ignore();
        return;
    }
    store_settings();
    event->accept();
}

// ---- appearance ----

void MainWindow::toggle_flag_command(int id) {
    // Starts at ShowMenuBar, which is the flag for kShowMenuBar; the switch picks the flag for
    // every other id.
    Flag f = Flag::ShowMenuBar;
    switch (id) {
        case cmd::kShowToolbar:
            f = Flag::ShowToolbar;
            break;
        case cmd::kLargeToolbar:
            f = Flag::LargeToolbar;
            break;
        case cmd::kWrapToolbar:
            f = Flag::WrapToolbar;
            break;
        case cmd::kShowStatusBar:
            f = Flag::ShowStatusBar;
            break;
        default:
            break;
    }
    // The flag changes only in memory; store_settings writes it on close.
    app_.settings().set_flag(f, !app_.settings().flag(f));
    apply_view_settings();
}

void MainWindow::choose_toolbar_background() {
    auto& s = app_.settings();
    // The 16 custom colour slots are loaded into QColorDialog's shared custom colours.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, from_bgr(s.custom_colours[static_cast<std::size_t>(i)]));
    ColourDialog dlg(from_bgr(s.toolbar_bkgnd), this);
    dlg.setWindowTitle(qs(app::dialog_title(cmd::kToolbarBackground, strings::language())));
    dlg.setWindowIcon(toolbar_icon(app::command_image(cmd::kToolbarBackground)));
    // Apply previews the colour on the toolbar alone.
    connect(&dlg, &ColourDialog::applied, toolbar_, &ToolBar::set_background);
    const int result = exec_modal(dlg);
    // Cancel writes nothing and puts back the colour that Apply showed.
    if (result != QDialog::Accepted) {
        toolbar_->set_background(from_bgr(s.toolbar_bkgnd));
        return;
    }
    // The custom colours are kept only when the dialog is accepted.
    for (int i = 0; i < 16; ++i)
        s.custom_colours[static_cast<std::size_t>(i)] = to_bgr(QColorDialog::customColor(i));
    s.toolbar_bkgnd = to_bgr(dlg.selectedColor());
    toolbar_->set_background(from_bgr(s.toolbar_bkgnd));
    // Only the toolbar colours are written now, without waiting for close.
    if (!options_.settings_file.empty()) {
        base::IniStore store;
        store.load_file(options_.settings_file);
        s.write_toolbar_colours(store);
        store.save_file(options_.settings_file);
    }
}

void MainWindow::customise_toolbar() {
    ToolbarDialog dlg(app_.settings(), this);
    // Every change rebuilds the toolbar and writes the button list to the settings file at once.
    connect(&dlg, &ToolbarDialog::changed, this, [this] {
        build_toolbar();
        apply_view_settings();
        if (!options_.settings_file.empty()) {
            base::IniStore store;
            store.load_file(options_.settings_file);
            app_.settings().write_toolbar_buttons(store);
            store.save_file(options_.settings_file);
        }
    });
    exec_modal(dlg);
}

void MainWindow::choose_table_font() {
    app::FontSettings& f = app_.settings().font;
    FontDialog dlg(view_->font(), from_bgr(f.color), this);
    dlg.setWindowTitle(qs(app::dialog_title(cmd::kTableFont, strings::language())));
    dlg.setWindowIcon(toolbar_icon(app::command_image(cmd::kTableFont)));
    // Apply and OK both show the choice at once; Cancel keeps what Apply showed.
    const auto use = [this, &dlg, &f] {
        const QFont chosen = dlg.selected_font();
        status_->set_text(tr_id(str::kProgressChangingFont));
        f.name = u8(chosen.family());
        // Stored as a negative pixel size; apply_table_font takes its absolute value.
        f.height = -QFontInfo(chosen).pixelSize();
        f.weight = chosen.weight();
        f.italic = chosen.italic();
        f.color = to_bgr(dlg.selected_colour());
        apply_table_font();
        view_->fit_columns(table::kFitAll);
        app_.status_reset = true;
    };
    connect(&dlg, &FontDialog::applied, this, use);
    const int result = exec_modal(dlg);
    // OK applies the choice once more, and the same path is used as for Apply.
    if (result == QDialog::Accepted) use();
}

void MainWindow::toggle_table_background() {
    app::FontSettings& f = app_.settings().font;
    // With a background in use, the command turns it off. Otherwise it asks for an image.
    // Cancelling, or picking an image that does not load, changes nothing.
    if (f.use_bkgnd && !f.bkgnd.empty()) {
        f.use_bkgnd = false;
    } else {
        FileDialogRequest req;
        req.title_id = str::kTitleTableBackground;
        req.filters << tr_id(str::kFilterImages) + QStringLiteral(" (*.*)");
        // The dialog starts in the folder of the previous image.
        if (!f.bkgnd.empty()) req.directory = QFileInfo(qs(f.bkgnd)).absolutePath();
        const auto chosen = choose_file(this, req);
        if (!chosen) return;
        QPixmap probe;
        if (!probe.load(chosen->path)) return;
        f.bkgnd = u8(chosen->path);
        f.use_bkgnd = true;
    }
    apply_table_background();
}

void MainWindow::show_about() {
    AboutDialog dlg(this);
    exec_modal(dlg);
}

}  // namespace orv::gui
