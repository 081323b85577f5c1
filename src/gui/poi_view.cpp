/*
 * A QTableView over PoiModel in which the core, not the view, owns the selection, focus, column
 * order, hidden columns and sort mark. Selection flows both ways: core notices are applied through
 * a queued sync_selection_from_core, and the view's own changes go to the core in
 * on_view_selection_changed. The flags syncing_ and from_view_ keep each direction from echoing
 * back. Rows are dragged by this class's own code rather than Qt's drag and drop: startDrag sets
 * dragging_, the mouse, keys and an autoscroll timer feed update_drag, paintEvent draws the drop
 * line, and end_drag emits dropRequested. Outside the window the optional drag_outside, drag_back
 * and drop_outside callbacks take over. While an edit is open, header clicks, presses and menus
 * first ask commit_edit and are dropped when it refuses.
 */
#include "gui/poi_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/app_state.h"
#include "gui/poi_delegate.h"
#include "gui/poi_model.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {
// Tables longer than this have their column widths fitted to a sample of
// their rows (the visible ones and an even spread of the others).
constexpr int kFitSample = 20000;
// Padding on each side of a cell's text when column widths are fitted.
constexpr int kCellMargin = 8;
// While a drag is outside the viewport, each tick scrolls one row up or down, or 16 pixels left or
// right.
constexpr int kAutoScrollMs = 100;
constexpr int kAutoScrollPixels = 16;
}  // namespace

PoiView::PoiView(app::AppState& app, PoiModel* model, QWidget* parent)
    : QTableView(parent), app_(app), model_(model) {
    setObjectName(QStringLiteral("poiTable"));
    setModel(model_);
    delegate_ = new PoiDelegate(app_, this);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Rows are dragged by our own code (startDrag below); Qt's drag support
    // only keeps a multi-row selection intact when a selected row is pressed.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAutoScroll(true);

    QHeaderView* v = verticalHeader();
    v->hide();
    v->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: the font height plus 6 pixels.
    v->setDefaultSectionSize(fontMetrics().height() + 6);
    v->setMinimumSectionSize(fontMetrics().height() + 2);

    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    // The last column reaches the right edge: no empty strip beside the rows.
    h->setStretchLastSection(true);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumSectionSize(2);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::sectionClicked, this, [this](int column) {
        // A refused commit swallows the click, so the sort does not run while the edit is still
        // open.
        if (editing && editing() && commit_edit && !commit_edit()) return;
        if (sort_click_allowed(column)) Q_EMIT headerClicked(column);
    });
    connect(h, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (editing && editing() && commit_edit && !commit_edit()) return;
        const int column = horizontalHeader()->logicalIndexAt(pos);
        Q_EMIT headerMenuRequested(column, horizontalHeader()->viewport()->mapToGlobal(pos));
    });
    // Listeners that follow the view's scrolling also hear of column width changes.
    connect(h, &QHeaderView::sectionResized, this, [this] { Q_EMIT viewScrolled(); });

    // Starting widths, indexed by logical column.
    const int widths[table::kColumnCount] = {200, 100, 100, 150, 150, 100};
    for (int c = 0; c < table::kColumnCount; ++c) setColumnWidth(c, widths[c]);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PoiView::on_view_selection_changed);
    connect(model_, &PoiModel::coreSelectionChanged, this, &PoiView::schedule_selection_sync);
    // A reset rebuilds the header and clears the view's selection, so both are applied again from
    // the core.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        apply_columns();
        sync_selection_from_core();
    });
    apply_columns();
    sync_selection_from_core();
}

// ---- columns ----

