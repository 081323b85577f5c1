// The map page generator: string literals safe in script and markup, the
// marker data, the page variables and the font rule.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "map/map_page.h"
#include "table/coord_text.h"
#include "table/document.h"
#include "temp_dir.h"

using namespace orv;
using orv::table::kNoCoord;
using orv::table::PoiFields;
using orv::table::RowText;

namespace {

PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

void load(table::Document& d, std::vector<PoiFields> rows) {
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    d.table().finish_bulk();
}

std::string js(std::u16string_view s) {
    std::string out;
    map::append_js_string(out, s);
    return out;
}

bool contains(const std::string& hay, std::string_view needle) {
    return hay.find(needle) != std::string::npos;
}

}  // namespace

TEST(MapPage, StringLiteralsEscapeWhatScriptAndMarkupWouldRead) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    // The NUL case passes an explicit length of 13, because building the string from a pointer
    // alone would stop at the embedded \0.
    const std::vector<Case> cases = {
        {u"", "\"\""},
        {u"Plain name 12", "\"Plain name 12\""},
        {u"</script><img src=x onerror=alert(1)>",
         "\"\\u003c/script\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\""},
        {u"say \"hi\" it's", "\"say \\\"hi\\\" it\\u0027s\""},
        {u"a\\b", "\"a\\\\b\""},
        {u"R&D", "\"R\\u0026D\""},
        {u"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
        {std::u16string(u"nul\0bell\x07" u"del\x7f", 13), "\"nul\\u0000bell\\u0007del\\u007f\""},
        {u"para\u2028graph\u2029end", "\"para\\u2028graph\\u2029end\""},
        {u"台北101", "\"\xE5\x8F\xB0\xE5\x8C\x97" "101\""},
        {u"\u00e9\u0800", "\"\xC3\xA9\xE0\xA0\x80\""},
        {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\"\\ud800x\""},
        {u"x" + std::u16string(1, char16_t(0xDC00)), "\"x\\udc00\""},
    };
    for (const Case& c : cases) {
        // Streaming the expected text names the failing case in the test output.
        EXPECT_EQ(js(c.in), c.out) << c.out;
    }
}

TEST(MapPage, Utf8StringLiteralsEscapeTheSameCharacters) {
    std::string out;
    map::append_js_string(out, std::string_view("</title>\xE2\x80\xA8\xE2\x80\xA9 \xE2\x80\x94 'q'"));
    EXPECT_EQ(out, "\"\\u003c/title\\u003e\\u2028\\u2029 \xE2\x80\x94 \\u0027q\\u0027\"");
}

TEST(MapPage, PlainDecimalIsTheTablesPlainForm) {
    std::vector<std::int32_t> values = {0,        1,         -1,        5,         -5,
                                        99999,    100000,    -100000,   12156432,  -12156432,
                                        18000000, -18000000, 9000000,   -9000000,  2147483647,
                                        -2147483647};
    // The fixed seed makes the 2000 random values repeatable from run to run. They span ±18000000,
    // the range the bounds list above also covers.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> any(-18000000, 18000000);
    for (int i = 0; i < 2000; ++i) values.push_back(any(rng));
    for (std::int32_t v : values) {
        std::string out;
        map::append_plain_decimal(out, v);
        // The map output must match table::plain_decimal8 byte for byte. For example, 12156432
        // becomes 121.56432, as the marker test below shows.
        EXPECT_EQ(out, table::plain_decimal8(v)) << v;
    }
    std::string none;
    // A missing coordinate appends nothing at all, not a zero.
    map::append_plain_decimal(none, kNoCoord);
    EXPECT_EQ(none, "");
}

// A negative height gives its magnitude (-15 → 15), and zero gives the default 13. The positive
// cases fit four thirds of the height rounded down: 12 → 16, 10 → 13, 9 → 12.
TEST(MapPage, FontSizeFollowsTheFontHeight) {
    EXPECT_EQ(map::info_font_px(-15), 15);
    EXPECT_EQ(map::info_font_px(0), 13);
    EXPECT_EQ(map::info_font_px(12), 16);
    EXPECT_EQ(map::info_font_px(10), 13);
    EXPECT_EQ(map::info_font_px(9), 12);
}

