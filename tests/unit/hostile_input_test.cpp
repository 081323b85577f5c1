// Hostile input for every reader and parser: records, lengths and nesting
// that point past the end, zero lengths, deep nesting, invalid UTF-8 and
// UTF-16, huge counts. Each is refused with the reader's message or read as
// far as it is whole, never followed past the end; rows read before a fault
// stay. The small files are in tests/data/regressions (the fuzz targets run
// them as seeds too); large inputs are built here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "device/device_text.h"
#include "formats/convert.h"
#include "formats/delimited.h"
#include "formats/favourites.h"
#include "formats/gpi.h"
#include "formats/gpx.h"
#include "formats/kml.h"
#include "formats/mapped_input.h"
#include "formats/ov2.h"
#include "formats/xml_elements.h"
#include "formats/xml_text.h"
#include "table/clipboard.h"
#include "table/coord_text.h"
#include "table/document.h"
#include "table/edit_commands.h"
#include "table/field_setters.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;
namespace fs = std::filesystem;
using table::kNoCoord;
using table::PoiFields;

namespace {

const std::string kRegressions = std::string(ORVANE_TEST_DATA) + "/regressions/";

class CollectSink : public RowSink {
  public:
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(PoiFields f) override {
        EXPECT_FALSE(f.text.name().empty());
        EXPECT_LE(f.text.name().size(), table::kMaxNameChars);
        EXPECT_LE(f.text.memo().size(), table::kMaxMemoChars);
        EXPECT_TRUE(f.lon == kNoCoord ||
                    (f.lon >= -table::kMaxLongitudeUnits && f.lon <= table::kMaxLongitudeUnits));
        EXPECT_TRUE(f.lat == kNoCoord ||
                    (f.lat >= -table::kMaxLatitudeUnits && f.lat <= table::kMaxLatitudeUnits));
        rows.push_back(std::move(f));
    }
    std::vector<PoiFields> rows;
};

using Reader = std::function<Status(std::string_view, ReadContext&, RowSink&)>;

struct Read {
    int rc = -1;
    std::vector<PoiFields> rows;
};

Read read(const Reader& reader, std::string_view image, Codec codec = Codec::Ov2,
          Mode mode = Mode::Open) {
    DocumentFormatState state;
    ReadContext ctx;
    ctx.mode = mode;
    ctx.format = Format{codec};
    ctx.state = &state;
    CollectSink sink;
    Read r;
    r.rc = reader(image, ctx, sink).message_id();
    r.rows = std::move(sink.rows);
    return r;
}

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string simple_record(const std::string& name, std::int32_t lon = 12150000,
                          std::int32_t lat = 2500000) {
    const std::string body =
        le32(static_cast<std::uint32_t>(lon)) + le32(static_cast<std::uint32_t>(lat)) + name + '\0';
    return '\x02' + le32(static_cast<std::uint32_t>(5 + body.size())) + body;
}

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

const Reader kOv2 = read_ov2;
const Reader kGpi = read_gpi;
const Reader kKml = read_kml;
const Reader kGpx = read_gpx;
const Reader kComma = read_comma;
const Reader kTab = read_tab;
const Reader kPhonebook = read_phonebook;
const Reader kFavourites = [](std::string_view image, ReadContext& ctx, RowSink& sink) {
    return read_favourites(image, ctx, sink);
};

}  // namespace

// The regression files: what each reader answers, and the rows it keeps.
TEST(HostileInput, RegressionFiles) {
    struct Case {
        const char* file;
        Reader reader;
        int rc;
        std::size_t rows;
    } cases[] = {
        // A waypoint record whose length (0x7FFFFFF0) points far past the end:
        // refused, the two waypoints before it stay.
        {"gpi_record_past_end.gpi", kGpi, str::kMsgFileCorrupt, 2},
        // The header's description text is 65535 bytes long in a 2 KiB file.
        {"gpi_header_text_past_end.gpi", kGpi, str::kMsgFileCorrupt, 0},
        // A skipper record whose block length (0x7FFFFFF0) runs past the end:
        // the length only bounds the block, which ends with the file; the
        // record inside it is read.
        {"ov2_skipper_past_end.ov2", kOv2, 0, 2},
        // A simple record of 65536 bytes in a file of 39.
        {"ov2_length_past_end.ov2", kOv2, str::kMsgFileCorrupt, 1},
        // Elements opened and never closed before the end of the file.
        {"kml_unclosed_nesting.kml", kKml, str::kMsgFileCorrupt, 1},
        {"gpx_unclosed_nesting.gpx", kGpx, str::kMsgFileCorrupt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string image = test::read_file(kRegressions + c.file);
        ASSERT_FALSE(image.empty());
        const Read r = read(c.reader, image);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.rows.size(), c.rows);
        // The same with Import against an ordinary document.
        EXPECT_EQ(read(c.reader, image, Codec::Ov2, Mode::Import).rc, c.rc);
    }
}

