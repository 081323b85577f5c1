/*
 * Puts an in-place editor over a table cell and turns its keys into edit steps. The line editor
 * and the picker both turn Enter, Esc and Tab or Shift+Tab into commitRequested, cancelRequested
 * and tabRequested, which the controller connects to commit, cancel and tab. open asks
 * table::begin_edit for a setup, shows the picker when the setup names one and the line editor
 * otherwise, and places it with reposition over the rectangle from cell_rect. commit hands the
 * text to table::commit and may show a message first. Only a commit that is neither refused nor
 * turned down at a confirmation closes the editor and emits changed and finished; busy_ blocks new
 * steps while a message box is open.
 */
#include "gui/cell_editor.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "app/app_state.h"
#include "app/status_text.h"
#include "gui/poi_model.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {
// Qt reports Shift+Tab as Key_Backtab, so both keys count as Tab here.
bool is_tab(const QKeyEvent* k) {
    return k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
}
// Only called for keys that already passed is_tab, so a Backtab key or Shift held means Shift+Tab.
bool is_backtab(const QKeyEvent* k) {
    return k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
}
}  // namespace

// ---- the line editor ----

CellLineEdit::CellLineEdit(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("cellEditor"));
}

// Tab is caught here rather than in keyPressEvent because QWidget::event would otherwise use it to
// move the focus. Accepting ShortcutOverride sends the key on as a key press instead of letting an
// application shortcut take it.
bool CellLineEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Every key belongs to the editor while it is open.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (is_tab(k)) {
            Q_EMIT tabRequested(is_backtab(k));
            return true;
        }
    }
    return QLineEdit::event(event);
}

// Return, Enter and Esc become signals and never reach QLineEdit. For other keys, each typed
// character is checked with table::accepts_typed for the edited column, and one refused character
// drops the whole key. Keys with Ctrl held skip the check and go straight to QLineEdit.
void CellLineEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT commitRequested();
            return;
        case Qt::Key_Escape:
            Q_EMIT cancelRequested();
            return;
        default:
            break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier)) {
        for (QChar c : text) {
            if (!table::accepts_typed(column, c.unicode())) return;  // refused silently
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ---- the picker ----

CellPicker::CellPicker(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("cellPicker"));
    setEditable(false);
    // The open list shows at most 14 items before it scrolls.
    setMaxVisibleItems(14);
    // The open list has the keys: this filter sees them before the list's
    // own handling, which would only close it.
    view()->installEventFilter(this);
}

// The true result tells the callers to stop Qt's own handling of the key.
bool CellPicker::finishing_key(const QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT commitRequested();
            return true;
        case Qt::Key_Escape:
            Q_EMIT cancelRequested();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            Q_EMIT tabRequested(is_backtab(k));
            return true;
        default:
            return false;
    }
}

// Only key presses on the open list's view are handled here; everything else goes to QComboBox.
bool CellPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool taken = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                           k->key() == Qt::Key_Escape || is_tab(k);
        if (taken) {
            // Enter and Tab take the item chosen in the list; Esc keeps the
            // one the picker showed.
            if (k->key() != Qt::Key_Escape && view()->currentIndex().isValid())
                setCurrentIndex(view()->currentIndex().row());
            hidePopup();
            // The list is hidden before the signal, so commit, cancel or tab run with it already
            // closed.
            finishing_key(k);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

bool CellPicker::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Tab and Backtab always finish, so this returns true for them and Qt's focus handling
        // never sees them.
        if (is_tab(k)) return finishing_key(k);
    }
    return QComboBox::event(event);
}

void CellPicker::keyPressEvent(QKeyEvent* event) {
    // Reached with the list closed; keys other than Enter, Tab and Esc keep the picker's normal
    // behaviour, such as stepping through the items.
    if (!finishing_key(event)) QComboBox::keyPressEvent(event);
}

// ---- the controller ----