TEST(MapPage, MarkersOnlyForRowsWithBothCoordinates) {
    table::Document doc;
    // Rows 0, 1 and 5 each lack a coordinate, and row 3 is left out of the chosen rows. So only
    // rows 2 and 4 produce markers, and first_marker_row is the table index 2, not a position in
    // the chosen list.
    load(doc, {poi(u"no lon", kNoCoord, 2500000), poi(u"no lat", 12100000, kNoCoord),
               poi(u"first", 12156432, 2503300, u"02 1234", u"memo"), poi(u"skipped", 100, 200),
               poi(u"</script><img src=x onerror=alert(1)>", -5, -7300000, u"", u"a\u2028b"),
               poi(u"none", kNoCoord, kNoCoord)});
    test::TempDir dir;
    const auto page = dir / "ORVtest.htm";
    const std::vector<int> rows = {0, 1, 2, 4, 5};  // row 3 is not chosen
    map::PageOptions o;
    const map::PageResult r = map::write_map_page(page, doc, rows, o);
    ASSERT_TRUE(r.status.ok()) << r.status;
    EXPECT_EQ(r.first_marker_row, 2);
    EXPECT_EQ(r.markers, 2);
    // Marker data goes to a separate file next to the page. The page loads that file through a
    // script tag whose query string starts with ?v=.
    const std::string data = test::read_file(map::marker_data_path(page));
    // Coordinates are scaled down by 100000 with five decimals, so -5 becomes -0.00005 and
    // -7300000 becomes -73.00000. Entries are separated by ",\n", with no comma after the last
    // one.
    EXPECT_EQ(data,
              "var e_aPoi = [\n"
              "\"first\",121.56432,25.03300,\"02 1234\",\"memo\",\n"
              "\"\\u003c/script\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\",-0.00005,"
              "-73.00000,\"\",\"a\\u2028b\"\n];\n");
    const std::string html = test::read_file(page);
    EXPECT_TRUE(contains(html, "<script src=\"ORVtest.htm.js?v=")) << html;
    // No raw < may survive in the data file, even from the hostile name.
    EXPECT_FALSE(contains(data, "<"));
}

TEST(MapPage, NoMarkerRowReportsNone) {
    table::Document doc;
    load(doc, {poi(u"a", kNoCoord, 1), poi(u"b", 1, kNoCoord)});
    test::TempDir dir;
    const std::vector<int> rows = {0, 1};
    const auto r = map::write_map_page(dir / "p.htm", doc, rows, {});
    ASSERT_TRUE(r.status.ok());
    EXPECT_EQ(r.first_marker_row, -1);
    EXPECT_EQ(r.markers, 0);
    // With no markers, the array still has its opening and closing lines, with one empty line
    // between them.
    EXPECT_EQ(test::read_file(dir / "p.htm.js"), "var e_aPoi = [\n\n];\n");
}

