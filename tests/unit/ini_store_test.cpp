#include "base/ini_store.h"

#include "temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using orv::base::IniStore;

namespace {

using orv::test::read_file;
using orv::test::write_file;
std::string read_text(const fs::path& p) {
    return read_file(p);
}
void write_text(const fs::path& p, const std::string& text) {
    write_file(p, text);
}

std::vector<std::string> folder_entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class IniStoreFile : public ::testing::Test {
  protected:
    orv::test::TempDir tmp_{"orv_ini"};
    const fs::path dir_ = tmp_.path();
};

}  // namespace

TEST(IniStoreParse, ToleratesLayoutVariants) {
    IniStore ini;
    ini.parse(
        "\xEF\xBB\xBF; leading comment\r\n"
        "[ Options ]\r\n"
        "  Show Toolbar  =  0  \r\n"
        "# hash comment = not a key\r\n"
        "line without equals sign\n"
        "Path = C:\\a=b\\c.ov2\n"
        "\n"
        "Dup = first\n"
        "Dup = second\n"
        "[Window]\n"
        "Left=-12\n"
        "[options]\n"
        "Late = merged\n"
        "[Broken\n"
        "k=v\n");

    struct Case {
        const char* section;
        const char* key;
        const char* expected;  // nullptr: key absent
    };
    const Case cases[] = {
        {"Options", "Show Toolbar", "0"},
        {"OPTIONS", "show toolbar", "0"},
        {"Options", "Path", "C:\\a=b\\c.ov2"},
        {"Options", "Dup", "first"},
        {"Options", "Late", "merged"},
        {"window", "LEFT", "-12"},
        {"Broken", "k", "v"},
        {"Options", "# hash comment", nullptr},
        {"Options", "line without equals sign", nullptr},
        {"Options", "Left", nullptr},
        {"Missing", "Left", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.has_key(c.section, c.key), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(ini.read_string(c.section, c.key, "def"), c.expected);
        } else {
            EXPECT_EQ(ini.read_string(c.section, c.key, "def"), "def");
        }
    }
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Options", "Window", "Broken"}));
    EXPECT_EQ(ini.keys("options"),
              (std::vector<std::string>{"Show Toolbar", "Path", "Dup", "Late"}));
}

TEST(IniStoreParse, ReadIntFollowsDecimalRules) {
    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -7 ", -7},
        {"+3", 3},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", -1},
        {"-2147483649", -1},
        {"99999999999999999999999", -1},
        {"", -1},
        {"abc", -1},
        {"12abc", -1},
        {"1.5", -1},
        {"0x10", -1},
        {"- 5", -1},
        {"+", -1},
        {"1 2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        IniStore ini;
        ini.write_string("S", "K", c.value);
        EXPECT_EQ(ini.read_int("S", "K", -1), c.expected);
    }
    IniStore ini;
    EXPECT_EQ(ini.read_int("S", "missing", 17), 17);
    ini.write_string("S", "Big", "-9223372036854775808");
    EXPECT_EQ(ini.read_int64("S", "Big", 0), LLONG_MIN);
    EXPECT_EQ(ini.read_int("S", "Big", 5), 5);
    ini.write_string("S", "Big", "9223372036854775808");
    EXPECT_EQ(ini.read_int64("S", "Big", 5), 5);
}

TEST(IniStoreWrite, KeepsOrderCommentsAndSpelling) {
    IniStore ini;
    ini.parse(
        "; settings\n"
        "[A]\n"
        "; about one\n"
        "One = 1\n"
        "Two=2\n"
        "; trailing note\n"
        "[B]\n"
        "X=x\n");
    ini.write_int("a", "TWO", 22);        // in place, spelling of the file kept
    ini.write_string("A", "Three", "3");  // after the last key of A
    ini.write_flag("C", "Flag", true);    // new section at the end
    ini.write_string("B", "Y", "line1\r\nline2");
    EXPECT_EQ(ini.serialize(),
              "; settings\n"
              "\n"
              "[A]\n"
              "; about one\n"
              "One=1\n"
              "Two=22\n"
              "Three=3\n"
              "; trailing note\n"
              "\n"
              "[B]\n"
              "X=x\n"
              "Y=line1  line2\n"
              "\n"
              "[C]\n"
              "Flag=1\n");

    IniStore again;
    again.parse(ini.serialize());
    EXPECT_EQ(again.serialize(), ini.serialize());
}

