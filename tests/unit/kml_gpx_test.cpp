// KML and GPX: golden reads, exact writer output, round trips, the tolerance
// of the readers, damaged input, and files written by other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "formats/gpx.h"
#include "formats/kml.h"
#include "formats/xml_fields.h"
#include "formats/xml_elements.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "table/field_setters.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;

namespace {

// Folder of sample files and their expected .dump texts, given by a compile-time macro.
const std::string kData = ORVANE_TEST_DATA "/kml_gpx/";
// Folder of files written by other programs. The interop tests skip when its README.md is absent.
const std::string kInterop = ORVANE_SOURCE_DIR "/../shared/interop/";

// Collects the rows the reader adds, in order. drop_duplicate answers true for any name in drop,
// which makes the reader leave that row out.
struct VectorSink : RowSink {
    std::vector<table::PoiFields> rows;
    std::set<std::u16string> drop;  // names the duplicate check drops
    bool drop_duplicate(std::u16string_view name) override {
        return drop.count(std::u16string(name)) != 0;
    }
    void add(table::PoiFields f) override { rows.push_back(std::move(f)); }
};

// Chooses the reader and writer pair a helper calls.
enum class Fmt { Kml, Gpx };

// rc is the message id of the returned Status: 0 on success, or a message such as
// str::kMsgFileCorrupt. nameless is copied from ctx.nameless after the read.
struct ReadResult {
    int rc = -1;
    std::vector<table::PoiFields> rows;
    std::uint64_t nameless = 0;
};

// Reads with the default tuning. The optional state passes the table kind and the coded-records
// flag to the reader.
ReadResult read(Fmt fmt, std::string_view image, DocumentFormatState* state = nullptr) {
    VectorSink sink;
    ReadContext ctx;
    ctx.state = state;
    ReadResult r;
    r.rc = (fmt == Fmt::Kml ? read_kml(image, ctx, sink) : read_gpx(image, ctx, sink)).message_id();
    r.rows = std::move(sink.rows);
    r.nameless = ctx.nameless;
    return r;
}

// two_threads_from is the size from which two threads read: SIZE_MAX keeps every read on one
// thread, and 0 makes every text two-threaded. part_bytes sets the size of each part, and
// shortcuts switches the direct reading of plain elements on or off.
ReadResult read_with(Fmt fmt, std::string_view image, bool shortcuts, std::size_t two_threads_from,
                     std::size_t part_bytes = ReadTuning().part_bytes) {
    VectorSink sink;
    // tuning lives on this frame and ctx only points at it, so it has to outlive the read call,
    // which it does here.
    const ReadTuning tuning{two_threads_from, part_bytes, shortcuts};
    ReadContext ctx;
    ctx.tuning = &tuning;
    ReadResult r;
    r.rc = (fmt == Fmt::Kml ? read_kml(image, ctx, sink) : read_gpx(image, ctx, sink)).message_id();
    r.rows = std::move(sink.rows);
    r.nameless = ctx.nameless;
    return r;
}

// RowList holds pointers into rows, so rows must stay alive during the write. A failed Status
// becomes a test failure. left_out reports how many rows the writer skipped.
std::string write(Fmt fmt, const std::vector<table::PoiFields>& rows,
                  std::uint64_t* left_out = nullptr) {
    RowList list;
    for (const auto& r : rows) list.push_back(&r);
    WriteContext ctx;
    base::StringSink sink;
    const Status rc = fmt == Fmt::Kml ? write_kml(list, ctx, sink) : write_gpx(list, ctx, sink);
    EXPECT_TRUE(rc.ok()) << rc;
    if (left_out) *left_out = ctx.left_out;
    return sink.out;
}

// One line per row: name|longitude|latitude|phone|memo.
std::string dump(const std::vector<table::PoiFields>& rows) {
    std::string out;
    for (const auto& f : rows) {
        // Coordinates go through plain_decimal8, so 12150000 becomes "121.50000". An empty phone
        // or memo still leaves its separator, as in "Kept|0.00100|0.00200||".
        out += base::utf16_to_utf8(f.text.name()) + "|" + table::plain_decimal8(f.lon) + "|" +
               table::plain_decimal8(f.lat) + "|" + base::utf16_to_utf8(f.text.phone()) + "|" +
               base::utf16_to_utf8(f.text.memo()) + "\n";
    }
    return out;
}

// lon and lat are integers in units of 1e-5 degree: 100 is written as 0.00100, and 18000000 as
// 180.00000.
table::PoiFields row(std::u16string name, std::int32_t lon, std::int32_t lat,
                     std::u16string phone = {}, std::u16string memo = {}) {
    table::PoiFields f;
    f.text = table::RowText(name, phone, memo);
    f.lon = lon;
    f.lat = lat;
    return f;
}

// A minimal GPX 1.1 document around body. The body is inserted as given, without escaping.
std::string wrap_gpx(const std::string& body) {
    return "<?xml version=\"1.0\"?><gpx version=\"1.1\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\">" +
           body + "</gpx>";
}

// A minimal KML 2.2 document with a Document element around body.
std::string wrap_kml(const std::string& body) {
    return "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" +
           body + "</Document></kml>";
}

std::string placemark(const std::string& inner) {
    return "<Placemark>" + inner + "</Placemark>";
}

}  // namespace