void PoiView::apply_columns() {
    QHeaderView* h = horizontalHeader();
    // Each target position in turn gets its column. With order {2, 0, ...}, position 0 moves
    // column 2 there from visual index 2; column 0 is then at visual index 1 and needs no move.
    const auto order = app_.display_order();
    for (int pos = 0; pos < table::kColumnCount; ++pos) {
        const int from = h->visualIndex(order[static_cast<std::size_t>(pos)]);
        if (from != pos) h->moveSection(from, pos);
    }
    for (int c = 0; c < table::kColumnCount; ++c) {
        const bool hidden = app_.column_hidden(c);
        // Columns are hidden or shown only when their state differs, so nothing is laid out again
        // without need.
        if (isColumnHidden(c) != hidden) setColumnHidden(c, hidden);
    }
    const auto& doc = app_.doc();
    if (doc.sort_arrow()) {
        h->setSortIndicatorShown(true);
        h->setSortIndicator(doc.sort_column(),
                            doc.sort_ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    } else {
        h->setSortIndicatorShown(false);
    }
    model_->refresh_headers();
}

int PoiView::fitted_width(int column) const {
    const QFontMetrics fm(font());
    const QFontMetrics hfm(horizontalHeader()->font());
    int title = hfm.horizontalAdvance(tr_id(app_.column_title_id(column))) + 2 * kCellMargin;
    // Room for the sort arrow is taken as the header font's height.
    if (horizontalHeader()->isSortIndicatorShown()) title += hfm.height();
    const int n = model_->rowCount();
    int widest = 0;
    auto measure = [&](int r) {
        widest = std::max(widest, fm.horizontalAdvance(qs(app_.cell_text(r, column))));
    };
    // With 100000 rows the step is 5.0, so rows 0, 5, ..., 99995 are measured, along with the rows
    // now on screen.
    if (n <= kFitSample) {
        for (int r = 0; r < n; ++r) measure(r);
    } else {
        const int first = std::max(0, rowAt(0));
        // The visible range is estimated from the viewport height and the first row's height; the
        // max guards against a zero height.
        const int last = std::min(n - 1, first + viewport()->height() / std::max(1, rowHeight(0)));
        for (int r = first; r <= last; ++r) measure(r);
        const double step = static_cast<double>(n) / kFitSample;
        for (int k = 0; k < kFitSample; ++k) measure(static_cast<int>(k * step));
    }
    int content = widest + 2 * kCellMargin;
    if (column == table::kColDistance) {
        // The distance column reserves the delegate's 6- and 8-pixel insets and the width of "km"
        // instead of the usual margins.
        content = widest + 6 + 8 + fm.horizontalAdvance(QStringLiteral("km"));
    }
    if (column == table::kColName) content += 4;
    return std::max(title, content);
}

void PoiView::fit_columns(unsigned column_mask) {
    for (int c = 0; c < table::kColumnCount; ++c) {
        // Only columns in the mask that are shown are resized.
        if (!(column_mask & table::column_bit(c)) || app_.column_hidden(c)) continue;
        setColumnWidth(c, fitted_width(c));
    }
}

bool PoiView::sort_click_allowed(int column) const {
    const auto& t = app_.table();
    // The pinned row never moves, so it is not counted: two rows with one pinned leave one
    // sortable row, and the click does nothing.
    if (t.size() - (t.pinned() ? 1 : 0) < 2) return false;
    // Distances can be sorted only when a base point exists.
    if (column == table::kColDistance && t.base_index() < 0) return false;
    return column >= 0;
}

// ---- scrolling ----

void PoiView::make_visible(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    scrollTo(model_->index(row, table::kColName), QAbstractItemView::EnsureVisible);
}

void PoiView::scroll_to_middle(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const int top = rowAt(0);
    const int bottom = rowAt(viewport()->height() - 1);
    // A row already between the first and last visible rows is left where it is; bottom is
    // negative when the rows end above the viewport's bottom edge.
    if (top >= 0 && row >= top && (bottom < 0 || row <= bottom)) return;
    scrollTo(model_->index(row, table::kColName), QAbstractItemView::PositionAtCenter);
}

void PoiView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    Q_EMIT viewScrolled();
}

// ---- selection, both ways ----