TEST(IniStoreWrite, RemoveKeyAndSection) {
    IniStore ini;
    ini.parse("[A]\nk=1\nK=2\nother=3\n[B]\nz=1\n");
    EXPECT_TRUE(ini.remove_key("a", "K"));  // every occurrence goes
    EXPECT_FALSE(ini.has_key("A", "k"));
    EXPECT_EQ(ini.read_int("A", "k", 9), 9);
    EXPECT_FALSE(ini.remove_key("A", "k"));
    EXPECT_FALSE(ini.remove_key("Nope", "k"));
    EXPECT_TRUE(ini.remove_section("b"));
    EXPECT_FALSE(ini.has_section("B"));
    EXPECT_FALSE(ini.remove_section("B"));
    EXPECT_EQ(ini.serialize(), "[A]\nother=3\n");
    EXPECT_TRUE(ini.keys("B").empty());
}

TEST_F(IniStoreFile, LoadMissingFileGivesEmptyStore) {
    IniStore ini;
    ini.parse("[A]\nk=1\n");
    EXPECT_FALSE(ini.load_file(dir_ / "absent.ini"));
    EXPECT_TRUE(ini.empty());
    EXPECT_FALSE(ini.load_file(dir_));  // a folder is not a settings file
}

TEST_F(IniStoreFile, SaveCreatesFolderAndReplacesFile) {
    const fs::path target = dir_ / "sub" / "deeper" / "orvane.ini";
    IniStore ini;
    ini.write_string("Options", "Language", "zh_TW");
    ini.write_string("Options", "Path", "/home/\xE4\xB8\xAD/a.ov2");
    ASSERT_TRUE(ini.save_file(target));
    EXPECT_EQ(read_text(target), ini.serialize());

    ini.write_int("Options", "File Count", 3);
    ASSERT_TRUE(ini.save_file(target));
    IniStore loaded;
    ASSERT_TRUE(loaded.load_file(target));
    EXPECT_EQ(loaded.serialize(), ini.serialize());
    EXPECT_EQ(loaded.read_string("options", "path"), "/home/\xE4\xB8\xAD/a.ov2");
    EXPECT_EQ(folder_entries(target.parent_path()), std::vector<std::string>{"orvane.ini"});
}

