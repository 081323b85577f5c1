// How the device commands talk to the device without freezing the window:
// each request runs on a worker thread while the window keeps painting, and
// a command that works on the device watches for it going away.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "device/nav3_client.h"

namespace orv::gui {

class DeviceMonitor;
class StatusBar;

// Runs `work` on a worker thread; meanwhile the window paints and the status
// bar shows `status_id` with a running bar. Esc, when `esc_cancels`, and the
// device going away cancel a transfer through the progress callback.
device::Nav3Result run_device_work(
    DeviceMonitor* monitor, StatusBar* status, int status_id, bool esc_cancels,
    const std::function<device::Nav3Result(const device::Nav3Progress&)>& work);

// While a device command runs: when the device goes away, every dialog and
// message box open over the window is closed (as Cancel) and lost() turns
// true, so that the command ends with "cannot connect" instead of going on.
class DeviceCommandScope : public QObject {
  public:
    explicit DeviceCommandScope(DeviceMonitor* monitor);
    bool lost() const { return lost_; }

  private:
    bool lost_ = false;
};

// Closes every visible dialog and message box of the program (as Cancel).
void close_open_dialogs();

}  // namespace orv::gui