void PoiView::sync_selection_from_core() {
    // Cleared first, so a queued sync still pending does nothing after a direct call.
    sync_pending_ = false;
    if (!selectionModel()) return;
    const auto& t = app_.table();
    const int n = std::min(t.size(), model_->rowCount());
    QItemSelection sel;
    const int last_col = table::kColumnCount - 1;
    // Runs of selected rows become full-width ranges: rows 2, 3, 4 and 7 give ranges 2..4 and
    // 7..7.
    for (int r = 0; r < n;) {
        if (!t.row(r).selected) {
            ++r;
            continue;
        }
        int e = r;
        while (e + 1 < n && t.row(e + 1).selected) ++e;
        sel.append(QItemSelectionRange(model_->index(r, 0), model_->index(e, last_col)));
        r = e + 1;
    }
    // While set, the selection and current changes caused here are not sent back to the core.
    syncing_ = true;
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    const int focus = t.focused_row();
    if (focus >= 0 && focus < n) {
        const int col = currentIndex().isValid() ? currentIndex().column() : table::kColName;
        // NoUpdate moves the current index without touching the selection just set.
        selectionModel()->setCurrentIndex(model_->index(focus, col), QItemSelectionModel::NoUpdate);
    }
    syncing_ = false;
    viewport()->update();
}

void PoiView::schedule_selection_sync() {
    viewport()->update();
    // A change that came from this view is already shown, and a pending sync covers any later
    // change, so at most one is queued.
    if (from_view_ || sync_pending_) return;
    sync_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct sync that ran meanwhile has cleared the flag.
            if (sync_pending_) sync_selection_from_core();
        },
        Qt::QueuedConnection);
}

void PoiView::on_view_selection_changed(const QItemSelection& selected,
                                        const QItemSelection& deselected) {
    if (syncing_) return;
    auto& t = app_.table();
    from_view_ = true;
    auto apply = [&](const QItemSelection& s, bool on) {
        for (const QItemSelectionRange& range : s) {
            // Ranges are clamped to the core's rows, and only rows whose state differs are
            // changed, so unchanged rows send no notices.
            const int last = std::min(range.bottom(), t.size() - 1);
            for (int r = std::max(0, range.top()); r <= last; ++r) {
                if (t.row(r).selected != on) t.select(r, on);
            }
        }
    };
    apply(deselected, false);
    apply(selected, true);
    from_view_ = false;
    viewport()->update();
}

void PoiView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Ignored while syncing from the core, and for rows the core does not have.
    if (syncing_ || !current.isValid() || current.row() >= app_.table().size()) return;
    // A column moved to with the keys or the mouse is the current column.
    if (previous.isValid() && current.column() != previous.column())
        app_.doc().set_current_column(current.column());
    // A row the core already has focused is not set again.
    if (app_.table().row(current.row()).focused) return;
    from_view_ = true;
    app_.table().set_focus(current.row());
    from_view_ = false;
}

// ---- keys and mouse ----

QModelIndex PoiView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int n = model_->rowCount();
    // Home and End go to the first or last row and keep the column; a hidden column falls back to
    // the name column.
    if (n > 0 && (action == MoveHome || action == MoveEnd)) {
        const QModelIndex current = currentIndex();
        int column = current.isValid() ? current.column() : table::kColName;
        if (isColumnHidden(column)) column = table::kColName;
        return model_->index(action == MoveHome ? 0 : n - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags PoiView::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
    if (event != nullptr && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<const QKeyEvent*>(event);
        const bool paging = k->key() == Qt::Key_Home || k->key() == Qt::Key_End ||
                            k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown;
        // With Ctrl, Home, End, Page Up and Page Down get the selection command of the key without
        // Ctrl, so the selection follows the cursor.
        if (paging && (k->modifiers() & Qt::ControlModifier)) {
            const QKeyEvent plain(QEvent::KeyPress, k->key(),
                                  k->modifiers() & ~Qt::ControlModifier);
            return QTableView::selectionCommand(index, &plain);
        }
    }
    return QTableView::selectionCommand(index, event);
}

void PoiView::keyPressEvent(QKeyEvent* event) {
    // During a drag, keys only cancel it or switch between copy and move.
    if (dragging_) {
        if (event->key() == Qt::Key_Escape) {
            end_drag(false);
        } else if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift) {
            last_move_keys_ = event->modifiers();
            update_drag(last_drag_pos_, event->modifiers() & Qt::ControlModifier);
        }
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter, on the main keys or the keypad and with no other modifier, asks for a new
            // row.
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                Q_EMIT addRequested();
                return;
            }
            break;
        case Qt::Key_Escape:
            // Escape deselects every row in the core.
            app_.table().select_all(false);
            return;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
}