// Each sample file must read with rc 0 to exactly the text stored in its .dump file.
TEST(KmlGpx, GoldenFilesReadToTheirDump) {
    for (const char* name : {"sample.kml", "sample.gpx"}) {
        SCOPED_TRACE(name);
        const std::string image = test::read_file(kData + name);
        ASSERT_FALSE(image.empty());
        const ReadResult r = read(std::string(name).ends_with("kml") ? Fmt::Kml : Fmt::Gpx, image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(dump(r.rows), test::read_file(kData + name + ".dump"));
    }
}

// The writers escape &, <, > and " but keep the apostrophe. KML puts the phone, a "\n" and the
// memo into the description, and writes no description when both are empty, so a memo alone gives
// "\nm". GPX writes the phone as cmt, the memo as desc, and lat before lon. Lines end in CRLF,
// apart from the newline inside a description.
TEST(KmlGpx, WritersEmitTheTemplatesByteForByte) {
    const std::vector<table::PoiFields> rows = {
        row(u"A & B <\"x'\">", 12150000, -2503396, u"02 8101", u"Open <late>"),
        row(u"Plain", -1, 0),
        row(u"Memo only", 100, 200, u"", u"m"),
    };
    EXPECT_EQ(write(Fmt::Kml, rows),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n"
              "<Placemark><name>A &amp; B &lt;&quot;x'&quot;&gt;</name><description>02 8101\n"
              "Open &lt;late&gt;</description><Point><coordinates>121.50000,-25.03396"
              "</coordinates></Point></Placemark>\r\n"
              "<Placemark><name>Plain</name><Point><coordinates>-0.00001,0.00000</coordinates>"
              "</Point></Placemark>\r\n"
              "<Placemark><name>Memo only</name><description>\nm</description><Point>"
              "<coordinates>0.00100,0.00200</coordinates></Point></Placemark>\r\n"
              "</Document>\r\n</kml>\r\n");
    EXPECT_EQ(write(Fmt::Gpx, rows),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
              "http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n"
              "<wpt lat=\"-25.03396\" lon=\"121.50000\">\r\n"
              "<name>A &amp; B &lt;&quot;x'&quot;&gt;</name>\r\n<cmt>02 8101</cmt>\r\n"
              "<desc>Open &lt;late&gt;</desc>\r\n</wpt>\r\n"
              "<wpt lat=\"0.00000\" lon=\"-0.00001\">\r\n<name>Plain</name>\r\n</wpt>\r\n"
              "<wpt lat=\"0.00200\" lon=\"0.00100\">\r\n<name>Memo only</name>\r\n"
              "<desc>m</desc>\r\n</wpt>\r\n"
              "</gpx>\r\n");
}

// The values cover zero, ±1, the ±180 and ±90 degree limits, and small values that need leading
// zeros after the point (50 gives 0.00050).
TEST(KmlGpx, CoordinatesAreWrittenAsPlainDecimals) {
    // The hand-formatted writer must give exactly the text of the table's
    // plain-decimal conversion.
    const std::int32_t values[] = {0,        1,         -1,      99999,    -99999,   100000,
                                   -100000,  123456,    -123456, 9000000,  -9000000, 17999999,
                                   18000000, -18000000, 4243999, -7112092, 50};
    for (std::int32_t v : values) {
        // lat and lon get the same value, so one expected string checks both attributes.
        const std::string gpx = write(Fmt::Gpx, {row(u"p", v, v)});
        const std::string expected = "<wpt lat=\"" + table::plain_decimal8(v) + "\" lon=\"" +
                                     table::plain_decimal8(v) + "\">";
        EXPECT_NE(gpx.find(expected), std::string::npos) << v;
    }
}

// Write, read back, then write again. The dump must survive and the second write must equal the
// first byte for byte. The rows cover markup characters, CJK text, a character outside the basic
// plane, and the coordinate limits.
TEST(KmlGpx, WriteReadWriteRoundTrips) {
    const std::vector<table::PoiFields> rows = {
        row(u"Café \"Zürich\" & <Bar", 854169, 4737689, u"+41 44 123", u"Open <daily> & 'late'"),
        row(u"台北 101", 12156450, 2503396, u"02 8101 8800", u""),
        row(u"Emoji \U0001F600 spot", -7066667, -3345000, u"", u"Memo with \U0001F600"),
        row(u"Edge", -18000000, 9000000, u"*#123", u"x"),
        row(u"Edge 2", 18000000, -9000000),
        row(u"Zero", 0, 0),
    };
    for (Fmt fmt : {Fmt::Kml, Fmt::Gpx}) {
        SCOPED_TRACE(fmt == Fmt::Kml ? "kml" : "gpx");
        // The same rows go through both formats, so each writer must keep every field the other
        // keeps.
        const std::string first = write(fmt, rows);
        const ReadResult back = read(fmt, first);
        ASSERT_EQ(back.rc, 0);
        EXPECT_EQ(dump(back.rows), dump(rows));
        EXPECT_EQ(write(fmt, back.rows), first);
    }
}

// A row missing either coordinate is skipped by both writers and counted in left_out: 3 of these 4
// rows.
TEST(KmlGpx, RowsWithoutCoordinatesAreLeftOutAndCounted) {
    const std::vector<table::PoiFields> rows = {
        row(u"No longitude", table::kNoCoord, 100),
        row(u"Kept", 100, 200),
        row(u"No latitude", 100, table::kNoCoord),
        row(u"Neither", table::kNoCoord, table::kNoCoord),
    };
    for (Fmt fmt : {Fmt::Kml, Fmt::Gpx}) {
        std::uint64_t left_out = 0;
        const std::string text = write(fmt, rows, &left_out);
        EXPECT_EQ(left_out, 3u);
        const ReadResult back = read(fmt, text);
        ASSERT_EQ(back.rc, 0);
        // The skipped rows leave no trace in the output, so reading it back gives only the one
        // kept row.
        EXPECT_EQ(dump(back.rows), "Kept|0.00100|0.00200||\n");
    }
}

// A sink that refuses every write must make both writers return the disk-error message.
TEST(KmlGpx, FailedWriteGives14221) {
    struct FailingSink : base::ByteSink {
        bool write(const char*, std::size_t) override { return false; }
    } sink;
    const table::PoiFields r = row(u"x", 1, 1);
    RowList list = {&r};
    WriteContext ctx;
    EXPECT_EQ(write_kml(list, ctx, sink), Status::message(str::kMsgDiskError));
    EXPECT_EQ(write_gpx(list, ctx, sink), Status::message(str::kMsgDiskError));
}

// Well-formed files in every spelling XML allows read the same.
TEST(KmlGpx, ReadersTolerateAnyWellFormedSpelling) {
    // dump is the expected read result of image.
    struct Case {
        const char* what;
        Fmt fmt;
        std::string image;
        std::string dump;
    };
    // Each case varies one spelling. Known named entities are decoded while unknown ones stay as
    // text, and &amp;nbsp; gives a literal "&nbsp;". Names are trimmed, and a waypoint without a
    // name or a placemark holding only a line is skipped. A declared 8-bit encoding is decoded
    // before reading.
    const Case cases[] = {
        {"lon before lat", Fmt::Gpx, wrap_gpx("<wpt lon=\"2.5\" lat=\"1.5\"><name>A</name></wpt>"),
         "A|2.50000|1.50000||\n"},
        {"single quotes", Fmt::Gpx, wrap_gpx("<wpt lat='1.5' lon='2.5'><name>A</name></wpt>"),
         "A|2.50000|1.50000||\n"},
        {"extra attribute", Fmt::Gpx,
         wrap_gpx("<wpt elevation=\"12\" lat=\"1.5\" lon=\"2.5\" x:y=\"z\"><name>A</name></wpt>"),
         "A|2.50000|1.50000||\n"},
        {"elevation element", Fmt::Gpx,
         wrap_gpx("<wpt lat=\"1.5\" lon=\"2.5\"><ele>100</ele><name>A</name></wpt>"),
         "A|2.50000|1.50000||\n"},
        {"CDATA", Fmt::Gpx,
         wrap_gpx("<wpt lat=\"1\" lon=\"2\"><name><![CDATA[A & <B]]></name>"
                  "<desc>x <![CDATA[& y]]> z</desc></wpt>"),
         "A & <B|2.00000|1.00000||x & y z\n"},
        {"numeric references", Fmt::Gpx,
         wrap_gpx("<wpt lat=\"1\" lon=\"2\"><name>Caf&#233; &#x4E2D;&#x6587;</name></wpt>"),
         "Café 中文|2.00000|1.00000||\n"},
        {"HTML entities", Fmt::Gpx,
         wrap_gpx("<wpt lat=\"1\" lon=\"2\"><name>A&nbsp;B&eacute;&euro;&bogus;&amp;nbsp;</name>"
                  "</wpt>"),
         "A Bé€&bogus;&nbsp;|2.00000|1.00000||\n"},
        {"namespace prefix", Fmt::Gpx,
         "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:wpt lat=\"1\" lon=\"2\">"
         "<g:name>A</g:name><g:cmt>0212345</g:cmt></g:wpt></g:gpx>",
         "A|2.00000|1.00000|0212345|\n"},
        {"GPX 1.0", Fmt::Gpx,
         "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"><wpt lat=\"1\" "
         "lon=\"2\"><name>A</name><desc>d</desc></wpt></gpx>",
         "A|2.00000|1.00000||d\n"},
        {"byte-order mark and CRLF", Fmt::Gpx,
         "\xEF\xBB\xBF<gpx>\r\n<wpt lat=\"1\" lon=\"2\">\r\n<name>\r\n  A  \r\n</name>\r\n</wpt>"
         "\r\n</gpx>\r\n",
         "A|2.00000|1.00000||\n"},
        {"no name: skipped", Fmt::Gpx,
         wrap_gpx("<wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"><name>B</name></wpt>"),
         "B|4.00000|3.00000||\n"},
        {"KML prefix", Fmt::Kml,
         "<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\"><kml:Placemark><kml:name>A"
         "</kml:name><kml:Point><kml:coordinates>2,1</kml:coordinates></kml:Point>"
         "</kml:Placemark></kml:kml>",
         "A|2.00000|1.00000||\n"},
        {"KML coordinates layout", Fmt::Kml,
         wrap_kml(placemark("<name>A</name><Point><coordinates>\n\t 2.5,1.5,100 \n"
                            "</coordinates></Point>")),
         "A|2.50000|1.50000||\n"},
        {"KML point inside MultiGeometry", Fmt::Kml,
         wrap_kml(placemark("<name>A</name><MultiGeometry><Point><coordinates>2,1</coordinates>"
                            "</Point></MultiGeometry>")),
         "A|2.00000|1.00000||\n"},
        {"KML line: skipped", Fmt::Kml,
         wrap_kml(placemark("<name>Line</name><LineString><coordinates>1,2 3,4</coordinates>"
                            "</LineString>") +
                  placemark("<name>A</name><Point><coordinates>2,1</coordinates></Point>")),
         "A|2.00000|1.00000||\n"},
        {"KML attributes on everything", Fmt::Kml,
         wrap_kml("<Placemark id='p' targetId=\"t\"><name xml:lang='en'>A</name>"
                  "<Point id=\"x\"><coordinates>2,1</coordinates></Point></Placemark>"),
         "A|2.00000|1.00000||\n"},
        {"UTF-16 file", Fmt::Gpx, "", "A é|2.00000|1.00000||\n"},
        {"declared ISO-8859-1", Fmt::Gpx,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><wpt lat=\"1\" lon=\"2\">"
         "<name>Caf\xE9</name></wpt></gpx>",
         "Café|2.00000|1.00000||\n"},
        {"declared windows-1252", Fmt::Kml,
         "<?xml version='1.0' encoding='windows-1252'?><kml><Placemark><name>\x80 5</name>"
         "<Point><coordinates>2,1</coordinates></Point></Placemark></kml>",
         "€ 5|2.00000|1.00000||\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string image = c.image;
        // An empty image marks the UTF-16 case: the image becomes two prefix bytes followed by the
        // UTF-16LE encoding of the document.
        if (image.empty()) {
            image = "\xFF\xFE";
            base::append_utf16le(image, u"<gpx><wpt lat=\"1\" lon=\"2\"><name>A é</name></wpt></gpx>");
        }
        const ReadResult r = read(c.fmt, image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(dump(r.rows), c.dump);
    }
}

// The first line of a KML description becomes the phone and the rest the memo. A line break is an
// escaped or raw br tag in any case or form, or a newline. Further newlines become spaces in the
// memo. Without a break the whole text is filtered as a phone ("Call 02-1234 now" gives
// "02-1234"). A leading newline leaves the phone empty, and "&lt;bread&gt;" is not a break tag.
TEST(KmlGpx, DescriptionSplitsIntoPhoneAndMemo) {
    struct Case {
        const char* description;
        const char* phone;
        const char* memo;
    };
    const Case cases[] = {
        {"02 1234&lt;br&gt;Open daily", "02 1234", "Open daily"},
        {"02 1234&lt;BR /&gt;Open daily", "02 1234", "Open daily"},
        {"02 1234<br/>Open daily", "02 1234", "Open daily"},  // markup left unescaped
        {"<![CDATA[02 1234<br>Open &amp; daily]]>", "02 1234", "Open & daily"},
        {"02 1234\nOpen\ndaily", "02 1234", "Open daily"},
        {"Call 02-1234 now", "02-1234", ""},  // no break: all phone, filtered
        {"\nOnly a memo", "", "Only a memo"},
        {"\n02 1234\nMemo after the phone", "02 1234", "Memo after the phone"},
        {"&lt;bread&gt;", "", "<bread>"},  // not a line-break tag, and no phone number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const ReadResult r =
            read(Fmt::Kml,
                 wrap_kml(placemark(std::string("<name>A</name><description>") + c.description +
                                    "</description><Point><coordinates>2,1</coordinates>"
                                    "</Point>")));
        ASSERT_EQ(r.rc, 0);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.phone()), c.phone);
        EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.memo()), c.memo);
    }
}

