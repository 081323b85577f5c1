// Window title and status-bar texts.
#include "app/status_text.h"

#include <gtest/gtest.h>

#include <string>

#include "app/commands.h"
#include "base/string_ids.h"
#include "base/strings.h"

using namespace orv;
using namespace orv::app;

namespace {

// Each test starts in Traditional Chinese and ends back in English, so the expected texts here are
// the zh_TW ones unless a test switches language itself.
class StatusText : public ::testing::Test {
  protected:
    void SetUp() override { strings::set_language(strings::Language::ZhTW); }
    void TearDown() override { strings::set_language(strings::Language::En); }
};

}  // namespace

TEST_F(StatusText, WindowTitle) {
    EXPECT_EQ(window_title("Cameras", false), "Cameras - Orvane for TomTom");
    EXPECT_EQ(window_title("Cameras", true), "Cameras* - Orvane for TomTom");
    AppState app;
    // A default AppState has no file path, so the title uses the untitled text.
    EXPECT_EQ(window_title(app), "未命名 - Orvane for TomTom");
    app.doc().set_modified(true);
    app.file().path = "/data/台北 景點.ov2";
    // The modified flag adds '*' after the name. The directory and the ".ov2" extension are
    // dropped from the path, and the inner blank is kept.
    EXPECT_EQ(window_title(app), "台北 景點* - Orvane for TomTom");
}

TEST_F(StatusText, Counters) {
    table::PoiTable t;
    EXPECT_EQ(status_counters(t), (StatusCounters{0, 0, 0}));
    for (int i = 0; i < 10; ++i) t.append_bulk(table::PoiFields{});
    EXPECT_EQ(status_counters(t), (StatusCounters{0, 0, 10}));
    t.select(4, true);
    t.select(7, true);
    // With rows 4 and 7 selected the counters read 5, 2, 10: the row given as 5, the number of
    // selected rows, and all rows. An empty table reads 0, 0, 0.
    EXPECT_EQ(status_counters(t), (StatusCounters{5, 2, 10}));
    // The row being edited counts as the current row.
    EXPECT_EQ(status_counters(t, 8), (StatusCounters{9, 2, 10}));
    EXPECT_EQ(counter_text(StatusCounters{5, 2, 10}), "  景點  5 - 2 / 10  ");
    // The language is switched mid-test, and TearDown resets it anyway.
    strings::set_language(strings::Language::En);
    EXPECT_EQ(counter_text(StatusCounters{0, 0, 0}), "  POI  0 - 0 / 0  ");
}

TEST_F(StatusText, Clock) {
    struct Case {
        int hour, minute, ms;
        bool blink;
        const char* text;
    };
    // The clock is 12-hour with an AM/PM prefix, where hour 0 shows as AM 12 and hour 12 as PM 12.
    // With blink set, the colon turns into a blank below 500 ms (499 blanks, 500 shows). Without
    // blink, the colon always shows.
    const Case cases[] = {
        {0, 5, 700, true, "  AM 12:05  "},   {9, 0, 700, true, "  AM 9:00  "},
        {11, 59, 999, true, "  AM 11:59  "}, {12, 0, 500, true, "  PM 12:00  "},
        {15, 7, 600, true, "  PM 3:07  "},   {15, 7, 100, true, "  PM 3 07  "},
        {15, 7, 100, false, "  PM 3:07  "},  {23, 30, 499, true, "  PM 11 30  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clock_text(c.hour, c.minute, c.ms, c.blink), c.text)
            << c.hour << ":" << c.minute << " +" << c.ms;
    }
}

TEST_F(StatusText, HelpTextAndPrompts) {
    EXPECT_EQ(ready_text(), "備妥");
    struct Case {
        std::string in, out;
    };
    // One trailing full stop, ASCII or ideographic, is dropped, but text ending in ".." or "..."
    // is kept. The text is then cut to 254 bytes: 253 'x' plus ".." cuts to 253 'x' plus ".", and
    // that last dot then goes.
    const Case cases[] = {
        {"開啟舊檔。", "開啟舊檔"},
        {"Open a file.", "Open a file"},
        {"Wait..", "Wait.."},
        {"Wait...", "Wait..."},
        {" leading blank.", " leading blank."},
        {"", ""},
        {".", ""},
        {std::string(300, 'x'), std::string(254, 'x')},
        {std::string(253, 'x') + "..", std::string(253, 'x')},  // cut, then the dot goes
    };
    for (const Case& c : cases) EXPECT_EQ(help_text(c.in), c.out) << c.in;
    // A character outside the BMP at the cut is kept whole or not at all.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // 253 bytes plus a four-byte character would be split by the 254-byte cut, so the whole
    // character is dropped.
    EXPECT_EQ(help_text(std::string(253, 'x') + emoji), std::string(253, 'x'));

    EXPECT_EQ(edit_prompt_text(str::kPromptLatitude),
              "請輸入緯度的座標值 (Tab/Shift+Tab: 移到下/前一個欄位)");
}
