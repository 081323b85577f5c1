/*
 * Runs a device request on a std::async worker while the UI thread polls it every 20 ms, and turns
 * a device that disappears during a command into a cancelled transfer or into closed dialogs. The
 * cancel flag is the only state the two threads share.
 */
#include "gui/device_work.h"

#include <QApplication>
#include <QDialog>
#include <atomic>
#include <chrono>
#include <future>

#include "gui/device_state.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"

namespace orv::gui {

device::Nav3Result run_device_work(
    DeviceMonitor* monitor, StatusBar* status, int status_id, bool esc_cancels,
    const std::function<device::Nav3Result(const device::Nav3Progress&)>& work) {
    LongOperation busy;
    if (status && status_id != 0) {
        status->show_marquee(tr_id(status_id));
        status->repaint();
    }
    // The flag is held by shared pointer so the progress callback copied into the worker keeps it
    // alive; the callback ignores both byte counts and answers false once the flag is set, which
    // is how the request learns to stop.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const device::Nav3Progress progress = [cancel](std::uint64_t, std::uint64_t) {
        return !cancel->load();
    };
    // `work` is captured by reference; the loop below does not end before the future is ready, so
    // `work` outlives the worker.
    auto done = std::async(std::launch::async, [&work, progress] { return work(progress); });
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (pump(esc_cancels)) cancel->store(true);
        // The monitor's state is read on every round, so a device reported gone cancels the
        // transfer within about one 20 ms round.
        if (monitor && !monitor->present()) cancel->store(true);
    }
    if (status) status->end_progress();
    device::Nav3Result r = done.get();
    // A transfer stopped because the device went away is a lost connection.
    if (r.cancelled && monitor && !monitor->present()) r = device::Nav3Result{str::kMsgDeviceCannotConnect, false};
    return r;
}

void close_open_dialogs() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible()) dialog->done(QDialog::Rejected);
    }
}

DeviceCommandScope::DeviceCommandScope(DeviceMonitor* monitor) {
    if (!monitor) return;
    connect(monitor, &DeviceMonitor::changed, this, [this](bool present) {
        if (present) return;
        lost_ = true;
        close_open_dialogs();
    });
}

}  // namespace orv::gui
