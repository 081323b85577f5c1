/*
 * Tests the delimited text readers and writers (comma, tab and phonebook) end to end: field
 * splitting, quoting, coordinate parsing, header mapping, encoding detection, the line-length cut,
 * output layout, failure and progress reporting, and write-read-write round trips. The helpers
 * read_with and write_with build a ReadContext or WriteContext from a format index. They run a
 * reader into a CollectSink or a writer into a StringSink, then return the rows, the status id and
 * the format index the reader settled on. Expected formats are named by index: 10 to 21 come in
 * trios for csv, asc, poi and txt, each trio being ANSI, UTF-16 and UTF-8, and 2 is the phonebook.
 * Coordinates are integers in hundred-thousandths of a degree, with kNoCoord for an empty cell.
 */
#include "formats/delimited.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "base/text_codec.h"
#include "formats/format_registry.h"
#include "table/coord_text.h"
#include "table/field_setters.h"
#include "temp_dir.h"

namespace orv::formats {
namespace {

using table::kNoCoord;
using table::PoiFields;
using table::RowText;
using table::TableKind;

// The tables below name formats by their index (format_registry.h); the
// helpers turn the index into the format.
constexpr int kCsvAny = 6, kAscAny = 7, kPoiAny = 8, kTabAny = 9;

// Records every name the reader asks about, drops those listed in `drop`, keeps the rows it is
// given and logs each progress call, so a test can inspect all three after a read.
class CollectSink : public RowSink {
  public:
    bool drop_duplicate(std::u16string_view name) override {
        checked.emplace_back(name);
        // Returning true makes the reader leave the row out; DuplicateCheckSeesTheCleanedName
        // relies on this to drop the row named "a b".
        return drop.count(std::u16string(name)) != 0;
    }
    void add(PoiFields fields) override { rows.push_back(std::move(fields)); }
    void progress(std::uint64_t done, std::uint64_t total) override {
        progress_calls.emplace_back(done, total);
    }
    std::vector<PoiFields> rows;
    std::set<std::u16string> drop;
    std::vector<std::u16string> checked;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress_calls;
};

// A sink that accepts `budget` bytes, then fails.
class FailingSink : public base::ByteSink {
  public:
    explicit FailingSink(std::size_t budget) : budget_(budget) {}
    // A write larger than the remaining budget fails as a whole and appends nothing, so `out`
    // never grows past the budget given at construction.
    bool write(const char* data, std::size_t size) override {
        if (size > budget_) return false;
        budget_ -= size;
        out.append(data, size);
        return true;
    }
    std::string out;

  private:
    std::size_t budget_;
};

using ReadFn = Status (*)(std::string_view, ReadContext&, RowSink&);
using WriteFn = Status (*)(const RowList&, WriteContext&, base::ByteSink&);

// rc and index start at -1 so a result the reader never filled in cannot pass for success or for a
// real format index.
struct ReadResult {
    int rc = -1;
    int index = -1;
    DocumentFormatState state;
    std::vector<PoiFields> rows;
};

// The state is copied into the result before the read so the reader can update it through
// ctx.state, and the sink's rows are moved out afterwards; the returned index is the format the
// reader detected, not the one passed in.
ReadResult read_with(ReadFn reader, std::string_view bytes, int index, bool lng_first = false,
                     Mode mode = Mode::Open, DocumentFormatState state = {}) {
    ReadResult r;
    r.state = state;
    ReadContext ctx;
    ctx.mode = mode;
    ctx.format = *format_from_index(index);
    // Readers report the detected table kind through this pointer; the phonebook tests read it
    // back as r.state.kind.
    ctx.state = &r.state;
    ctx.options.lng_first = lng_first;
    CollectSink sink;
    // Tests that expect success compare this id with 0.
    r.rc = reader(bytes, ctx, sink).message_id();
    // The reader replaces ctx.format with the format it detected, so a kCsvAny read of UTF-8 bytes
    // comes back here as 12.
    r.index = format_index(ctx.format);
    r.rows = std::move(sink.rows);
    return r;
}

// Coordinates go in already scaled: 121.5 degrees is 12150000, and kNoCoord marks an empty cell.
PoiFields row(std::u16string_view name, std::int32_t lon, std::int32_t lat,
              std::u16string_view phone = u"", std::u16string_view memo = u"") {
    PoiFields f;
    f.text = RowText(name, phone, memo);
    f.lon = lon;
    f.lat = lat;
    return f;
}

// The list holds addresses into `rows`, so the vector must outlive the list and must not grow
// while the list is in use.
RowList pointers(const std::vector<PoiFields>& rows) {
    RowList list;
    for (const PoiFields& r : rows) list.push_back(&r);
    return list;
}

// A failed write is flagged through EXPECT_TRUE, but whatever bytes reached the sink are still
// returned.
std::string write_with(WriteFn writer, const std::vector<PoiFields>& rows, int index,
                       bool lng_first = false, std::uint64_t* left_out = nullptr) {
    WriteContext ctx;
    ctx.format = *format_from_index(index);
    ctx.options.lng_first = lng_first;
    base::StringSink out;
    EXPECT_TRUE(writer(pointers(rows), ctx, out).ok());
    // left_out counts rows the writer skipped; for the phonebook these are the rows without a
    // phone.
    if (left_out) *left_out = ctx.left_out;
    return out.out;
}

// Converts to UTF-8 so gtest prints readable text when a comparison fails.
std::string u8(std::u16string_view s) {
    return base::utf16_to_utf8(s);
}

// Rows compared field by field, so a failure names the field.
void expect_rows(const std::vector<PoiFields>& got, const std::vector<PoiFields>& want,
                 const std::string& what) {
    // ASSERT_EQ returns only from this helper, so the calling test goes on after a row-count
    // mismatch.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(what + ", row " + std::to_string(i));
        EXPECT_EQ(u8(got[i].text.name()), u8(want[i].text.name()));
        EXPECT_EQ(got[i].lon, want[i].lon);
        EXPECT_EQ(got[i].lat, want[i].lat);
        EXPECT_EQ(u8(got[i].text.phone()), u8(want[i].text.phone()));
        EXPECT_EQ(u8(got[i].text.memo()), u8(want[i].text.memo()));
    }
}

// ------------------------------------------------------------ comma reading

struct CommaCase {
    const char* what;
    std::string line;
    std::vector<PoiFields> want;
};

// gtest prints the case's description when naming a failing parameter, rather than dumping the
// struct's bytes.
void PrintTo(const CommaCase& c, std::ostream* os) {
    *os << c.what;
}

class CommaLineTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaLineTest, Reads) {
    const CommaCase& c = GetParam();
    // Every case is read as a csv of any encoding, with the default longitude-then-latitude order.
    const ReadResult r = read_with(read_comma, c.line, kCsvAny);
    EXPECT_EQ(r.rc, 0);
    expect_rows(r.rows, c.want, c.what);
}