TEST_F(IniStoreFile, SaveKeepsModeAndWritesThroughSymlink) {
    const fs::path real = dir_ / "real.ini";
    const fs::path link = dir_ / "link.ini";
    write_text(real, "[A]\nk=old\n");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink(real, link);

    IniStore ini;
    ini.write_string("A", "k", "new");
    ASSERT_TRUE(ini.save_file(link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(real), "[A]\nk=new\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniStoreFile, FailedSaveLeavesOldFileAndNoTemporary) {
    IniStore ini;
    ini.write_string("A", "k", "new");

    // The target names a folder: the rename must fail.
    const fs::path folder_target = dir_ / "target_is_folder";
    fs::create_directory(folder_target);
    write_text(folder_target / "inside.txt", "keep");
    EXPECT_FALSE(ini.save_file(folder_target));
    EXPECT_TRUE(fs::is_directory(folder_target));
    EXPECT_EQ(read_text(folder_target / "inside.txt"), "keep");

    // The parent "folder" is a regular file: the folder cannot be created.
    const fs::path blocker = dir_ / "blocker";
    write_text(blocker, "plain file");
    EXPECT_FALSE(ini.save_file(blocker / "orvane.ini"));
    EXPECT_EQ(read_text(blocker), "plain file");

    EXPECT_EQ(folder_entries(dir_), (std::vector<std::string>{"blocker", "target_is_folder"}));
    EXPECT_EQ(folder_entries(folder_target), std::vector<std::string>{"inside.txt"});
}

TEST_F(IniStoreFile, FailedSaveInReadOnlyFolder) {
    const fs::path ro = dir_ / "ro";
    fs::create_directory(ro);
    const fs::path target = ro / "orvane.ini";
    write_text(target, "[A]\nk=old\n");
    ASSERT_EQ(::chmod(ro.c_str(), 0500), 0);
    if (::access(ro.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "folder permissions are not enforced for this user";
    }
    IniStore ini;
    ini.write_string("A", "k", "new");
    EXPECT_FALSE(ini.save_file(target));
    EXPECT_EQ(read_text(target), "[A]\nk=old\n");
    EXPECT_EQ(folder_entries(ro), std::vector<std::string>{"orvane.ini"});
}

// The disk fills up in the middle of the save (the child may write at most
// 64 KiB, the document is larger): the save fails, the previous file is
// intact and no temporary file is left.
TEST_F(IniStoreFile, DiskFullDuringSaveKeepsThePreviousFile) {
    const fs::path target = dir_ / "orvane.ini";
    write_text(target, "[A]\nk=old\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {
            65536, 65536
        };
        ::setrlimit(RLIMIT_FSIZE, &lim);
        IniStore ini;
        for (int i = 0; i < 4000; ++i) {
            ini.write_string("Recent", "File" + std::to_string(i), std::string(60, 'v'));
        }
        ::_exit(ini.save_file(target) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was reported as a success";
    EXPECT_EQ(read_text(target), "[A]\nk=old\n");
    EXPECT_EQ(folder_entries(dir_), std::vector<std::string>{"orvane.ini"});
}

// A process killed while it saved leaves its temporary file
// ".orvane.ini.orvane-tmp-<pid>-XXXXXX" behind (nothing can remove it at
// that moment; the previous file is intact, as the rename never happened).
// The next save removes such a file once its process is gone and it is older
// than the process that saves; a younger one may belong to another instance
// saving right now and stays. The user's own files beside it always stay.
TEST_F(IniStoreFile, SaveRemovesTemporariesOfKilledSaves) {
    const fs::path target = dir_ / "orvane.ini";
    write_text(target, "[A]\nk=old\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = ".orvane.ini.orvane-tmp-" + std::to_string(child);
    write_text(dir_ / (dead + "-Ab12Cd"), "[A]\nk=half wri");
    write_text(dir_ / (dead + "-Live99"), "[A]\nk=being written");
    write_text(dir_ / ".orvane.ini.Ab12Cd", "[A]\nk=the user's copy");
    const struct timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const std::string name : {dead + "-Ab12Cd", std::string(".orvane.ini.Ab12Cd")})
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / name).c_str(), old, 0), 0);

    IniStore ini;
    ini.write_string("A", "k", "new");
    ASSERT_TRUE(ini.save_file(target));
    EXPECT_EQ(read_text(target), "[A]\nk=new\n");
    EXPECT_EQ(folder_entries(dir_),
              (std::vector<std::string>{".orvane.ini.Ab12Cd", dead + "-Live99", "orvane.ini"}));
}

// A settings file without write permission is left as it is.
TEST_F(IniStoreFile, ReadOnlySettingsFileIsNotReplaced) {
    const fs::path target = dir_ / "orvane.ini";
    write_text(target, "[A]\nk=old\n");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    IniStore ini;
    ini.write_string("A", "k", "new");
    EXPECT_FALSE(ini.save_file(target));
    EXPECT_EQ(read_text(target), "[A]\nk=old\n");
    EXPECT_EQ(folder_entries(dir_), std::vector<std::string>{"orvane.ini"});
}

// A line that ends in CR CR LF, or holds a stray CR before its end, reads the
// same after the document was written back (found by the INI fuzz target).
TEST(IniStoreParse, CarriageReturnsAtLineEndsAreBlanks) {
    IniStore ini;
    ini.parse("[S]\r\r\nkey=value\r\r\n# note\r\r\nnum = 12\r \r\n");
    EXPECT_EQ(ini.read_string("S", "key"), "value");
    EXPECT_EQ(ini.read_int("S", "num", -1), 12);
    const std::string once = ini.serialize();
    EXPECT_EQ(once, "[S]\nkey=value\n# note\nnum=12\n");
    IniStore again;
    again.parse(once);
    EXPECT_EQ(again.serialize(), once);
}

// A text that starts with two byte-order marks (found by the INI fuzz target):
// both go, so that the first line reads the same after writing back.
// The same for a mark after blanks, a CR or empty lines at the start.
TEST(IniStoreParse, RepeatedByteOrderMarksAreDropped) {
    for (const char* text :
         {"\xEF\xBB\xBF\xEF\xBB\xBF; comment\n[S]\nk=v\n",
          "\xEF\xBB\xBF \xEF\xBB\xBF; comment\n[S]\nk=v\n", "\r\xEF\xBB\xBF; comment\n[S]\nk=v\n",
          "\r\n\r\n\xEF\xBB\xBF; comment\n[S]\nk=v\n"}) {
        SCOPED_TRACE(text);
        IniStore ini;
        ini.parse(text);
        const std::string once = ini.serialize();
        EXPECT_EQ(once, "; comment\n\n[S]\nk=v\n");
        IniStore again;
        again.parse(once);
        EXPECT_EQ(again.serialize(), once);
    }
}
