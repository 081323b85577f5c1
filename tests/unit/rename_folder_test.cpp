/*
 * Checks the renaming of a folder's entries between ordinary UTF-8 names and the device file-name
 * form, and is_device_entry, which decides which entries take part. The fixture makes files and
 * folders in a fresh temporary directory and reads the folder back as a set of names, so checks do
 * not depend on listing order. Each run's RenameResult is checked for its message, its count of
 * renames done and the name it stopped at. The tests also cover the progress and cancel callbacks,
 * and how a run stops on a conflict, an over-long name, an unlistable folder or a failed rename.
 */
#include "device/rename_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/string_ids.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace orv::device;
using orv::test::read_file;
using orv::test::TempDir;
using orv::test::write_file;

namespace {

// 中 and 文 in UTF-8, and their device file-name forms.
const std::string kZhong = "\xE4\xB8\xAD";
const std::string kWen = "\xE6\x96\x87";
// Each device form is four bytes against three for the UTF-8 character, so a converted name grows
// by one byte per such character; the over-long-name test depends on this.
const std::string kZhongDev = "}J+O";
const std::string kWenDev = "}O9W";

class RenameFolder : public ::testing::Test {
  protected:
    fs::path file(const std::string& name, const std::string& content = "data") {
        write_file(dir() / name, content);
        return dir() / name;
    }
    fs::path folder(const std::string& name) {
        fs::create_directory(dir() / name);
        return dir() / name;
    }
    // Bare names go into a set, so comparisons ignore the order in which the directory lists them.
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir()))
            out.insert(e.path().filename().string());
        return out;
    }
    const fs::path& dir() const { return tmp_.path(); }
    TempDir tmp_{"orv_rename"};
};

}  // namespace

TEST(DeviceEntry, WhichEntriesTakePart) {
    struct Case {
        std::u16string name;
        bool folder;
        bool takes_part;
    };
    // Files take part only when their whole last extension is ov2, bmp, ogg, rpf or vif, in any
    // letter case. Folders take part only when the name is a non-empty prefix plus _Images, with
    // that suffix in any case. A leading dot keeps any name out. The kind must match too: x.ov2 as
    // a folder and A_Images as a file are both out.
    const Case cases[] = {
        {u"a.ov2", false, true},     {u"A.OV2", false, true},     {u"x.Bmp", false, true},
        {u"x.ogg", false, true},     {u"x.rpf", false, true},     {u"x.vif", false, true},
        {u"x.txt", false, false},    {u"ov2", false, false},      {u"x.ov2.bak", false, false},
        {u".x.ov2", false, false},   {u"x.ov2", true, false},     {u"A_Images", true, true},
        {u"ab_images", true, true},  {u"_Images", true, false},   {u"A_Images", false, false},
        {u".A_Images", true, false}, {u"A_Images2", true, false}, {u"\u4e2d.ov2", false, true},
    };
    for (const Case& c : cases) {
        // The message narrows each UTF-16 unit to one char, so only ASCII names print as written.
        EXPECT_EQ(is_device_entry(c.name, c.folder), c.takes_part)
            << std::string(c.name.begin(), c.name.end()) << (c.folder ? " (folder)" : "");
    }
}