// Elements left out for want of a name are counted, on one thread or on two
// (each part's count joins the total once); a duplicate is not one, nor a
// placemark without a point.
TEST(KmlGpx, NamelessElementsAreCounted) {
    // Builds 300 waypoints and 300 placemarks with the same names, then checks the counts under
    // every split.
    std::string gpx_body, kml_body;
    for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        // i % 3 picks the name: 0 gives an empty name, 1 three blanks, 2 "P" followed by the
        // number. The first two both count as nameless.
        const std::string name = i % 3 == 0 ? "" : i % 3 == 1 ? "   " : "P" + n;
        gpx_body += "<wpt lat=\"1\" lon=\"2\"><name>" + name + "</name><cmt>" + n + "</cmt></wpt>";
        // Every i divisible by 7 (0, 7, ..., 294: 43 times) adds a waypoint without any name
        // element, which is nameless as well.
        if (i % 7 == 0) gpx_body += "<wpt lat=\"1\" lon=\"2\"/>";
        kml_body += placemark("<name>" + name + "</name><Point><coordinates>2,1</coordinates></Point>");
        // A placemark holding only a line has no point, so it is skipped without being counted as
        // nameless.
        if (i % 7 == 0) kml_body += placemark("<LineString><coordinates>2,1 3,4</coordinates></LineString>");
    }
    // The extra "Dup" waypoint makes 101 GPX rows. The sink's drop set is empty, so it is not
    // dropped.
    const std::string gpx = wrap_gpx(gpx_body + "<wpt lat=\"1\" lon=\"2\"><name>Dup</name></wpt>");
    const std::string kml = wrap_kml(kml_body);
    // 300 elements: 100 empty names, 100 blank ones, 100 named; GPX adds 43
    // waypoints without a name element.
    struct Split {
        std::size_t from, part;
    } splits[] = {{SIZE_MAX, SIZE_MAX}, {0, SIZE_MAX}, {0, 97}, {0, 1000}};
    for (const Split& split : splits) {
        SCOPED_TRACE(split.part);
        for (bool shortcuts : {false, true}) {
            ReadResult r = read_with(Fmt::Gpx, gpx, shortcuts, split.from, split.part);
            EXPECT_EQ(r.rc, 0);
            EXPECT_EQ(r.rows.size(), 101u);
            // 100 empty names, 100 blank names and 43 nameless waypoints make 243. The same total
            // under every split shows that each part's count joins the total exactly once.
            EXPECT_EQ(r.nameless, 243u);
            r = read_with(Fmt::Kml, kml, shortcuts, split.from, split.part);
            EXPECT_EQ(r.rc, 0);
            EXPECT_EQ(r.rows.size(), 100u);
            // KML gives 200: the 100 empty and 100 blank names, and none of the line placemarks.
            EXPECT_EQ(r.nameless, 200u);
        }
    }
}

// A GPX comment or the first line of a KML description that is no phone
// number does not become a phone of stray characters: the phone stays empty
// and the text goes to the memo (GPX: when the memo is empty; KML: before
// the rest of the description). Real numbers stay phones.
TEST(KmlGpx, TextThatIsNoPhoneNumberGoesToTheMemo) {
    // gpx_memo and kml_memo differ when rest is set: GPX moves a non-phone text to the memo only
    // when desc is empty, so "Main St 12" with "Shop" keeps just "Shop", while KML puts the text
    // before the rest: "Main St 12 Shop".
    struct Case {
        const char* text;
        const char* rest;  // GPX desc, KML description after a line break
        const char* phone;
        const char* gpx_memo;
        const char* kml_memo;
    };
    // Real numbers are cleaned: "(02) 1234 5678" becomes "02 1234 5678" and "Tel. 030 1234"
    // becomes "030 1234", and short numbers such as "8" are kept. Texts of symbols only, or with
    // letters or times among the digits, are not taken as phones.
    const Case cases[] = {
        {"+49 30 1234-567", "", "+49 30 1234-567", "", ""},
        {"(02) 1234 5678", "memo", "02 1234 5678", "memo", "memo"},
        {"Tel. 030 1234", "", "030 1234", "", ""},
        {"112", "", "112", "", ""},
        {"85", "", "85", "", ""},
        {"8", "x", "8", "x", "x"},
        {"#31*", "", "", "#31*", "#31*"},
        {"-", "", "", "-", "-"},
        {"12 -", "", "", "12 -", "12 -"},
        {"Main St 12", "", "", "Main St 12", "Main St 12"},
        {"Main St 12", "Shop", "", "Shop", "Main St 12 Shop"},
        {"Room 101", "", "", "Room 101", "Room 101"},
        {"12a Station Road", "", "", "12a Station Road", "12a Station Road"},
        {"GC12345", "", "", "GC12345", "GC12345"},
        {"Open 08:00-18:00", "", "", "Open 08:00-18:00", "Open 08:00-18:00"},
        {"Hauptstra\xC3\x9F" "e 5, 10115 Berlin", "", "", "Hauptstra\xC3\x9F" "e 5, 10115 Berlin",
         "Hauptstra\xC3\x9F" "e 5, 10115 Berlin"},
        {"Nice view", "", "", "Nice view", "Nice view"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // With an empty rest no desc element is written at all, rather than an empty one.
        const std::string desc = *c.rest ? std::string("<desc>") + c.rest + "</desc>" : "";
        ReadResult r = read(Fmt::Gpx, wrap_gpx(std::string("<wpt lat=\"1\" lon=\"2\"><name>A</name><cmt>") +
                                               c.text + "</cmt>" + desc + "</wpt>"));
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.phone()), c.phone);
        EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.memo()), c.gpx_memo);
        // In KML the text and rest are joined by the newline that separates the phone from the
        // memo.
        const std::string description = std::string(c.text) + (*c.rest ? std::string("\n") + c.rest : "");
        r = read(Fmt::Kml, wrap_kml(placemark("<name>A</name><description>" + description +
                                              "</description><Point><coordinates>2,1</coordinates>"
                                              "</Point>")));
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.phone()), c.phone);
        EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.memo()), c.kml_memo);
    }
    // A speed camera list keeps its speed limit in the phone.
    DocumentFormatState camera;
    // In a speed camera table a bare "60" stays in the phone even though the filter above would
    // otherwise apply.
    camera.kind = table::TableKind::SpeedCamera;
    EXPECT_EQ(dump(read(Fmt::Gpx,
                        wrap_gpx("<wpt lat=\"1\" lon=\"2\"><name>A</name><cmt>60</cmt></wpt>"),
                        &camera)
                       .rows),
              "A|2.00000|1.00000|60|\n");
}

