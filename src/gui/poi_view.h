// The POI table view: rows drawn from the core, the selection mirrored both
// ways, the header in display order, the table's own keys (Enter adds a POI,
// Esc clears the selection), and dragging rows inside the table (move, or
// copy with Ctrl).
#pragma once

#include <QBasicTimer>
#include <QTableView>
#include <functional>

#include "table/edit_commands.h"

namespace orv::app {
class AppState;
}

namespace orv::gui {

class PoiModel;
class PoiDelegate;

class PoiView : public QTableView {
    Q_OBJECT
  public:
    using DropMode = table::DropMode;

    PoiView(app::AppState& app, PoiModel* model, QWidget* parent = nullptr);

    PoiModel* poi_model() const { return model_; }

    // Puts the header sections in the display order and hides the hidden
    // columns.
    void apply_columns();
    // Fits the widths of the columns in the mask: each column as wide as the
    // wider of its title and its cells (a sample of them in very long tables).
    void fit_columns(unsigned column_mask);
    int fitted_width(int column) const;
    // The header's divider double-click fits a column the same way.
    int sizeHintForColumn(int column) const override { return fitted_width(column); }
    // Scrolls a row into the middle of the view when it is not visible.
    void scroll_to_middle(int row);
    void make_visible(int row);
    // Makes the view's selection what the core holds.
    void sync_selection_from_core();

    // Asked before a click or key acts while a cell is edited: commit the
    // edit; false when it was refused (the click is then swallowed).
    std::function<bool()> commit_edit;
    // Whether a cell editor is open.
    std::function<bool()> editing;

    // ---- row drag (public for the window tests) ----
    bool dragging() const { return dragging_; }
    int drop_row() const { return drop_row_; }
    DropMode drop_mode() const { return mode_; }
    // The drop row and mode for a position in the viewport.
    int drop_row_at(const QPoint& viewport_pos) const;
    DropMode mode_for(int drop_row, bool copy) const;

    // ---- rows dragged out to another window ----
    // Asked at every move of a row drag outside this window, with the screen
    // point and whether the drag moves the rows (Shift held); answers what a
    // drop there would do (None: no window there takes it).
    std::function<DropMode(const QPoint& global, bool move)> drag_outside;
    // The drag came back inside the window, or ended without a drop there.
    std::function<void()> drag_back;
    // The rows were released over a window outside that takes them.
    std::function<void(bool move)> drop_outside;

    // ---- rows dragged in from another window ----
    // The view shows the insertion mark and computes the drop row for a
    // drag that another window runs, as for its own drags; such a drop
    // always copies. Ended by the drop or when the drag leaves.
    void begin_foreign_drag();
    DropMode foreign_drag_at(const QPoint& viewport_pos);
    void end_foreign_drag();
    bool foreign_drag() const { return foreign_; }

  Q_SIGNALS:
    void addRequested();                      // Enter
    void editRequested(int row, int column);  // double-click on a cell
    void headerClicked(int column);           // sort by a column
    void headerMenuRequested(int column, const QPoint& global_pos);
    void tableMenuRequested(const QPoint& global_pos);
    void dropRequested(int drop_row, bool copy);  // end of a row drag
    void dragStatus(int string_id);               // progress text of a drop
    void viewScrolled();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool menu_key_elsewhere();
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void startDrag(Qt::DropActions supported_actions) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Home and End go to the first and last row (the table is a list of
    // rows; there is no column to move to), with Ctrl as without it.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Ctrl with Home, End, Page Up and Page Down moves the selection as the
    // plain keys do (Shift extends it), instead of moving only the focus.
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

  private:
    void on_view_selection_changed(const QItemSelection& selected,
                                   const QItemSelection& deselected);
    void schedule_selection_sync();
    void update_drag(const QPoint& viewport_pos, bool copy);
    void end_drag(bool drop, bool tell_outside = true);
    bool outside_window(const QPoint& global);
    void show_drag_cursor(DropMode mode);
    void leave_outside();
    bool sort_click_allowed(int column) const;

    app::AppState& app_;
    PoiModel* model_;
    PoiDelegate* delegate_;
    bool syncing_ = false;    // applying the core's selection to the view
    bool from_view_ = false;  // applying the view's selection to the core
    bool sync_pending_ = false;

    bool dragging_ = false;
    int drop_row_ = -1;
    DropMode mode_ = DropMode::None;
    QPoint last_drag_pos_;
    QPoint last_move_pos_;  // the latest mouse position and keys seen
    Qt::KeyboardModifiers last_move_keys_;
    bool foreign_ = false;           // a drag of another window is over this one
    DropMode outside_mode_ = DropMode::None;  // what a window outside would do
    QBasicTimer scroll_timer_;
    // A double-clicked cell, edited when the button goes up (an editor
    // opened before would lose its open list to the release).
    QPersistentModelIndex pending_edit_;
};

}  // namespace orv::gui