// Worked values: "121.5,25.04" gives lon 12150000 and lat 2504000. Five fields are lon, lat, name,
// memo, phone. With four fields the fourth is split into a memo and a trailing phone run: "Open
// 9-5" gives phone "9-5" and memo "Open", and "(02)" loses its parentheses. A comma inside a
// quoted phone field becomes a blank, so "1,2" becomes "1 2".
INSTANTIATE_TEST_SUITE_P(
    Csv, CommaLineTest,
    ::testing::Values(
        CommaCase{"three fields", "121.5,25.04,Shop", {row(u"Shop", 12150000, 2504000)}},
        CommaCase{"five fields",
                  "121.5,25.04,Shop,Open daily,02 1234",
                  {row(u"Shop", 12150000, 2504000, u"02 1234", u"Open daily")}},
        CommaCase{"four fields: phone split off with parentheses",
                  "1,2,Shop,Open 9-5 (02) 2345-6789",
                  {row(u"Shop", 100000, 200000, u"02 2345-6789", u"Open 9-5")}},
        CommaCase{"four fields: trailing digits are the phone",
                  "1,2,Shop,Open 9-5",
                  {row(u"Shop", 100000, 200000, u"9-5", u"Open")}},
        CommaCase{"four fields: '+' starts the number",
                  "1,2,Shop,Call+886 2 1234",
                  {row(u"Shop", 100000, 200000, u"+886 2 1234", u"Call")}},
        CommaCase{"four fields: stray ')' ends a run",
                  "1,2,Shop,x 12) y",
                  {row(u"Shop", 100000, 200000, u"", u"x 12) y")}},
        CommaCase{"four fields: all phone",
                  "1,2,Shop,0800 123",
                  {row(u"Shop", 100000, 200000, u"0800 123", u"")}},
        CommaCase{"quoted comma",
                  "1,2,\"Smith, John\",\"a,b\",\"1,2\"",
                  {row(u"Smith, John", 100000, 200000, u"1 2", u"a,b")}},
        CommaCase{"doubled quotes inside quotes",
                  "1,2,\"say \"\"hi\"\"\"",
                  {row(u"say \"hi\"", 100000, 200000)}},
        CommaCase{"a field of one quote", "1,2,\"\"\"\"", {row(u"\"", 100000, 200000)}},
        CommaCase{"an empty quoted field is empty",
                  "1,2,Shop,\"\",555",
                  {row(u"Shop", 100000, 200000, u"555", u"")}},
        CommaCase{
            "blanks before the opening quote", "1, 2, \"a, b\"", {row(u"a, b", 100000, 200000)}},
        CommaCase{"quotes in an unquoted field",
                  "1,2,Joe \"\"Pub\"\" and \"x,y\" z",
                  {row(u"Joe \"Pub\" and x,y z", 100000, 200000)}},
        CommaCase{"a quote left open ends with the line",
                  "1,2,\"open,\r\n3,4,next",
                  {row(u"open,", 100000, 200000), row(u"next", 300000, 400000)}},
        CommaCase{"too few fields, empty and comment lines",
                  "1,2\r\n\r\n   \r\n ; 1,2,comment\r\n;1,2,x\r\n1,2,  \r\n5,6,kept",
                  {row(u"kept", 500000, 600000)}},
        CommaCase{"unreadable and out-of-range coordinates leave cells empty",
                  "abc,1x,A\r\n181,91,B\r\n,,C\r\n-0.000004,+1.5,D",
                  {row(u"A", kNoCoord, kNoCoord), row(u"B", kNoCoord, kNoCoord),
                   row(u"C", kNoCoord, kNoCoord), row(u"D", 0, 150000)}},
        CommaCase{
            "name check: '>' and '|' become blanks", "1,2,a>b|c", {row(u"a b c", 100000, 200000)}},
        CommaCase{"CR, LF and CR LF endings, no final line end",
                  "1,1,a\r2,2,b\n3,3,c\r\n4,4,d",
                  {row(u"a", 100000, 100000), row(u"b", 200000, 200000), row(u"c", 300000, 300000),
                   row(u"d", 400000, 400000)}}));

TEST(DelimitedRead, LineCutAt578Characters) {
    // Up to the cut the memo holds 578 - 16 - 256 = 306 characters; the phone
    // after it is lost and the memo keeps its first 255.
    const std::string head = "1.00000,2.00000," + std::string(255, 'n') + ",";
    // The head is 16 + 255 + 1 = 272 characters, and the 400 m's carry the line past the cut of
    // 578, so ",123" is never parsed.
    const std::string line = head + std::string(400, 'm') + ",123";
    ReadResult r = read_with(read_comma, line, kCsvAny);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].text.phone(), u"");
    EXPECT_EQ(r.rows[0].text.memo(), std::u16string(255, u'm'));

    // A phone that ends before the cut is kept.
    r = read_with(read_comma, head + std::string(200, 'm') + ",123", kCsvAny);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].text.phone(), u"123");

    // Doubled quotes count once: a name of 255 quotes still fits.
    const std::string quotes = "1,2,\"" + std::string(510, '"') + "\",\"m\",9";
    r = read_with(read_comma, quotes, kCsvAny);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].text.name(), std::u16string(255, u'"'));
    EXPECT_EQ(r.rows[0].text.phone(), u"9");

    // The tab reader cuts the same way: a long latitude text runs into the
    // cut, and the longitude and phone after it are lost.
    const std::string name(255, 'n');
    // 255 + 3 + 300 = 558 characters before "\t2\t123", 564 in all, so every field is read; with
    // lng_first false the columns are name, latitude, longitude, phone.
    r = read_with(read_tab, name + "\t1." + std::string(300, '0') + "\t2\t123", kTabAny);
    expect_rows(r.rows, {row(std::u16string(255, u'n'), 200000, 100000, u"123")}, "tab, short");
    // At 255 + 3 + 330 = 588 characters the cut at 578 falls among the zeros; the truncated
    // "1.000…" still reads as 1, so the latitude survives while the longitude and phone after it
    // are lost.
    r = read_with(read_tab, name + "\t1." + std::string(330, '0') + "\t2\t123", kTabAny);
    expect_rows(r.rows, {row(std::u16string(255, u'n'), kNoCoord, 100000)}, "tab, cut");
}

// index_in is the flavour asked for; index_out is the flavour-and-encoding index the reader should
// report back.
struct EncodingCase {
    const char* what;
    int index_in;
    std::string bytes;
    int index_out;
    std::u16string name;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.what;
}

class EncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, DetectsAndRecordsTheEncoding) {
    const EncodingCase& c = GetParam();
    // Only kTabAny selects the tab reader; asc and poi cases go through read_comma like csv.
    ReadFn reader = c.index_in == kTabAny ? read_tab : read_comma;
    const ReadResult r = read_with(reader, c.bytes, c.index_in);
    EXPECT_EQ(r.index, c.index_out) << c.what;
    ASSERT_EQ(r.rows.size(), 1u) << c.what;
    EXPECT_EQ(u8(r.rows[0].text.name()), u8(c.name)) << c.what;
}

// A FF FE or FE FF mark selects UTF-16. Valid UTF-8 without a mark selects the UTF-8 index. Other
// bytes stay ANSI and decode as cp1252, where E9 is é. Many good UTF-8 sequences outweigh one bad
// byte, which becomes U+FFFD. A single good sequence among bad bytes, or next to one, leaves the
// file ANSI.
INSTANTIATE_TEST_SUITE_P(
    All, EncodingTest,
    ::testing::Values(
        EncodingCase{"ASCII csv is ANSI", kCsvAny, "1,2,Cafe", 10, u"Cafe"},
        EncodingCase{"cp1252 csv", kCsvAny, "1,2,Caf\xE9", 10, u"Caf\u00E9"},
        EncodingCase{"UTF-16 csv", kCsvAny,
                     std::string("\xFF\xFE"
                                 "1\0,\0"
                                 "2\0,\0"
                                 "A\0\x2D\x4E",
                                 14),
                     11, u"A\u4E2D"},
        EncodingCase{"UTF-8 csv with mark", kCsvAny,
                     "\xEF\xBB\xBF"
                     "1,2,Caf\xC3\xA9",
                     12, u"Caf\u00E9"},
        EncodingCase{"UTF-8 csv without mark", kCsvAny, "1,2,Caf\xC3\xA9 \xE4\xB8\xAD", 12,
                     u"Caf\u00E9 \u4E2D"},
        EncodingCase{"UTF-8 asc without mark", kAscAny, "1,2,\"\xCE\xB1\"", 15, u"\u03B1"},
        EncodingCase{"ANSI poi", kPoiAny, "1,2,\"x\"", 16, u"x"},
        EncodingCase{"UTF-16 poi", kPoiAny,
                     std::string("\xFF\xFE"
                                 "1\0,\0"
                                 "2\0,\0"
                                 "x\0",
                                 12),
                     17, u"x"},
        EncodingCase{"invalid UTF-8 stays ANSI", kCsvAny, "1,2,\xC3\xA9\xE9", 10,
                     u"\u00C3\u00A9\u00E9"},
        EncodingCase{"ANSI txt", kTabAny, "Caf\xE9\t1\t2", 19, u"Caf\u00E9"},
        EncodingCase{"UTF-16 txt", kTabAny,
                     std::string("\xFF\xFE"
                                 "x\0\t\0"
                                 "1\0",
                                 8),
                     20, u"x"},
        EncodingCase{"UTF-8 txt without mark", kTabAny, "\xE4\xB8\xAD\t1\t2", 21, u"\u4E2D"},
        EncodingCase{"UTF-8 with one bad byte among many good sequences", kCsvAny,
                     "1,2,\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xE9", 12,
                     u"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\uFFFD"},
        EncodingCase{"cp1252 that happens to hold one valid sequence", kCsvAny,
                     "1,2,\xC3\xA9 \xE9\xE8\xE0", 10, u"\u00C3\u00A9 \u00E9\u00E8\u00E0"},
        EncodingCase{"UTF-16 big-endian csv", kCsvAny,
                     std::string("\xFE\xFF"
                                 "\0001\0,"
                                 "\0002\0,"
                                 "\0A\x4E\x2D",
                                 14),
                     11, u"A\u4E2D"},
        EncodingCase{"UTF-16 big-endian txt", kTabAny,
                     std::string("\xFE\xFF"
                                 "\0x\0\t"
                                 "\0001",
                                 8),
                     20, u"x"}));