CellEditor::CellEditor(app::AppState& app, PoiView* view) : QObject(view), app_(app), view_(view) {
    // Both editors are made once as children of the viewport and reused. The viewport's
    // coordinates are those of visualRect, so cell_rect can be used for placement as it is.
    edit_ = new CellLineEdit(view_->viewport());
    edit_->hide();
    picker_ = new CellPicker(view_->viewport());
    picker_->hide();
    connect(edit_, &CellLineEdit::commitRequested, this, [this] { commit(); });
    connect(edit_, &CellLineEdit::cancelRequested, this, [this] { cancel(); });
    connect(edit_, &CellLineEdit::tabRequested, this, [this](bool back) { tab(back); });
    connect(picker_, &CellPicker::commitRequested, this, [this] { commit(); });
    connect(picker_, &CellPicker::cancelRequested, this, [this] { cancel(); });
    connect(picker_, &CellPicker::tabRequested, this, [this](bool back) { tab(back); });
    // Scrolling moves the cell, so the open editor is placed over it again.
    connect(view_, &PoiView::viewScrolled, this, &CellEditor::reposition);
}

// The rectangle is widened to the left: by 6 px in the name column when the distance is shown and
// 4 px otherwise, and by 1 px in every other column.
QRect CellEditor::cell_rect() const {
    const QModelIndex index = view_->poi_model()->index(row_, column_);
    QRect r = view_->visualRect(index);
    if (column_ == table::kColName) {
        r.adjust(app_.table().show_distance() ? -6 : -4, 0, 0, 0);
    } else {
        r.adjust(-1, 0, 0, 0);
    }
    return r;
}

// The picker is as wide as its widest item plus room for the arrow (the scroll bar extent plus 16)
// and 8 px more. That width is cut to the space right of the cell, but never below 40. For
// example, a widest item of 100 and an extent of 16 give 140; with the cell at 500 in a 600 px
// viewport, it becomes 100. Both editors are centred on the cell's middle. The line editor is at
// least its font height plus 8 tall.
void CellEditor::reposition() {
    if (!active_) return;
    const QRect cell = cell_rect();
    if (setup_.picker != table::Picker::None) {
        int widest = 0;
        const QFontMetrics fm(picker_->font());
        for (int i = 0; i < picker_->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(picker_->itemText(i)));
        const int button = picker_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
        int w = widest + button + 8;
        w = std::min(w, view_->viewport()->width() - cell.left());
        const int h = picker_->sizeHint().height();
        picker_->setGeometry(cell.left(), cell.center().y() - h / 2, std::max(w, 40), h);
    } else {
        const int h = std::max(edit_->fontMetrics().height() + 8, cell.height());
        edit_->setGeometry(cell.left(), cell.center().y() - h / 2, cell.width() - 1, h);
    }
}

bool CellEditor::open(int row, int column) {
    // A running edit is committed first; if that is refused, the old edit stays open and nothing
    // new opens.
    if (active_ && !commit()) return false;
    auto& t = app_.table();
    if (row < 0 || row >= t.size()) return false;
    // A column out of range falls back to the name column.
    if (column < 0 || column >= table::kColumnCount) column = table::kColName;
    setup_ = table::begin_edit(app_.doc(), row, column, app_.notation(), table::local_time_now());
    // begin_edit may choose another row or column than was asked, so the editor takes its row and
    // column from the setup.
    row_ = setup_.row;
    column_ = setup_.column;
    active_ = true;
    // The edited column is the current column (F2 and the column commands).
    app_.doc().set_current_column(column_);
    // Scrolling comes before reposition so the rectangle measured is that of the visible cell.
    view_->scrollTo(view_->poi_model()->index(row_, column_), QAbstractItemView::EnsureVisible);
    if (setup_.picker != table::Picker::None) {
        picker_->clear();
        for (const auto& item : setup_.items) picker_->addItem(qs(item));
        picker_->setCurrentIndex(setup_.selected);
        picker_->setFont(view_->font());
        reposition();
        picker_->show();
        picker_->setFocus();
        // The picker opens its list at once, so the user chooses without first clicking the arrow.
        picker_->showPopup();
    } else {
        edit_->column = column_;
        edit_->setFont(view_->font());
        edit_->setMaxLength(setup_.limit);
        edit_->setText(qs(setup_.text));
        reposition();
        edit_->show();
        // The whole text is selected, so typing replaces it.
        edit_->selectAll();
        edit_->setFocus();
    }
    Q_EMIT prompt(qs(app::edit_prompt_text(setup_.prompt)));
    return true;
}