void PoiView::keyReleaseEvent(QKeyEvent* event) {
    if (dragging_ && (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift)) {
        last_move_keys_ = event->modifiers();
        update_drag(last_drag_pos_, event->modifiers() & Qt::ControlModifier);
        return;
    }
    QTableView::keyReleaseEvent(event);
}

void PoiView::mousePressEvent(QMouseEvent* event) {
    if (editing && editing() && commit_edit && !commit_edit()) return;  // refused: swallow
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        // A click outside every row deselects all rows.
        if (event->button() == Qt::LeftButton) app_.table().select_all(false);
        return;
    }
    // A plain middle click becomes a left press and release with dragging off, so it selects like
    // a left click but cannot start a drag; Shift or Ctrl with the middle button falls through to
    // the base class.
    if (event->button() == Qt::MiddleButton &&
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // The middle button clicks without dragging.
        QMouseEvent left(event->type(), event->position(), event->globalPosition(), Qt::LeftButton,
                         Qt::LeftButton, event->modifiers());
        setDragEnabled(false);
        QTableView::mousePressEvent(&left);
        QMouseEvent up(QEvent::MouseButtonRelease, event->position(), event->globalPosition(),
                       Qt::LeftButton, Qt::NoButton, event->modifiers());
        QTableView::mouseReleaseEvent(&up);
        setDragEnabled(true);
        return;
    }
    QTableView::mousePressEvent(event);
}

