/*
 * Checks the helpers behind the recent-file list and start-up. add_recent keeps the newest path
 * first within a count of one to nine, absolute_path completes relative paths, and
 * recent_entry_available and startup_open_command decide what can be opened. It also covers when
 * an automatic save is due and its period, reading folders from an XDG user-dirs text and the
 * environment, and friendly_path and recent_menu_text, which shorten a path for the menu using
 * those folders. TempDir and write_file supply real files where existence matters.
 */
#include "app/recent_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/strings.h"
#include "formats/format_registry.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace orv::app;
using orv::app::Flag;
using orv::app::Settings;
using orv::test::TempDir;
using orv::test::write_file;
using List = std::vector<std::string>;

TEST(RecentList, AddKeepsTheMostRecentFirst) {
    struct Case {
        const char* what;
        List before;
        std::string path;
        int file_count;
        List after;
    };
    // A path already listed moves to the front instead of appearing twice, and paths compare
    // exactly, letter case included. The list is cut to file_count. A count of 0 or 12, outside 1
    // to 9, is used as 7, so eight entries become seven. An empty path changes nothing.
    const Case cases[] = {
        {"new path on an empty list", {}, "/a", 7, {"/a"}},
        {"third entry moves up", {"/a", "/b", "/c", "/d"}, "/c", 7, {"/c", "/a", "/b", "/d"}},
        {"first entry stays", {"/a", "/b"}, "/a", 7, {"/a", "/b"}},
        {"full list drops the oldest", {"/a", "/b", "/c"}, "/d", 3, {"/d", "/a", "/b"}},
        {"full list, listed path", {"/a", "/b", "/c"}, "/c", 3, {"/c", "/a", "/b"}},
        {"names differing in letter case are two files",
         {"/x/Case.txt", "/b"},
         "/x/case.txt",
         7,
         {"/x/case.txt", "/x/Case.txt", "/b"}},
        {"same spelling moves up", {"/b", "/x/Case.txt"}, "/x/Case.txt", 7, {"/x/Case.txt", "/b"}},
        {"lowered count cuts the list", {"/a", "/b", "/c", "/d", "/e"}, "/f", 2, {"/f", "/a"}},
        {"count out of range means 7",
         {"1", "2", "3", "4", "5", "6", "7"},
         "8",
         0,
         {"8", "1", "2", "3", "4", "5", "6"}},
        {"count above 9 means 7",
         {"1", "2", "3", "4", "5", "6", "7"},
         "8",
         12,
         {"8", "1", "2", "3", "4", "5", "6"}},
        {"empty path ignored", {"/a"}, "", 7, {"/a"}},
    };
    for (const Case& c : cases) {
        List list = c.before;
        add_recent(list, c.path, c.file_count);
        EXPECT_EQ(list, c.after) << c.what;
    }
}

TEST(RecentList, SettingsListOnlyWhileRecentFilesAreKept) {
    Settings s;
    s.set_flag(Flag::RecentFile, true);
    s.file_count = 2;
    // The Settings form takes its count from file_count: with a count of 2, adding /c pushes /a
    // out.
    add_recent(s, "/a");
    add_recent(s, "/b");
    add_recent(s, "/c");
    EXPECT_EQ(s.recent, (List{"/c", "/b"}));
    s.set_flag(Flag::RecentFile, false);
    // With RecentFile off the list is left as it was, not cleared.
    add_recent(s, "/d");
    EXPECT_EQ(s.recent, (List{"/c", "/b"}));
}