// A UTF-8 file with a damaged byte keeps every other name; the first row of
// a big-endian UTF-16 file keeps its longitude.
TEST(DelimitedRead, DamagedUtf8AndBigEndianUtf16) {
    std::string bytes;
    std::vector<PoiFields> want;
    for (int i = 0; i < 20; ++i) {
        // Row 7 alone gains a stray FC byte, which is not valid UTF-8; the nineteen other rows
        // carry ß as C3 9F, so the file still reads as UTF-8 and only row 7's name ends in U+FFFD.
        bytes += "1,2,Stra\xC3\x9F" "e " + std::to_string(i) + (i == 7 ? "\xFC" : "") + "\r\n";
        want.push_back(row(u"Stra\u00DFe " + base::utf8_to_utf16(std::to_string(i)) +
                               (i == 7 ? u"\uFFFD" : u""),
                           100000, 200000));
    }
    ReadResult r = read_with(read_comma, bytes, kCsvAny);
    EXPECT_EQ(r.index, 12);
    expect_rows(r.rows, want, "damaged UTF-8");

    const std::u16string text = u"-1.5,2.5,\u0391\r\n3,4,B";
    // After the FE FF mark each UTF-16 unit is written high byte first.
    std::string be = "\xFE\xFF";
    for (char16_t c : text) {
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    r = read_with(read_comma, be, kCsvAny);
    EXPECT_EQ(r.index, 11);
    // "-1.5" directly after the mark reads as -150000, so the mark is consumed and the minus sign
    // on the first row is kept.
    expect_rows(r.rows, {row(u"\u0391", -150000, 250000), row(u"B", 300000, 400000)}, "UTF-16BE");
}

TEST(DelimitedRead, AnsiUsesTheConfiguredCodePage) {
    // The code page goes through iconv, so the test is skipped where CP950 is not available.
    if (!base::code_page_supported(950)) GTEST_SKIP() << "iconv lacks CP950";
    ReadContext ctx;
    ctx.format = *format_from_index(kCsvAny);
    ctx.options.ansi_code_page = 950;
    CollectSink sink;
    // Big5 for U+4E2D U+6587; not valid UTF-8.
    read_comma("1,2,\xA4\xA4\xA4\xE5", ctx, sink);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0].text.name(), u"\u4E2D\u6587");
    // The configured code page changes only how ANSI bytes decode; the detected format is still
    // the ANSI csv, index 10.
    EXPECT_EQ(format_index(ctx.format), 10);
}

TEST(DelimitedRead, HeaderLines) {
    // A header naming its columns maps them, in any order.
    ReadResult r = read_with(read_comma,
                             "No,Latitude,Longitude,Name,Description,Phone\r\n"
                             "1,25.5,121.25,\"Shop\",\"Open daily\",\"02 1234\"\r\n",
                             kCsvAny);
    // The No column is ignored, and Latitude and Longitude map by name even though latitude comes
    // first: 121.25 becomes lon 12125000 and 25.5 becomes lat 2550000.
    expect_rows(r.rows, {row(u"Shop", 12125000, 2550000, u"02 1234", u"Open daily")}, "mapped");

    // A header whose columns are unknown is skipped; rows are read in our order.
    r = read_with(read_comma, "x,y,title\r\n1,2,A,Room 12\r\n", kCsvAny);
    // The unmapped header is skipped, and the four-field row splits "Room 12" into memo "Room" and
    // phone "12" as if no header were there.
    expect_rows(r.rows, {row(u"A", 100000, 200000, u"12", u"Room")}, "skipped");

    // Only the first line can be a header, and a row without coordinates is none.
    r = read_with(read_comma, ",,A\r\nLon,Lat,Name\r\n", kCsvAny);
    expect_rows(r.rows, {row(u"A", kNoCoord, kNoCoord), row(u"Name", kNoCoord, kNoCoord)},
                "not a header");
}

// A header that names the coordinate columns is used even without a name
// column, in any case and quoted or not; a coordinate is never read from a
// column it names as something else.
TEST(DelimitedRead, HeaderNamingTheCoordinatesIsUsed) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<PoiFields> want;
    };
    // Column names match in any case, with or without quotes. "Altitude" 3952 is never taken for
    // the missing longitude. In "name before the coordinates" the id 9 is not used as a
    // coordinate.
    const std::vector<Case> cases = {
        {"lat lon id", "lat,lon,id\r\n25.5,121.25,P1\r\n",
         {row(u"P1", 12125000, 2550000)}},
        {"quoted upper case", "\"LAT\",\"Lng\",\"Title\",\"Tel\",\"Notes\"\r\n1.5,2.5,A,02 1234,m\r\n",
         {row(u"A", 250000, 150000, u"02 1234", u"m")}},
        {"row number first", "No,Latitude,Longitude,Label\r\n7,25.5,121.25,Shop\r\n",
         {row(u"Shop", 12125000, 2550000)}},
        {"name before the coordinates", "id,name,long,lat,comment\r\n9,Hut,-7.5,45,dry\r\n",
         {row(u"Hut", -750000, 4500000, u"", u"dry")}},
        {"only a latitude column", "Latitude,Name,Altitude\r\n25.5,Peak,3952\r\n",
         {row(u"Peak", kNoCoord, 2550000)}},
    };
    for (const Case& c : cases) {
        const ReadResult r = read_with(read_comma, c.bytes, kCsvAny);
        expect_rows(r.rows, c.want, c.what);
    }
}

// Rows left out for want of a name are counted; a duplicate is not one.
TEST(DelimitedRead, NamelessRowsAreCounted) {
    struct Case {
        const char* what;
        ReadFn reader;
        std::string bytes;
        std::size_t rows;
        std::uint64_t nameless;
    };
    // In the tab case "\t1\t2" and " \t3" are nameless while "\t\t" is no row at all; in the
    // phonebook case the row with an empty name is the one counted.
    const std::vector<Case> cases = {
        // Lines of empty fields and two words are no rows.
        {"csv", read_comma,
         "1,2,A\r\n3,4,\r\n5,6,  \r\n7,8\r\n;comment\r\n\r\n,,,\r\n , ,\r\nx,y\r\n1,2,A\r\n", 2, 3},
        {"csv with header", read_comma, "lat,lon,name\r\n1,2,\r\n1,2,B\r\n", 1, 1},
        {"tab", read_tab, "A\t1\t2\r\n\t1\t2\r\n \t3\r\nB\r\n\t\t\r\n", 2, 2},
        {"phonebook", read_phonebook, "\"A\",\"1\",\"\"\r\n\"\",\"2\",\"\"\r\n", 1, 1},
    };
    for (const Case& c : cases) {
        ReadContext ctx;
        ctx.format = *format_from_index(c.reader == read_tab ? kTabAny : kCsvAny);
        CollectSink sink;
        // Each reader is given a csv or tab format by flavour; the phonebook reader is called
        // directly with the csv format.
        ASSERT_TRUE(c.reader(c.bytes, ctx, sink).ok()) << c.what;
        EXPECT_EQ(sink.rows.size(), c.rows) << c.what;
        // ctx.nameless is the counter the reader fills while skipping rows that have no name.
        EXPECT_EQ(ctx.nameless, c.nameless) << c.what;
    }
}

