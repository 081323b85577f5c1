// Whether the navigation device is there, in the window: a worker thread
// probes it (at start, then every few seconds, so that plugging it in or out
// is noticed), and the result reaches the command states on the UI thread
// (HostState::device_present, device_can_dump). The other running copies of
// the program are told over local sockets when a command of this one starts
// and ends working on the device, so that no two use it at once: while one
// works, the others count the device as gone and do not probe it.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "device/nav3_client.h"

class QLocalServer;

namespace orv::gui {

class DeviceMonitor : public QObject {
    Q_OBJECT
  public:
    // `channel` is the folder of the copies' sockets (empty: the user's
    // runtime folder); copies with the same folder hear each other.
    DeviceMonitor(app::AppState& app, device::Nav3Connection connection, QString channel,
                  QObject* parent = nullptr);
    ~DeviceMonitor() override;

    // Starts listening to the other copies and the probe thread.
    void start();

    const device::Nav3Connection& connection() const { return connection_; }
    bool present() const { return present_; }
    device::ScreenshotKind kind() const { return kind_; }

    // A command of this copy works on the device: the others are told it is
    // gone, and back when `working` is false again.
    void set_working(bool working);

    // Applies a probe's result (also used by the tests).
    void apply(bool present, device::ScreenshotKind kind);

    QString socket_path() const { return socket_path_; }

  Q_SIGNALS:
    // The device state changed (present or not).
    void changed(bool present);

  private:
    void probe_loop();
    void broadcast(bool present);
    void heard(bool present);

    app::AppState& app_;
    device::Nav3Connection connection_;
    QString channel_;
    QString socket_path_;
    QLocalServer* server_ = nullptr;
    bool present_ = false;
    device::ScreenshotKind kind_ = device::ScreenshotKind::None;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool paused_ = false;  // another copy works on the device
    bool probe_now_ = false;
};

// The pause between probes.
inline constexpr int kDeviceProbeIntervalMs = 2000;

class MainWindow;
// The window's monitor, at the address of [Device] Address in its settings
// file (the default address without one), started; its changes update the
// window's command states.
DeviceMonitor* watch_device(MainWindow& window, app::AppState& app, const QString& channel);

}  // namespace orv::gui