// Paths are made absolute against the current folder, lexically: "." steps
// go, ".." and links stay. The settings' recent list takes them so.
TEST(RecentList, PathsAreMadeAbsolute) {
    const std::string here = fs::current_path().string();
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"/a/b.ov2", "/a/b.ov2"},
        {"/a/./b.ov2", "/a/./b.ov2"},  // absolute paths are taken as they are
        {"sample.ov2", here + "/sample.ov2"},
        {"./sample.ov2", here + "/sample.ov2"},
        {"sub/./x.ov2", here + "/sub/x.ov2"},
        {"../up/x.ov2", here + "/../up/x.ov2"},
        {"sub/", here + "/sub/"},
    };
    // Relative paths are joined to the current folder and their '.' steps dropped. A trailing
    // slash and '..' stay, and an empty path stays empty.
    for (const auto& c : cases) EXPECT_EQ(orv::app::absolute_path(c.in), c.out) << c.in;

    Settings s;
    s.set_flag(Flag::RecentFile, true);
    add_recent(s, "sample.ov2");
    add_recent(s, "/b/c.ov2");
    // sample.ov2 is stored under the current folder and now sits behind the newer /b/c.ov2.
    EXPECT_EQ(s.recent, (List{"/b/c.ov2", here + "/sample.ov2"}));
}

TEST(RecentList, MissingFilesAndFoldersAreNotAvailable) {
    TempDir tmp("orv_recent");
    write_file(tmp / "a.ov2", "x");
    fs::create_directory(tmp / "dir.ov2");
    // Only an existing regular file is available. A missing file, a folder even with an .ov2 name,
    // and an empty path are not.
    EXPECT_TRUE(recent_entry_available(tmp / "a.ov2"));
    EXPECT_FALSE(recent_entry_available(tmp / "gone.ov2"));
    EXPECT_FALSE(recent_entry_available(tmp / "dir.ov2"));
    EXPECT_FALSE(recent_entry_available(""));
}

TEST(RecentList, StartUpOpensTheCommandLineFileOrTheLastOne) {
    TempDir tmp("orv_recent");
    const std::string there = (tmp / "there.ov2").string();
    const std::string gone = (tmp / "gone.ov2").string();
    write_file(there, "x");
    struct Case {
        std::string command_line;
        bool open_last;
        List recent;
        int want;
    };
    // An existing command-line file gives 1200 whether or not OpenLast is set. A folder or missing
    // file on the command line falls back to the recent list. That list gives 1100 only with
    // OpenLast on and its newest entry present; otherwise the result is 0.
    const Case cases[] = {
        {there, false, {}, 1200},
        {there, true, {there}, 1200},
        {tmp.path().string(), false, {}, 0},  // a folder on the command line
        {gone, true, {there}, 1100},
        {"", true, {there, gone}, 1100},
        {"", true, {gone, there}, 0},  // only the most recent entry counts
        {"", false, {there}, 0},
        {"", true, {}, 0},
    };
    for (const Case& c : cases) {
        Settings s;
        s.set_flag(Flag::OpenLast, c.open_last);
        s.recent = c.recent;
        EXPECT_EQ(startup_open_command(c.command_line, s), c.want)
            << c.command_line << " open_last=" << c.open_last;
    }
}

TEST(AutoSave, SavesOnlyADirtyDocumentWithAFileOfItsOwn) {
    struct Case {
        bool running, dirty;
        std::size_t rows;
        bool has_path;
        orv::formats::Format format;
        bool want;
    };
    using orv::formats::kCsvUtf8, orv::formats::kGpi, orv::formats::kOv2;
    // A save is due only when none is running and the document is dirty, has rows, has a path and
    // was not read from GPI. OV2 and delimited text qualify.
    const Case cases[] = {
        {false, true, 5, true, kOv2, true},      // dirty OV2 document with a path
        {false, true, 1, true, kCsvUtf8, true},  // delimited text
        {false, false, 5, true, kOv2, false},    // clean
        {false, true, 5, false, kOv2, false},    // untitled
        {false, true, 0, true, kOv2, false},     // empty table
        {true, true, 5, true, kOv2, false},      // an automatic save is running
        {false, true, 5, true, kGpi, false},     // opened from a GPI file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(auto_save_due(c.running, c.dirty, c.rows, c.has_path, c.format), c.want)
            << c.running << c.dirty << c.rows << c.has_path << " format " << c.format;
    }
    // The period is the interval in minutes times 60000 ms. 0 and 100 lie outside 1 to 99 and give
    // the 10-minute default.
    EXPECT_EQ(auto_save_period_ms(1), 60000);
    EXPECT_EQ(auto_save_period_ms(99), 99 * 60000);
    EXPECT_EQ(auto_save_period_ms(0), 10 * 60000);
    EXPECT_EQ(auto_save_period_ms(100), 10 * 60000);
}