// Coded records keep the phone as it is and drop the memo. A speed camera list rounds 85 down to
// 80 and refuses "memo" because it is not a camera kind.
TEST(KmlGpx, CodedRecordsAndSpeedCameraListsFilterTheFields) {
    const std::string gpx =
        wrap_gpx("<wpt lat=\"1\" lon=\"2\"><name>A</name><cmt>85</cmt><desc>memo</desc></wpt>");
    DocumentFormatState coded;
    coded.coded_records = true;
    EXPECT_EQ(dump(read(Fmt::Gpx, gpx, &coded).rows), "A|2.00000|1.00000|85|\n");
    DocumentFormatState camera;
    camera.kind = table::TableKind::SpeedCamera;
    // A speed limit is rounded down to tens; a memo that is not a camera kind
    // is refused.
    EXPECT_EQ(dump(read(Fmt::Gpx, gpx, &camera).rows), "A|2.00000|1.00000|80|\n");
}

// The readers pass plain values by the field setters; whatever the text,
// every row must come out exactly as the setters make it.
TEST(KmlGpx, FieldsAreWhatTheSettersMake) {
    // A fixed seed makes the random documents the same on every run, so a failure can be repeated.
    std::mt19937 rng(2024);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // The alphabet mixes digits, blanks, phone symbols, markup characters, wide and zero-width
    // characters, and one character stored as a surrogate pair.
    const std::u16string alphabet = u"aZ0123456789       >|\t+-*#()/.é\u3000\u200C<&\"'\U0001F600";
    const auto random_text = [&] {
        std::u16string t;
        // One text in four is long (240 to 299 units); the others are under 24.
        const std::size_t len = pick(4) == 0 ? 240 + pick(60) : pick(24);
        while (t.size() < len) {
            const std::size_t i = pick(alphabet.size());
            t += alphabet[i];
            // A high surrogate is always followed by its low half. A low half picked on its own is
            // removed again on the next line, so every pair stays whole.
            if (alphabet[i] >= 0xD800 && alphabet[i] <= 0xDBFF) t += alphabet[i + 1];
            if (alphabet[i] >= 0xDC00 && alphabet[i] <= 0xDFFF) t.pop_back();
        }
        return t;
    };
    const auto random_number = [&] {
        // Special cases: rounding edges at the fifth decimal, values just inside and outside ±90
        // and ±180, signs, missing digits, an exponent, an empty value, blanks and leading zeros.
        static const char* const kSpecial[] = {"0.000005",     "-0.000005",
                                               "12.345675",    "-12.345675",
                                               "1.234565000",  "1.2345649999",
                                               "1.2345650001", "179.999995",
                                               "-180.000005",  "90",
                                               "90.000004",    "90.000005",
                                               "-0",           "+5.5",
                                               ".5",           "5.",
                                               "1e2",          "",
                                               " 12.5 ",       "0000012.5",
                                               "12345.6",      "-",
                                               "180.00001",    "-90.00001",
                                               "180.00000",    "-180",
                                               "90.0000049",   "89.999995"};
        // One number in four comes from the table. The rest get an optional minus, 1 to 3 whole
        // digits and, four times in five, 1 to 11 decimals.
        if (pick(4) == 0) return std::string(kSpecial[pick(std::size(kSpecial))]);
        std::string n = pick(3) == 0 ? "-" : "";
        const std::size_t whole = 1 + pick(3);
        for (std::size_t i = 0; i < whole; ++i) n += static_cast<char>('0' + pick(10));
        if (pick(5) != 0) {
            n += '.';
            const std::size_t frac = 1 + pick(11);
            for (std::size_t i = 0; i < frac; ++i) n += static_cast<char>('0' + pick(10));
        }
        return n;
    };
    // Only < and & are escaped; > and both quote characters are legal in element text as they
    // stand.
    const auto escape = [](const std::u16string& t) {
        std::string out;
        for (char c : base::utf16_to_utf8(t)) {
            if (c == '<')
                out += "&lt;";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        return out;
    };
    // Trims only space, tab, CR and LF, so wider blanks reach the setters unchanged.
    const auto trim = [](std::u16string t) {
        const std::u16string ws = u" \t\r\n";
        const std::size_t b = t.find_first_not_of(ws);
        if (b == std::u16string::npos) return std::u16string();
        return t.substr(b, t.find_last_not_of(ws) - b + 1);
    };
    // A byte-by-byte widening, which is enough because the generated numbers are ASCII.
    const auto widen = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };

    // Every table kind is tried with and without coded records, as both change how the phone and
    // the memo are filtered.
    for (table::TableKind kind :
         {table::TableKind::Ordinary, table::TableKind::SpeedCamera, table::TableKind::Phonebook}) {
        for (bool coded : {false, true}) {
            std::string body;
            std::vector<table::PoiFields> expected;
            for (int i = 0; i < 400; ++i) {
                // The "n" and a letter start every name. A row whose checked name still comes out
                // empty is left out of the expectation, as the reader leaves it out.
                const std::u16string name = u"n" + std::u16string(1, u'A' + i % 26) + random_text();
                const std::u16string cmt = random_text();
                const std::u16string desc = random_text();
                // Phone-like and memo-like texts that the shortcut takes as
                // they are, besides the random ones.
                static const char16_t* const kPhones[] = {u"02 1234-5678", u"02  1234",
                                                          u"+49 (0) 30", u"*#06# ", u"85"};
                // Every third row uses a known phone text and every fifth row the memo "Open
                // daily", so the shortcut's direct path is exercised alongside the random texts.
                const std::u16string phone = i % 3 == 0 ? kPhones[i / 3 % 5] : cmt;
                const std::u16string memo = i % 5 == 0 ? u"Open daily" : desc;
                const std::string lat = random_number();
                const std::string lon = random_number();
                body += "<wpt lat=\"" + lat + "\" lon=\"" + lon + "\"><name>" + escape(name) +
                        "</name><cmt>" + escape(phone) + "</cmt><desc>" + escape(memo) +
                        "</desc></wpt>\n";
                // The expected row is built with the same setters the reader uses: check_name,
                // coord_value, settle_phone, phone_value and memo_value.
                const std::u16string checked = table::check_name(trim(name));
                if (checked.empty()) continue;
                table::PoiFields f;
                f.lat = table::coord_value(widen(lat), table::kAxisLatitude);
                f.lon = table::coord_value(widen(lon), table::kAxisLongitude);
                // A text that is no phone number goes to an empty memo.
                std::u16string phone_text = trim(phone), memo_text = trim(memo);
                xml::settle_phone(phone_text, memo_text, false, table::FieldCleaner(kind, !coded));
                f.text = table::RowText(
                    checked, table::phone_value(phone_text, kind),
                    coded ? std::u16string() : table::memo_value(memo_text, kind));
                expected.push_back(std::move(f));
            }
            DocumentFormatState state;
            state.kind = kind;
            state.coded_records = coded;
            const ReadResult r = read(Fmt::Gpx, wrap_gpx(body), &state);
            ASSERT_EQ(r.rc, 0);
            ASSERT_EQ(r.rows.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // Comparing row by row reports the index of the first row that differs.
                ASSERT_EQ(dump({r.rows[i]}), dump({expected[i]})) << "row " << i;
            }
        }
    }
}