TEST_F(RenameFolder, ConvertsBothWaysAndLeavesOtherEntriesAlone) {
    file(kZhong + kWen + ".ov2", "poi bytes");
    file(kZhong + kWen + ".BMP");
    folder(kZhong + "_Images");
    file("plain.ov2");                  // nothing to convert
    file(kZhong + ".txt");              // not a device file
    file("." + kZhong + ".ov2");        // hidden
    folder("_Images");                  // too short for an image folder
    folder(kZhong + "_dir");            // a folder of another kind
    file("bad\xFF" + kZhong + ".ov2");  // not UTF-8: left as it is
    const std::set<std::string> before = names();

    RenameResult r = rename_folder_entries(dir(), NameDirection::ToDevice);
    EXPECT_EQ(r.message, orv::str::kMsgNamesConverted);
    // Three renames: the two device files and the image folder. plain.ov2 takes part but has
    // nothing to convert, so it is not counted.
    EXPECT_EQ(r.count, 3);
    EXPECT_TRUE(r.name.empty());
    const std::set<std::string> encoded = {kZhongDev + kWenDev + ".ov2",
                                           kZhongDev + kWenDev + ".BMP",
                                           kZhongDev + "_Images",
                                           "plain.ov2",
                                           kZhong + ".txt",
                                           "." + kZhong + ".ov2",
                                           "_Images",
                                           kZhong + "_dir",
                                           "bad\xFF" + kZhong + ".ov2"};
    EXPECT_EQ(names(), encoded);
    // The content is still there under the new name.
    EXPECT_EQ(read_file(dir() / (kZhongDev + kWenDev + ".ov2")), "poi bytes");
    EXPECT_TRUE(fs::is_directory(dir() / (kZhongDev + "_Images")));

    // The same direction again: every name is already in that form.
    r = rename_folder_entries(dir(), NameDirection::ToDevice);
    EXPECT_EQ(r.message, orv::str::kMsgNamesConverted);
    // Names already in the device form are nothing to do, so a repeated run reports success with a
    // count of zero.
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(names(), encoded);

    r = rename_folder_entries(dir(), NameDirection::ToOrdinary);
    EXPECT_EQ(r.message, orv::str::kMsgNamesConverted);
    EXPECT_EQ(r.count, 3);
    // Converting back restores the snapshot, untouched entries included, so for these names the
    // two directions undo each other.
    EXPECT_EQ(names(), before);
}

TEST_F(RenameFolder, AnExistingTargetStopsTheRunAndEarlierRenamesStay) {
    // Listed in name order: "a中.ov2", "}J+O.ov2", "中.ov2", "中文.ov2".
    file("a" + kZhong + ".ov2");
    file(kZhongDev + ".ov2", "already there");
    file(kZhong + ".ov2", "new");
    file(kZhong + kWen + ".ov2");

    std::vector<std::pair<int, std::string>> shown;
    // The progress callback gets the renames done so far and the old name before each rename is
    // tried. The failing kZhong entry still appears, with count 1. The kZhongDev entry, which
    // needs no change, does not appear, and neither does the kZhong + kWen entry, which is never
    // reached.
    const RenameResult r = rename_folder_entries(
        dir(), NameDirection::ToDevice, {},
        [&](int count, const std::string& old_name) { shown.emplace_back(count, old_name); });
    EXPECT_EQ(r.message, orv::str::kMsgNameConflict);
    // On a conflict the result names the target in the way, not the entry being renamed, and the
    // existing file keeps its content.
    EXPECT_EQ(r.name, kZhongDev + ".ov2");
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(names(), (std::set<std::string>{"a" + kZhongDev + ".ov2", kZhongDev + ".ov2",
                                              kZhong + ".ov2", kZhong + kWen + ".ov2"}));
    EXPECT_EQ(read_file(dir() / (kZhongDev + ".ov2")), "already there");
    EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{0, "a" + kZhong + ".ov2"},
                                                               {1, kZhong + ".ov2"}}));
}

TEST_F(RenameFolder, ATargetThatDiffersOnlyInLetterCaseIsTaken) {
    file("}j+o.ov2", "lower-case device name");
    file(kZhong + ".ov2");
    // The target check ignores letter case: a lower-case device name blocks the conversion even on
    // a case-sensitive file system, so nothing is renamed and the count stays 0.
    const RenameResult r = rename_folder_entries(dir(), NameDirection::ToDevice);
    EXPECT_EQ(r.message, orv::str::kMsgNameConflict);
    EXPECT_EQ(r.name, kZhongDev + ".ov2");
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(names(), (std::set<std::string>{"}j+o.ov2", kZhong + ".ov2"}));
}