TEST(UserDirs, ParsesTheQuotedValues) {
    const std::string text =
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "  XDG_DOCUMENTS_DIR = \"/data/My \\\"Docs\\\"\"\r\n"
        "XDG_MUSIC_DIR=\"relative/music\"\n"
        "XDG_VIDEOS_DIR=\"$HOMEVIDEOS\"\n"
        "XDG_PICTURES_DIR=\"$HOME\"\n"
        "XDG_TEMPLATES_DIR=\"$HOME/one\"\n"
        "XDG_TEMPLATES_DIR=\"$HOME/two\"\n"
        "XDG_PUBLICSHARE_DIR=\"/unclosed\n";
    // Keys may be indented and have spaces around '=', and CRLF also ends a line. A value must be
    // quoted and closed, with its escaped quotes unescaped. It must be absolute or start with
    // $HOME followed by '/' or the end, so $HOMEVIDEOS and a relative value give nothing. A key
    // set twice takes its last value, and a missing key gives nothing.
    const std::map<std::string, std::optional<std::string>> want = {
        {"XDG_DESKTOP_DIR", "/home/u/Schreibtisch"},
        {"XDG_DOCUMENTS_DIR", "/data/My \"Docs\""},
        {"XDG_MUSIC_DIR", std::nullopt},
        {"XDG_VIDEOS_DIR", std::nullopt},
        {"XDG_PICTURES_DIR", "/home/u"},
        {"XDG_TEMPLATES_DIR", "/home/u/two"},
        {"XDG_PUBLICSHARE_DIR", std::nullopt},
        {"XDG_DOWNLOAD_DIR", std::nullopt},
    };
    for (const auto& [key, value] : want) {
        EXPECT_EQ(user_dirs_value(text, key, "/home/u"), value) << key;
    }
    // With an empty home, a value built on $HOME gives nothing.
    EXPECT_EQ(user_dirs_value(text, "XDG_DESKTOP_DIR", ""), std::nullopt);
}

TEST(UserDirs, FoldersComeFromTheEnvironmentAndTheConfigFile) {
    TempDir tmp("orv_recent");
    const fs::path home = tmp / "home";
    const fs::path config = tmp / "config";
    fs::create_directories(home / ".config");
    fs::create_directories(config);
    write_file(config / "user-dirs.dirs",
               "XDG_DESKTOP_DIR=\"$HOME/Bureau/\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n");
    write_file(home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");

    // HOME carries a trailing slash, which the home folder drops; the desktop entry's trailing
    // slash is dropped as well.
    std::map<std::string, std::string> vars = {{"HOME", home.string() + "/"},
                                               {"XDG_CONFIG_HOME", config.string()}};
    const orv::app::EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
        const auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };

    UserFolders f = user_folders(env);
    EXPECT_EQ(f.home, home.string());
    EXPECT_EQ(f.desktop, (home / "Bureau").string());
    EXPECT_EQ(f.documents, "");  // set to the home folder: switched off

    vars["XDG_CONFIG_HOME"] = "relative/config";  // not absolute: ~/.config is used
    f = user_folders(env);
    // The ~/.config file has no desktop entry, so the desktop falls back to Desktop under home.
    EXPECT_EQ(f.desktop, (home / "Desktop").string());
    EXPECT_EQ(f.documents, "/srv/docs");

    vars.erase("HOME");
    vars.erase("XDG_CONFIG_HOME");
    f = user_folders(env);
    // Without HOME and XDG_CONFIG_HOME every folder is empty.
    EXPECT_EQ(f.home, "");
    EXPECT_EQ(f.desktop, "");
    EXPECT_EQ(f.documents, "");
}

class FriendlyPath : public ::testing::Test {
  protected:
    // The language a test sets would otherwise carry into later tests.
    void TearDown() override { orv::strings::set_language(orv::strings::Language::En); }
    // Home, desktop and documents, in that order.
    UserFolders folders_{"/home/u", "/home/u/Desktop", "/home/u/Documents"};
};

