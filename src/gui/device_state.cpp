#include "gui/device_state.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QStandardPaths>
#include <chrono>

#include "app/settings.h"
#include "base/ini_store.h"
#include "exchange/exchange_link.h"
#include "gui/main_window.h"

namespace orv::gui {

namespace {
// How long another copy may keep the device for itself before this one
// probes again (it may have ended without saying so).
constexpr auto kLongestHold = std::chrono::minutes(2);
constexpr int kSocketWaitMs = 300;

QString default_channel() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return base + QStringLiteral("/orvane-device");
}
}  // namespace

DeviceMonitor::DeviceMonitor(app::AppState& app, device::Nav3Connection connection,
                             QString channel, QObject* parent)
    : QObject(parent), app_(app), connection_(std::move(connection)), channel_(std::move(channel)) {}

DeviceMonitor::~DeviceMonitor() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (server_) server_->close();
}

void DeviceMonitor::start() {
    const QString dir = channel_.isEmpty() ? default_channel() : channel_;
    QDir().mkpath(dir);
    // Several windows of one process each have a socket of their own.
    socket_path_ = dir + QStringLiteral("/%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(reinterpret_cast<quintptr>(this), 0, 16);
    QLocalServer::removeServer(socket_path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (server_->listen(socket_path_)) {
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    while (s->canReadLine()) heard(s->readLine().trimmed() == "1");
                });
            }
        });
    }
    thread_ = std::thread([this] { probe_loop(); });
}

// The worker: a probe, its result handed to the UI thread, a pause.
void DeviceMonitor::probe_loop() {
    bool was_connected = false;
    auto held_since = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (stop_) return;
            if (paused_) {
                held_since = std::chrono::steady_clock::now();
                wake_.wait_for(lock, kLongestHold, [this] { return stop_ || !paused_; });
                if (stop_) return;
                if (paused_ && std::chrono::steady_clock::now() - held_since >= kLongestHold)
                    paused_ = false;
                was_connected = false;
                continue;
            }
        }
        const auto interrupted = [this] {
            std::lock_guard lock(mutex_);
            return stop_ || paused_;
        };
        const device::DeviceState s = device::probe_device(connection_, was_connected, interrupted);
        if (interrupted()) continue;
        was_connected = s.connected;
        // Queued to this object: dropped if it is gone before the UI thread
        // gets to it (the thread is joined before that anyway).
        QMetaObject::invokeMethod(
            this, [this, s] { apply(s.connected, s.kind); }, Qt::QueuedConnection);
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(kDeviceProbeIntervalMs),
                       [this] { return stop_ || paused_ || probe_now_; });
        probe_now_ = false;
    }
}

void DeviceMonitor::apply(bool present, device::ScreenshotKind kind) {
    const bool changed_state = present != present_;
    present_ = present;
    // A device that went away keeps its last kind.
    if (present) kind_ = kind;
    app_.host.device_present = present;
    app_.host.device_can_dump = present && kind_ != device::ScreenshotKind::None;
    if (!changed_state) return;
    // An open menu is closed so that the device commands' states are read again.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) menu->close();
    Q_EMIT changed(present);
}

void DeviceMonitor::set_working(bool working) {
    broadcast(!working);
}

void DeviceMonitor::broadcast(bool present) {
    if (socket_path_.isEmpty()) return;
    const QFileInfo mine(socket_path_);
    const QByteArray line = present ? QByteArrayLiteral("1\n") : QByteArrayLiteral("0\n");
    for (const QFileInfo& f : QDir(mine.path()).entryInfoList(QDir::System | QDir::Files |
                                                              QDir::NoDotAndDotDot)) {
        if (f.fileName() == mine.fileName()) continue;
        QLocalSocket s;
        if (!exchange::connect_live(s, f.filePath(), kSocketWaitMs)) continue;
        s.write(line);
        s.waitForBytesWritten(kSocketWaitMs);
        s.disconnectFromServer();
    }
}

// Another copy starts working on the device (gone) or has finished (back).
void DeviceMonitor::heard(bool present) {
    {
        std::lock_guard lock(mutex_);
        paused_ = !present;
        if (present) probe_now_ = true;
    }
    wake_.notify_all();
    if (!present) apply(false, kind_);
}

DeviceMonitor* watch_device(MainWindow& window, app::AppState& app, const QString& channel) {
    base::IniStore store;
    if (!window.settings_file().empty()) store.load_file(window.settings_file());
    device::Nav3Connection connection;
    connection.address = app::read_device(store).address;
    auto* monitor = new DeviceMonitor(app, std::move(connection), channel, &window);
    QObject::connect(monitor, &DeviceMonitor::changed, &window,
                     [&window] { window.update_command_states(); });
    monitor->start();
    return monitor;
}

}  // namespace orv::gui