bool CellEditor::commit() {
    if (!active_) return true;
    // While a message box of this editor is open, a second commit (for example Enter pressed
    // again) is refused.
    if (busy_) return false;
    const bool picking = setup_.picker != table::Picker::None;
    const QString text = picking ? picker_->currentText() : edit_->text();
    table::EditOptions options;
    options.notation = app_.notation();
    options.check_name = app_.settings().flag(app::Flag::CheckName);
    table::CommitResult res = table::commit(app_.doc(), row_, column_, u16(text), options);
    // The message box is parented to the visible editor, and focus goes back to it when the edit
    // stays open.
    QWidget* focus = picking ? static_cast<QWidget*>(picker_) : edit_;
    if (res.status == table::CommitStatus::NeedsConfirm) {
        // The message box runs its own event loop, so busy_ is set around it to keep commit and
        // cancel from running inside it.
        busy_ = true;
        const PromptAnswer a = show_message(focus, res.message, QString(), PromptIcon::Question,
                                            PromptButtons::OkCancel, PromptAnswer::Ok);
        busy_ = false;
        if (a == PromptAnswer::Ok) {
            // The last argument repeats the commit past the question; the new result may still be
            // Refused, which the next check handles.
            res = table::commit(app_.doc(), row_, column_, u16(text), options, true);
        } else {
            // Cancel on the question keeps the editor open with its text selected, so false is
            // returned and nothing is emitted.
            if (!picking) edit_->selectAll();
            focus->setFocus();
            return false;
        }
    }
    if (res.status == table::CommitStatus::Refused) {
        busy_ = true;
        show_message(focus, res.message, QString(), PromptIcon::Information);
        busy_ = false;
        if (!picking) edit_->selectAll();
        focus->setFocus();
        return false;
    }
    const int row = row_;
    const int column = column_;
    close();
    // Only an applied change refreshes the title and fits the columns, but changed and finished
    // are emitted for every commit that closes the editor.
    if (res.status == table::CommitStatus::Applied) {
        app_.title_refresh = true;
        if (app_.settings().flag(app::Flag::AutoColumn)) {
            unsigned mask = table::column_bit(column);
            // An edited longitude or latitude also refits the distance column.
            if (column == table::kColLongitude || column == table::kColLatitude)
                mask |= table::column_bit(table::kColDistance);
            view_->fit_columns(mask);
        }
    }
    Q_EMIT changed();
    Q_EMIT finished(row, column, true);
    return true;
}

void CellEditor::cancel() {
    // Ignored when no edit runs or a message box of this editor is open; table::cancel gets the
    // row so it can undo what opening the edit did there.
    if (!active_ || busy_) return;
    const int row = row_;
    const int column = column_;
    table::cancel(app_.doc(), row_);
    close();
    Q_EMIT changed();
    Q_EMIT finished(row, column, false);
}

void CellEditor::tab(bool backwards) {
    if (!active_) return;
    const int row = row_;
    // The next column is worked out before the commit, from the current column and whether
    // longitude comes before latitude.
    const int next = table::next_edit_column(app_.table(), app_.lng_first(), column_, backwards);
    if (!commit()) return;
    // The commit may have taken rows out of the table, so the row is checked again before it is
    // reopened.
    if (row >= app_.table().size()) return;
    open(row, next);
}

void CellEditor::close() {
    active_ = false;
    // Focus is read before the editors are hidden, because hiding the focused one moves the focus
    // elsewhere.
    const bool had_focus = edit_->hasFocus() || picker_->hasFocus();
    edit_->hide();
    picker_->hidePopup();
    picker_->hide();
    picker_->clear();
    app_.status_reset = true;
    // The view gets the focus back only when the editor had it, so a window that took the focus
    // keeps it.
    if (had_focus) view_->setFocus();
    // Nothing selected any more: the edited row again.
    const auto& t = app_.table();
    if (t.selected_count() == 0 && !t.empty()) {
        // The edited row may be gone, such as a cancelled new last row, so it is clamped: with 5
        // rows left and row_ at 5, row 4 is selected.
        const int r = std::clamp(row_, 0, t.size() - 1);
        app_.table().select_only(r);
        view_->make_visible(r);
    }
}

}  // namespace orv::gui
