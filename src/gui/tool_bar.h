// The toolbar: a band of buttons under the menu bar that either wraps into
// several rows or keeps one row and offers the buttons that do not fit under
// a chevron at its right end. Its background is a gradient of the toolbar
// colour.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

class QAction;
class QToolButton;
class QMenu;

namespace orv::gui {

class ToolBar : public QWidget {
    Q_OBJECT
  public:
    explicit ToolBar(QWidget* parent = nullptr);

    // The buttons in order; a null action stands for a separator.
    void set_actions(const std::vector<QAction*>& actions);
    void set_large(bool large);
    void set_wrap(bool wrap);
    void set_spacing(int pixels);
    void set_background(const QColor& colour);
    QColor background() const { return background_; }
    bool large() const { return large_; }
    bool wrap() const { return wrap_; }
    int spacing() const { return spacing_; }

    // The buttons cut off at the right end (one-row mode).
    std::vector<QAction*> hidden_actions() const;
    QToolButton* chevron() const { return chevron_; }
    QToolButton* button_for(const QAction* action) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    // A right-click on the band (not on the chevron).
    void menuRequested(const QPoint& global_pos);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Item {
        QAction* action = nullptr;  // null: separator
        QWidget* widget = nullptr;
    };
    int arrange(int width, bool apply);
    int one_row_width() const;
    void relayout();
    QSize button_size() const;
    void show_chevron_menu();

    std::vector<Item> items_;
    QToolButton* chevron_;
    bool large_ = true;
    bool wrap_ = true;
    int spacing_ = 0;
    QColor background_;
    std::vector<int> row_tops_;
};

// A command's toolbar button shown pressed while the command runs: from its
// construction to its end, drawn at once since the command runs on the
// window's thread. A command without a button on the toolbar (or whose
// button goes while it runs, the toolbar being rebuilt) has nothing pressed.
class ButtonHeldDown {
  public:
    ButtonHeldDown(const ToolBar* bar, const QAction* action);
    ~ButtonHeldDown();
    ButtonHeldDown(const ButtonHeldDown&) = delete;
    ButtonHeldDown& operator=(const ButtonHeldDown&) = delete;

  private:
    QPointer<QToolButton> button_;
};

}  // namespace orv::gui