TEST(MapPage, PageVariablesCarryTheOptions) {
    map::PageOptions o;
    o.lng_first = true;
    o.dms = false;
    o.compass = true;
    o.metric = false;
    o.speed_cameras = true;
    o.favourites = false;
    o.use_cookie = true;
    o.update_memo = false;
    o.flash_route = true;
    o.region = 2;  // the USA: English
    o.assets_url = "file:///opt/orvane/share/orvane/map/";
    o.tile_url = "http://127.0.0.1:1/{z}/{x}/{y}.png";
    o.tile_attribution = "&copy; <a href=\"x\">maps</a>";
    o.geocoder = 1;
    o.geocoder_base = "http://127.0.0.1:2";
    o.geocoder_key = "k'1";
    o.title = "Orvane </title><script>x()</script>";
    const std::string html = map::page_html(o, "d.js");
    for (const char* line :
         {"var e_bLngFirst = true;\n", "var e_bDmsFormat = false;\n", "var e_bCompassDir = true;\n",
          "var e_bMetricUnit = false;\n", "var e_bSafetyCamera = true;\n",
          "var e_bRichPoiFile = false;\n", "var e_bUseCookie = true;\n",
          "var e_bUpdateMemo = false;\n", "var e_bFlashRoute = true;\n",
          "var e_szGoogleLang = \"en\";\n", "var e_aFirstView = [39.50000, -98.35000, 4];\n",
          "var e_szTileUrl = \"http://127.0.0.1:1/{z}/{x}/{y}.png\";\n",
          "var e_szTileAttribution = \"\\u0026copy; \\u003ca href=\\\"x\\\"\\u003emaps\\u003c/a\\u003e\";\n",
          "var e_iGeocoder = 1;\n", "var e_szGeocoderBase = \"http://127.0.0.1:2\";\n",
          "var e_szGeocoderKey = \"k\\u00271\";\n",
          "var e_szTitle = \"Orvane \\u003c/title\\u003e\\u003cscript\\u003ex()\\u003c/script\\u003e\";\n",
          "var e_szTerminate = \"Terminate Google Maps\";\n",
          "var e_szMarkerImgUrl = \"file:///opt/orvane/share/orvane/map/\";\n",
          "<title>Orvane &lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;</title>",
          "<html lang=\"en\">", "<meta charset=\"utf-8\">",
          "<script src=\"file:///opt/orvane/share/orvane/map/leaflet.js\"></script>",
          "<script src=\"file:///opt/orvane/share/orvane/map/orvane-map.js\"></script>",
          "<script src=\"d.js\"></script>"}) {
        EXPECT_TRUE(contains(html, line)) << line;
    }
    // rfind starting at position 0 only matches at the start, so this checks that the page begins
    // with the doctype.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    // Markup reaches the page only from our own text.
    EXPECT_FALSE(contains(html, "</title><script>x()"));

    o.region = 0;  // Taiwan
    o.lng_first = false;
    // Region 0 switches the language to zh-TW, and lng_first now prints false.
    const std::string zh = map::page_html(o, "d.js");
    EXPECT_TRUE(contains(zh, "var e_szGoogleLang = \"zh-TW\";\n"));
    EXPECT_TRUE(contains(zh, "var e_bLngFirst = false;\n"));
    o.region = 42;  // out of range: the first region
    EXPECT_TRUE(contains(map::page_html(o, "d.js"), "var e_szGoogleLang = \"zh-TW\";\n"));
}

TEST(MapPage, FontRuleFromTheTablesFont) {
    struct Case {
        bool italic;
        int weight;
        int px;
        std::string face;
        std::uint32_t colour;
        std::string rule;
    };
    // The colour value's low byte becomes the first pair of the CSS colour, so 0x00336699 appears
    // as #996633. The face is quoted, and ", < and > in it become CSS hex escapes, each followed
    // by a space (\22 , \3c , \3e ). An empty face leaves only sans-serif.
    const std::vector<Case> cases = {
        {false, 400, 13, "", 0,
         "#InfoWnd, .InfoWnd, #IqrDirInfo { font: normal 400 13px sans-serif; color: #000000; }"},
        {true, 700, 16, "Noto Sans CJK TC", 0x00336699,
         "#InfoWnd, .InfoWnd, #IqrDirInfo { font: italic 700 16px \"Noto Sans CJK TC\", sans-serif; "
         "color: #996633; }"},
        {false, 400, 12, "Evil\"</style><script>", 0x00FFFFFF,
         "font: normal 400 12px \"Evil\\22 \\3c /style\\3e \\3c script\\3e \", sans-serif; color: "
         "#ffffff; }"},
    };
    for (const Case& c : cases) {
        map::PageOptions o;
        o.font_italic = c.italic;
        o.font_weight = c.weight;
        o.font_px = c.px;
        o.font_face = c.face;
        o.text_colour = c.colour;
        const std::string html = map::page_html(o, "d.js");
        // On failure, both the expected rule and the whole page are printed.
        EXPECT_TRUE(contains(html, c.rule)) << c.rule << "\n" << html;
    }
}

TEST(MapPage, UnwritablePlaceIsAWriteError) {
    table::Document doc;
    load(doc, {poi(u"a", 1, 1)});
    test::TempDir dir;
    const std::vector<int> rows = {0};
    // The directory "missing" is never created, so the write fails. The result carries the
    // disk-error message status rather than a generic failure.
    const auto r = map::write_map_page(dir / "missing" / "p.htm", doc, rows, {});
    EXPECT_EQ(r.status, base::Status::message(str::kMsgDiskError));
}
