// Drives coming and going: the mounted volumes of the machine, and a watch
// on the kernel's mount table that tells the drive dialogs when a volume was
// mounted or unmounted (a device plugged in or taken out).
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "device/drives.h"

class QSocketNotifier;
class QTimer;

namespace orv::gui {

// The volumes now: the mount table (/proc/self/mountinfo), or the volumes
// Qt reports (QStorageInfo) where that table cannot be read. Tests answer
// with a hook instead.
std::vector<device::Volume> current_volumes();
using VolumeHook = std::function<std::vector<device::Volume>()>;
void set_volume_hook(VolumeHook hook);

// Emits changed() when the list of volumes differs from the one seen last:
// the kernel flags the mount table when it changes, and a slow timer checks
// as well (for systems where that flag does not reach us).
class DriveWatch : public QObject {
    Q_OBJECT
  public:
    explicit DriveWatch(QObject* parent = nullptr);
    ~DriveWatch() override;
    // Compares the volumes with those seen last; emits changed() when they differ.
    void check();

  Q_SIGNALS:
    void changed();

  private:
    std::vector<device::Volume> seen_;
    int mountinfo_ = -1;  // the open mount table, polled for its change flag
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace orv::gui