TEST(DelimitedRead, MemoIsLeftOutForCodedDocuments) {
    DocumentFormatState coded;
    coded.coded_records = true;
    // On import into a table with coded records the memo is dropped. In "memo 45" the four-field
    // split still yields phone "45", but the memo half is discarded.
    ReadResult r = read_with(read_comma, "1,2,A,memo,123\r\n1,2,B,memo 45", kCsvAny, false,
                             Mode::Import, coded);
    expect_rows(r.rows, {row(u"A", 100000, 200000, u"123"), row(u"B", 100000, 200000, u"45")},
                "csv");
    r = read_with(read_tab, "A\t1\t2\t123\tmemo", kTabAny, false, Mode::Import, coded);
    expect_rows(r.rows, {row(u"A", 200000, 100000, u"123")}, "txt");
    // The phonebook's third field would normally become the memo (a phone type text), so under
    // coded records only the name and phone remain.
    r = read_with(read_phonebook, "\"A\",\"123\",\"CELL\"", kTabAny, false, Mode::Import, coded);
    expect_rows(r.rows, {row(u"A", kNoCoord, kNoCoord, u"123")}, "phonebook");
}

TEST(DelimitedRead, SpeedCameraListKeepsItsRules) {
    DocumentFormatState cameras;
    cameras.kind = TableKind::SpeedCamera;
    // In a speed-camera table the fifth field 75 comes back as phone "70", and the unrecognised
    // memo text is emptied.
    const ReadResult r =
        read_with(read_comma, "1,2,A,not a camera kind,75", kCsvAny, false, Mode::Import, cameras);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].text.phone(), u"70");
    EXPECT_EQ(r.rows[0].text.memo(), u"");
}

TEST(DelimitedRead, DuplicateCheckSeesTheCleanedName) {
    ReadContext ctx;
    ctx.format = *format_from_index(kCsvAny);
    CollectSink sink;
    sink.drop.insert(u"a b");
    // "  a>b " is trimmed and its '>' turned into a blank before the duplicate check, so the sink
    // sees "a b", drops it, and only "c" is added.
    read_comma("1,2,  a>b \r\n1,2,c", ctx, sink);
    EXPECT_EQ(sink.checked, (std::vector<std::u16string>{u"a b", u"c"}));
    expect_rows(sink.rows, {row(u"c", 100000, 200000)}, "kept");
}

TEST(DelimitedRead, AscReadsDegreesMinutesSeconds) {
    const std::string bytes =
        orv::test::read_file(std::filesystem::path(ORVANE_TEST_DATA) / "delimited/dms.asc");
    ASSERT_FALSE(bytes.empty());
    const ReadResult r = read_with(read_comma, bytes, kAscAny);
    EXPECT_EQ(r.index, 15);
    expect_rows(r.rows,
                {row(u"Colon form", 12150000, 2503417, u"02 1234", u"memo"),
                 row(u"Display form", 12150000, 2503417), row(u"Compass form", -7111917, 4243889),
                 // An empty coordinate stays empty rather than reading as 0.
                 row(u"No coordinates", kNoCoord, kNoCoord)},
                "dms.asc");

    // In csv files the same marks are quoting and text, not coordinates.
    const ReadResult csv = read_with(read_comma, "121:30:00,25:02:03,A", kCsvAny);
    expect_rows(csv.rows, {row(u"A", kNoCoord, kNoCoord)}, "csv");
}

// Hemisphere letters before or after the number and minute and second marks
// give the sign and value in every text reader.
TEST(DelimitedRead, HemisphereLettersAndMarksGiveSignAndValue) {
    struct Case {
        const char* what;
        ReadFn reader;
        int index;
        std::string bytes;
        std::int32_t lon, lat;
    };
    // 5°40'48" is 5 + 40/60 + 48/3600 = 5.68 degrees, and W makes it -568000; a number without
    // marks such as "1 30 N" reads as 1°30' = 150000. A letter before the number works as well as
    // one after it.
    const std::vector<Case> cases = {
        {"asc letters after", read_comma, kAscAny, "5.678 W,1.234 S,A", -567800, -123400},
        {"asc letters before", read_comma, kAscAny, "W 5.678,S1.234,A", -567800, -123400},
        {"asc letters in lower case", read_comma, kAscAny, "5.678w,1.234 s,A", -567800, -123400},
        {"asc typographic marks", read_comma, kAscAny,
         "5\xC2\xB0""40\xE2\x80\xB2""48\xE2\x80\xB3W,1\xC2\xB0""30\xE2\x80\xB2S,A", -568000,
         -150000},
        {"asc ascii marks and letter", read_comma, kAscAny, "5\xC2\xB0""40'48\"W,1 30 N,A",
         -568000, 150000},
        {"csv letters after", read_comma, kCsvAny, "5.678 W,1.234 S,A", -567800, -123400},
        {"csv typographic marks", read_comma, kCsvAny,
         "5\xC2\xB0""40\xE2\x80\xB2""48\xE2\x80\xB3W,N1.5,A", -568000, 150000},
        {"tab letters after", read_tab, kTabAny, "A\t1.234 S\t5.678 W", -567800, -123400},
        {"csv wrong letter for the axis", read_comma, kCsvAny, "5.678 N,1.234 E,A", kNoCoord,
         kNoCoord},
    };
    for (const Case& c : cases) {
        const ReadResult r = read_with(c.reader, c.bytes, c.index);
        expect_rows(r.rows, {row(u"A", c.lon, c.lat)}, c.what);
    }
}

// ------------------------------------------------------------ tab reading

TEST(DelimitedRead, TabColumnsFollowTheDisplayOrder) {
    // A tab line is name, the two coordinates in display order, then phone and memo; with
    // lng_first false, 25.5 is the latitude.
    const std::string line = "Shop\t25.5\t21.25\t02 1234\tOpen daily\r\n";
    ReadResult r = read_with(read_tab, line, kTabAny, false);
    expect_rows(r.rows, {row(u"Shop", 2125000, 2550000, u"02 1234", u"Open daily")}, "lat first");
    r = read_with(read_tab, line, kTabAny, true);
    expect_rows(r.rows, {row(u"Shop", 2550000, 2125000, u"02 1234", u"Open daily")}, "lng first");

    // Empty and missing fields leave cells empty; quotes are text.
    r = read_with(read_tab, "A\r\nB\t\t1.5\r\n\"C, D\"\t1\t2\t\tmemo\r\n;comment\t1\t2", kTabAny);
    expect_rows(r.rows,
                {row(u"A", kNoCoord, kNoCoord), row(u"B", 150000, kNoCoord),
                 row(u"\"C, D\"", 200000, 100000, u"", u"memo")},
                "sparse");
    // All the text is ASCII, so the file is reported as the ANSI tab format, 19.
    EXPECT_EQ(r.index, 19);
}

// ------------------------------------------------------------ phonebook