// "B" is in the drop set, so its row is left out and A and C keep their order.
TEST(KmlGpx, DuplicateCheckDropsRows) {
    VectorSink sink;
    sink.drop = {u"B"};
    ReadContext ctx;
    const std::string gpx = wrap_gpx(
        "<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt><wpt lat=\"1\" lon=\"2\"><name>B</name>"
        "</wpt><wpt lat=\"3\" lon=\"4\"><name>C</name></wpt>");
    EXPECT_TRUE(read_gpx(gpx, ctx, sink).ok());
    EXPECT_EQ(dump(sink.rows), "A|2.00000|1.00000||\nC|4.00000|3.00000||\n");
}

// Damaged input returns str::kMsgFileCorrupt, and every row read before the fault is still passed
// on.
TEST(KmlGpx, DamagedInputGives14224) {
    const std::string two_good =
        placemark("<name>A</name><Point><coordinates>2,1</coordinates></Point>") +
        placemark("<name>B</name><Point><coordinates>4,3</coordinates></Point>");
    struct Case {
        const char* what;
        Fmt fmt;
        std::string image;
        std::string rows_kept;
    };
    // A mismatched end tag after the last placemark, and an unclosed placemark, still keep A and
    // B. A waypoint without lat fails the read instead of being skipped.
    const Case cases[] = {
        {"empty", Fmt::Kml, "", ""},
        {"plain text", Fmt::Gpx, "Name,Latitude,Longitude\nA,1,2\n", ""},
        {"binary", Fmt::Kml, std::string("\x00\x01\x02\xFF<\x00", 6), ""},
        {"declaration only", Fmt::Gpx, "<?xml version=\"1.0\"?>", ""},
        {"last placemark cut off", Fmt::Kml,
         "<kml><Document>" + two_good + "<Placemark><name>C</name><Point><coordinates>6,5",
         "A|2.00000|1.00000||\nB|4.00000|3.00000||\n"},
        {"placemark without end tag", Fmt::Kml,
         "<kml><Document>" + two_good + "<Placemark><name>C</name></Document></kml>",
         "A|2.00000|1.00000||\nB|4.00000|3.00000||\n"},
        {"fault after the last placemark", Fmt::Kml,
         "<kml><Document>" + two_good + "</Documen></kml>",
         "A|2.00000|1.00000||\nB|4.00000|3.00000||\n"},
        {"point without coordinates", Fmt::Kml,
         wrap_kml(two_good + placemark("<name>C</name><Point></Point>")),
         "A|2.00000|1.00000||\nB|4.00000|3.00000||\n"},
        {"waypoint without lat", Fmt::Gpx,
         wrap_gpx("<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt><wpt lon=\"2\"><name>B</name>"
                  "</wpt>"),
         "A|2.00000|1.00000||\n"},
        {"GPX cut off inside a waypoint", Fmt::Gpx,
         "<gpx><wpt lat=\"1\" lon=\"2\"><name>A</name></wpt><wpt lat=\"3\" lon=\"4\"><name>B",
         "A|2.00000|1.00000||\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = read(c.fmt, c.image);
        EXPECT_EQ(r.rc, str::kMsgFileCorrupt);
        EXPECT_EQ(dump(r.rows), c.rows_kept);
    }
}

// Every prefix must read with rc 0 or the corrupt message, and its rows must be a prefix of the
// full file's rows.
TEST(KmlGpx, DamagedCopiesOfAGoodFileAreHandled) {
    // Reading any prefix of a file must neither crash nor invent rows: the
    // rows read are always a prefix of the whole file's rows. Copies with
    // random bytes changed must read to a known result (run under ASan to
    // see reads outside the image).
    std::mt19937 rng(7);
    for (const char* name : {"sample.kml", "sample.gpx"}) {
        const Fmt fmt = std::string(name).ends_with("kml") ? Fmt::Kml : Fmt::Gpx;
        const std::string image = test::read_file(kData + name);
        ASSERT_FALSE(image.empty());
        const std::string all = dump(read(fmt, image).rows);
        // n runs from 0 up to one byte short of the whole file.
        for (std::size_t n = 0; n < image.size(); ++n) {
            const ReadResult r = read(fmt, std::string(image.substr(0, n)));
            ASSERT_TRUE(r.rc == 0 || r.rc == str::kMsgFileCorrupt) << name << " " << n;
            const std::string got = dump(r.rows);
            // compare(0, got.size(), got) == 0 means the prefix's dump is the start of the full
            // dump.
            ASSERT_EQ(all.compare(0, got.size(), got), 0) << name << " at " << n << ":\n" << got;
        }
        // Half the changed bytes come from this list of markup characters, a NUL and high bytes;
        // the other half are random bytes.
        static const char kBytes[] = "<>/\"'&;![]-?=: \n\x00\xC3\xFF";
        const std::string bytes(kBytes, sizeof kBytes - 1);
        for (int round = 0; round < 3000; ++round) {
            std::string copy = image;
            // Each copy gets 1 to 4 changed bytes.
            const int changes = 1 + static_cast<int>(rng() % 4);
            for (int i = 0; i < changes; ++i) {
                copy[rng() % copy.size()] =
                    rng() % 2 ? bytes[rng() % bytes.size()] : static_cast<char>(rng() & 0xFF);
            }
            const ReadResult r = read(fmt, copy);
            ASSERT_TRUE(r.rc == 0 || r.rc == str::kMsgFileCorrupt) << name << " round " << round;
        }
    }
}

// ---- files written by other programs ----

namespace {

std::string interop(const std::string& name) {
    return test::read_file(kInterop + name);
}

// Tests that need the interop folder skip unless its README.md exists.
bool have_interop() {
    return std::filesystem::exists(kInterop + "README.md");
}

}  // namespace

TEST(KmlGpxInterop, FilesOfOtherProgramsRead) {
    if (!have_interop()) GTEST_SKIP() << "no interop folder";
    struct Case {
        const char* file;
        std::size_t rows;
        const char* first;  // dump of the first row
    };
    // rows is the exact number of rows expected; first, when set, is a prefix of the dump of the
    // first row. A count of 0 still requires rc 0.
    const Case cases[] = {
        {"kml-points.kml", 9, "GCEBB|-87.13470|35.97203||"},
        {"xsddatetime.kml", 5, nullptr},
        {"Placemark-Track-1.kml", 0, nullptr},
        {"basecamp.gpx", 2, nullptr},
        {"geocaching.gpx", 9, nullptr},
        {"metadata.gpx", 2, nullptr},
        {"unknowntag.gpx", 0, nullptr},
        {"wptsequence.gpx", 1, nullptr},
        {"tomtom.gpx", 54, nullptr},
        {"garmin_gpi.gpx", 86, "5058ROAD|-71.12092|42.43999||ROAD CROSSING\n"},
        {"garmin_gpi_encoding.gpx", 1, "€|4.35000|50.85000||™\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string image = interop(c.file);
        ASSERT_FALSE(image.empty());
        const ReadResult r =
            read(std::string(c.file).ends_with("kml") ? Fmt::Kml : Fmt::Gpx, image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.rows.size(), c.rows);
        // Only the first strlen(c.first) characters are compared, so a case can fix just the
        // fields it names.
        if (c.first != nullptr && !r.rows.empty()) {
            EXPECT_EQ(dump({r.rows[0]}).substr(0, std::strlen(c.first)), c.first);
        }
    }
}

// Names and coordinates read from the KML must match, as a set, those listed in the companion CSV.
TEST(KmlGpxInterop, KmlPointsMatchTheirCsv) {
    if (!have_interop()) GTEST_SKIP() << "no interop folder";
    // kml-points.txt: No,Latitude,Longitude,Name,Description
    std::set<std::string> expected;
    std::istringstream csv(interop("kml-points.txt"));
    std::string line;
    // Skips the header line.
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> f;
        std::istringstream ls(line);
        // At most four cells are taken, so commas inside the description cell cannot shift the
        // name.
        for (std::string cell; f.size() < 4 && std::getline(ls, cell, ',');) f.push_back(cell);
        ASSERT_EQ(f.size(), 4u) << line;
        // Removes the first and last character, the quotes around the name cell.
        const std::string name = f[3].substr(1, f[3].size() - 2);
        // Degrees are scaled to 1e-5 units and rounded, so "35.97203" becomes 3597203, which
        // prints as "35.97203" again.
        const auto units = [](const std::string& s) {
            return table::plain_decimal8(
                static_cast<std::int32_t>(std::lround(std::stod(s) * 1e5)));
        };
        expected.insert(name + "|" + units(f[2]) + "|" + units(f[1]));
    }
    const ReadResult r = read(Fmt::Kml, interop("kml-points.kml"));
    std::set<std::string> got;
    for (const auto& f : r.rows) {
        got.insert(base::utf16_to_utf8(f.text.name()) + "|" + table::plain_decimal8(f.lon) + "|" +
                   table::plain_decimal8(f.lat));
    }
    // Nine distinct entries, as the file holds nine points.
    EXPECT_EQ(got.size(), 9u);
    EXPECT_EQ(got, expected);
}

// No name may contain U+FFFD; at least one must contain a character in U+00C0..U+00FF; and every
// row must have both coordinates.
TEST(KmlGpxInterop, AccentedNamesOfTomTomGpx) {
    if (!have_interop()) GTEST_SKIP() << "no interop folder";
    const ReadResult r = read(Fmt::Gpx, interop("tomtom.gpx"));
    ASSERT_EQ(r.rc, 0);
    // Every name must have been decoded from UTF-8 without loss.
    std::size_t accented = 0;
    for (const auto& f : r.rows) {
        const std::u16string_view n = f.text.name();
        EXPECT_EQ(n.find(u'\uFFFD'), std::u16string_view::npos);
        if (std::any_of(n.begin(), n.end(), [](char16_t c) { return c >= 0xC0 && c <= 0xFF; })) {
            ++accented;
        }
        EXPECT_NE(f.lon, table::kNoCoord);
        EXPECT_NE(f.lat, table::kNoCoord);
    }
    EXPECT_GT(accented, 0u);
}

// ---- an independent reader ----

namespace {

// "command -v" exits with 0 only when the program is found on PATH.
bool have_gpsbabel() {
    return std::system("command -v gpsbabel >/dev/null 2>&1") == 0;
}

// Splits one line of GPSBabel's unicsv output (quoted cells, "" for a quote).
std::vector<std::string> csv_cells(const std::string& line) {
    // The first cell exists from the start, so a line without commas gives one cell and an empty
    // line gives a single empty cell.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c != '\r') {
            cells.back() += c;
        }
    }
    return cells;
}

}  // namespace

