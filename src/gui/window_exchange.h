// The window's side of the exchange with the sibling route editor and the
// program's other windows (exchange/exchange_link.h): it listens on its
// socket and takes route blocks and dropped rows, sends the selected rows to
// the route editor (Add to Route), carries rows dragged out of the table to
// the window under the pointer, and keeps HostState::sibling_window current.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/app_state.h"
#include "device/transfer_block.h"
#include "exchange/exchange_link.h"
#include "table/edit_commands.h"

class QFileSystemWatcher;

namespace orv::gui {

class MainWindow;

class WindowExchange : public QObject {
    Q_OBJECT
  public:
    WindowExchange(MainWindow& window, app::AppState& app, exchange::Channel channel);
    ~WindowExchange() override;

    // Starts listening and watching for the route editor.
    void start();
    QString socket() const;
    const exchange::Channel& channel() const { return channel_; }

    // Add to Route (1036): the selected rows as a route block.
    void send_route();

    // ---- rows dragged out of this window's table ----
    table::DropMode drag_outside(const QPoint& global, bool move);
    void drag_back();
    void drop_outside(bool move);

    // Looks for the route editor again (also when the exchange folder changes).
    void refresh_sibling();

  private:
    exchange::Answer handle(const exchange::Request& r);
    exchange::Answer receive(device::BlockKind kind, int at);
    exchange::Answer hover(const QPoint& global);
    void leave_drop_target();
    bool window_is_at(const QPoint& global) const;
    void show_status(int string_id);
    bool command_running() const;
    // The windows there are, of this program (other processes) and the
    // route editor's.
    std::vector<QString> other_windows() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    MainWindow& window_;
    app::AppState& app_;
    exchange::Channel channel_;
    exchange::Listener* listener_ = nullptr;
    QFileSystemWatcher* watcher_ = nullptr;
    qint64 activated_ms_ = 0;
    QString target_;  // the window a drag out of this one hovers over
};

}  // namespace orv::gui
