/*
 * Tests the string tables and the text helpers around them: how table files are parsed, whether
 * the zh_TW and en tables hold the same ids and compatible texts, whether the constants in
 * string_ids.h match the table ids, how format_text expands printf-style patterns, how to_utf16
 * converts UTF-8, and how the language is chosen from a setting and the locale variables. Helpers
 * compare data across both languages: conversions extracts printf conversions, and missing_from
 * lists absent ids. The language is process-wide and the locale variables are shared process
 * state. LanguageGuard and EnvGuard change them only for a scope and restore them in their
 * destructors, so later tests start from the old values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"

namespace orv::strings {
namespace {

// Restores the process-wide language after a test changed it.
class LanguageGuard {
  public:
    // Saves the current language now so that the destructor can put it back when the scope ends,
    // including after a failed ASSERT returns from the test early.
    LanguageGuard() : saved_(language()) {}
    ~LanguageGuard() { set_language(saved_); }

  private:
    Language saved_;
};

// Sets an environment variable for the lifetime of the object (nullptr unsets it).
class EnvGuard {
  public:
    // The old value is read before it is overwritten, because the destructor needs it. An empty
    // string sets the variable to empty, which is different from nullptr, which removes it.
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // If the variable was unset before, it is removed again rather than left set to an empty
    // string.
    ~EnvGuard() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Empty when the variable did not exist at construction.
    std::optional<std::string> saved_;
};

// The printf conversions of a text, in order ("%d", "%s", "%.2u", "%%", "%:", ...).
std::vector<std::string> conversions(const std::string& text) {
    // Matches "%%" or flags, width, an optional precision, length modifiers and a final letter or
    // ':'. A pattern such as "%.2u" or "%ld" is taken as one conversion. The ':' is allowed
    // because the tables use "%:".
    static const std::regex conversion_re(R"(%(%|[-+ #0]*[0-9]*(\.[0-9]+)?[hlLjzt]*[a-zA-Z:]))");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion_re);
         it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    return found;
}

// Returns, in input order, the ids that lang lacks. An empty result means every id is present.
std::vector<int> missing_from(const std::vector<int>& ids_to_check, Language lang) {
    std::vector<int> missing;
    for (int id : ids_to_check) {
        if (!has(lang, id)) missing.push_back(id);
    }
    return missing;
}

TEST(StringTables, CompiledTablesParseWithoutProblems) {
    const std::vector<std::string> problems = table_problems();
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
    EXPECT_FALSE(ids(Language::ZhTW).empty());
    EXPECT_FALSE(ids(Language::En).empty());
}

// Both directions are checked, because an id that exists in only one table would be missed by a
// one-way check.
TEST(StringTables, BothLanguagesHoldTheSameIds) {
    EXPECT_EQ(missing_from(ids(Language::ZhTW), Language::En), std::vector<int>{})
        << "zh_TW ids missing from en";
    EXPECT_EQ(missing_from(ids(Language::En), Language::ZhTW), std::vector<int>{})
        << "en ids missing from zh_TW";
}

// The named constants, as string_ids.h spells them, in the order they stand.
std::vector<int> named_ids() {
    // Reads the header from the source tree at run time. If it cannot be opened, header and named
    // are empty, and the ASSERT_GT below stops the test.
    std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/src/base/string_ids.h");
    const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only constants written exactly as "inline constexpr int kName = N;" are collected. Any other
    // spelling is skipped, which would show up as an unnamed id.
    const std::regex constant(R"(inline constexpr int k\w+ = (\d+);)");
    std::vector<int> named;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), constant); it != std::sregex_iterator();
         ++it) {
        named.push_back(std::stoi((*it)[1]));
    }
    return named;
}

TEST(StringTables, EveryNamedIdExistsInBothLanguagesAndEveryIdIsNamed) {
    const std::vector<int> named = named_ids();
    ASSERT_GT(named.size(), 500u) << "the constants of string_ids.h were not found";
    // Spot checks that the file read is the one the code uses.
    EXPECT_NE(std::find(named.begin(), named.end(), str::kHelpFileNew), named.end());
    EXPECT_NE(std::find(named.begin(), named.end(), str::kMsgLeftOutNoPhone), named.end());
    EXPECT_EQ(missing_from(named, Language::ZhTW), std::vector<int>{});
    EXPECT_EQ(missing_from(named, Language::En), std::vector<int>{});
    // Ascending without repeats: a copied line in the list of constants shows up here.
    EXPECT_TRUE(std::is_sorted(named.begin(), named.end(), std::less_equal<int>()));

    // Only the zh_TW ids are checked against the names, which is enough because
    // BothLanguagesHoldTheSameIds keeps the two tables' id sets equal.
    const std::set<int> named_set(named.begin(), named.end());
    std::vector<int> unnamed;
    for (int id : ids(Language::ZhTW)) {
        if (named_set.count(id) == 0) unnamed.push_back(id);
    }
    EXPECT_EQ(unnamed, std::vector<int>{}) << "table ids without a constant in string_ids.h";
}

// Each language must have the same conversions in the same order, for example "%d%%" against
// "%d%%", and the same counts of '\n' and '\r', so both translations take the same format
// arguments and have the same line structure.
TEST(StringTables, PlaceholdersAndLineStructureAgreeBetweenLanguages) {
    for (int id : ids(Language::ZhTW)) {
        const std::string& zh = text(Language::ZhTW, id);
        const std::string& en = text(Language::En, id);
        EXPECT_FALSE(zh.empty()) << id;
        EXPECT_FALSE(en.empty()) << id;
        EXPECT_EQ(conversions(zh), conversions(en)) << "id " << id << ": " << zh << " / " << en;
        EXPECT_EQ(std::count(zh.begin(), zh.end(), '\n'), std::count(en.begin(), en.end(), '\n'))
            << "id " << id;
        EXPECT_EQ(std::count(zh.begin(), zh.end(), '\r'), std::count(en.begin(), en.end(), '\r'))
            << "id " << id;
    }
}

TEST(StringTables, ExactTraditionalChineseTexts) {
    struct Case {
        int id;
        const char* zh;
    };
    const Case cases[] = {
        {str::kUntitled, "未命名"},
        {str::kProgramTitle, "Orvane for TomTom"},
        {str::kMsgInitControlsFailed, "應用程式錯誤\n無法初始化控制元件"},
        {str::kStatusPoiLabel, "景點"},
        {str::kProgressReading, "正在讀取檔案的資料...  %d%%"},
        {str::kMsgBadPhone,
         "電話號碼的格式錯誤\n\n可用字元: + - 數字 空格 * #\n格式範例: 02 2882-5252 # 7"},
        {str::kNewPoiName, "新景點 %u/%u %cM %u%:%.2u:%.2u"},
        {str::kTipFileNew, "開新檔案(Ctrl+N)"},
        {str::kGeocodeHouseNumberPrefix, "No. "},  // trailing blank
        {str::kMapAddMarker, "\tAddMarker('%s', %s, %s, '%s', '%s');\r\n"},
        {str::kRegKeyTomTomHome, "System\\CurrentControlSet\\Services\\TomTomHOMEService"},
        {str::kUploadPartType, "\"\r\nContent-Type: application/octet-stream\r\n\r\n"},
        {str::kMsgDeviceOutOfSpace, "記億體空間不足\n無法完成儲存檔案的作業"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(Language::ZhTW, c.id), c.zh) << c.id;

    const char* const camera_kinds[] = {
        "固定式",     "流動式",      "交通號誌",           "收費路段",           "限制道路",
        "其它",       "流動式2",     "平均速度檢查(起點)", "平均速度檢查(終點)", "雙向測速點",
        "易肇事路段", "無閘門平交道"};
    // The twelve camera kinds occupy consecutive ids starting at kCameraFixed, in the order of
    // camera_kinds.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(text(Language::ZhTW, str::kCameraFixed + k), camera_kinds[k]) << k;
    }
    EXPECT_EQ(str::kCameraLevelCrossing, 14329);

    // Names that other programs and devices see stay the same in every language.
    for (int id :
         {str::kProgramTitle, str::kSiblingTitle, str::kWindowClass, str::kFavoritesName}) {
        EXPECT_EQ(text(Language::En, id), text(Language::ZhTW, id)) << id;
    }
}

// text, text16 and format without a language argument read the current language's table. The guard
// restores the language afterwards.
TEST(StringTables, CurrentLanguageSelectsTheTable) {
    LanguageGuard guard;
    set_language(Language::En);
    EXPECT_EQ(language(), Language::En);
    EXPECT_EQ(text(str::kUntitled), "Untitled");
    EXPECT_EQ(format(str::kMsgDuplicatesDropped, {"3"}),
              "3 identical POI records were left out in total");

    set_language(Language::ZhTW);
    EXPECT_EQ(text(str::kUntitled), "未命名");
    EXPECT_EQ(text16(str::kUntitled), u"未命名");
    EXPECT_EQ(format(str::kMsgDuplicatesDropped, {"3"}), "總共剔除 3 筆相同的景點資料");
    EXPECT_EQ(format(str::kMsgCannotOpenFile, {"中文"}), "無法開啟檔案\n\n中文");

    // An id in neither table, here 99, gives an empty text instead of failing, and format gives
    // empty output too.
    EXPECT_EQ(text(99), "");
    EXPECT_EQ(text16(99), u"");
    EXPECT_FALSE(has(Language::En, 99));
    EXPECT_EQ(format(99, {"x"}), "");
}

// format_text substitutes its arguments as already-formatted strings. A missing argument prints as
// empty and extra arguments are ignored. Width and precision count characters, not bytes, so
// "%.2s" keeps two of three Chinese characters.
TEST(StringFormat, Conversions) {
    struct Case {
        const char* pattern;
        std::vector<std::string_view> args;
        const char* expected;
    };
    const Case cases[] = {
        {"%s => %s", {"memo", "addr"}, "memo => addr"},
        {"正在讀取...  %d%%", {"42"}, "正在讀取...  42%"},
        {"  %s  %d - %d / %d  ", {"景點", "1", "2", "30"}, "  景點  1 - 2 / 30  "},
        {"%d and %s", {"1"}, "1 and "},                 // missing argument is empty
        {"%d", {"1", "2"}, "1"},                        // extra argument ignored
        {"%u%:%.2u:%.2u", {"3", "7", "9"}, "3:07:09"},  // "%:" prints a colon
        {"%cM", {"P"}, "PM"},
        {"[%5d]", {"42"}, "[   42]"},
        {"[%-4s]", {"ab"}, "[ab  ]"},
        {"[%05d]", {"-42"}, "[-0042]"},
        {"[%.3d]", {"-7"}, "[-007]"},
        {"[%.2s]", {"台北市"}, "[台北]"},  // precision counts characters
        {"[%4s]", {"台北"}, "[  台北]"},
        {"%ld items", {"5"}, "5 items"},
        {"100%", {}, "100%"},  // lone "%" at the end
        {"no conversions", {}, "no conversions"},
    };
    for (const Case& c : cases) {
        // format_text takes a braced list, so the case's arguments are spelled out.
        std::string result;
        // The default branch reads exactly four arguments, so no case may have more than four.
        switch (c.args.size()) {
            case 0:
                result = format_text(c.pattern, {});
                break;
            case 1:
                result = format_text(c.pattern, {c.args[0]});
                break;
            case 2:
                result = format_text(c.pattern, {c.args[0], c.args[1]});
                break;
            case 3:
                result = format_text(c.pattern, {c.args[0], c.args[1], c.args[2]});
                break;
            default:
                result = format_text(c.pattern, {c.args[0], c.args[1], c.args[2], c.args[3]});
        }
        EXPECT_EQ(result, c.expected) << c.pattern;
    }
}

// Malformed input becomes U+FFFD per offending byte, so a truncated two-byte sequence gives two
// replacement characters rather than one.
TEST(StringFormat, Utf8ToUtf16) {
    EXPECT_EQ(to_utf16("A\xC3\xA9\xE4\xB8\xAD"), u"A\u00E9\u4E2D");
    EXPECT_EQ(to_utf16("\xF0\x9F\x98\x80"), u"\U0001F600");  // surrogate pair
    EXPECT_EQ(to_utf16("a\xFF"
                       "b"),
              u"a\uFFFDb");
    EXPECT_EQ(to_utf16("\xE4\xB8"), u"\uFFFD\uFFFD");  // cut sequence
    EXPECT_EQ(to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
    EXPECT_EQ(to_utf16(""), u"");
}

TEST(StringTableParser, FileFormat) {
    const std::string data =
        "\xEF\xBB\xBF# comment\r\n"
        "\n"
        "1\tplain\r\n"
        "2\ttrailing  \n"
        "3\t\\tlead\\nnext\\r\\n\\\\end\n"
        "4\tA\tB\n"  // only the first tab separates
        "5\t\n"      // empty text
        "   # not a comment, no id\n"
        "x7\tbad id\n"
        "70000\ttoo large\n"
        "6\tunknown \\q escape\n"
        "2\tduplicate\n"
        "9\tlast without newline";
    const ParsedTable parsed = parse_table(data);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "plain"}, {2, "trailing  "},         {3, "\tlead\nnext\r\n\\end"}, {4, "A\tB"},
        {5, ""},      {6, "unknown \\q escape"}, {9, "last without newline"},
    };
    EXPECT_EQ(parsed.entries, expected);
    ASSERT_EQ(parsed.problems.size(), 5u) << ::testing::PrintToString(parsed.problems);
    EXPECT_NE(parsed.problems[0].find("line 8"), std::string::npos);
    EXPECT_NE(parsed.problems[3].find("unknown escape"), std::string::npos);
    EXPECT_NE(parsed.problems[4].find("duplicate id 2"), std::string::npos);
}

TEST(StringTableParser, OrderAndEncodingProblemsAreReported) {
    // The entries come back sorted by id, even though the input is out of order. Out-of-order
    // input and invalid UTF-8 are reported, but the entries are still kept, with the bad bytes
    // unchanged.
    const ParsedTable parsed = parse_table("20\tb\n10\ta\n30\t\xFF\n");
    const std::vector<std::pair<int, std::string>> expected = {{10, "a"}, {20, "b"}, {30, "\xFF"}};
    EXPECT_EQ(parsed.entries, expected);
    ASSERT_EQ(parsed.problems.size(), 2u) << ::testing::PrintToString(parsed.problems);
    EXPECT_NE(parsed.problems[0].find("out of order"), std::string::npos);
    EXPECT_NE(parsed.problems[1].find("invalid UTF-8"), std::string::npos);
}

TEST(LanguageChoice, ResolveFromSettingAndLocale) {
    struct Case {
        const char* setting;
        const char* locale;
        Language expected;
    };
    // An explicit "zh_TW" or "en" wins. "auto", an empty setting or any other value falls back to
    // the locale. Any locale starting with "zh" gives ZhTW, including zh_CN and zh_HK, while "z"
    // alone and every other locale give En.
    const Case cases[] = {
        {"zh_TW", "en_US.UTF-8", Language::ZhTW},
        {"en", "zh_TW.UTF-8", Language::En},
        {"auto", "zh_TW.UTF-8", Language::ZhTW},
        {"auto", "zh_CN.UTF-8", Language::ZhTW},
        {"auto", "zh", Language::ZhTW},
        {"auto", "de_DE.UTF-8", Language::En},
        {"auto", "C", Language::En},
        {"auto", "", Language::En},
        {"", "zh_HK", Language::ZhTW},
        {"fr", "en_GB", Language::En},
        {"klingon", "zh_TW", Language::ZhTW},
        {"auto", "z", Language::En},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_language(c.setting, c.locale), c.expected)
            << c.setting << " / " << c.locale;
    }
}

// The lookup order is LC_ALL, then LC_MESSAGES, then LANG, where an empty value counts as unset,
// and the result is empty when none is set. Each block's guards restore the variables when the
// block ends, so the next block starts from the original environment.
TEST(LanguageChoice, EnvironmentLocaleOrder) {
    {
        EnvGuard all("LC_ALL", "zh_TW.UTF-8");
        EnvGuard messages("LC_MESSAGES", "de_DE.UTF-8");
        EnvGuard lang("LANG", "en_US.UTF-8");
        EXPECT_EQ(environment_locale(), "zh_TW.UTF-8");
    }
    {
        EnvGuard all("LC_ALL", "");  // empty counts as unset
        EnvGuard messages("LC_MESSAGES", "de_DE.UTF-8");
        EnvGuard lang("LANG", "en_US.UTF-8");
        EXPECT_EQ(environment_locale(), "de_DE.UTF-8");
    }
    {
        EnvGuard all("LC_ALL", nullptr);
        EnvGuard messages("LC_MESSAGES", nullptr);
        EnvGuard lang("LANG", "en_US.UTF-8");
        EXPECT_EQ(environment_locale(), "en_US.UTF-8");
    }
    {
        EnvGuard all("LC_ALL", nullptr);
        EnvGuard messages("LC_MESSAGES", nullptr);
        EnvGuard lang("LANG", nullptr);
        EXPECT_EQ(environment_locale(), "");
    }
}

}  // namespace
}  // namespace orv::strings