// Writes GPX, converts it to CSV with the external tool, and compares names and coordinates as
// multisets.
TEST(KmlGpxInterop, GpsbabelReadsTheGpxWeWrite) {
    if (!have_gpsbabel()) GTEST_SKIP() << "gpsbabel not on PATH";
    const std::vector<table::PoiFields> rows = {
        row(u"Café \"Zürich\" & <Bar", 854169, 4737689, u"+41 44 123", u"Open <daily>"),
        row(u"台北 101", 12156450, 2503396, u"02 8101 8800"),
        row(u"South-west", -7066667, -3345000, u"", u"memo"),
        row(u"Far east", 18000000, -9000000),
        row(u"Zero", 0, 0),
        row(u"Dropped", table::kNoCoord, 100),
    };
    test::TempDir dir;
    const auto gpx = dir / "out.gpx";
    const auto csv = dir / "out.csv";
    test::write_file(gpx, write(Fmt::Gpx, rows));
    const std::string cmd =
        "gpsbabel -i gpx -f '" + gpx.string() + "' -o unicsv -F '" + csv.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    std::istringstream in(test::read_file(csv));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    const std::vector<std::string> head = csv_cells(line);
    // Gives head.size() for a missing column, which the ASSERT_LT below catches.
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
    };
    const std::size_t c_lat = column("Latitude"), c_lon = column("Longitude"),
                      c_name = column("Name");
    ASSERT_LT(std::max({c_lat, c_lon, c_name}), head.size()) << line;

    std::multiset<std::string> theirs;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r") continue;
        const std::vector<std::string> cells = csv_cells(line);
        ASSERT_LT(std::max({c_lat, c_lon, c_name}), cells.size()) << line;
        const auto units = [](const std::string& s) {
            return table::plain_decimal8(
                static_cast<std::int32_t>(std::lround(std::stod(s) * 1e5)));
        };
        theirs.insert(cells[c_name] + "|" + units(cells[c_lon]) + "|" + units(cells[c_lat]));
    }
    std::multiset<std::string> ours;
    for (const auto& f : rows) {
        if (f.lon == table::kNoCoord || f.lat == table::kNoCoord) continue;
        ours.insert(base::utf16_to_utf8(f.text.name()) + "|" + table::plain_decimal8(f.lon) + "|" +
                    table::plain_decimal8(f.lat));
    }
    EXPECT_EQ(theirs, ours);
}

