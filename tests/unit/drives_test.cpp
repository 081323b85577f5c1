/*
 * Checks two steps of drive discovery. parse_mountinfo turns mountinfo-style text into MountEntry
 * records, and volumes_of filters those entries against a sysfs tree. The second test builds a
 * throwaway sysfs with FakeSys, where dev/block/MAJ:MIN links point at device folders, and checks
 * which mounts survive, in mount order, and which count as removable.
 */
#include "device/drives.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace orv::device {
namespace {

namespace fs = std::filesystem;

TEST(Drives, MountTableLinesAreParsedWithEscapes) {
    const std::string text =
        "22 1 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
        "36 25 8:17 / /media/ann/My\\040Device rw,relatime shared:9 master:2 - vfat /dev/sdb1 rw\n"
        "not a mount line\n"
        "40 25 8:2 / /home rw - ext4 /dev/sda2 rw\n"
        "41 25 x:y / /broken rw - ext4 /dev/sda3 rw\n"
        "42 25 8:3 / /no-dash rw ext4 /dev/sda3 rw";
    const std::vector<MountEntry> e = parse_mountinfo(text);
    // Of six lines only three survive: the free text, the "x:y" device numbers and the line
    // without the lone "-" separator are all skipped.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].mount_point, "/proc");
    EXPECT_EQ(e[0].fs_type, "proc");
    // The "\040" in the mount point is decoded back into a space.
    EXPECT_EQ(e[1].mount_point, "/media/ann/My Device");
    EXPECT_EQ(e[1].source, "/dev/sdb1");
    EXPECT_EQ(e[1].fs_type, "vfat");
    // The "8:17" field splits at the colon into major 8 and minor 17.
    EXPECT_EQ(e[1].major, 8);
    EXPECT_EQ(e[1].minor, 17);
    EXPECT_EQ(e[2].mount_point, "/home");
}

// A small sysfs: /sys/dev/block/MAJ:MIN links to the device's folder.
class FakeSys {
  public:
    // Writes the removable flag into the device folder, or for a partition into its parent disk
    // folder, and marks a partition with a partition file; the symlink named by numbers under
    // dev/block is the only way in.
    void disk(const std::string& numbers, const std::string& device_path, bool removable,
              bool partition) {
        const fs::path dev = dir_.path() / "devices" / device_path;
        fs::create_directories(dev);
        const fs::path attributes = partition ? dev.parent_path() : dev;
        std::ofstream(attributes / "removable") << (removable ? "1\n" : "0\n");
        if (partition) std::ofstream(dev / "partition") << "1\n";
        fs::create_directories(dir_.path() / "dev" / "block");
        fs::create_symlink(dev, dir_.path() / "dev" / "block" / numbers);
    }
    const fs::path& root() const { return dir_.path(); }

  private:
    test::TempDir dir_{"orv_sys"};
};

TEST(Drives, RemovableVolumesComeFromSysfsAndTheDesktopMountFolders) {
    FakeSys sys;
    sys.disk("8:1", "pci0000:00/ata1/host0/block/sda/sda1", false, true);
    sys.disk("8:2", "pci0000:00/ata1/host0/block/sda/sda2", false, true);
    // The stick's removable flag is written as 0, yet the expected result marks it removable; only
    // its usb1 path sets it apart from sda.
    sys.disk("8:17", "pci0000:00/usb1/1-1/host6/block/sdb/sdb1", false, true);
    sys.disk("179:1", "platform/mmc0/block/mmcblk0/mmcblk0p1", true, true);
    sys.disk("11:0", "pci0000:00/ata2/host1/block/sr0", true, false);
    // Expected to drop proc, tmpfs, the repeated /home and the nfs4 share; the overlay root stays,
    // and /run/media/ann/NAV stays as removable though 8:33 has no sysfs entry.
    const std::string text =
        "1 0 0:30 / / rw - overlay overlay rw\n"
        "2 1 0:21 / /proc rw - proc proc rw\n"
        "3 1 0:22 / /run rw - tmpfs tmpfs rw\n"
        "4 1 8:1 / /boot rw - ext4 /dev/sda1 rw\n"
        "5 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
        "6 1 8:17 / /mnt/stick rw - vfat /dev/sdb1 rw\n"
        "7 1 179:1 / /mnt/card rw - exfat /dev/mmcblk0p1 rw\n"
        "8 1 11:0 / /mnt/cdrom ro - iso9660 /dev/sr0 ro\n"
        "9 1 8:33 / /run/media/ann/NAV rw - vfat /dev/sdc1 rw\n"
        "10 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
        "11 1 0:40 / /net rw - nfs4 server:/share rw\n";
    const std::vector<Volume> v = volumes_of(parse_mountinfo(text), sys.root());
    struct Want {
        const char* root;
        bool removable;
    };
    const Want want[] = {{"/", false},          {"/boot", false},     {"/home", false},
                         {"/mnt/stick", true},  {"/mnt/card", true},  {"/mnt/cdrom", true},
                         {"/run/media/ann/NAV", true}};
    ASSERT_EQ(v.size(), std::size(want));
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(want[i].root);
        EXPECT_EQ(v[i].root, fs::path(want[i].root));
        EXPECT_EQ(v[i].removable, want[i].removable);
    }
}

}  // namespace
}  // namespace orv::device