TEST_F(FriendlyPath, KnownFoldersByTheirWordsAndTheRestOfHomeWithATilde) {
    orv::strings::set_language(orv::strings::Language::ZhTW);
    // A documents or desktop prefix is replaced by the language's word only at a whole folder
    // boundary, so Desktops under home gets '~' instead. Anything else under home gets '~'. Home
    // itself, with or without its slash, other users' homes, relative paths and empty paths are
    // left alone.
    const std::map<std::string, std::string> cases = {
        {"/home/u/Documents/poi/a.ov2", "我的文件/poi/a.ov2"},
        {"/home/u/Documents", "我的文件"},
        {"/home/u/Desktop/x.ov2", "桌面/x.ov2"},
        {"/home/u/Desktops/x.ov2", "~/Desktops/x.ov2"},
        {"/home/u/maps/x.ov2", "~/maps/x.ov2"},
        {"/home/u", "/home/u"},
        {"/home/u/", "/home/u/"},
        {"/home/user2/x.ov2", "/home/user2/x.ov2"},
        {"relative/x.ov2", "relative/x.ov2"},
        {"", ""},
        // Device file names are shown decoded; folders keep their names.
        {"/media/dev/}J+O}O9W.ov2", "/media/dev/\u4e2d\u6587.ov2"},
        {"/home/u/Documents/}J+O.ov2", "我的文件/\u4e2d.ov2"},
        {"/home/u/}J+O/x.ov2", "~/}J+O/x.ov2"},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(friendly_path(path, folders_), want) << path;

    orv::strings::set_language(orv::strings::Language::En);
    // The same paths in English use the English words.
    EXPECT_EQ(friendly_path("/home/u/Documents/poi/a.ov2", folders_), "My Documents/poi/a.ov2");
    EXPECT_EQ(friendly_path("/home/u/Desktop/x.ov2", folders_), "Desktop/x.ov2");
}

TEST_F(FriendlyPath, TheMostSpecificFolderWinsAndMissingFoldersAreSkipped) {
    orv::strings::set_language(orv::strings::Language::En);
    const UserFolders nested{"/home/u", "/home/u/Documents/Desk", "/home/u/Documents"};
    // Desktop lies inside Documents here, and the longer match wins, so its files show as Desktop.
    EXPECT_EQ(friendly_path("/home/u/Documents/Desk/a.ov2", nested), "Desktop/a.ov2");
    EXPECT_EQ(friendly_path("/home/u/Documents/a.ov2", nested), "My Documents/a.ov2");

    const UserFolders outside{"/home/u", "", "/data/docs"};
    // Folders outside home are replaced too. An empty desktop is skipped, which leaves the path to
    // the home rule.
    EXPECT_EQ(friendly_path("/data/docs/a.ov2", outside), "My Documents/a.ov2");
    EXPECT_EQ(friendly_path("/home/u/Desktop/a.ov2", outside), "~/Desktop/a.ov2");

    const UserFolders none{};
    // With no folders known, the path is returned untouched.
    EXPECT_EQ(friendly_path("/home/u/Desktop/a.ov2", none), "/home/u/Desktop/a.ov2");
}

TEST_F(FriendlyPath, MenuTextNumbersTheEntryAndShowsAmpersands) {
    // Entry index 0 shows as &1 and 8 as &9. Each '&' in the path is doubled so the menu shows it
    // instead of taking it as a mnemonic.
    EXPECT_EQ(recent_menu_text(0, "/home/u/a&b.ov2", folders_), "&1 ~/a&&b.ov2");
    EXPECT_EQ(recent_menu_text(8, "/srv/x.ov2", folders_), "&9 /srv/x.ov2");
    // A shortened path is shortened before its '&' are doubled.
    const auto cut = [](const std::string& p) {
        return p.substr(0, 4) + "…" + p.substr(p.size() - 6);
    };
    // cut keeps four leading and six trailing characters, so the raw path gives '/srv' and
    // '&y.ov2'. Doubling afterwards yields '&&y.ov2'.
    EXPECT_EQ(recent_menu_text(1, "/srv/a&b/long/folder/x&y.ov2", folders_, cut),
              "&2 /srv…&&y.ov2");
}
