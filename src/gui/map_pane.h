// The pane on the right of the table that hosts the map, and the 6-pixel
// splitter before it: dragging moves the pane's left edge (never closer than
// 100 pixels to either side of the window), a double-click closes the pane.
//
// The pane holds a browser view (made on first use and kept until the window
// goes) showing the generated map page. All traffic is started here: the
// page's PutGoogleMaps tells it what changed in the table, and GetGoogleMaps,
// polled on the window's refresh tick, hands over what the user did on the
// map, which map::apply_page_message applies to the document.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

#include "map/page_bridge.h"

class QLabel;
class QWebEngineView;

namespace orv::gui {

class MainWindow;

class MapPane : public QFrame {
    Q_OBJECT
  public:
    explicit MapPane(QWidget* parent = nullptr);
    ~MapPane() override;

    // Connects the pane to its window's document, status bar and editor.
    void attach(MainWindow* window);

    bool is_open() const { return isVisible(); }
    bool page_ready() const { return page_ready_; }
    // Shows the pane with its browser view (made on first use). False when
    // the view cannot be made: message 14355 was shown and the pane is hidden.
    bool open_pane();
    // Loads the page file; the page is not ready until it says so.
    void navigate(const QString& page_file);
    // Focus back to the table, the browser on a blank page, the pane hidden.
    void close_pane();
    // The error path: message 14355, the pane hidden, the view released.
    void fail();

    // PutGoogleMaps with a command and no fields (the option commands 3..16);
    // nothing unless the pane is open and the page ready.
    void send_option(int put_command);
    // PutGoogleMaps 0 (show, pan, open the info window) and 1 (remove the
    // marker) with a row's five texts; nothing unless open and ready.
    void show_row(int row);
    void remove_marker(int row);

    // The refresh tick: polls the page and shows the selected row when the
    // selection changed.
    void tick();

    // Runs a script in the page; the result goes to `done` when given.
    void run_script(const QString& script, std::function<void(const QVariant&)> done = {});
    // A text as a JavaScript string literal (quotes included, everything that
    // could end the literal or the script escaped).
    static QString js_string(const QString& text);

    // For the tests: the view (nullptr before the first opening) and how
    // often one was made.
    QWebEngineView* view() const;
    int views_made() const { return views_made_; }
    bool map_sync_pending() const { return map_sync_; }

  Q_SIGNALS:
    // The page reported that it has loaded (its ready text arrived).
    void pageReady();
    // A page message was applied to the table.
    void messageApplied();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Keys typed into the page stay in the page; the window's shortcuts
    // still work while the page has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    class Listener;
    bool make_view();
    void put_row(int command, int row);
    void poll();
    void handle_message(const QString& text);
    void apply_message(const map::PageMessage& message);
    void bulk_step(int index);
    void show_status_help(const QString& status);

    MainWindow* window_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QPointer<QWebEngineView> view_;
    QUrl page_url_;  // the page loaded now (empty: none)
    std::unique_ptr<Listener> listener_;
    table::PoiTable* listened_ = nullptr;  // the table the listener is added to
    map::StatusHelpMapper help_;
    int views_made_ = 0;
    bool page_ready_ = false;
    bool poll_in_flight_ = false;
    bool bulk_ = false;
    bool map_sync_ = false;
    // Bumped by every navigation: answers to polls of an earlier page are
    // dropped.
    int generation_ = 0;
};

class PaneSplitterHandle : public QSplitterHandle {
    Q_OBJECT
  public:
    PaneSplitterHandle(Qt::Orientation orientation, QSplitter* parent);
    bool hovering() const { return hover_; }
    bool dragging() const { return dragging_; }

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
