/*
 * Lists the mounted volumes and reports when that list changes. current_volumes reads
 * /proc/self/mountinfo, or asks QStorageInfo when the file cannot be opened, and classifies the
 * entries with device::volumes_of against /sys, unless a hook set by set_volume_hook answers
 * instead. DriveWatch keeps the last list and compares it on each mount-table notification and
 * each 2-second timer tick, emitting changed only on a difference.
 */
#include "gui/drive_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QTimer>

namespace orv::gui {

namespace {

// A function-local static, empty until set_volume_hook is called.
VolumeHook& hook() {
    static VolumeHook h;
    return h;
}

// The comparison follows order: the same volumes listed in another order count as a change.
bool same(const std::vector<device::Volume>& a, const std::vector<device::Volume>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].root != b[i].root || a[i].removable != b[i].removable) return false;
    }
    return true;
}

}  // namespace

void set_volume_hook(VolumeHook h) {
    hook() = std::move(h);
}

std::vector<device::Volume> current_volumes() {
    // A set hook replaces the mount table and QStorageInfo entirely.
    if (hook()) return hook()();
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (table.open(QIODevice::ReadOnly)) {
        const QByteArray text = table.readAll();
        return device::volumes_of(device::parse_mountinfo(std::string_view(text.data(), text.size())),
                                  "/sys");
    }
    std::vector<device::MountEntry> entries;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        device::MountEntry e;
        e.mount_point = v.rootPath().toStdString();
        e.source = v.device().toStdString();
        e.fs_type = v.fileSystemType().toStdString();
        entries.push_back(std::move(e));
    }
    return device::volumes_of(entries, "/sys");
}

// seen_ starts as the current list, so constructing the watch emits nothing.
DriveWatch::DriveWatch(QObject* parent) : QObject(parent), seen_(current_volumes()) {
    // The mount table reports a change as an exceptional condition (POLLPRI).
    mountinfo_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (mountinfo_ >= 0) {
        notifier_ = new QSocketNotifier(mountinfo_, QSocketNotifier::Exception, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            // Reading the table to its end clears the flag.
            char buffer[4096];
            ::lseek(mountinfo_, 0, SEEK_SET);
            // The data is discarded; only reading to the end matters.
            while (::read(mountinfo_, buffer, sizeof buffer) > 0) {
            }
            check();
        });
    }
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &DriveWatch::check);
    // The timer also covers the case where the mount table could not be opened and no notifier
    // exists.
    timer_->start(2000);
}

DriveWatch::~DriveWatch() {
    // The notifier is deleted before the descriptor is closed, so it never watches a closed
    // descriptor.
    delete notifier_;
    if (mountinfo_ >= 0) ::close(mountinfo_);
}

void DriveWatch::check() {
    std::vector<device::Volume> now = current_volumes();
    if (same(now, seen_)) return;
    seen_ = std::move(now);
    Q_EMIT changed();
}

}  // namespace orv::gui