// Every prefix of every regression and sample file: a truncated record is
// refused or ignored, never read past the end (the sanitizer build checks).
TEST(HostileInput, EveryTruncationOfTheRegressionFiles) {
    const std::pair<const char*, Reader> files[] = {
        {"regressions/gpi_record_past_end.gpi", kGpi},
        {"gpi/sample.gpi", kGpi},
        {"regressions/ov2_skipper_past_end.ov2", kOv2},
        {"regressions/kml_unclosed_nesting.kml", kKml},
        {"kml_gpx/sample.kml", kKml},
        {"kml_gpx/sample.gpx", kGpx},
    };
    for (const auto& [file, reader] : files) {
        SCOPED_TRACE(file);
        const std::string image = test::read_file(std::string(ORVANE_TEST_DATA) + "/" + file);
        ASSERT_FALSE(image.empty());
        for (std::size_t n = 0; n < image.size(); ++n) {
            // A heap copy of exactly n bytes, so that a read past it is caught.
            const std::unique_ptr<char[]> cut(new char[n + 1]);
            std::copy(image.data(), image.data() + n, cut.get());
            const int rc = read(reader, std::string_view(cut.get(), n)).rc;
            EXPECT_TRUE(rc == 0 || rc == str::kMsgFileCorrupt || rc == str::kMsgFileUnreadable)
                << "at " << n << ": " << rc;
        }
    }
}

TEST(HostileInput, Ov2ZeroAndHugeLengthsAndDeepSkippers) {
    const std::string kept = simple_record("Kept");
    // A deleted record of length 0 would never advance; length 0xFFFFFFFF
    // would wrap a 32-bit position.
    EXPECT_EQ(read(kOv2, kept + std::string(5, '\0')).rc, str::kMsgFileCorrupt);
    EXPECT_EQ(read(kOv2, kept + "\x02\xFF\xFF\xFF\xFF" + std::string(16, 'x')).rc,
              str::kMsgFileCorrupt);
    // 100000 skippers each holding the rest of the file: walked, not recursed.
    const std::size_t depth = 100000;
    std::string nested;
    nested.reserve(depth * 21 + kept.size());
    for (std::size_t i = 0; i < depth; ++i) {
        const std::uint32_t rest = static_cast<std::uint32_t>((depth - i) * 21 + kept.size());
        nested +=
            '\x01' + le32(rest) + le32(12200000) + le32(2600000) + le32(12100000) + le32(2400000);
    }
    nested += kept;
    const Read r = read(kOv2, nested);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.rows.size(), 1u);
    // Invalid UTF-16 in the memo (lone surrogates) and an odd byte in a
    // 16-bit name: read, the row is kept.
    const std::string body = le32(100) + le32(200) + ">>" + std::string("\x41\x21\x42", 3) + '\0' +
                             std::string("\x00\xD8\x41\x00\x00\xDC", 6);
    const Read odd = read(kOv2, '\x02' + le32(static_cast<std::uint32_t>(5 + body.size())) + body);
    EXPECT_EQ(odd.rc, 0);
    EXPECT_EQ(odd.rows.size(), 1u);
}