TEST(Phonebook, ReadsTheFixture) {
    const std::string bytes =
        orv::test::read_file(std::filesystem::path(ORVANE_TEST_DATA) / "delimited/phonebook.txt");
    ASSERT_FALSE(bytes.empty());
    // The fixture is opened as tab text; the reader recognises the phonebook layout, reports index
    // 2 and sets the table kind. A missing or unknown keyword reads as phone_type_text(0).
    const ReadResult r = read_with(read_tab, bytes, kTabAny);
    EXPECT_EQ(r.index, 2);
    EXPECT_EQ(r.state.kind, TableKind::Phonebook);
    expect_rows(
        r.rows,
        {row(u"Anna M\u00FCller", kNoCoord, kNoCoord, u"+49 30 1234567", table::phone_type_text(3)),
         row(u"\u4E2D Shop", kNoCoord, kNoCoord, u"02 2345 6789", table::phone_type_text(1)),
         row(u"No keyword", kNoCoord, kNoCoord, u"0800 123", table::phone_type_text(0)),
         row(u"Odd keyword", kNoCoord, kNoCoord, u"12345", table::phone_type_text(0))},
        "phonebook.txt");
}

TEST(Phonebook, ImportKeepsTheTableKind) {
    const ReadResult r =
        read_with(read_tab, "\"A\",\"1\",\"HOME\"\r\n", kTabAny, false, Mode::Import);
    EXPECT_EQ(r.index, 2);
    EXPECT_EQ(r.state.kind, TableKind::Ordinary);
    ASSERT_EQ(r.rows.size(), 1u);
}

TEST(Phonebook, TabFileStartingWithAQuoteStaysTabSeparated) {
    // A leading quote alone does not make a phonebook: this line holds tabs, so it stays tab text
    // (19) and the quotes remain part of the name.
    const ReadResult r = read_with(read_tab, "\"Best\" Pizza\t25\t121\r\n", kTabAny);
    EXPECT_EQ(r.index, 19);
    EXPECT_EQ(r.state.kind, TableKind::Ordinary);
    expect_rows(r.rows, {row(u"\"Best\" Pizza", 12100000, 2500000)}, "tab");
}

TEST(Phonebook, Writes) {
    const std::vector<PoiFields> rows = {
        row(u"Anna \"Ann\" M\u00FCller", kNoCoord, kNoCoord, u"+49 30 1234567",
            table::phone_type_text(3)),
        row(u"\u4E2D Shop", kNoCoord, kNoCoord, u"02 2345 6789", u"\u624B\u6A5F"),  // 手機
        row(u"No phone", kNoCoord, kNoCoord, u"", table::phone_type_text(2)),
        row(u"Other memo", kNoCoord, kNoCoord, u"1", u"whatever"),
        row(u"Also no phone", kNoCoord, kNoCoord),
    };
    std::uint64_t left_out = 0;
    const std::string bytes = write_with(write_phonebook, rows, 2, false, &left_out);
    // Double quotes inside a name are written as single quotes. A name the code page cannot carry
    // is written in the ">>" form. The memo's type text becomes HOME, CELL or DEFAULT, with the
    // unrecognised "whatever" written as DEFAULT. Rows without a phone are not written.
    EXPECT_EQ(bytes,
              "\"Anna 'Ann' M\xFCller\",\"+49 30 1234567\",\"HOME\"\r\n"
              "\">>\xF1\x82\x20\x21\x53\x21\x68\x21\x6F\x21\x70\x21\",\"02 2345 6789\",\"CELL\"\r\n"
              "\"Other memo\",\"1\",\"DEFAULT\"\r\n");
    // The two rows without a phone are left out and counted.
    EXPECT_EQ(left_out, 2u);
}

TEST(Phonebook, LongWideNamesRoundTrip) {
    // 255 characters in the 16-bit form make a line of more than 531 bytes.
    const std::u16string name(255, u'\u4E2D');
    const std::vector<PoiFields> rows = {
        row(name, kNoCoord, kNoCoord, u"123456789012345678", table::phone_type_text(2)),
        row(u"Comma, in name", kNoCoord, kNoCoord, u"1", table::phone_type_text(0))};
    // The name of 255 wide characters cannot be written in the code page, so it goes out in the
    // ">>" form and makes one long line; reading it and writing again must give the same bytes.
    const std::string bytes = write_with(write_phonebook, rows, 2);
    const ReadResult r = read_with(read_tab, bytes, kTabAny);
    expect_rows(r.rows, rows, "phonebook round trip");
    EXPECT_EQ(write_with(write_phonebook, r.rows, 2), bytes);
}

// The line syntax the reader keeps however long the line: quotes hold
// commas, fields after the third are parsed but not kept, and a field in the
// ">>" form (any field) holds byte pairs, so a CR or LF inside a pair does not
// end the line.
TEST(Phonebook, LineSyntax) {
    const std::u16string general = table::phone_type_text(0);
    const std::u16string home = table::phone_type_text(3);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<PoiFields> rows;
    } cases[] = {
        {"quoted comma", "\"Hello, world\",\"5\"\r\n",
         {row(u"Hello, world", kNoCoord, kNoCoord, u"5", general)}},
        {"quotes inside a field", "\"a,\"b\"c,d\",2\r\n",
         {row(u"a,bc,d", kNoCoord, kNoCoord, u"2", general)}},
        {"fields after the third", "\"N\",\"1\",\"HOME\"" + std::string(100000, ',') + "x\r\n\"M\",\"2\"\r\n",
         {row(u"N", kNoCoord, kNoCoord, u"1", home), row(u"M", kNoCoord, kNoCoord, u"2", general)}},
        {"a pair holding LF in the fourth field",
         "\"N\",\"1\",\"HOME\",>>a\n\"Z\",\"3\"\r\n\"M\",\"2\"\r\n",
         {row(u"N", kNoCoord, kNoCoord, u"1", home), row(u"M", kNoCoord, kNoCoord, u"2", general)}},
        {"an unclosed quote runs to the line end", "\"Open, \"\"x,y\r\n\"M\",\"2\"\r\n",
         {row(u"Open, x,y", kNoCoord, kNoCoord, u"", general),
          row(u"M", kNoCoord, kNoCoord, u"2", general)}},
    };
    for (const Case& c : cases) {
        const ReadResult r = read_with(read_tab, c.bytes, kTabAny);
        // Each case starts with a quote and holds no tab on its first line, so the reader takes
        // the phonebook path.
        EXPECT_EQ(r.state.kind, TableKind::Phonebook) << c.what;
        expect_rows(r.rows, c.rows, c.what);
    }
}

// ------------------------------------------------------------ writing

struct WriteCase {
    const char* what;
    WriteFn writer;
    int index;
    PoiFields row;
    std::string want;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.what;
}

class WriteLineTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteLineTest, Writes) {
    const WriteCase& c = GetParam();
    // Each case writes a single row; the index fixes both the flavour and the encoding.
    EXPECT_EQ(write_with(c.writer, {c.row}, c.index), c.want) << c.what;
}

