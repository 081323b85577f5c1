// The mounted volumes of the machine, as the drive-browsing commands need
// them: which of them are removable (a navigation device that shows up as a
// drive is one), read from the kernel's mount table and the block devices'
// attributes in sysfs. The desktop program watches the mount table and asks
// again when it changes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::device {

// One line of the mount table.
struct MountEntry {
    std::string mount_point;  // where the volume is seen, escapes decoded
    std::string source;       // "/dev/sdb1", "tmpfs", ...
    std::string fs_type;      // "vfat", "ext4", ...
    int major = 0;            // the block device's numbers (0:0 when unknown)
    int minor = 0;
};

// A volume the drive commands offer.
struct Volume {
    std::filesystem::path root;  // the mount point
    bool removable = false;      // a removable or USB device
};

// The entries of /proc/self/mountinfo text, in its order. Lines that do not
// have the form are skipped; "\040" and the other octal escapes of the
// mount point are decoded.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// Whether the entry is a removable volume: its block device (found through
// `sys_root`/dev/block/MAJOR:MINOR) or the disk it is a partition of says
// "removable" is 1, or the device hangs below a USB controller; failing
// those, a block device mounted below /media or /run/media (where the
// desktop mounts what is plugged in) counts too.
bool is_removable(const MountEntry& entry, const std::filesystem::path& sys_root);

// The volumes worth offering: "/" first, then every other mount of a block
// device ("/dev/..." sources), in the table's order, each mount point once.
// Pseudo and network file systems are left out.
std::vector<Volume> volumes_of(const std::vector<MountEntry>& entries,
                               const std::filesystem::path& sys_root);

// The volumes of this machine now: /proc/self/mountinfo and /sys.
std::vector<Volume> mounted_volumes();

}  // namespace orv::device