TEST(HostileInput, GpiZeroLengthsAndGarbageCodePage) {
    std::string image = test::read_file(std::string(ORVANE_TEST_DATA) + "/gpi/sample.gpi");
    ASSERT_GT(image.size(), 300u);
    const std::size_t baseline = read(kGpi, image).rows.size();
    ASSERT_GT(baseline, 2u);
    // Too short for the header, and no signature.
    EXPECT_EQ(read(kGpi, image.substr(0, 70)).rc, str::kMsgFileCorrupt);
    std::string unsigned_image = image;
    unsigned_image[8] = 'X';
    EXPECT_EQ(read(kGpi, unsigned_image).rc, str::kMsgFileUnreadable);
    // The header shift at its largest: the POI mark lies past the end.
    std::string shifted = image;
    shifted[22] = '\xFF';
    shifted[23] = '\xFF';
    EXPECT_EQ(read(kGpi, shifted).rc, str::kMsgFileUnreadable);
    // A code page number no code page has: the texts read as Latin-1.
    std::string garbage_cp = image;
    garbage_cp.replace(46, 4, "\xFF\xFF\xFF\x7F");
    EXPECT_EQ(read(kGpi, garbage_cp).rows.size(), baseline);
    // The waypoint at 282 with length 0: too short to hold a name, so no
    // row; the scan goes on with the next record.
    std::string zero = image;
    zero.replace(282 + 4, 4, le32(0));
    const Read z = read(kGpi, zero);
    EXPECT_EQ(z.rc, 0);
    EXPECT_EQ(z.rows.size(), baseline - 1);
    // A name length past its record: no row for that waypoint.
    std::string long_name = image;
    long_name.replace(282 + 29, 2, "\xFF\x7F");
    EXPECT_EQ(read(kGpi, long_name).rows.size(), baseline - 1);
}

TEST(HostileInput, XmlDeepNestingAndBadText) {
    // 200000 nested elements inside a placemark, closed again: parsed
    // without recursion, the placemark is read.
    const std::size_t depth = 200000;
    const std::string deep =
        "<kml><Placemark><name>Deep</name><Point><coordinates>1,2"
        "</coordinates></Point>" +
        repeat("<a>", depth) + repeat("</a>", depth) + "</Placemark></kml>";
    Read r = read(kKml, deep);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.rows.size(), 1u);
    // The same depth never closed.
    EXPECT_EQ(read(kKml, "<kml>" + repeat("<Folder>", depth)).rc, str::kMsgFileCorrupt);
    EXPECT_EQ(read(kGpx, "<gpx>" + repeat("<wpt lat='1' lon='2'>", depth)).rc,
              str::kMsgFileCorrupt);
    // An end tag that does not match: refused, the placemark before stays.
    r = read(kKml,
             "<kml><Placemark><name>A</name><Point><coordinates>1,2</coordinates></Point>"
             "</Placemark><Folder></Document></kml>");
    EXPECT_EQ(r.rc, str::kMsgFileCorrupt);
    EXPECT_EQ(r.rows.size(), 1u);
    // Nothing but text, an empty image, a comment that never ends.
    for (const char* image : {"", "just text", "<kml><!-- open", "<gpx><![CDATA[x"}) {
        SCOPED_TRACE(image);
        EXPECT_EQ(read(kKml, image).rc, str::kMsgFileCorrupt);
        EXPECT_EQ(read(kGpx, image).rc, str::kMsgFileCorrupt);
    }
    // Invalid UTF-8 in a name: read, with replacement characters.
    r = read(kGpx, "<gpx><wpt lat='1' lon='2'><name>a\xFF\xC0z\xED\xA0\x80</name></wpt></gpx>");
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].text.name().substr(0, 2), u"a\uFFFD");
    // UTF-16 with a lone surrogate and an odd last byte.
    std::u16string wide = u"<gpx><wpt lat='1' lon='2'><name>b";
    wide += char16_t{0xD800};
    wide += u"</name></wpt></gpx>";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    r = read(kGpx, bytes + "x");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.rows.size(), 1u);
    // Entities declared in a document type are not expanded (no "billion
    // laughs"): the name holds the reference as it is, or nothing.
    const std::string laughs =
        "<!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<gpx><wpt lat='1' lon='2'><name>x&c;</name></wpt></gpx>";
    r = read(kGpx, laughs);
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_LE(r.rows[0].text.name().size(), 8u);
}

