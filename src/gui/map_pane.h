// The pane on the right of the table that hosts the map, and the 6-pixel
// splitter before it: dragging moves the pane's left edge (never closer than
// 100 pixels to either side of the window), a double-click closes the pane.
#pragma once

#include <QFrame>
#include <QSplitter>
#include <QSplitterHandle>

namespace orv::gui {

class MapPane : public QFrame {
    Q_OBJECT
  public:
    explicit MapPane(QWidget* parent = nullptr);

    // The pane shows the map page.
    bool is_open() const;
    // Hands one of the page's option commands (11..16) to the page; nothing
    // unless the page is open and ready.
    void send_option(int put_command);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class PaneSplitterHandle : public QSplitterHandle {
    Q_OBJECT
  public:
    PaneSplitterHandle(Qt::Orientation orientation, QSplitter* parent);
    bool hovering() const { return hover_; }

  Q_SIGNALS:
    void hoverChanged(bool hovering);
    void closeRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool hover_ = false;
    bool dragging_ = false;
};

class PaneSplitter : public QSplitter {
    Q_OBJECT
  public:
    static constexpr int kHandleWidth = 6;
    static constexpr int kMinSide = 100;

    explicit PaneSplitter(QWidget* parent = nullptr);
    PaneSplitterHandle* pane_handle() const;

  Q_SIGNALS:
    void handleHoverChanged(bool hovering);
    void closeRequested();

  protected:
    QSplitterHandle* createHandle() override;
};

}  // namespace orv::gui