void PoiView::mouseMoveEvent(QMouseEvent* event) {
    last_move_pos_ = event->position().toPoint();
    last_move_keys_ = event->modifiers();
    if (dragging_) {
        // In a drag started here, a point outside the window is handled by outside_window, and the
        // view's own drop row is not updated.
        if (!foreign_ && outside_window(event->globalPosition().toPoint())) return;
        update_drag(last_move_pos_, last_move_keys_ & Qt::ControlModifier);
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void PoiView::mouseReleaseEvent(QMouseEvent* event) {
    // A double-click only records the cell; the edit is asked for on the release that follows,
    // after the view has handled it. The persistent index follows the cell if rows move in
    // between.
    if (pending_edit_.isValid() && event->button() == Qt::LeftButton) {
        const QPersistentModelIndex index = pending_edit_;
        pending_edit_ = QPersistentModelIndex();
        QTableView::mouseReleaseEvent(event);
        Q_EMIT editRequested(index.row(), index.column());
        return;
    }
    if (dragging_) {
        if (event->button() == Qt::LeftButton) {
            last_move_keys_ = event->modifiers();
            if (outside_window(event->globalPosition().toPoint())) {
                // Shift moves the rows instead of copying them. When the window out there took the
                // rows, drag_back is not called; otherwise end_drag tells the outside the drag
                // left it.
                const bool move = event->modifiers() & Qt::ShiftModifier;
                const bool taken = outside_mode_ != DropMode::None;
                outside_mode_ = DropMode::None;
                // The drop itself ends the drag over there: no leave first.
                end_drag(false, !taken);
                if (taken && drop_outside) drop_outside(move);
                return;
            }
            // The release point is applied before dropping, so the drop row is the one under the
            // button.
            update_drag(event->position().toPoint(), event->modifiers() & Qt::ControlModifier);
            end_drag(true);
        }
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void PoiView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    pending_edit_ = index;
}

// The menu key acts as a right-click at the mouse position: over another
// part of this window (the header strip, the toolbar, the status bar) that
// part gets the right-click and shows its own menu. A disabled widget passes
// it on to the nearest enabled one around it.
bool PoiView::menu_key_elsewhere() {
    const QPoint global = QCursor::pos();
    QWidget* target = QApplication::widgetAt(global);
    // Only a widget of this window outside the table's viewport gets the menu key's click.
    if (!target || target->window() != window() || target == viewport() ||
        viewport()->isAncestorOf(target))
        return false;
    while (target && !target->isEnabled()) target = target->parentWidget();
    if (!target) return false;
    QContextMenuEvent click(QContextMenuEvent::Mouse, target->mapFromGlobal(global), global);
    QApplication::sendEvent(target, &click);
    return true;
}

void PoiView::contextMenuEvent(QContextMenuEvent* event) {
    if (editing && editing() && commit_edit && !commit_edit()) return;
    QPoint pos = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        if (menu_key_elsewhere()) return;
        // The menu key acts at the mouse position when it is over the table.
        const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
        if (viewport()->rect().contains(cursor)) {
            pos = cursor;
            const QModelIndex index = indexAt(pos);
            // The menu key over an unselected row selects only that row, as a right-click would.
            if (index.isValid() && !app_.table().row(index.row()).selected)
                app_.table().select_only(index.row());
        } else {
            // With the mouse away from the table, the menu opens at the viewport's centre.
            pos = QPoint(viewport()->width() / 2, viewport()->height() / 2);
        }
    } else if (!indexAt(pos).isValid()) {
        app_.table().select_all(false);
    }
    Q_EMIT tableMenuRequested(viewport()->mapToGlobal(pos));
}

// ---- row drag ----

void PoiView::startDrag(Qt::DropActions) {
    // Nothing is selected, so there is nothing to drag.
    if (app_.table().selected_count() == 0) return;
    dragging_ = true;
    drop_row_ = -1;
    mode_ = DropMode::None;
    setFocus();
    // The first drop row comes from the last mouse move, since Qt gives startDrag no position.
    update_drag(last_move_pos_, last_move_keys_ & Qt::ControlModifier);
}

int PoiView::drop_row_at(const QPoint& pos) const {
    const int n = model_->rowCount();
    if (n == 0) return 0;
    const int h = rowHeight(0);
    // Adding half a row picks the gap nearest the pointer. With 20-pixel rows, y = 27 (upper half
    // of row 1) gives 37, row 1, a drop before row 1; y = 33 gives 43, a drop before row 2.
    const int y = pos.y() + h / 2;
    int r = rowAt(y);
    // Below the last row the drop appends (row n); a point where no row is found but not below the
    // last row gives the first visible row.
    if (r < 0) {
        const int last_bottom = rowViewportPosition(n - 1) + rowHeight(n - 1);
        if (y >= last_bottom) {
            r = n;
        } else {
            r = std::max(0, rowAt(0));
        }
    }
    // Nothing is dropped above the pinned row 0.
    if (r == 0 && app_.table().pinned()) r = 1;
    return r;
}

PoiView::DropMode PoiView::mode_for(int drop_row, bool copy) const {
    // Rows from elsewhere are always copied when there is a drop row.
    if (foreign_) return drop_row >= 0 ? DropMode::Copy : DropMode::None;
    return table::drop_mode(app_.table(), drop_row, copy);
}

void PoiView::update_drag(const QPoint& pos, bool copy) {
    last_drag_pos_ = pos;
    const QRect area = viewport()->rect();
    const bool outside = !area.contains(pos);
    // The autoscroll timer runs only while the pointer is outside the viewport.
    if (outside && !scroll_timer_.isActive()) scroll_timer_.start(kAutoScrollMs, this);
    if (!outside && scroll_timer_.isActive()) scroll_timer_.stop();
    const int r = drop_row_at(pos);
    const DropMode m = mode_for(r, copy);
    // The viewport is repainted only when the drop row or mode changed.
    if (r != drop_row_ || m != mode_) {
        drop_row_ = r;
        mode_ = m;
        viewport()->update();
    }
    show_drag_cursor(mode_);
}

void PoiView::show_drag_cursor(DropMode mode) {
    switch (mode) {
        case DropMode::Move:
            viewport()->setCursor(Qt::DragMoveCursor);
            break;
        case DropMode::Copy:
            viewport()->setCursor(Qt::DragCopyCursor);
            break;
        case DropMode::None:
            viewport()->setCursor(Qt::ForbiddenCursor);
            break;
    }
}

// Outside the window, the windows there are asked whether they take the
// rows; true when the point is outside (the view's own drop is then off).
bool PoiView::outside_window(const QPoint& global) {
    const bool outside = !window()->frameGeometry().contains(global);
    // Inside the window, or with no drag_outside callback, the view's own drop applies and the
    // outside is told the drag left it.
    if (!outside || !drag_outside) {
        leave_outside();
        return false;
    }
    const bool move = last_move_keys_ & Qt::ShiftModifier;
    outside_mode_ = drag_outside(global, move);
    scroll_timer_.stop();
    // Outside the window the view shows no drop line.
    if (drop_row_ != -1 || mode_ != DropMode::None) {
        drop_row_ = -1;
        mode_ = DropMode::None;
        viewport()->update();
    }
    show_drag_cursor(outside_mode_);
    return true;
}

void PoiView::leave_outside() {
    // With drag_back set it is called on every return inside the window, not only after an outside
    // window took the rows.
    if (outside_mode_ == DropMode::None && !drag_back) return;
    outside_mode_ = DropMode::None;
    if (drag_back) drag_back();
}

void PoiView::begin_foreign_drag() {
    // Ignored while any drag is running.
    if (dragging_) return;
    foreign_ = true;
    dragging_ = true;
    drop_row_ = -1;
    mode_ = DropMode::None;
}

PoiView::DropMode PoiView::foreign_drag_at(const QPoint& viewport_pos) {
    if (!foreign_) return DropMode::None;
    update_drag(viewport_pos, true);
    return mode_;
}

void PoiView::end_foreign_drag() {
    if (!foreign_) return;
    end_drag(false);
}

void PoiView::end_drag(bool drop, bool tell_outside) {
    // Foreign drags never reach the outside callbacks.
    if (!foreign_ && tell_outside) leave_outside();
    foreign_ = false;
    scroll_timer_.stop();
    dragging_ = false;
    viewport()->unsetCursor();
    viewport()->update();
    // Row and mode are read before the state is cleared, so the signal sees them and its receivers
    // see the drag ended.
    const int row = drop_row_;
    const DropMode mode = mode_;
    drop_row_ = -1;
    mode_ = DropMode::None;
    if (drop && mode != DropMode::None) Q_EMIT dropRequested(row, mode == DropMode::Copy);
}

void PoiView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != scroll_timer_.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    if (!dragging_) {
        scroll_timer_.stop();
        return;
    }
    const QPoint pos = last_drag_pos_;
    const QRect area = viewport()->rect();
    // Vertical scrolling is checked first and moves one scroll step, one row in per-item mode;
    // horizontal moves 16 pixels.
    if (pos.y() < area.top()) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    } else if (pos.y() > area.bottom()) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    } else if (pos.x() < area.left()) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - kAutoScrollPixels);
    } else if (pos.x() > area.right()) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + kAutoScrollPixels);
    }
    // Scrolling moves the rows under the pointer, so the drop row is worked out again.
    update_drag(pos, last_move_keys_ & Qt::ControlModifier);
}

void PoiView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!dragging_ || mode_ == DropMode::None || drop_row_ < 0) return;
    const int n = model_->rowCount();
    if (n == 0) return;
    const int h = rowHeight(0);
    // The line goes at the top of the drop row, or at the bottom of the last row when appending.
    const int y = drop_row_ < n ? rowViewportPosition(drop_row_)
                                : rowViewportPosition(n - 1) + rowHeight(n - 1);
    const int x0 = 0;
    // The line ends at the right edge of the last column or of the viewport, whichever is nearer.
    const int x1 =
        std::min(viewport()->width(), horizontalHeader()->length() - horizontalHeader()->offset()) -
        1;
    QPainter p(viewport());
    const QColor c = palette().color(QPalette::Text);
    // A 2-pixel line with a tick half a row high at each end.
    p.fillRect(QRect(x0, y - 1, x1 - x0 + 1, 2), c);
    p.fillRect(QRect(x0, y - h / 4, 2, h / 2), c);
    p.fillRect(QRect(x1 - 1, y - h / 4, 2, h / 2), c);
}

}  // namespace orv::gui