TEST(HostileInput, DelimitedTextLongLinesAndBadEncodings) {
    // A 1 MiB line without a break, an unterminated quote, lone bytes.
    const std::string long_line = "1.5,2.5,\"" + std::string(1 << 20, 'n') + "\"\r\n3,4,Short\r\n";
    Read r = read(kComma, long_line, Codec::Csv);
    EXPECT_EQ(r.rc, 0);
    for (const PoiFields& f : r.rows) EXPECT_LE(f.text.name().size(), table::kMaxNameChars);
    r = read(kComma, "1,2,\"never closed\n3,4,\"after\"\n", Codec::Csv);
    EXPECT_EQ(r.rc, 0);
    // Invalid UTF-8 is read in the ANSI code page; UTF-16 with an odd last
    // byte and lone surrogates is read without the odd byte.
    r = read(kComma, "1,2,\"caf\xE9 \xC0\xAF\"\n", Codec::Csv);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.rows.size(), 1u);
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"Name\t1\t2\r\nLone\xD800\t3\t4\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    r = read(kTab, utf16 + "z", Codec::Tab);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.rows.size(), 2u);
    // A phonebook of one quote, and one line of 100000 bytes: the name is
    // cut to a cell's length.
    EXPECT_EQ(read(kPhonebook, "\"", Codec::Phonebook).rc, 0);
    r = read(kPhonebook, "\"" + std::string(100000, 'x') + "\",\"1\"\n", Codec::Phonebook);
    EXPECT_EQ(r.rc, 0);
    for (const PoiFields& f : r.rows) EXPECT_EQ(f.text.name().size(), table::kMaxNameChars);
    // Nothing at all.
    for (const Reader& reader : {kComma, kTab, kPhonebook}) {
        r = read(reader, "", Codec::Csv);
        EXPECT_EQ(r.rc, 0);
        EXPECT_TRUE(r.rows.empty());
    }
}

TEST(HostileInput, FavouritesHopsPastTheEnd) {
    // An entry whose hop points past the end ends the scan; a hop before
    // the start is no entry; a name length byte below 27 (no name) is none.
    std::string entry = std::string("\x04\x00\x03\x00\x00\x00\x08\x00", 8) + le32(100) + le32(200) +
                        std::string("\x08\x00", 2) + std::string(8, 'x');
    const std::string past_end = entry + "\x7F" + std::string(3, '\0');
    const std::string before_start = entry + "\x80" + std::string(40, '\0');
    std::string no_name = entry + "\x1B";  // hop 27 to itself... then length 0
    no_name += std::string(40, '\x1A');
    for (const std::string& image : {past_end, before_start, no_name, std::string(29, '\x04')}) {
        const Read r = read(kFavourites, image, Codec::Favourites);
        EXPECT_EQ(r.rc, 0);
        EXPECT_TRUE(r.rows.empty());
    }
}

TEST(HostileInput, ClipboardHugeCountsAndLengths) {
    // A count of 2^31 - 1 in a payload of 4 bytes, a negative count, a length
    // past the end, a negative length: refused, nothing allocated for them.
    const std::string refused[] = {
        le32(0x7FFFFFFF),
        le32(0xFFFFFFFF),
        le32(1) + le32(0x7FFFFFFF) + le32(1) + le32(1) + le32(1) + le32(1) + std::string(10, 'a'),
        le32(1) + le32(0x80000000) + le32(1) + le32(1) + le32(1) + le32(1) + std::string(10, 'a'),
        le32(0x7FFFFFFF) + repeat(le32(0), 5 * 1000),
    };
    for (const std::string& bytes : refused) {
        EXPECT_FALSE(table::decode_records(bytes).has_value());
        EXPECT_FALSE(table::decode_sibling_records(bytes).has_value());
    }
    // Records of zero lengths decode to empty texts; paste leaves them out.
    const std::string empties = le32(3) + repeat(le32(0), 15);
    const auto records = table::decode_records(empties);
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(records->size(), 3u);
    table::Document doc;
    table::MemoryClipboard clipboard;
    clipboard.data[std::string(table::kMimePoi)] = empties;
    const table::PasteResult pasted = table::paste_rows(
        doc, clipboard, false, [](std::u16string_view) { return base::DuplicateChoice::Keep; });
    EXPECT_EQ(pasted.pasted, 0);
    EXPECT_TRUE(doc.table().empty());
}