// Large texts are read on two threads. The sink must see exactly what a
// reading in one go gives, in document order: every row, the duplicate check
// against the rows passed on before, the rows up to a fault, a stop, and
// progress that only grows.
TEST(KmlGpx, LargeFilesReadOnTwoThreadsInOrder) {
    // Records the rows in order, and drops a name only when dedupe is set and the name was added
    // before. It checks that progress never falls and never exceeds the total, and asks for a stop
    // once stop_after rows have arrived.
    struct OrderSink : RowSink {
        std::vector<table::PoiFields> rows;
        std::set<std::u16string> seen;
        bool dedupe = false;
        std::size_t stop_after = SIZE_MAX;
        std::uint64_t last_progress = 0;
        bool progress_ok = true;
        bool drop_duplicate(std::u16string_view name) override {
            return dedupe && seen.count(std::u16string(name)) != 0;
        }
        void add(table::PoiFields f) override {
            seen.insert(std::u16string(f.text.name()));
            rows.push_back(std::move(f));
        }
        void progress(std::uint64_t done, std::uint64_t total) override {
            progress_ok = progress_ok && done >= last_progress && done <= total;
            last_progress = done;
        }
        bool stop_requested() override { return rows.size() >= stop_after; }
    };
    // 60000 rows make both texts larger than the 4 MiB asserted below.
    const int n = 60000;
    std::vector<table::PoiFields> rows;
    for (int i = 0; i < n; ++i) {
        // Every 997th row repeats the name of the row before it.
        const int id = i % 997 == 996 ? i - 1 : i;
        const std::u16string name = u"Caf\u00e9 & " + base::utf8_to_utf16(std::to_string(id));
        // The last row has lon -17000000 + 59999 * 500 = 12999500 and lat 8000000 - 59999 * 250 =
        // -6999750, both within range.
        rows.push_back(row(name, -17000000 + i * 500, 8000000 - i * 250, u"+1 555",
                           i % 3 == 0 ? u"memo \u53f0" : u""));
    }
    const std::string gpx_plain = write(Fmt::Gpx, rows);
    const std::string kml = write(Fmt::Kml, rows);
    ASSERT_GT(kml.size(), std::size_t{4} << 20);
    // The GPX again with comments between some waypoints: they end a run of
    // neighbouring elements.
    std::string gpx;
    // Copies the text piece by piece, cutting at each "<wpt " after position at, and inserts a
    // comment before every 700th waypoint after the first.
    for (std::size_t at = 0, k = 0;;) {
        const std::size_t next = gpx_plain.find("<wpt ", at + 1);
        gpx += gpx_plain.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) break;
        if (++k % 700 == 0) gpx += "<!-- break -->";
        at = next;
    }
    ASSERT_GT(gpx.size(), std::size_t{4} << 20);

    for (Fmt fmt : {Fmt::Gpx, Fmt::Kml}) {
        const std::string& image = fmt == Fmt::Gpx ? gpx : kml;
        SCOPED_TRACE(fmt == Fmt::Gpx ? "gpx" : "kml");
        ReadContext ctx;
        // Every read in this loop shares the one ctx.
        auto run = [&](OrderSink& sink, std::string_view text) {
            return fmt == Fmt::Kml ? read_kml(text, ctx, sink) : read_gpx(text, ctx, sink);
        };
        OrderSink all;
        ASSERT_TRUE(run(all, image).ok());
        EXPECT_TRUE(dump(all.rows) == dump(rows)) << "the rows differ";
        EXPECT_TRUE(all.progress_ok);
        // The last report is at the end of the last element.
        EXPECT_GT(all.last_progress, image.size() - 64);

        OrderSink unique;
        unique.dedupe = true;
        ASSERT_TRUE(run(unique, image).ok());
        std::vector<table::PoiFields> expected;
        for (int i = 0; i < n; ++i) {
            if (i % 997 != 996) expected.push_back(rows[static_cast<std::size_t>(i)]);
        }
        EXPECT_TRUE(dump(unique.rows) == dump(expected)) << "the duplicate check differs";

        // A damaged element: every row before it, then 14224. The places
        // fall in runs read by either thread, in batches before and after.
        for (int bad : {0, 1, 40000, 40333, 45555, n - 1}) {
            SCOPED_TRACE(bad);
            std::string damaged = image;
            std::size_t at = 0;
            // The loop runs bad + 1 times, so at lands on the (bad + 1)-th occurrence, which is
            // row index bad.
            for (int k = 0; k <= bad; ++k) {
                at = damaged.find(fmt == Fmt::Gpx ? "<wpt " : "<coordinates>", at + 1);
            }
            // Puts a stray attribute into the waypoint tag, or misspells the KML coordinates tag,
            // so that this one element no longer reads.
            damaged.replace(at, fmt == Fmt::Gpx ? 5 : 13,
                            fmt == Fmt::Gpx ? "<wpt x" : "<coordinatez>");
            OrderSink cut;
            EXPECT_EQ(run(cut, damaged), Status::message(str::kMsgFileCorrupt));
            // Exactly bad rows come through, which are all the rows before the damaged one.
            ASSERT_EQ(cut.rows.size(), static_cast<std::size_t>(bad));
            EXPECT_TRUE(dump(cut.rows) ==
                        dump(std::vector<table::PoiFields>(rows.begin(), rows.begin() + bad)));
        }

        // A stop: rows from the start, some but not all, and no error.
        OrderSink stopped;
        // The reader may pass a few more rows before it sees the stop, but never all, and the ones
        // it passes must still be a prefix in order.
        stopped.stop_after = 20000;
        EXPECT_TRUE(run(stopped, image).ok());
        EXPECT_GE(stopped.rows.size(), 20000u);
        EXPECT_LT(stopped.rows.size(), static_cast<std::size_t>(n));
        EXPECT_TRUE(dump(stopped.rows) ==
                    dump(std::vector<table::PoiFields>(rows.begin(),
                                                       rows.begin() + static_cast<std::ptrdiff_t>(
                                                                          stopped.rows.size()))));
    }
}

// Every KML and GPX file at hand, and damaged and cut copies of them, read
// the same on two threads as on one (the threshold lowered to every size),
// and the same with the shortcuts for plain elements as without.
TEST(KmlGpx, TwoThreadsReadWhatOneReads) {
    // The two samples plus every .kml and .gpx file in the interop folder when it exists.
    std::vector<std::string> files = {kData + "sample.kml", kData + "sample.gpx"};
    if (std::filesystem::exists(kInterop)) {
        for (const auto& e : std::filesystem::directory_iterator(kInterop)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".kml" || ext == ".gpx") files.push_back(e.path().string());
        }
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Fmt fmt = file.ends_with(".kml") ? Fmt::Kml : Fmt::Gpx;
        const std::string whole = test::read_file(file);
        // Comments between the elements make many runs out of one.
        std::string broken = whole;
        // A comment goes before every placemark and waypoint. The search resumes 20 bytes on, past
        // the 8-byte comment and the tag it precedes.
        for (const char* tag : {"<Placemark", "<wpt "}) {
            for (std::size_t at = broken.find(tag); at != std::string::npos;
                 at = broken.find(tag, at + 20)) {
                broken.insert(at, "<!--x-->");
            }
        }
        // The whole file, the commented copy, its first two thirds, and its first 300 bytes.
        for (const std::string& image :
             {whole, broken, broken.substr(0, broken.size() * 2 / 3), broken.substr(0, 300)}) {
            // The reference is one thread without shortcuts; every split below, with shortcuts on,
            // must match its rc, rows and nameless count.
            const ReadResult parsed = read_with(fmt, image, false, SIZE_MAX);
            // One thread; two halves; many small parts.
            struct Split {
                std::size_t from, part;
            } splits[] = {{SIZE_MAX, SIZE_MAX}, {0, SIZE_MAX}, {0, 97}, {0, 1000}};
            for (const Split& split : splits) {
                const ReadResult r = read_with(fmt, image, true, split.from, split.part);
                EXPECT_EQ(parsed.rc, r.rc) << split.part;
                EXPECT_EQ(dump(parsed.rows), dump(r.rows)) << split.part;
                EXPECT_EQ(parsed.nameless, r.nameless) << split.part;
            }
        }
    }
}