// Coordinates are written with five decimals, longitude first in comma files. csv quotes only
// fields holding a comma or quote. asc quotes the name and memo. poi quotes every field and stops
// after the last non-empty one. The UTF-8 index writes EF BB BF first and the Unicode index writes
// FF FE and then UTF-16LE. Tab output puts latitude first, keeps inner empty fields and drops
// trailing ones.
INSTANTIATE_TEST_SUITE_P(
    All, WriteLineTest,
    ::testing::Values(
        WriteCase{"csv: plain fields", write_comma, 10,
                  row(u"Shop", 12150000, -2504000, u"02 1234", u"Open"),
                  "121.50000,-25.04000,Shop,Open,02 1234\r\n"},
        WriteCase{"csv: quotes only where needed", write_comma, 10,
                  row(u"Smith, John", 1, -1, u"", u"say \"hi\""),
                  "0.00001,-0.00001,\"Smith, John\",\"say \"\"hi\"\"\"\r\n"},
        WriteCase{"csv: a lone quote", write_comma, 10, row(u"\"", 0, 0),
                  "0.00000,0.00000,\"\"\"\"\r\n"},
        WriteCase{"csv: empty fields", write_comma, 10, row(u"A", kNoCoord, kNoCoord, u"9"),
                  ",,A,,9\r\n"},
        WriteCase{"csv: memo ending in digits keeps the phone field", write_comma, 10,
                  row(u"A", 0, 0, u"", u"Room 101"), "0.00000,0.00000,A,Room 101,\r\n"},
        WriteCase{"asc: name and memo quoted, phone not", write_comma, 13,
                  row(u"A", 100000, 200000, u"9", u"m"), "1.00000,2.00000,\"A\",\"m\",9\r\n"},
        WriteCase{"poi: all quoted", write_comma, 16, row(u"A", 100000, 200000, u"9", u"m"),
                  "1.00000,2.00000,\"A\",\"m\",\"9\"\r\n"},
        WriteCase{"poi: nothing after the name", write_comma, 16, row(u"A", 100000, 200000),
                  "1.00000,2.00000,\"A\"\r\n"},
        WriteCase{"csv UTF-8: mark", write_comma, 12, row(u"\u4E2D", 0, 0),
                  "\xEF\xBB\xBF"
                  "0.00000,0.00000,\xE4\xB8\xAD\r\n"},
        WriteCase{"csv Unicode: mark", write_comma, 11, row(u"\u4E2D", 0, 0),
                  std::string("\xFF\xFE"
                              "0\0.\0"
                              "0\0"
                              "0\0"
                              "0\0"
                              "0\0"
                              "0\0,\0"
                              "0\0.\0"
                              "0\0"
                              "0\0"
                              "0\0"
                              "0\0"
                              "0\0,\0"
                              "\x2D\x4E\r\0\n\0",
                              40)},
        WriteCase{"csv ANSI: cp1252", write_comma, 10, row(u"Caf\u00E9", 0, 0),
                  "0.00000,0.00000,Caf\xE9\r\n"},
        WriteCase{"txt: latitude first", write_tab, 19, row(u"A", 12150000, 2504000, u"1", u"m"),
                  "A\t25.04000\t121.50000\t1\tm\r\n"},
        WriteCase{"txt: trailing empty fields dropped", write_tab, 19, row(u"A", kNoCoord, 2504000),
                  "A\t25.04000\r\n"},
        WriteCase{"txt: inner empty fields kept", write_tab, 19,
                  row(u"A", kNoCoord, kNoCoord, u"", u"m"), "A\t\t\t\tm\r\n"}));

TEST(DelimitedWrite, TabOrderFollowsLngFirst) {
    const std::vector<PoiFields> rows = {row(u"A", 12150000, 2504000)};
    // With lng_first true the tab writer swaps the columns and puts longitude first.
    EXPECT_EQ(write_with(write_tab, rows, 19, true), "A\t121.50000\t25.04000\r\n");
}

TEST(DelimitedWrite, FailedWriteGives14221) {
    // 5000 rows of over thirty bytes each far exceed the largest budget of 40000, so every writer
    // must hit a failed write.
    const std::vector<PoiFields> rows(5000, row(u"A name long enough", 100000, 200000));
    for (WriteFn writer : {write_comma, write_tab, write_phonebook}) {
        for (std::size_t budget : {0u, 2u, 40000u}) {
            std::vector<PoiFields> with_phone = rows;
            // Every row gets a phone because the phonebook writer leaves phoneless rows out;
            // without one it would have nothing to write.
            for (PoiFields& r : with_phone) r.text.set(RowText::kPhone, u"1");
            WriteContext ctx;
            ctx.format = writer == write_tab     ? kTabUtf8
                         : writer == write_comma ? kCsvUtf8
                                                 : kPhonebook;
            FailingSink out(budget);
            // However early the sink fails, even on its first write with a budget of 0, the writer
            // must stop and return the disk-error status rather than success.
            EXPECT_EQ(writer(pointers(with_phone), ctx, out), Status::message(str::kMsgDiskError));
            EXPECT_LE(out.out.size(), budget);
        }
    }
}

