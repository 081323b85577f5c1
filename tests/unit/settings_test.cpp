/*
 * Checks how Settings reads its values from a base::IniStore and writes them back, together with
 * the helpers beside it: window placement, dialog settings and the choice of settings file path.
 * Reads are checked for defaults, range limits, malformed text and keys that depend on flags.
 * Writes are checked for their exact order and for the keys they skip or remove. The SettingsFiles
 * fixture supplies a temporary folder for cases where a stored path must name a real file, and
 * parsed turns INI text into a store.
 */
#include "app/settings.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace orv::app;
namespace base = orv::base;
using namespace orv::base;

namespace {

class SettingsFiles : public ::testing::Test {
  protected:
    orv::test::TempDir tmp_{"orv_settings"};
    // Creates a one-byte file and returns its path; the background-image setting is accepted only
    // when its path names an existing file.
    fs::path touch(const std::string& name) {
        fs::path p = dir_ / name;
        std::ofstream(p) << "x";
        return p;
    }
    // Initialised from tmp_, which must stay declared above it so that it is constructed first.
    const fs::path dir_ = tmp_.path();
};

base::IniStore parsed(std::string_view text) {
    base::IniStore ini;
    ini.parse(text);
    return ini;
}

}  // namespace

TEST(Settings, EmptyStoreGivesDefaults) {
    Settings s;
    s.read(base::IniStore{});
    // These thirteen flags are on when nothing is stored; every other flag in the table is
    // expected off.
    const std::map<Flag, bool> on_by_default = {
        {Flag::ShowMenuBar, true},     {Flag::ShowToolbar, true},      {Flag::LargeToolbar, true},
        {Flag::WrapToolbar, true},     {Flag::AutoColumn, true},       {Flag::MetricUnit, true},
        {Flag::RecentFile, true},      {Flag::ShowStatusBar, true},    {Flag::OptimisePoi, true},
        {Flag::BackupFile, true},      {Flag::GoogleMapsCookie, true}, {Flag::GoogleMapsMemo, true},
        {Flag::GoogleMapsRoute, true},
    };
    for (int i = 0; i < kFlagCount; ++i) {
        const Flag f = static_cast<Flag>(i);
        EXPECT_EQ(s.flag(f), on_by_default.count(f) == 1) << flag_key(f);
    }
    EXPECT_TRUE(s.adjacent_distance);
    EXPECT_EQ(s.file_count, 7);
    EXPECT_TRUE(s.recent.empty());
    EXPECT_EQ(s.backup_interval, 10);
    EXPECT_EQ(s.google_maps_lang, 0);
    EXPECT_EQ(s.toolbar_bkgnd, 0x00FFF8E0u);
    // Every custom colour starts at the toolbar's default colour.
    for (std::uint32_t c : s.custom_colours) EXPECT_EQ(c, 0x00FFF8E0u);
    EXPECT_EQ(s.toolbar_spacing, 0);
    EXPECT_FALSE(s.toolbar_button.has_value());
    EXPECT_EQ(s.language, "auto");
    EXPECT_EQ(s.ansi_code_page, 1252);
    // No window value is set, so placement uses its own defaults.
    EXPECT_FALSE(s.window.left || s.window.top || s.window.width || s.window.height ||
                 s.window.show || s.window.ie_pane);
    EXPECT_TRUE(s.font.name.empty());
    EXPECT_EQ(s.font.weight, 400);
    EXPECT_EQ(s.font.color, 0u);
    EXPECT_FALSE(s.font.use_bkgnd);
}