TEST(HostileInput, TextParsersTakeAnything) {
    // The coordinate parser: a megabyte of digits, lone surrogates, NULs.
    const std::u16string digits(1 << 20, u'9');
    EXPECT_FALSE(table::parse_user_units(digits, table::kAxisLongitude).has_value());
    const std::u16string odd = std::u16string(u"12") + char16_t{0xDC00} + u'\0' + u"5";
    EXPECT_FALSE(table::parse_user_units(odd, table::kAxisLatitude).has_value());
    // Device names: '}' with digits cut off at the end, every alphabet digit.
    EXPECT_EQ(device::decode_device_name(u"a/}ZZ"), u"a/}ZZ");
    EXPECT_EQ(device::decode_device_name(u"}}}}").size(), 1u);
    EXPECT_EQ(device::decode_device_text(">>\x01"), u"");
    // The settings store: a megabyte line, NULs, lines of nothing but '['.
    base::IniStore ini;
    ini.parse(std::string(1 << 20, '[') + "\n" + std::string("k=\0v\n", 5) + "[\n=\n");
    EXPECT_EQ(ini.sections().size(), 2u);
}

// Found by the INI fuzz target: lines ending in CR CR LF, and texts whose
// first line starts with a byte-order mark after another mark, blanks, a CR
// or empty lines, read the same after writing back.
TEST(HostileInput, IniFuzzFindingsAreStable) {
    for (const char* file :
         {"ini_cr_line_ends.ini", "ini_double_bom.ini", "ini_bom_after_blank.ini",
          "ini_cr_before_bom.ini", "ini_blank_lines_before_bom.ini"}) {
        SCOPED_TRACE(file);
        base::IniStore ini;
        ini.parse(test::read_file(kRegressions + file));
        const std::string once = ini.serialize();
        base::IniStore again;
        again.parse(once);
        EXPECT_EQ(again.serialize(), once);
    }
}

// ---------------------------------------------------------------------------
// Long runs of the characters the markup scan looks at. Large KML and GPX
// texts are read in parts whose starts are looked for from points inside
// such runs; each must cost its length, not its square.

namespace {

// The image read in parts on two threads (from every size, in parts of
// `part` bytes) and on one: both readings' answer and rows.
struct TwoReadings {
    Read parts;
    Read one;
};
TwoReadings read_both_ways(const Reader& reader, std::string_view image, Codec codec,
                           std::size_t part) {
    TwoReadings both;
    for (const bool two : {true, false}) {
        ReadTuning tuning;
        tuning.two_threads_from = two ? 0 : std::size_t(-1);
        tuning.part_bytes = part;
        DocumentFormatState state;
        ReadContext ctx;
        ctx.mode = Mode::Open;
        ctx.format = Format{codec};
        ctx.state = &state;
        ctx.tuning = &tuning;
        CollectSink sink;
        Read& r = two ? both.parts : both.one;
        r.rc = reader(image, ctx, sink).message_id();
        r.rows = std::move(sink.rows);
    }
    return both;
}

std::string xml_with_run(bool kml, std::string_view run, std::string_view place) {
    const std::string quote = run.find('"') != std::string_view::npos ? "'" : "\"";
    std::string mid;
    if (kml) {
        if (place == "cdata") {
            mid = "<Placemark><name>B</name><description><![CDATA[" + std::string(run) +
                  "]]></description></Placemark>";
        } else if (place == "text") {
            mid = "<Placemark><name>B</name><description>" + std::string(run) +
                  "</description></Placemark>";
        } else if (place == "attribute") {
            mid =
                "<Placemark id=" + quote + std::string(run) + quote + "><name>B</name></Placemark>";
        } else {
            mid = std::string(run);
        }
        return "<?xml version=\"1.0\"?><kml><Document><Placemark><name>A</name><Point>"
               "<coordinates>1,2</coordinates></Point></Placemark>" +
               mid +
               "<Placemark><name>C</name><Point><coordinates>3,4</coordinates></Point>"
               "</Placemark></Document></kml>";
    }
    if (place == "cdata") {
        mid = "<wpt lat='1' lon='2'><name>B</name><desc><![CDATA[" + std::string(run) +
              "]]></desc></wpt>";
    } else if (place == "text") {
        mid = "<wpt lat='1' lon='2'><name>B</name><desc>" + std::string(run) + "</desc></wpt>";
    } else if (place == "attribute") {
        mid =
            "<wpt lat='1' lon='2' x=" + quote + std::string(run) + quote + "><name>B</name></wpt>";
    } else {
        mid = std::string(run);
    }
    return "<?xml version=\"1.0\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>A</name></wpt>" + mid +
           "<wpt lat=\"3\" lon=\"4\"><name>C</name></wpt></gpx>";
}

}  // namespace