TEST(DelimitedWrite, ProgressIsReportedSparingly) {
    // 10000 rows with at most 102 progress calls means the writers report roughly once per
    // percent, plus a first and a last call.
    const std::vector<PoiFields> rows(10000, row(u"A", 100000, 200000, u"1"));
    for (WriteFn writer : {write_comma, write_tab, write_phonebook}) {
        WriteContext ctx;
        ctx.format = writer == write_tab ? kTabAnsi : writer == write_comma ? kCsvAnsi : kPhonebook;
        std::vector<std::uint64_t> seen;
        ctx.progress = [&](std::uint64_t done, std::uint64_t total) {
            EXPECT_EQ(total, rows.size());
            seen.push_back(done);
        };
        base::StringSink out;
        ASSERT_EQ(writer(pointers(rows), ctx, out), Status());
        ASSERT_FALSE(seen.empty());
        EXPECT_LE(seen.size(), 102u);
        EXPECT_EQ(seen.back(), rows.size());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
    // The reader reports progress in bytes rather than rows, and its last call must be (size,
    // size) for the whole input.
    ReadContext ctx;
    ctx.format = *format_from_index(kCsvAny);
    CollectSink sink;
    const std::string bytes = write_with(write_comma, rows, 10);
    read_comma(bytes, ctx, sink);
    ASSERT_FALSE(sink.progress_calls.empty());
    EXPECT_LE(sink.progress_calls.size(), 102u);
    EXPECT_EQ(sink.progress_calls.back(),
              std::make_pair<std::uint64_t>(bytes.size(), bytes.size()));
}

// ------------------------------------------------------------ round trips

std::vector<PoiFields> sample_rows(bool wide) {
    // These rows cover the edge cases the writers must carry: quotes and commas in every field, a
    // memo ending in digits, rows with one or no coordinate, and fields at the 255-character
    // limit. A row of CJK text and an emoji is added only for encodings that can carry it.
    std::vector<PoiFields> rows = {
        row(u"\"Quoted\" first", 12150000, 2504000, u"+886 2 2345 6789", u"Open 9-5"),
        row(u"Smith, John", -7111928, -4243888, u"02 1234", u"memo, with comma"),
        row(u"\"", 0, 0, u"", u"\"\""),
        row(u"Room", 100, -100, u"", u"Room 101"),
        row(u"No coordinates", kNoCoord, kNoCoord, u"1"),
        row(u"Only latitude", kNoCoord, 9000000),
        row(u"Only longitude", -18000000, kNoCoord, u"", u"m"),
        row(u"Caf\u00E9 \u00C4\u00DF", 1, 1, u"#31*", u"na\u00EFve"),
        row(u"semi;colon", 2, 2),
        row(std::u16string(255, u'x'), 3, 3, u"123456789012345678", std::u16string(255, u'y')),
        row(std::u16string(255, u'"'), 5, 5, u"", std::u16string(255, u',')),
    };
    if (wide) rows.push_back(row(u"\u4E2D\u6587 \U0001F600", 4, 4, u"", u"\u624B\u6A5F"));
    return rows;
}

struct RoundTripCase {
    WriteFn writer;
    ReadFn reader;
    int index;
    int read_index;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << "format " << c.index;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, WriteReadEqualAndSameBytes) {
    const RoundTripCase& c = GetParam();
    for (bool lng_first : {false, true}) {
        SCOPED_TRACE("index " + std::to_string(c.index) + (lng_first ? " lng first" : ""));
        // Indices 10, 13, 16 and 19 give 0 and are ANSI; for example index 11 gives 1 and so gets
        // the wide row.
        const bool wide = (c.index - 10) % 3 != 0;  // UTF-16 and UTF-8 carry every character
        const std::vector<PoiFields> rows = sample_rows(wide);
        const std::string first = write_with(c.writer, rows, c.index, lng_first);
        // Reading with the flavour's "any" index makes detection recover the exact written
        // encoding, which must equal c.index; writing the rows again must reproduce the first
        // bytes.
        const ReadResult r = read_with(c.reader, first, c.read_index, lng_first);
        EXPECT_EQ(r.index, c.index);
        expect_rows(r.rows, rows, "read back");
        EXPECT_EQ(write_with(c.writer, r.rows, r.index, lng_first), first);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFlavoursAndEncodings, RoundTripTest,
                         ::testing::Values(RoundTripCase{write_comma, read_comma, 10, kCsvAny},
                                           RoundTripCase{write_comma, read_comma, 11, kCsvAny},
                                           RoundTripCase{write_comma, read_comma, 12, kCsvAny},
                                           RoundTripCase{write_comma, read_comma, 13, kAscAny},
                                           RoundTripCase{write_comma, read_comma, 14, kAscAny},
                                           RoundTripCase{write_comma, read_comma, 15, kAscAny},
                                           RoundTripCase{write_comma, read_comma, 16, kPoiAny},
                                           RoundTripCase{write_comma, read_comma, 17, kPoiAny},
                                           RoundTripCase{write_comma, read_comma, 18, kPoiAny},
                                           RoundTripCase{write_tab, read_tab, 19, kTabAny},
                                           RoundTripCase{write_tab, read_tab, 20, kTabAny},
                                           RoundTripCase{write_tab, read_tab, 21, kTabAny}));

// Every row the tab writer writes reads back as the same row, also as the
// first row of a file (a first line starting with a quote and holding no tab
// would read as a phonebook) and with names that would read as a comment.
TEST(DelimitedRoundTrip, AwkwardTabFieldsReadBackTheSame) {
    // These rows start with ';' (which opens a comment) or '"' (which can look like a quoted field
    // or a phonebook line), or are made only of those characters, up to the 255-character limit.
    const std::vector<PoiFields> awkward = {
        row(u";semicolon first", kNoCoord, kNoCoord),
        row(u";", 1, 2, u"123", u"; memo"),
        row(u"\"quote first", kNoCoord, kNoCoord),
        row(u"\"quoted\"", kNoCoord, kNoCoord),
        row(u"\";looks wrapped\"", kNoCoord, kNoCoord),
        row(u"\"\"doubled\"\"", 3, kNoCoord),
        row(u"\";\"", kNoCoord, kNoCoord, u"", u"\""),
        row(u"\"\"\"", kNoCoord, kNoCoord, u"1"),
        row(u"\"", kNoCoord, kNoCoord),
        row(u"\"\"", kNoCoord, kNoCoord),
        row(u"a;b", kNoCoord, kNoCoord, u"", u";x"),
        row(u"\"C, D\"", 5, 6, u"#1*", u"\"memo\""),
        row(u";" + std::u16string(254, u'"'), 7, 8, u"123456789012345678", std::u16string(255, u';')),
        row(std::u16string(255, u'"'), -7, -8, u"1", std::u16string(255, u'"')),
    };
    for (int index : {19, 20, 21}) {
        for (bool lng_first : {false, true}) {
            SCOPED_TRACE("index " + std::to_string(index) + (lng_first ? " lng first" : ""));
            // Each row alone, then all together.
            for (const PoiFields& r : awkward) {
                const std::string bytes = write_with(write_tab, {r}, index, lng_first);
                const ReadResult back = read_with(read_tab, bytes, kTabAny, lng_first);
                EXPECT_EQ(back.index, index) << u8(r.text.name());
                expect_rows(back.rows, {r}, "alone: " + u8(r.text.name()));
            }
            const std::string bytes = write_with(write_tab, awkward, index, lng_first);
            expect_rows(read_with(read_tab, bytes, kTabAny, lng_first).rows, awkward, "together");
        }
    }
    // Without the UTF-8 mark the first byte is the name's own.
    WriteContext ctx;
    ctx.format = *format_from_index(21);
    // Without the mark the UTF-8 output starts with the name's own first character, so a leading
    // ';' or '"' is the file's very first byte.
    ctx.write_head = false;
    for (const PoiFields& r : awkward) {
        base::StringSink out;
        ASSERT_TRUE(write_tab(pointers({r}), ctx, out).ok());
        expect_rows(read_with(read_tab, out.out, kTabAny).rows, {r}, "no mark: " + u8(r.text.name()));
    }
}

// ANSI output counts the rows holding a character the code page cannot
// carry (written as '?'); the other encodings carry every character.
TEST(DelimitedWrite, RowsWithCharactersTheCodePageLacksAreCounted) {
    const std::vector<PoiFields> rows = {
        row(u"Plain", 1, 1),
        row(u"Caf\u00E9 \u20AC", 2, 2, u"", u"na\u00EFve"),  // all in cp1252
        row(u"\u53F0\u5317", 3, 3),                           // CJK name
        row(u"Memo", 4, 4, u"", u"\u0391\u03B8\u03AE\u03BD\u03B1"),  // Greek memo
        row(u"Phone", 5, 5, u"\u0661\u0662", u""),                 // Arabic-Indic digits
        row(u"Emoji \U0001F600", kNoCoord, kNoCoord),
        row(u"Cyrillic \u0416", 6, 6, u"", u"\u00E9\u0416"),
    };
    // The ANSI indices 10, 13, 16 and 19 must replace characters; the UTF-16 and UTF-8 indices 11,
    // 12, 20 and 21 must not.
    for (int index : {10, 13, 16, 19, 11, 12, 20, 21}) {
        SCOPED_TRACE(index);
        WriteContext ctx;
        ctx.format = *format_from_index(index);
        base::StringSink out;
        ASSERT_TRUE((index >= 19 ? write_tab : write_comma)(pointers(rows), ctx, out).ok());
        const bool ansi = (index - 10) % 3 == 0;
        // Five rows hold a character cp1252 lacks (CJK, Greek, Arabic-Indic digits, emoji,
        // Cyrillic). The Café € row is carried in full, and the count is per row, not per
        // character.
        EXPECT_EQ(ctx.replaced, ansi ? 5u : 0u);
        EXPECT_EQ(std::count(out.out.begin(), out.out.end(), '?') > 0, ansi);
    }
    // Across many chunks of output: every seventh row holds a character
    // cp1252 lacks, the others accented letters it has.
    std::vector<PoiFields> many;
    // i % 7 == 3 holds for i = 3, 10, …, 5995 in the range 0 to 5999, which is 857 rows.
    for (int i = 0; i < 6000; ++i) {
        many.push_back(row((i % 7 == 3 ? u"\u53F0 " : u"Caf\u00E9 ") +
                               base::utf8_to_utf16(std::to_string(i)),
                           i, i, u"", u"na\u00EFve memo text"));
    }
    for (int index : {10, 19}) {
        WriteContext ctx;
        ctx.format = *format_from_index(index);
        base::StringSink out;
        ASSERT_TRUE((index >= 19 ? write_tab : write_comma)(pointers(many), ctx, out).ok());
        EXPECT_GT(out.out.size(), 150000u);  // several chunks
        // The count must not be lost or doubled where a row straddles two chunks of output.
        EXPECT_EQ(ctx.replaced, 857u) << index;
    }
    // In the Greek code page the Greek memo is carried, the accented Latin is not.
    if (base::code_page_supported(1253)) {
        WriteContext ctx;
        ctx.format = *format_from_index(10);
        ctx.options.ansi_code_page = 1253;
        base::StringSink out;
        ASSERT_TRUE(write_comma(pointers(rows), ctx, out).ok());
        // In cp1253 the Café row now counts, and the CJK, Arabic-Indic, emoji and Cyrillic rows
        // still do, so the total stays 5 while the Greek memo is carried.
        EXPECT_EQ(ctx.replaced, 5u);  // Caf\u00E9 and na\u00EFve are no cp1253
    }
}

// UTF-8 lines are encoded as they are built, the other encodings go through
// UTF-16 chunks: both must give the same text, also across many chunks and
// with a surrogate pair cut by the 255-character limit.
TEST(DelimitedWrite, Utf8AndUtf16OutputHoldTheSameText) {
    std::vector<PoiFields> rows;
    const std::vector<PoiFields> sample = sample_rows(true);
    for (int i = 0; i < 600; ++i) {
        for (PoiFields f : sample) {
            // Shifting the longitude by i keeps the 600 copies distinct, so output that repeated
            // or skipped a chunk would not compare equal.
            if (f.lon != kNoCoord) f.lon += i;
            rows.push_back(f);
        }
    }
    // 254 x's and a surrogate pair make 256 UTF-16 units; the cut at 255 leaves a lone high
    // surrogate, which must come out as U+FFFD (EF BF BD) in both paths.
    rows.push_back(row(std::u16string(254, u'x') + u"\U0001F600", 1, 1, u"", u"cut pair"));
    auto strip = [](std::string s, std::string_view mark) {
        return s.starts_with(mark) ? s.substr(mark.size()) : s;
    };
    struct Case {
        WriteFn writer;
        int utf16_index, utf8_index;
    };
    for (const Case& c : {Case{write_comma, 11, 12}, Case{write_comma, 14, 15},
                          Case{write_comma, 17, 18}, Case{write_tab, 20, 21}}) {
        SCOPED_TRACE("index " + std::to_string(c.utf8_index));
        // The marks differ between the two encodings, so they are stripped before the text bodies
        // are compared.
        const std::string wide = strip(write_with(c.writer, rows, c.utf16_index), "\xFF\xFE");
        const std::string narrow = strip(write_with(c.writer, rows, c.utf8_index), "\xEF\xBB\xBF");
        // 8 << 16 is 524288 bytes, which ensures the text crosses many chunk boundaries.
        ASSERT_GT(narrow.size(), 8u << 16);  // many chunks of output
        EXPECT_TRUE(narrow == u8(base::utf16le_to_utf16(wide)));
        EXPECT_NE(narrow.find("xxx\xEF\xBF\xBD"), std::string::npos);
    }
}

TEST(DelimitedRoundTrip, Utf8WithMarkReopensAsUtf8) {
    const std::string bytes =
        "\xEF\xBB\xBF"
        "1,2,Caf\xC3\xA9\r\n";
    // The mark makes the reader report the UTF-8 csv index 12 instead of ANSI.
    const ReadResult r = read_with(read_comma, bytes, kCsvAny);
    EXPECT_EQ(r.index, 12);
    // Saving with the detected index writes the mark again, and the coordinates come back with
    // five decimals.
    const std::string saved = write_with(write_comma, r.rows, r.index);
    EXPECT_EQ(saved,
              "\xEF\xBB\xBF"
              "1.00000,2.00000,Caf\xC3\xA9\r\n");
}

// ------------------------------------------------------------ robustness

TEST(DelimitedRead, ArbitraryBytesNeverFail) {
    // Bytes drawn from the characters the parsers care about.
    std::string alphabet = "\"\",,\r\n\t>>;: 1.-(+)aZ\xFF\xFE\xEF\xBB\xBF\xC3\xA9\x21";
    // The NUL is appended separately because a NUL inside the literal would end the string at that
    // point.
    alphabet += '\0';
    // The fixed seed makes every run feed the same 3000 inputs, so a failure can be reproduced.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 699, which covers the empty input and lines longer than the
        // 578-character cut.
        std::string bytes(rng() % 700, ' ');
        for (char& b : bytes) b = alphabet[rng() % alphabet.size()];
        for (int index : {kCsvAny, kAscAny, kPoiAny}) {
            EXPECT_EQ(read_with(read_comma, bytes, index).rc, 0);
        }
        EXPECT_EQ(read_with(read_tab, bytes, kTabAny).rc, 0);
        EXPECT_EQ(read_with(read_phonebook, bytes, 2).rc, 0);
        // A leading quote pushes the tab reader toward phonebook detection, so that path is also
        // fed random bytes.
        EXPECT_EQ(read_with(read_tab, "\"" + bytes, kTabAny).rc, 0);
    }
}

// ------------------------------------------------------------ files of other programs

std::string interop(const char* name) {
    // Files from other programs sit in a shared folder beside the source tree; the macro below
    // skips a test when the read returns nothing.
    return orv::test::read_file(std::filesystem::path(ORVANE_SOURCE_DIR "/../shared/interop/") /
                                name);
}

// The macro declares `bytes` in the test's own scope, so it must be used as a statement at the top
// of a test body.
#define NEED_INTEROP(bytes, name)            \
    const std::string bytes = interop(name); \
    if (bytes.empty()) GTEST_SKIP() << name << " is not available"

TEST(DelimitedInterop, TomTomAsc) {
    NEED_INTEROP(bytes, "tomtom_poi.asc");
    const ReadResult r = read_with(read_comma, bytes, kAscAny);
    // The ASCII asc file is reported as the ANSI asc index 13.
    EXPECT_EQ(r.index, 13);
    // Four header lines without commas carry no rows.
    ASSERT_EQ(r.rows.size(), 86u);
    expect_rows({r.rows.front()}, {row(u"5066", -7111928, 4243888)}, "first");
    EXPECT_EQ(r.rows[11].text.name(), u"526708");
    for (const PoiFields& p : r.rows) {
        // Every row must fall between 71 and 72 degrees west and 42 and 43 degrees north, which
        // catches swapped or wrongly scaled coordinates.
        EXPECT_TRUE(p.lon < -7100000 && p.lon > -7200000 && p.lat > 4200000 && p.lat < 4300000)
            << u8(p.text.name());
    }
}

TEST(DelimitedInterop, ExtendedCsvWithHeader) {
    NEED_INTEROP(bytes, "gpi_ext-sample.csv");
    // The file has a header, so its columns are mapped by name; it is all ANSI, so the reader
    // reports index 10.
    const ReadResult r = read_with(read_comma, bytes, kCsvAny);
    EXPECT_EQ(r.index, 10);
    ASSERT_EQ(r.rows.size(), 9u);
    expect_rows({r.rows[0], r.rows[5]},
                {row(u"3", 1243389, 5087734, u"03741-999999", u"! constructed waypoint !"),
                 row(u"HMMMM", 1240914, 5131452, u"03741-999999", u"No comment")},
                "gpi_ext-sample");
}

TEST(DelimitedInterop, Utf8WithoutMarkAndGreekText) {
    NEED_INTEROP(bytes, "unicsv_encoding.csv");
    const ReadResult r = read_with(read_comma, bytes, kCsvAny);
    EXPECT_EQ(r.index, 12);
    // The Greek text has no mark but is valid UTF-8, so the reader chooses index 12; -105 and 40
    // scale to -10500000 and 4000000.
    expect_rows(r.rows, {row(u"\u03B1", -10500000, 4000000, u"", u"\u03B2")}, "unicsv_encoding");
}

TEST(DelimitedInterop, CharacterOutsideTheBasicPlane) {
    NEED_INTEROP(bytes, "testsupplementalplane.csv");
    const ReadResult r = read_with(read_comma, bytes, kCsvAny);
    EXPECT_EQ(r.index, 12);
    ASSERT_EQ(r.rows.size(), 9u);
    // The emoji in this name lies outside the basic plane and is held as a surrogate pair in the
    // UTF-16 text.
    expect_rows({r.rows[1]}, {row(u"GC1A37\U0001F601", -8667955, 3609068)}, "emoji");
    // Saved as UTF-8 and read again, the surrogate pair survives.
    const std::string saved = write_with(write_comma, r.rows, r.index);
    // The saved text, read again, must give the same rows as the first read, including the
    // surrogate pair.
    expect_rows(read_with(read_comma, saved, kCsvAny).rows, r.rows, "saved");
}

TEST(DelimitedInterop, QuotedHtmlInCommaSeparatedText) {
    // A csv file under the .txt extension; read as comma-separated text its
    // descriptions hold doubled quotes.
    NEED_INTEROP(bytes, "kml-points.txt");
    const ReadResult r = read_with(read_comma, bytes, kCsvAny);
    ASSERT_EQ(r.rows.size(), 9u);
    // The doubled quotes of the csv syntax collapse to single quotes inside the HTML memo, and the
    // phone is empty.
    expect_rows({r.rows[0]},
                {row(u"GCEBB", -8713470, 3597203, u"",
                     u"<a href=\"http://www.geocaching.com/seek/cache_details.asp?ID=3771\">Cache "
                     u"Details</a>")},
                "kml-points");
}

}  // namespace
}  // namespace orv::formats