// Waypoints are read straight from the markup when they have the plain
// shape; every spelling, plain or not, must read as the XML parser reads it.
TEST(KmlGpx, PlainWaypointsReadAsTheParserReadsThem) {
    // Each waypoint is read between two plain ones, once as the parser reads it and once with the
    // shortcut. The list covers plain shapes and every deviation: order, quoting, case, prefixes,
    // references, CDATA, control bytes, broken markup, and values longer than sixteen bytes.
    const char* waypoints[] = {
        R"(<wpt lat="52.5" lon="13.4"><name>Plain</name><cmt>+49 30</cmt><desc>Memo</desc></wpt>)",
        "<wpt lat='52.5' lon='13.4' ele=\"3\">\n  <name> Spaced </name>\n  <desc>a\tb\nc</desc>\n</wpt>",
        R"(<wpt lon="13.4" lat="52.5" ><name>Order</name ></wpt >)",
        R"(<wpt lat="52.5" lon="13.4"/>)",
        R"(<wpt lat="52.5"><name>No lon</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name/></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name></name><name>Second</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name>   </name></wpt>)",
        R"(<wpt lat="1" lat="2" lon="3" LON="4"><NAME>Twice</NAME></wpt>)",
        R"(<gpx:wpt gpx:lat="52.5" gpx:lon="13.4"><gpx:name>Prefixed</gpx:name></gpx:wpt>)",
        R"(<WPT LAT="52.5" LON="13.4"><Name>Upper</Name><CMT>1</CMT></WPT>)",
        R"(<wpt lat="52.5" lon="13.4"><name>Caf&eacute; &amp; Bar</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name>Ref &#x53f0;</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name><![CDATA[C <b>x</b>]]></name></wpt>)",
        "<wpt lat=\"52.5\" lon=\"13.4\"><name>CR\r\nLF</name><desc>x\ry</desc></wpt>",
        "<wpt lat=\"52.5\r\n\" lon=\"\t13.4\"><name>Spaced attributes</name></wpt>",
        R"(<wpt lat="5&#50;.5" lon="13.4"><name>Reference in a value</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><!-- c --><name>Comment</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><?pi x?><name>Instruction</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><link href="x"><text>t</text></link><name>Nested</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name lang="de">Attribute</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4">loose text<name>Mixed</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name>Gt > here</name><cmt>a]]>b</cmt></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><extensions><x:a>1</x:a></extensions><name>Ext</name></wpt>)",
        R"(<wpt lat="-0.000005" lon="179.999995"><name>Edges</name></wpt>)",
        R"(<wpt lat="91" lon="13.4"><name>Out of range</name></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name>A|B>C</name><cmt>phone (x)</cmt></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name>Wrong end</nam></wpt>)",
        R"(<wpt lat="52.5" lon="13.4"><name>Unclosed</name>)",
        R"(<wpt lat="52.5" lon="13.4"<name>Broken tag</name></wpt>)",
        R"(<wpt lat="52.5"lon="13.4"><name>No blank</name></wpt>)",
        R"(<wpt lat = "52.5" lon="13.4"><name>Blanks at =</name></wpt>)",
        R"(<wpt lat="52.5 lon="13.4"><name>Open quote</name></wpt>)",
        "<wpt lat=\"52.5\" lon=\"13.4\"><name>Nul\x01 and \x7f</name></wpt>",
        "<wpt lat=\"52.5\" lon=\"13.4\"><name>\xC3\xA9t\xC3\xA9 \xE5\x8F\xB0 \xFF bad</name></wpt>",
        // Attribute values longer than a block of sixteen bytes, ending or
        // broken beyond it.
        R"(<wpt lat="52.50000000000000000001" lon="13.400000000000000000000000001"><name>Long</name></wpt>)",
        R"(<wpt lat="52.500000000000000000&#49;" lon="13.4"><name>Late reference</name></wpt>)",
        "<wpt lat=\"52.500000000000000000\x01\" lon=\"13.4\"><name>Late control</name></wpt>",
        R"(<wpt lat="52.5" lon="13.400000000000000000<"><name>Late markup</name></wpt>)",
        R"(<wpt lat='52.5000000000000000"0' lon='13.4'><name>Other quote inside</name></wpt>)",
    };
    const std::string plain =
        R"(<wpt lat="1.5" lon="2.5"><name>Before</name></wpt>)"
        "\n";
    const std::string after =
        "\n"
        R"(<wpt lat="3.5" lon="4.5"><name>After</name></wpt>)";
    for (const char* w : waypoints) {
        SCOPED_TRACE(w);
        // The plain waypoints before and after show that a misread in between would also disturb
        // its neighbours.
        const std::string image = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n" + plain + w +
                                  after + "\n</gpx>\n";
        // Both reads use one thread and differ only in the shortcut.
        const ReadResult parsed = read_with(Fmt::Gpx, image, false, SIZE_MAX);
        const ReadResult direct = read_with(Fmt::Gpx, image, true, SIZE_MAX);
        EXPECT_EQ(parsed.rc, direct.rc);
        EXPECT_EQ(dump(parsed.rows), dump(direct.rows));
        // Alone as the root, and cut short.
        for (const std::string& alone : {std::string(w), std::string(w).substr(0, 20)}) {
            EXPECT_EQ(read_with(Fmt::Gpx, alone, false, SIZE_MAX).rc,
                      read_with(Fmt::Gpx, alone, true, SIZE_MAX).rc);
        }
    }
    // The plain shape is taken as it is: fields and the rows around.
    const ReadResult r = read_with(
        Fmt::Gpx,
        "<gpx>" + plain + std::string(waypoints[0]) + "<wpt lat='1' lon='2'><name>x</name></wpt></gpx>",
        true, SIZE_MAX);
    // rows[1] is waypoints[0]: 52.5 degrees gives 5250000 and 13.4 gives 1340000.
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.rows[1].text.name(), u"Plain");
    EXPECT_EQ(r.rows[1].text.phone(), u"+49 30");
    EXPECT_EQ(r.rows[1].text.memo(), u"Memo");
    EXPECT_EQ(r.rows[1].lon, 1340000);
    EXPECT_EQ(r.rows[1].lat, 5250000);
}

// The helper thread starts at the first waypoint from the middle of the
// text on, taking it to lie directly inside the root. Where that is wrong (the
// middle falls in a comment, a CDATA section, an attribute value, a nested
// element, or the root closes by another name) the rows and the answer are
// still those of one thread.
TEST(KmlGpx, SecondThreadStartsAnywhere) {
    const std::string wpt = R"(<wpt lat="1.5" lon="2.5"><name>W</name></wpt>)";
    const std::string inner = R"(<wpt lat="9" lon="9"><name>Inner</name></wpt>)";
    // Each middle holds waypoint text that does not lie directly inside the root: in a comment,
    // CDATA, an attribute value or a nested element. One middle holds two direct waypoints as a
    // control.
    const std::string middles[] = {
        "<!-- " + inner + inner + " -->",
        "<![CDATA[" + inner + inner + "]]>",
        "<metadata desc='" + inner + inner + "'/>",
        "<extensions>" + inner + inner + "</extensions>",
        "<rte>" + inner + inner + "</rte>",
        inner + inner,
        "<wpt lat='1' lon='2'><name>Outer</name>" + inner + inner + "</wpt>",
    };
    // A proper close, a close by another name, no close at all, and a close followed by a stray
    // waypoint.
    const std::string ends[] = {"</gpx>\n", "</gpy>\n", "", "</gpx><wpt lat='1' lon='1'/>"};
    // The root closing part way, by its name or another, with more
    // waypoints in a second element after it: small parts start there too.
    {
        std::string rows;
        for (int i = 0; i < 30; ++i) rows += wpt + "\n";
        for (const char* close : {"</gpx>", "</gpy>"}) {
            SCOPED_TRACE(close);
            // Thirty waypoints, the root closing, then thirty more inside a second element <x>.
            const std::string image = "<gpx>\n" + rows + close + "<x>\n" + rows + "</x>\n";
            const ReadResult one = read_with(Fmt::Gpx, image, false, SIZE_MAX);
            // Parts of 53 and 211 bytes put many part starts after the close.
            for (std::size_t part : {SIZE_MAX, std::size_t{53}, std::size_t{211}}) {
                const ReadResult parts = read_with(Fmt::Gpx, image, true, 0, part);
                EXPECT_EQ(one.rc, parts.rc) << part;
                EXPECT_EQ(dump(one.rows), dump(parts.rows)) << part;
            }
        }
    }
    for (const std::string& middle : middles) {
        for (const std::string& end : ends) {
            SCOPED_TRACE(middle + " ... " + end);
            std::string left = "<gpx>\n", right;
            for (int i = 0; i < 30; ++i) {
                left += wpt + "\n";
                right += wpt + "\n";
            }
            right += end;
            // The middle of the text falls just inside `middle`.
            const std::size_t pad =
                left.size() + middle.size() / 3 > right.size() + middle.size() * 2 / 3
                    ? left.size() + middle.size() / 3 - right.size() - middle.size() * 2 / 3
                    : 0;
            const std::string image = left + middle + right + std::string(pad, ' ');
            // The one-thread read without shortcuts is the reference for every two-thread read
            // below.
            const ReadResult one = read_with(Fmt::Gpx, image, false, SIZE_MAX);
            for (bool shortcuts : {false, true}) {
                // Two halves, and parts small enough for many starts to
                // fall inside `middle` too.
                for (std::size_t part : {SIZE_MAX, std::size_t{53}, std::size_t{211}}) {
                    // From 0, every size reads on two threads.
                    const ReadResult two = read_with(Fmt::Gpx, image, shortcuts, 0, part);
                    EXPECT_EQ(one.rc, two.rc) << part;
                    EXPECT_EQ(dump(one.rows), dump(two.rows)) << part;
                }
            }
        }
    }
}