TEST(HostileInput, XmlLongRunsOfMarkupCharacters) {
    // Runs of a mebibyte: '<', '&', quotes, comments and CDATA sections
    // opened again and again, processing instructions, start tags without
    // an end and the wanted element's own start tag, in a CDATA section, in
    // element text, in an attribute value and between the elements. Read in
    // parts of 64 KiB on two threads they give what one thread gives: the
    // first element, and the answer the markup deserves.
    const std::size_t kRun = std::size_t{1} << 20;
    for (const bool kml : {true, false}) {
        const std::string wanted = kml ? "<Placemark" : "<wpt";
        for (const std::string& unit :
             {std::string("<"), std::string("&"), std::string("\""), std::string("'"),
              std::string("<!--"), std::string("<![CDATA["), std::string("<?"), wanted}) {
            const std::string run = repeat(unit, kRun / unit.size());
            for (const char* place : {"cdata", "text", "attribute", "between"}) {
                SCOPED_TRACE(testing::Message() << (kml ? "kml " : "gpx ") << unit << " " << place);
                const std::string image = xml_with_run(kml, run, place);
                const TwoReadings r = read_both_ways(kml ? kKml : kGpx, image,
                                                     kml ? Codec::Kml : Codec::Gpx, 64 << 10);
                EXPECT_TRUE(r.one.rc == 0 || r.one.rc == str::kMsgFileCorrupt) << r.one.rc;
                EXPECT_EQ(r.parts.rc, r.one.rc);
                ASSERT_EQ(r.parts.rows.size(), r.one.rows.size());
                ASSERT_GE(r.one.rows.size(), 1u);
                EXPECT_EQ(r.one.rows[0].text.name(), u"A");
                for (std::size_t i = 0; i < r.one.rows.size(); ++i) {
                    EXPECT_EQ(r.parts.rows[i].text.name(), r.one.rows[i].text.name());
                }
            }
        }
    }
}

TEST(HostileInput, XmlFileOfFiveMegabytesWithACdataSectionOfLessThanSigns) {
    // A valid KML file above the size read on two threads (default
    // settings), whose second placemark's description is five million '<'
    // in a CDATA section: read whole.
    const std::string image = xml_with_run(true, std::string(5000000, '<'), "cdata");
    const Read r = read(kKml, image, Codec::Kml);
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.rows.size(), 2u);  // the one without coordinates is left out
    EXPECT_EQ(r.rows[1].text.name(), u"C");
}

TEST(HostileInput, XmlEntityDecodingOfLongAmpersandRuns) {
    // The HTML in a CDATA description is decoded; a run of '&' without ';'
    // is kept as it is, and the references after it are decoded.
    const std::string run(std::size_t{8} << 20, '&');
    std::string out;
    xml::append_unescaped(out, run + "&amp;&#x41;");
    EXPECT_EQ(out.size(), run.size() + 2);
    EXPECT_EQ(out.substr(out.size() - 3), "&&A");
}

// ---------------------------------------------------------------------------
// A file that shrinks while it is read (rewritten by another program, or on a
// device taken away): the read error, no crash, no output left behind.

