// In-place editing: a line editor or a drop-down picker placed over the cell
// being edited. What may be typed, what a commit does and which messages it
// raises come from the core (table/cell_edit.h); this class shows it.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QObject>

#include "table/cell_edit.h"

namespace orv::app {
class AppState;
}

namespace orv::gui {

class PoiView;

// The line editor: drops characters the column refuses, and keeps every key
// for itself while it has the focus (no menu shortcut fires during an edit).
class CellLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit CellLineEdit(QWidget* parent = nullptr);
    int column = 0;

  Q_SIGNALS:
    void commitRequested();
    void cancelRequested();
    void tabRequested(bool backwards);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The picker: Enter, Tab and Esc act at once, with its list open or closed,
// as they do in the line editor (the list is closed on the way).
class CellPicker : public QComboBox {
    Q_OBJECT
  public:
    explicit CellPicker(QWidget* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

  Q_SIGNALS:
    void commitRequested();
    void cancelRequested();
    void tabRequested(bool backwards);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Enter, Tab and Esc; false for other keys.
    bool finishing_key(const QKeyEvent* key);
};

class CellEditor : public QObject {
    Q_OBJECT
  public:
    CellEditor(app::AppState& app, PoiView* view);

    bool active() const { return active_; }
    int row() const { return row_; }
    int column() const { return column_; }
    CellLineEdit* line_edit() const { return edit_; }
    CellPicker* picker() const { return picker_; }
    bool picker_shown() const { return active_ && setup_.picker != table::Picker::None; }

    // Opens the editor on a cell (the column may move to the name, see
    // table::edit_column). Any running edit is committed first; false when
    // that was refused.
    bool open(int row, int column);
    // Enter: true when the edit ended (or none was running); false when a
    // message refused it, and the editor stays open with its text selected.
    bool commit();
    // Esc: a new row that was never named goes again.
    void cancel();
    // Tab and Shift+Tab: commit, then edit the next or previous column.
    void tab(bool backwards);
    // Places the editor over its cell again (after scrolling or resizing).
    void reposition();

  Q_SIGNALS:
    void prompt(const QString& text);  // status text while editing
    void finished(int row, int column, bool committed);
    void changed();  // the table changed through a commit or cancel

  private:
    void close();
    QRect cell_rect() const;

    app::AppState& app_;
    PoiView* view_;
    CellLineEdit* edit_;
    CellPicker* picker_;
    bool active_ = false;
    bool busy_ = false;  // a message box of this editor is open
    int row_ = -1;
    int column_ = 0;
    table::EditorSetup setup_;
};

}  // namespace orv::gui