TEST(Settings, OutOfRangeAndMalformedValues) {
    struct Case {
        const char* key;
        const char* value;
        std::function<int(const Settings&)> get;
        int expected;
    };
    const auto file_count = [](const Settings& s) { return s.file_count; };
    const auto backup = [](const Settings& s) { return s.backup_interval; };
    const auto spacing = [](const Settings& s) { return s.toolbar_spacing; };
    const auto lang = [](const Settings& s) { return s.google_maps_lang; };
    const auto adjacent = [](const Settings& s) { return s.adjacent_distance ? 1 : 0; };
    // Each key is written alone, so every other value stays at its default. File Count accepts 1
    // to 9 and Backup Interval 1 to 99; outside that range, or unparsable, they drop back to 7 and
    // 10 rather than being clamped, and surrounding spaces are ignored. Toolbar Spacing and Google
    // Maps Lang are clamped instead, to 0 to 9 and 0 to 8, and a non-number gives 0. Adjacent
    // Distance is on for any non-zero value and stays at its default when empty.
    const Case cases[] = {
        {"File Count", "12", file_count, 7},     {"File Count", "0", file_count, 7},
        {"File Count", "9", file_count, 9},      {"File Count", "1", file_count, 1},
        {"File Count", "three", file_count, 7},  {"Backup Interval", "0", backup, 10},
        {"Backup Interval", "100", backup, 10},  {"Backup Interval", "99", backup, 99},
        {"Backup Interval", " 5 ", backup, 5},   {"Toolbar Spacing", "15", spacing, 9},
        {"Toolbar Spacing", "-2", spacing, 0},   {"Toolbar Spacing", "4", spacing, 4},
        {"Google Maps Lang", "-3", lang, 0},     {"Google Maps Lang", "12", lang, 8},
        {"Google Maps Lang", "6", lang, 6},      {"Google Maps Lang", "x", lang, 0},
        {"Adjacent Distance", "0", adjacent, 0}, {"Adjacent Distance", "7", adjacent, 1},
        {"Adjacent Distance", "", adjacent, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        base::IniStore ini;
        ini.write_string("Options", c.key, c.value);
        Settings s;
        s.read(ini);
        EXPECT_EQ(c.get(s), c.expected);
    }
}

TEST(Settings, FlagsReadAnyNonZeroAndWriteOneDigit) {
    base::IniStore ini;
    // The section is written as lower-case options while reads use Options, so the expectations
    // below hold only if section names match regardless of letter case.
    for (int i = 0; i < kFlagCount; ++i) {
        // Every flag the opposite of its default; "on" stored as odd values.
        ini.write_string("options", kFlagTable[i].key, kFlagTable[i].default_value ? "0" : "5");
    }
    ini.write_string("Options", "Show Menu Bar", "-1");  // default on, stays on
    ini.write_string("Options", "Lng First", "junk");    // default off, stays off
    Settings s;
    s.read(ini);
    for (int i = 0; i < kFlagCount; ++i) {
        const Flag f = static_cast<Flag>(i);
        bool expected = !kFlagTable[i].default_value;
        if (f == Flag::ShowMenuBar) expected = true;
        if (f == Flag::LngFirst) expected = false;
        EXPECT_EQ(s.flag(f), expected) << flag_key(f);
    }
    base::IniStore out;
    s.write(out);
    // Whatever non-zero value was read, an on flag is written back as 1 and an off flag as 0.
    EXPECT_EQ(out.read_string("Options", "Signal Mark"), "1");  // was stored as 5
    EXPECT_EQ(out.read_string("Options", "Show Menu Bar"), "1");
    EXPECT_EQ(out.read_string("Options", "Lng First"), "0");
    EXPECT_EQ(out.read_string("Options", "Show Toolbar"), "0");
}

TEST_F(SettingsFiles, ExitWriteOrder) {
    const fs::path image = touch("tile.png");
    Settings s;
    s.set_flag(Flag::LngFirst, true);
    s.set_flag(Flag::GoogleMapsRoute, false);
    s.adjacent_distance = false;
    s.file_count = 5;
    s.recent = {"/a/one.ov2", "/b/two.ov2"};
    s.backup_interval = 30;
    s.google_maps_lang = 4;
    s.toolbar_spacing = 2;
    s.language = "zh_TW";
    s.ansi_code_page = 950;
    // Window fields in order: left, top, width, height, show state, IE pane.
    s.window = {10, 20, 800, 600, 3, 300};
    // Font fields in order: name, height, weight, colour, italic, use-background, background path;
    // the colour 0x0000FF is serialized as the decimal 255.
    s.font = {"DejaVu Sans", -16, 700, 0x0000FF, true, true, image.string()};
    base::IniStore ini;
    s.write(ini);
    // The exit write puts Options first, flags in table order, then the other options, then Window
    // and Font. Recent List and Backup Interval appear because Recent File and Backup File are on
    // by default, and no Toolbar Bkgnd or Toolbar Button key is written.
    EXPECT_EQ(ini.serialize(),
              "[Options]\n"
              "Show Menu Bar=1\n"
              "Show Toolbar=1\n"
              "Large Toolbar=1\n"
              "Wrap Toolbar=1\n"
              "Lng First=1\n"
              "DMS Format=0\n"
              "Compass Direction=0\n"
              "Auto Column=1\n"
              "Show Distance=0\n"
              "Metric Unit=1\n"
              "Recent File=1\n"
              "Fade Window=0\n"
              "Shade Table=0\n"
              "Show Status Bar=1\n"
              "Signal Mark=0\n"
              "Optimise POI=1\n"
              "Check Name=0\n"
              "Auto BP=0\n"
              "Open Last=0\n"
              "Translate Name=0\n"
              "Backup File=1\n"
              "Google Maps Cookie=1\n"
              "Google Maps Memo=1\n"
              "Google Maps Route=0\n"
              "Adjacent Distance=0\n"
              "File Count=5\n"
              "Recent List 1=/a/one.ov2\n"
              "Recent List 2=/b/two.ov2\n"
              "Backup Interval=30\n"
              "Google Maps Lang=4\n"
              "Toolbar Spacing=2\n"
              "Language=zh_TW\n"
              "ANSI Code Page=950\n"
              "\n"
              "[Window]\n"
              "Left=10\n"
              "Top=20\n"
              "Width=800\n"
              "Height=600\n"
              "Show=3\n"
              "IE Pane=300\n"
              "\n"
              "[Font]\n"
              "Name=DejaVu Sans\n"
              "Height=-16\n"
              "Weight=700\n"
              "Color=255\n"
              "Italic=1\n"
              "Use Bkgnd=1\n"
              "Bkgnd=" +
                  image.string() + "\n");
}

TEST(Settings, ConditionalKeysAreLeftAlone) {
    // Recent File and Backup File off: neither the recent list nor the
    // interval is read or written, and the old entries stay in the file.
    base::IniStore ini = parsed(
        "[Options]\nRecent File=0\nBackup File=0\nFile Count=3\nRecent List 1=/old/a.ov2\n"
        "Recent List 2=/old/b.ov2\nBackup Interval=45\n[Window]\nIE Pane=250\n");
    Settings s;
    s.read(ini);
    EXPECT_TRUE(s.recent.empty());
    // backup_interval still holds the stored 45 rather than the default 10, while the recent list
    // stays empty.
    EXPECT_EQ(s.backup_interval, 45);
    s.recent = {"/new/c.ov2"};
    s.file_count = 8;
    s.backup_interval = 20;
    s.window.ie_pane = 0;  // a pane that was never opened
    s.write(ini);
    EXPECT_EQ(ini.read_string("Options", "Recent List 1"), "/old/a.ov2");
    EXPECT_EQ(ini.read_string("Options", "Recent List 2"), "/old/b.ov2");
    // File Count, though set to 8, keeps the stored 3 because it is not written while Recent File
    // is off; the zero IE Pane likewise leaves the stored 250 in place.
    EXPECT_EQ(ini.read_int("Options", "File Count", 0), 3);
    EXPECT_EQ(ini.read_int("Options", "Backup Interval", 0), 45);
    EXPECT_EQ(ini.read_int("Window", "IE Pane", 0), 250);
}

TEST(Settings, RecentListReadAndWrite) {
    base::IniStore ini = parsed(
        "[Options]\nFile Count=3\nRecent List 1=/a.ov2\nRecent List 2=/b.ov2\n"
        "Recent List 3=/c.ov2\nRecent List 4=/d.ov2\n");
    Settings s;
    s.read(ini);
    // File Count=3 caps the read at three entries, so Recent List 4 is ignored.
    EXPECT_EQ(s.recent, (std::vector<std::string>{"/a.ov2", "/b.ov2", "/c.ov2"}));

    ini.write_string("Options", "Recent List 2", "");  // stops at the first empty entry
    s.read(ini);
    EXPECT_EQ(s.recent, std::vector<std::string>{"/a.ov2"});

    // Writing keeps at most File Count entries and drops stale ones after them.
    s.file_count = 2;
    s.recent = {"/x.ov2", "/y.ov2", "/z.ov2"};
    s.write(ini);
    EXPECT_EQ(ini.read_string("Options", "Recent List 1"), "/x.ov2");
    EXPECT_EQ(ini.read_string("Options", "Recent List 2"), "/y.ov2");
    // Only /x and /y are kept under File Count 2, and the stored third and fourth entries are
    // removed rather than left to be read later.
    EXPECT_FALSE(ini.has_key("Options", "Recent List 3"));
    EXPECT_FALSE(ini.has_key("Options", "Recent List 4"));
    Settings back;
    back.read(ini);
    EXPECT_EQ(back.recent, (std::vector<std::string>{"/x.ov2", "/y.ov2"}));
}

TEST_F(SettingsFiles, BackgroundImageMustNameAnExistingFile) {
    const fs::path image = touch("tile.png");
    base::IniStore ini;
    ini.write_string("Font", "Use Bkgnd", "1");
    ini.write_string("Font", "Bkgnd", image.string());
    Settings s;
    s.read(ini);
    // The path names an existing regular file, so it is kept.
    EXPECT_EQ(s.font.bkgnd, image.string());

    fs::remove(image);
    s.read(ini);
    // Once the file is gone, reading drops the path, and the write that follows has no Bkgnd key
    // at all.
    EXPECT_TRUE(s.font.bkgnd.empty());
    base::IniStore out;
    s.write(out);
    EXPECT_FALSE(out.has_key("Font", "Bkgnd"));

    // A path read while it existed is not written once the file is gone.
    s.font.bkgnd = image.string();
    s.write(out);
    EXPECT_FALSE(out.has_key("Font", "Bkgnd"));

    ini.write_string("Font", "Bkgnd", dir_.string());  // a folder is no image
    s.read(ini);
    EXPECT_TRUE(s.font.bkgnd.empty());
}

TEST(Settings, FontWithoutNameUsesDefaultFont) {
    base::IniStore ini = parsed("[Font]\nHeight=-20\nWeight=700\nItalic=1\nColor=255\nUse Bkgnd=1\n");
    Settings s;
    s.read(ini);
    EXPECT_TRUE(s.font.name.empty());
    // Without a Name, the stored Height, Weight and Italic are ignored in favour of 0, 400 and
    // off.
    EXPECT_EQ(s.font.height, 0);
    EXPECT_EQ(s.font.weight, 400);
    EXPECT_FALSE(s.font.italic);
    EXPECT_EQ(s.font.color, 255u);  // colour and background apply to the default font too
    EXPECT_TRUE(s.font.use_bkgnd);
    base::IniStore out;
    s.write(out);
    // The write leaves out the name-bound keys and keeps only Color and Use Bkgnd; there is no
    // Bkgnd because none was stored.
    EXPECT_EQ(out.keys("Font"), (std::vector<std::string>{"Color", "Use Bkgnd"}));
}

TEST(Settings, WindowValuesAreRawAndOptional) {
    base::IniStore ini = parsed("[Window]\nLeft=-30000\nTop=abc\nWidth=100\nShow=2\n");
    Settings s;
    s.read(ini);
    // Window values are not range-checked on read; -30000 is kept for place_main_window to
    // correct.
    EXPECT_EQ(s.window.left, -30000);
    // Non-numeric and absent keys both leave the value unset rather than 0.
    EXPECT_FALSE(s.window.top.has_value());
    EXPECT_EQ(s.window.width, 100);
    EXPECT_FALSE(s.window.height.has_value());
    EXPECT_EQ(s.window.show, 2);
    EXPECT_FALSE(s.window.ie_pane.has_value());
}

TEST(Settings, LanguageAndCodePage) {
    struct Case {
        const char* stored_language;  // nullptr: absent
        const char* stored_cp;        // nullptr: absent
        const char* locale;
        const char* language;
        int code_page;
    };
    // With nothing stored, the language is auto and the code page follows the locale: zh_TW, zh_HK
    // and zh_MO give 950, and the other locales here, other Chinese ones and the empty one
    // included, give 1252. A stored language is normalised (zh_tw to zh_TW, EN to en), and an
    // unknown one becomes auto. A valid stored code page wins over the locale, but 0 or x is
    // ignored, so the EN case still gets 950 from its zh_TW locale.
    const Case cases[] = {
        {nullptr, nullptr, "", "auto", 1252},
        {nullptr, nullptr, "en_US.UTF-8", "auto", 1252},
        {nullptr, nullptr, "zh_TW.UTF-8", "auto", 950},
        {nullptr, nullptr, "zh_HK", "auto", 950},
        {nullptr, nullptr, "zh_MO.UTF-8", "auto", 950},
        {nullptr, nullptr, "zh_CN.UTF-8", "auto", 1252},
        {nullptr, nullptr, "zh", "auto", 1252},
        {"zh_tw", "1250", "zh_TW.UTF-8", "zh_TW", 1250},
        {"EN", "0", "zh_TW", "en", 950},
        {"klingon", "x", "C", "auto", 1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        base::IniStore ini;
        if (c.stored_language) ini.write_string("Options", "Language", c.stored_language);
        if (c.stored_cp) ini.write_string("Options", "ANSI Code Page", c.stored_cp);
        Settings s;
        s.read(ini, c.locale);
        EXPECT_EQ(s.language, c.language);
        EXPECT_EQ(s.ansi_code_page, c.code_page);
    }
}

TEST(Settings, ToolbarColoursAndButtons) {
    base::IniStore ini = parsed(
        "[Options]\nToolbar Bkgnd=255\nToolbar Bkgnd 3=65280\nToolbar Bkgnd 15=nope\n"
        "Toolbar Button=0 1 51 7\n");
    Settings s;
    s.read(ini);
    EXPECT_EQ(s.toolbar_bkgnd, 255u);
    EXPECT_EQ(s.custom_colours[3], 65280u);
    EXPECT_EQ(s.custom_colours[0], 255u);  // missing custom colours follow the toolbar colour
    // Key 15 holds text, which counts as missing.
    EXPECT_EQ(s.custom_colours[15], 255u);
    EXPECT_EQ(s.toolbar_button, "0 1 51 7");

    base::IniStore out;
    s.write(out);  // neither is part of the exit write
    EXPECT_FALSE(out.has_key("Options", "Toolbar Bkgnd"));
    EXPECT_FALSE(out.has_key("Options", "Toolbar Button"));

    s.toolbar_bkgnd = 0x00ABCDEF;
    s.custom_colours[15] = 0x00123456;
    // Colours and the button layout are written only through their own calls, and read back to the
    // same values.
    s.write_toolbar_colours(out);
    s.write_toolbar_buttons(out);
    Settings back;
    back.read(out);
    EXPECT_EQ(back.toolbar_bkgnd, 0x00ABCDEFu);
    EXPECT_EQ(back.custom_colours, s.custom_colours);
    EXPECT_EQ(back.toolbar_button, "0 1 51 7");

    s.toolbar_button.reset();  // the customise dialog's reset
    s.write_toolbar_buttons(out);
    // Writing an unset layout removes the stored key.
    EXPECT_FALSE(out.has_key("Options", "Toolbar Button"));
}

TEST_F(SettingsFiles, RoundTripReadWriteRead) {
    const fs::path image = touch("bg.jpg");
    base::IniStore source = parsed(
        "[Options]\nShow Menu Bar=0\nDMS Format=1\nCompass Direction=3\nRecent File=1\n"
        "Backup File=1\nAdjacent Distance=0\nFile Count=4\nRecent List 1=/p/\xE4\xB8\xAD.ov2\n"
        "Recent List 2=/p/b.ov2\nBackup Interval=15\nGoogle Maps Lang=7\nToolbar Spacing=3\n"
        "Language=en\nANSI Code Page=1251\n"
        "[Window]\nLeft=40\nTop=50\nWidth=1000\nHeight=700\nShow=1\nIE Pane=420\n"
        "[Font]\nName=Noto Sans CJK TC\nHeight=-14\nWeight=600\nColor=16711680\nItalic=1\n"
        "Use Bkgnd=1\nBkgnd=" +
        image.string() + "\n");
    Settings first;
    first.read(source);
    base::IniStore once;
    first.write(once);
    Settings second;
    second.read(once);
    base::IniStore twice;
    second.write(twice);
    // Written once, read back and written again, the text is identical, so the write is stable
    // after one pass through read.
    EXPECT_EQ(twice.serialize(), once.serialize());

    EXPECT_FALSE(second.flag(Flag::ShowMenuBar));
    // Compass Direction=3 reads as on, as any non-zero value does.
    EXPECT_TRUE(second.flag(Flag::CompassDirection));
    EXPECT_FALSE(second.adjacent_distance);
    EXPECT_EQ(second.file_count, 4);
    // A UTF-8 path in the recent list survives both passes byte for byte.
    EXPECT_EQ(second.recent, (std::vector<std::string>{"/p/\xE4\xB8\xAD.ov2", "/p/b.ov2"}));
    EXPECT_EQ(second.backup_interval, 15);
    EXPECT_EQ(second.google_maps_lang, 7);
    EXPECT_EQ(second.toolbar_spacing, 3);
    EXPECT_EQ(second.language, "en");
    EXPECT_EQ(second.ansi_code_page, 1251);
    EXPECT_EQ(second.window.ie_pane, 420);
    EXPECT_EQ(second.font.name, "Noto Sans CJK TC");
    EXPECT_EQ(second.font.weight, 600);
    EXPECT_EQ(second.font.color, 16711680u);
    EXPECT_EQ(second.font.bkgnd, image.string());
}

TEST(WindowPlacement, MainWindowRules) {
    // A work area that does not start at 0,0: 1600 x 1000 at (100, 40).
    const WorkArea work{100, 40, 1700, 1040};
    struct Case {
        const char* name;
        WindowSettings saved;
        int default_show;
        Placement expected;
    };
    // With nothing saved, the window is 1000 x 640 and centred: 100 + (1600 − 1000) / 2 = 400 and
    // 40 + (1000 − 640) / 2 = 220. Far right gives 1220 = 1700 − 480 and 720 = 1040 − 320, at the
    // 480 x 320 minimum. Too large shrinks to 1400 = 1700 − 300 and 900 = 1040 − 140. Show 3 is
    // kept, while a minimised 2 comes back as 1 rather than the default show.
    const Case cases[] = {
        {"defaults", {}, 1, {400, 220, 1000, 640, 1}},
        {"default show maximised", {}, 3, {400, 220, 1000, 640, 3}},
        {"far left and above", {-30000, -30000, 600, 400, 1, {}}, 1, {100, 40, 600, 400, 1}},
        {"on the edge", {100, 40, 600, 400, 1, {}}, 1, {100, 40, 600, 400, 1}},
        {"far right and below", {30000, 30000, 600, 400, 1, {}}, 1, {1220, 720, 480, 320, 1}},
        {"too small", {200, 100, 100, 50, 1, {}}, 1, {200, 100, 480, 320, 1}},
        {"exactly minimum", {200, 100, 480, 320, 1, {}}, 1, {200, 100, 480, 320, 1}},
        {"too large", {300, 140, 5000, 5000, 1, {}}, 1, {300, 140, 1400, 900, 1}},
        {"saved maximised", {300, 140, 800, 600, 3, {}}, 1, {300, 140, 800, 600, 3}},
        {"minimised shows normal", {300, 140, 800, 600, 2, {}}, 3, {300, 140, 800, 600, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = place_main_window(c.saved, work, c.default_show);
        EXPECT_EQ(p.left, c.expected.left);
        EXPECT_EQ(p.top, c.expected.top);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        EXPECT_EQ(p.show, c.expected.show);
    }
    // A 1366 x 768 screen with a panel: the default window fits inside.
    const Placement laptop = place_main_window({}, WorkArea{0, 32, 1366, 768}, 1);
    // (1366 − 1000) / 2 = 183 and (768 − 32 − 640) / 2 = 48 below the panel, so WorkArea's last
    // two values are the right and bottom edges, not a size.
    EXPECT_EQ(laptop.left, 183);
    EXPECT_EQ(laptop.top, 32 + 48);
    EXPECT_EQ(laptop.width, 1000);
    EXPECT_EQ(laptop.height, 640);
    // Half of a large work area is more than the default size.
    const Placement large = place_main_window({}, WorkArea{0, 0, 3000, 2000}, 1);
    // Half of 3000 x 2000 is 1500 x 1000, larger than 1000 x 640, so the half is used.
    EXPECT_EQ(large.width, 1500);
    EXPECT_EQ(large.height, 1000);
    // A work area smaller than the minimum window still starts inside it.
    const Placement tiny = place_main_window({}, WorkArea{0, 0, 400, 300}, 1);
    // The 480 x 320 minimum exceeds the 400 x 300 area, so the window starts at the area's corner
    // instead of being centred to -40, -10.
    EXPECT_EQ(tiny.left, 0);
    EXPECT_EQ(tiny.top, 0);
    EXPECT_EQ(tiny.width, 480);
    EXPECT_EQ(tiny.height, 320);
}

TEST(WindowPlacement, CheckResultsWindow) {
    const WorkArea work{0, 0, 1280, 1000};
    Placement p = place_check_window(read_check_poi(base::IniStore{}), work);
    // With nothing stored, the 320 x 240 window is centred: (1280 − 320) / 2 = 480 and (1000 −
    // 240) / 2 = 380.
    EXPECT_EQ(p.left, 480);
    EXPECT_EQ(p.top, 380);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);

    base::IniStore ini;
    write_check_poi(ini, 5000, -10, 100, 9000);
    p = place_check_window(read_check_poi(ini), work);
    // The stored 5000, -10, 100, 9000 come back limited: left to 960 = 1280 − 320, top up to 0,
    // width raised to the 320 minimum, height cut to the work area's 1000.
    EXPECT_EQ(p.left, 960);
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 1000);
}

TEST(DialogSettings, BasePoints) {
    base::IniStore ini = parsed(
        "[Base Points]\nBP List 1=Home>121.5>25.0>>\nBP List 2=Work>121.6>25.1>02 1234>desk\n"
        "BP List 4=Gap>1>2>>\nInsert List=500\nWidth=200\nHeight=800\n");
    BasePointSettings bp = read_base_points(ini);
    // BP List 3 is missing, so reading stops there and BP List 4 is never reached.
    EXPECT_EQ(bp.entries,
              (std::vector<std::string>{"Home>121.5>25.0>>", "Work>121.6>25.1>02 1234>desk"}));
    // Insert List is capped at 100 and Width raised to 360; Height 800 is within range.
    EXPECT_EQ(bp.insert_list, 100);
    EXPECT_EQ(bp.width, 360);
    EXPECT_EQ(bp.height, 800);

    ini.write_string("Base Points", "Insert List", "0");
    // Zero reads as the minimum, 1.
    EXPECT_EQ(read_insert_list(ini), 1);
    ini.write_string("Base Points", "Insert List", "2");

    write_base_point_list(ini, {"Only>1.00000>2.00000>>"});
    // The list write replaces the BP List keys, dropping BP List 2, and leaves the other keys
    // where they were; Width still holds the stored 200, not the 360 a read gives.
    EXPECT_EQ(ini.serialize(),
              "[Base Points]\nBP List 1=Only>1.00000>2.00000>>\nInsert List=2\nWidth=200\n"
              "Height=800\n");

    write_insert_list(ini, 1);
    write_base_points_size(ini, 400, 420);
    bp = read_base_points(ini);
    EXPECT_EQ(bp.entries.size(), 1u);
    EXPECT_EQ(bp.insert_list, 1);
    EXPECT_EQ(bp.width, 400);
    EXPECT_EQ(bp.height, 420);
}

TEST(DialogSettings, DumpAndOpenDevice) {
    DumpDeviceSettings d = read_dump_device(base::IniStore{});
    EXPECT_TRUE(d.image_pixel);
    EXPECT_EQ(d.image_width, 480);
    EXPECT_EQ(d.image_height, 272);
    EXPECT_EQ(d.rotate_image, 0);
    EXPECT_EQ(d.image_format, 0);

    struct Case {
        const char* text;
        bool pixel;
        int width, height, rotate, format;
    };
    // With Image Pixel off, width and height default to 100 and are limited to 10 to 1000; with it
    // on, they are limited to 16 to 4096. Rotate Image is clamped to 0 to 3 and Image Format to 0
    // to 4, with negatives going to 0.
    const Case cases[] = {
        {"Image Pixel=0\n", false, 100, 100, 0, 0},
        {"Image Pixel=0\nImage Width=5\nImage Height=2000\n", false, 10, 1000, 0, 0},
        {"Image Pixel=1\nImage Width=8\nImage Height=9000\n", true, 16, 4096, 0, 0},
        {"Rotate Image=7\nImage Format=9\n", true, 480, 272, 3, 4},
        {"Rotate Image=-1\nImage Format=-5\n", true, 480, 272, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        d = read_dump_device(parsed(std::string("[Dump Device]\n") + c.text));
        EXPECT_EQ(d.image_pixel, c.pixel);
        EXPECT_EQ(d.image_width, c.width);
        EXPECT_EQ(d.image_height, c.height);
        EXPECT_EQ(d.rotate_image, c.rotate);
        EXPECT_EQ(d.image_format, c.format);
    }

    DumpDeviceSettings w;
    w.dest_folder = "/media/shots";
    w.append_timestamp = true;
    w.image_pixel = false;
    w.image_width = 50;
    w.image_height = 75;
    w.rotate_image = 2;
    w.image_format = 3;
    base::IniStore ini;
    write_dump_device(ini, w);
    // Every field written comes back unchanged, destination folder and timestamp flag included.
    d = read_dump_device(ini);
    EXPECT_EQ(d.dest_folder, "/media/shots");
    EXPECT_TRUE(d.append_timestamp);
    EXPECT_FALSE(d.image_pixel);
    EXPECT_EQ(d.image_width, 50);
    EXPECT_EQ(d.image_height, 75);
    EXPECT_EQ(d.rotate_image, 2);
    EXPECT_EQ(d.image_format, 3);

    OpenDeviceSettings od = read_open_device(base::IniStore{});
    EXPECT_EQ(od.width, 480);
    EXPECT_EQ(od.height, 360);
    od = read_open_device(parsed("[Open Device]\nWidth=100\nHeight=900\n"));
    // The width is raised to its 480 minimum while the height of 900 is kept.
    EXPECT_EQ(od.width, 480);
    EXPECT_EQ(od.height, 900);
}

TEST(DialogSettings, ProfileAndLastNotify) {
    base::IniStore ini;
    // Nothing stored reads as 0.
    EXPECT_EQ(read_last_notify(ini), 0);
    write_profile(ini, {"Orvane for TomTom", "0.1.0", "Orvane", "someone"});
    write_last_notify(ini, 4102444800LL);  // beyond the 32-bit range
    // 4102444800 is above 2147483647, so it reads back unchanged only if kept in 64 bits.
    EXPECT_EQ(read_last_notify(ini), 4102444800LL);
    // write_profile writes its four fields in this order under these key names, and Last Notify
    // follows them in the same section.
    EXPECT_EQ(ini.keys("Profile"), (std::vector<std::string>{"Product", "Version", "Company",
                                                             "Written by", "Last Notify"}));
}

TEST_F(SettingsFiles, SettingsPathChoices) {
    const fs::path exe_dir = dir_ / "bin";
    fs::create_directory(exe_dir);
    struct Case {
        const char* name;
        bool portable_file;
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    // Order of choice: an orvane.ini file beside the executable, then XDG_CONFIG_HOME if it is an
    // absolute path, then the .config folder under HOME, and the executable's folder when neither
    // variable is usable.
    const Case cases[] = {
        {"portable wins",
         true,
         {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}},
         exe_dir / "orvane.ini"},
        {"xdg",
         false,
         {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/u"}},
         "/xdg/orvane/orvane.ini"},
        {"relative xdg ignored",
         false,
         {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/home/u"}},
         "/home/u/.config/orvane/orvane.ini"},
        {"empty xdg ignored",
         false,
         {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.config/orvane/orvane.ini"},
        {"home", false, {{"HOME", "/home/u"}}, "/home/u/.config/orvane/orvane.ini"},
        {"nothing set", false, {}, exe_dir / "orvane.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case so that a portable file from an earlier case cannot decide a
        // later one.
        fs::remove(exe_dir / "orvane.ini");
        if (c.portable_file) std::ofstream(exe_dir / "orvane.ini") << "";
        // Environment lookups go through this lambda and read only the case's map, so the
        // process's real variables play no part.
        const auto env = [&](std::string_view name) -> std::optional<std::string> {
            auto it = c.env.find(std::string(name));
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(settings_path(exe_dir, env), c.expected);
    }
    // A folder named like the settings file is not a portable settings file.
    fs::remove(exe_dir / "orvane.ini");
    fs::create_directory(exe_dir / "orvane.ini");
    const auto home_only = [](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return std::string("/h");
        return std::nullopt;
    };
    // A folder named orvane.ini beside the executable is passed over, so HOME decides.
    EXPECT_EQ(settings_path(exe_dir, home_only), fs::path("/h/.config/orvane/orvane.ini"));
}