TEST(HostileInput, FileShrinkingWhileConvertedGivesTheReadError) {
    test::TempDir dir;
    // Six megabytes of waypoints (read on two threads) and of OV2 records.
    std::string gpx = "<?xml version=\"1.0\"?><gpx>";
    std::string ov2;
    for (int i = 0; gpx.size() < (std::size_t{6} << 20); ++i) {
        const std::string n = std::to_string(i);
        gpx +=
            "<wpt lat=\"1." + n + "\" lon=\"2." + n + "\"><name>Waypoint " + n + "</name></wpt>\n";
    }
    gpx += "</gpx>";
    for (int i = 0; ov2.size() < (std::size_t{6} << 20); ++i) {
        ov2 += simple_record("Point " + std::to_string(i));
    }
    const Format gpx_file{Codec::Gpx}, csv_utf8{Codec::Csv, Encoding::Utf8}, kml_file{Codec::Kml},
        ov2_file{Codec::Ov2};
    struct C {
        const char* in;
        Format in_format;
        Format out_format;
        bool skip_empty;  // with a text output: every row kept, then written
    } cases[] = {
        {"in.gpx", gpx_file, csv_utf8, false},  // streamed
        {"in.gpx", gpx_file, ov2_file, false},  // OV2 records made while reading
        {"in.gpx", gpx_file, kml_file, true},   // kept
        {"in.ov2", ov2_file, gpx_file, false},  // streamed
        {"in.ov2", ov2_file, ov2_file, false},  // kept
    };
    test::write_file(dir / "out", "old");
    for (const C& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out_format);
        const fs::path in = dir / c.in;
        test::write_file(in, std::string_view(c.in).ends_with(".gpx") ? gpx : ov2);
        ConvertOptions options;
        options.skip_empty = c.skip_empty;
        bool cut = false;
        options.while_reading = [&](std::uint64_t done) {
            if (!cut && done >= (std::size_t{1} << 20)) {
                cut = true;
                ASSERT_EQ(::truncate(in.c_str(), 4096), 0);
            }
        };
        base::FileUi ui;
        const ConvertResult r =
            convert_file(in, c.in_format, dir / "out", c.out_format, options, ui);
        EXPECT_TRUE(cut);
        EXPECT_EQ(r.message, Status::message(str::kMsgCannotReadFile));
        EXPECT_TRUE(r.input_error);
        EXPECT_FALSE(r.written);
        EXPECT_TRUE(test::read_file(dir / "out") == "old") << "the old output changed";
        std::size_t files = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
        EXPECT_EQ(files, 2u);  // the input and the old output: no temporary
        fs::remove(in);
    }
    // The same file left whole converts.
    test::write_file(dir / "in.gpx", gpx);
    base::FileUi ui;
    const ConvertResult r = convert_file(dir / "in.gpx", gpx_file, dir / "out", csv_utf8, {}, ui);
    EXPECT_TRUE(r.message.ok()) << r.message;
}

TEST(HostileInput, FaultsOutsideTheInputsStillEndTheProgram) {
    // With an input mapped (and the handler in place), a file mapped by
    // other code that shrinks is a fault the handler does not take.
    test::TempDir dir;
    const fs::path path = dir / "other.bin";
    test::write_file(dir / "in.bin", std::string(1 << 16, 'x'));
    test::write_file(path, std::string(1 << 20, 'x'));
    EXPECT_DEATH(
        {
            MappedInput in;
            if (in.open(dir / "in.bin") != 0) std::abort();
            const int fd = ::open(path.c_str(), O_RDONLY);
            const auto* p = static_cast<const volatile char*>(
                ::mmap(nullptr, 1 << 20, PROT_READ, MAP_PRIVATE, fd, 0));
            if (::truncate(path.c_str(), 4096) != 0) std::exit(0);
            (void)p[1 << 19];
            std::exit(0);  // reached only when the fault was swallowed
        },
        "");
}

TEST(HostileInput, ShortReadOfAWholeFileIsAReadError) {
    // A file whose size says more than a read gives (a file rewritten while
    // it is read; the kernel's attribute files, which say a page, give
    // less).
    const char* path = "/sys/devices/system/cpu/online";
    struct stat st {};
    if (::stat(path, &st) != 0 || st.st_size <= 64) GTEST_SKIP() << "no such file here";
    std::string image = "x";
    EXPECT_EQ(base::read_whole_file(path, image), str::kMsgCannotReadFile);
    EXPECT_TRUE(image.empty());
}