// The file is left readable only and the folder readable and searchable only; the renames must
// still succeed and leave both modes exactly as set.
TEST_F(RenameFolder, ReadOnlyEntriesAreRenamedAndKeepTheirPermissions) {
    const fs::path f = file(kZhong + ".ov2");
    const fs::path d = folder(kZhong + "_Images");
    const fs::perms file_perms = fs::perms::owner_read | fs::perms::group_read;
    const fs::perms dir_perms = fs::perms::owner_read | fs::perms::owner_exec;
    fs::permissions(f, file_perms);
    fs::permissions(d, dir_perms);

    const RenameResult r = rename_folder_entries(dir(), NameDirection::ToDevice);
    EXPECT_EQ(r.message, orv::str::kMsgNamesConverted);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(fs::status(dir() / (kZhongDev + ".ov2")).permissions(), file_perms);
    EXPECT_EQ(fs::status(dir() / (kZhongDev + "_Images")).permissions(), dir_perms);
}

TEST_F(RenameFolder, ANameTooLongForTheFileSystemIsNotCut) {
    // 64 characters of 3 bytes each fit; their device form needs 4 x 64 + 4 bytes.
    std::string long_name;
    for (int i = 0; i < 64; ++i) long_name += kZhong;
    long_name += ".ov2";
    file("a" + kZhong + ".ov2");
    file(long_name);
    file(kZhong + kWen + ".ov2");  // sorts after the long name

    // The run stops at the long name with the cannot-rename message and its old name, without
    // shortening it. The earlier a-entry stays converted (count 1), and the later kZhong + kWen
    // entry is never tried.
    const RenameResult r = rename_folder_entries(dir(), NameDirection::ToDevice);
    EXPECT_EQ(r.message, orv::str::kMsgCannotRename);
    EXPECT_EQ(r.name, long_name);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(names(),
              (std::set<std::string>{"a" + kZhongDev + ".ov2", long_name, kZhong + kWen + ".ov2"}));
}

TEST_F(RenameFolder, CancelEndsTheRunAsAFinish) {
    file("a" + kZhong + ".ov2");
    file("b" + kZhong + ".ov2");
    file("c" + kZhong + ".ov2");
    int checks = 0;
    // The cancel check runs before each entry and asks to stop on its second call, so only the
    // first entry is renamed. A cancelled run still reports names converted, not an error, and the
    // check is not called again.
    const RenameResult r =
        rename_folder_entries(dir(), NameDirection::ToDevice, [&] { return ++checks == 2; });
    EXPECT_EQ(r.message, orv::str::kMsgNamesConverted);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(names(), (std::set<std::string>{"a" + kZhongDev + ".ov2", "b" + kZhong + ".ov2",
                                              "c" + kZhong + ".ov2"}));
}

TEST_F(RenameFolder, AFolderThatCannotBeListedGivesTheDiskMessage) {
    // A missing path and a path to a regular file both fail at listing, giving the disk-structure
    // message with no count and no name.
    for (const fs::path& p : {dir() / "missing", file("x.ov2")}) {
        const RenameResult r = rename_folder_entries(p, NameDirection::ToDevice);
        EXPECT_EQ(r.message, orv::str::kMsgDiskStructure) << p;
        EXPECT_EQ(r.count, 0);
        EXPECT_TRUE(r.name.empty());
    }
}

TEST_F(RenameFolder, AFailedRenameStopsWithTheOldName) {
    // The superuser can write into a folder without write permission, so the rename would not
    // fail.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    file("a" + kZhong + ".ov2");
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    const RenameResult r = rename_folder_entries(dir(), NameDirection::ToDevice);
    // Write permission comes back before any check, so the temporary folder can still be emptied
    // afterwards.
    fs::permissions(dir(), fs::perms::owner_all);
    EXPECT_EQ(r.message, orv::str::kMsgCannotRename);
    // A failed rename reports the entry's old name, unlike a conflict, which reports the target.
    EXPECT_EQ(r.name, "a" + kZhong + ".ov2");
    EXPECT_EQ(r.count, 0);
}
