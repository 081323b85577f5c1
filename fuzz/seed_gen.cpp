// Writes the seed corpora of the fuzz targets:
//
//   seed_gen OUT_DIR SOURCE_ROOT [INTEROP_DIR]
//
// OUT_DIR/<target>/ receives files made by the codecs' own writers, hand-built
// records the writers never make (every OV2 record type, favourites entries,
// clipboard payloads), the matching files of SOURCE_ROOT/tests/data and,
// when given, of INTEROP_DIR. Nothing here is committed: the corpora are made
// in the build folder each time.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/device_text.h"
#include "device/transfer_block.h"
#include "formats/delimited.h"
#include "formats/format_registry.h"
#include "formats/gpx.h"
#include "formats/kml.h"
#include "formats/ov2.h"
#include "base/text_codec.h"
#include "table/clipboard.h"
#include "table/field_setters.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

// Output root for every seed. main sets it from the first argument before any seed function runs,
// and seed() builds each target folder under it.
fs::path g_out;
// Counts seed() calls for main's summary line; a name written twice is counted twice.
int g_count = 0;

// Writes bytes to OUT_DIR/target/name in binary mode, creating the target folder first; an
// existing file of the same name is replaced.
void seed(const std::string& target, const std::string& name, std::string_view bytes) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++g_count;
}

// Reads the whole file in binary mode, so CR, LF and zero bytes reach the seed unchanged.
std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Four bytes of v, low byte first: le32(0x01020304) gives the bytes 04 03 02 01.
std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// Keeps the two low bytes of le32, so bits above 16 are dropped: le16(0x12345) gives 45 23.
std::string le16(std::uint32_t v) {
    return le32(v).substr(0, 2);
}
// UTF-16LE bytes of s through base::append_utf16le, low byte first for each code unit ("25" gives
// 32 00 35 00).
std::string utf16le(std::u16string_view s) {
    std::string out;
    base::append_utf16le(out, s);
    return out;
}

// ---- rows the writers turn into seeds ----

table::PoiFields row(std::u16string_view name, std::int32_t lon, std::int32_t lat,
                     std::u16string_view phone = u"", std::u16string_view memo = u"") {
    // Phone and memo default to empty; lon and lat are stored as given, table::kNoCoord included.
    table::PoiFields f;
    f.text = table::RowText(name, phone, memo);
    f.lon = lon;
    f.lat = lat;
    return f;
}

// These rows make writers quote and encode. They hold CJK names and memo, a double quote, comma
// and semicolon inside text, and negative coordinates. One row has kNoCoord on both axes, and one
// sits at 18000000 / -9000000.
std::vector<table::PoiFields> ordinary_rows() {
    std::vector<table::PoiFields> v;
    v.push_back(row(u"Taipei 101", 12156450, 2503360, u"02 8101 8800", u"Tower"));
    v.push_back(
        row(u"\u53f0\u5317\u8eca\u7ad9", 12151700, 2504780, u"+886-2-2371", u"\u8eca\u7ad9"));
    v.push_back(row(u"Caf\u00e9 \"Nord\", Oslo", 1075000, 5991000, u"", u"a,b;c\"d"));
    v.push_back(row(u"South-west", -7012345, -3345678));
    v.push_back(row(u"No coordinates", table::kNoCoord, table::kNoCoord, u"123"));
    v.push_back(row(u"Edge", 18000000, -9000000, u"*#+", u"memo"));
    return v;
}

// Builds one row per camera kind. Coordinates step by 1000, so no two rows coincide. The phone is
// a digit cycling through 2..9 followed by 0 (k = 0 gives "20", k = 9 gives "30"), and the memo is
// that kind's text.
std::vector<table::PoiFields> camera_rows() {
    std::vector<table::PoiFields> v;
    for (int k = 0; k < table::kCameraKinds; ++k) {
        v.push_back(row(u"cam", 12100000 + k * 1000, 2500000 + k * 1000,
                        std::u16string(1, static_cast<char16_t>(u'2' + (k % 8))) + u"0",
                        table::camera_kind_text(k)));
    }
    return v;
}

// The list holds pointers into rows, so rows must outlive it; written() hands it straight to the
// writer.
formats::RowList list(const std::vector<table::PoiFields>& rows) {
    formats::RowList l;
    for (const auto& r : rows) l.push_back(&r);
    return l;
}

// Runs a writer over rows and returns what reached the sink. The writer's status is dropped, so a
// writer that stops early still yields its partial output as a seed.
template <class Write>
std::string written(Write write, const std::vector<table::PoiFields>& rows,
                    formats::WriteContext& ctx) {
    base::StringSink out;
    (void)write(list(rows), ctx, out);
    return out.out;
}

// ---- OV2 ----

std::string rec(int type, const std::string& body) {
    // One type byte, then a little-endian length that counts the type byte and itself (5 + body),
    // then the body: rec(0, "gone") is 9 bytes with length 9.
    return std::string(1, static_cast<char>(type)) +
           le32(static_cast<std::uint32_t>(5 + body.size())) + body;
}

// Writer output in four option combinations, a coded-record file and a camera file come first,
// then hand-built records.
void ov2_seeds() {
    const auto rows = ordinary_rows();
    // Bit 0 of variant turns on optimise and bit 1 signal_mark, so variants 0..3 cover every
    // combination; variant 3 sets both.
    for (int variant = 0; variant < 4; ++variant) {
        formats::DocumentFormatState state;
        formats::WriteContext ctx;
        ctx.state = &state;
        ctx.options.optimise = (variant & 1) != 0;
        ctx.options.signal_mark = (variant & 2) != 0;
        // A fixed random_byte keeps the writer's output the same on every run of seed_gen.
        ctx.random_byte = [] { return std::uint8_t{120}; };
        seed("ov2_fuzz", "written_" + std::to_string(variant) + ".ov2",
             written(formats::write_ov2, rows, ctx));
    }
    {
        formats::DocumentFormatState state;
        // Same rows, written with coded_records set in the document state and default options.
        state.coded_records = true;
        formats::WriteContext ctx;
        ctx.state = &state;
        seed("ov2_fuzz", "coded.ov2", written(formats::write_ov2, rows, ctx));
    }
    {
        formats::DocumentFormatState state;
        // Camera kind with signal_mark on, written from camera_rows so every camera kind appears
        // once.
        state.kind = table::TableKind::SpeedCamera;
        formats::WriteContext ctx;
        ctx.state = &state;
        ctx.options.signal_mark = true;
        seed("ov2_fuzz", "cameras.ov2", written(formats::write_ov2, camera_rows(), ctx));
    }
    // Records the writer never makes: deleted, extended, masked, compact.
    const std::string name = "Hand made";
    // Shared by the hand-built records: eight bytes, longitude then latitude.
    const std::string coords = le32(12150000) + le32(2500000);
    // A type 0 record, then a type 2 record carrying coords and a NUL-terminated name.
    seed("ov2_fuzz", "deleted.ov2", rec(0, "gone") + rec(2, coords + name + '\0'));
    // The type 3 body carries two more NUL-terminated strings after the name.
    seed("ov2_fuzz", "extended.ov2", rec(3, coords + name + '\0' + "extra" + '\0' + "more" + '\0'));
    std::string masked = rec(15, coords + name + '\0' + "memo" + '\0');
    // Index 13 is the first byte after the type byte, four length bytes and eight coordinate
    // bytes. The loop XORs name and memo with 0x6B and stops before the last byte, so the final
    // NUL stays as written.
    for (std::size_t i = 13; i + 1 < masked.size(); ++i) masked[i] ^= 0x6B;
    seed("ov2_fuzz", "masked.ov2", masked);
    // Raw compact record, placed after the record built next.
    const std::string compact =
        std::string(1, '\x17') + std::string(1, '\x04') + "\x10\x20\x30" + "\x40\x50\x60" + "Cmpt";
    // This type 1 record is 21 bytes: type byte, four length bytes and four le32 values. Its
    // length is 21 + compact.size(), so its span covers the compact record that follows.
    const std::string skipper = std::string(1, '\x01') +
                                le32(static_cast<std::uint32_t>(21 + compact.size())) +
                                le32(12200000) + le32(2600000) + le32(12100000) + le32(2400000);
    seed("ov2_fuzz", "compact.ov2", skipper + compact);
    // Same layout as the plain type 2 record, with the name in encode_device_text's wide form.
    const std::string wide_name = device::encode_device_text(u"\u53f0\u5317 wide", true);
    seed("ov2_fuzz", "wide_name.ov2", rec(2, coords + wide_name + '\0'));
    // When encode_packed_text returns no value, coded_hand.ov2 is not written.
    const auto packed = formats::encode_packed_text(u"Packed text");
    if (packed) {
        // The second byte is the packed size cast to one byte, so only its low eight bits are
        // kept.
        seed("ov2_fuzz", "coded_hand.ov2",
             std::string(1, '\x1D') + std::string(1, static_cast<char>(packed->size())) + coords +
                 std::string(1, '\x01') + *packed);
    }
    // Camera record: coords followed by one trailing byte.
    seed("ov2_fuzz", "camera_hand.ov2",
         std::string(1, '\x1E') + std::string(1, '\x02') + coords + std::string(1, '\x32'));
}

// ---- delimited text ----

void delimited_seeds() {
    const auto rows = ordinary_rows();
    // read_comma: the first byte picks the flavour (its index among the
    // twelve the target knows) and, in its higher part, the code page.
    for (int index = 10; index <= 18; ++index) {
        formats::WriteContext ctx;
        ctx.format = *formats::format_from_index(index);
        const std::string body = written(formats::write_comma, rows, ctx);
        // slot = index - 7, so index 10 gives 3 and index 18 gives 11. Being below 12, it makes
        // comma_fuzz use kFormats[slot] with code page slot 0, which is 1252.
        const int slot = index - 10 + 3;  // 6, 7, 8 are slots 0..2
        seed("comma_fuzz", "written_" + std::to_string(index), std::string(1, char(slot)) + body);
    }
    // Tab seeds carry no leading byte.
    for (int index = 19; index <= 21; ++index) {
        formats::WriteContext ctx;
        ctx.format = *formats::format_from_index(index);
        seed("tab_fuzz", "written_" + std::to_string(index),
             written(formats::write_tab, rows, ctx));
    }
    formats::WriteContext ctx;
    ctx.format = formats::kPhonebook;
    // The phonebook rows have no coordinates. Each row's name and memo_value memo come from one of
    // HOME, CELL, WORK and FAX.
    std::vector<table::PoiFields> phones;
    for (const char16_t* type : {u"HOME", u"CELL", u"WORK", u"FAX"}) {
        phones.push_back(row(std::u16string(u"Person ") + type, table::kNoCoord, table::kNoCoord,
                             u"+49 30 1234567",
                             table::memo_value(type, table::TableKind::Phonebook)));
    }
    // The same phonebook text seeds both the phonebook and the tab targets.
    const std::string book = written(formats::write_phonebook, phones, ctx);
    seed("phonebook_fuzz", "written.txt", book);
    seed("tab_fuzz", "phonebook.txt", book);
}

// ---- KML and GPX ----

void xml_seeds() {
    const auto rows = ordinary_rows();
    formats::WriteContext ctx;
    // Default WriteContext, same rows for both formats.
    seed("kml_fuzz", "written.kml", written(formats::write_kml, rows, ctx));
    seed("gpx_fuzz", "written.gpx", written(formats::write_gpx, rows, ctx));
    // KML in spellings the writer does not produce: a UTF-8 BOM, a kml: namespace prefix, an
    // upper-case PLACEMARK and a comment. It also has CDATA, named and numeric character
    // references, a <br/> inside text and padded coordinates.
    seed("kml_fuzz", "spellings.kml",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\"><kml:Document><!-- c -->\n"
         "<kml:Folder><kml:PLACEMARK id='a'><kml:name><![CDATA[A &amp; B]]></kml:name>"
         "<kml:description>line one<br/>&nbsp;&eacute;&#x4E2D;</kml:description>"
         "<kml:Point><kml:coordinates> 121.5,25.0,0 </kml:coordinates></kml:Point>"
         "</kml:PLACEMARK></kml:Folder></kml:Document></kml:kml>\n");
    // GPX declared as windows-1252, with a raw 0xE9 byte in the name, single-quoted attributes and
    // lon before lat. It also has an upper-case WPT element with upper-case attributes.
    seed("gpx_fuzz", "spellings.gpx",
         "<?xml version='1.0' encoding='windows-1252'?>\n<gpx version=\"1.1\">"
         "<wpt lon='-0.1' lat=\"51.5\"><name>Caf\xE9</name><cmt>0800 123</cmt>"
         "<desc><![CDATA[memo]]></desc></wpt><WPT LAT=\"1\" LON=\"2\"><NAME>Upper</NAME></WPT>"
         "</gpx>\n");
    const std::u16string wide =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx><wpt lat=\"1\" "
        u"lon=\"2\"><name>\u53f0\u5317</name></wpt></gpx>";
    // An FF FE byte-order mark, then UTF-16LE text whose declaration also says UTF-16.
    seed("gpx_fuzz", "utf16.gpx", "\xFF\xFE" + utf16le(wide));
}

// ---- favourites ----

void put(std::string& image, std::size_t at, std::string_view bytes) {
    // Grows image with zero bytes when it is too short, so entries can start past the current end
    // and every gap reads as zeros.
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), '\0');
    image.replace(at, bytes.size(), bytes);
}

// Builds one entry at offset r and returns the offset just past its name. The header byte kind is
// at r+2, lon at r+8, lat at r+12, and eight 'x' fill r+18..r+25. hop_a goes at r+26, hop_b at
// r+hop_a, and then come a length byte (name size + 27) and the name.
std::size_t fav_entry(std::string& image, std::size_t r, int kind, std::int32_t lon,
                      std::int32_t lat, std::string_view name, int hop_a = 27, int hop_b = 27) {
    put(image, r, std::string{4, 0, static_cast<char>(kind), 0, 0, 0, 8, 0});
    put(image, r + 8, le32(static_cast<std::uint32_t>(lon)));
    put(image, r + 12, le32(static_cast<std::uint32_t>(lat)));
    // The brace form makes the two bytes 8 and 0, at r+16 and r+17.
    put(image, r + 16, std::string{8, 0});
    put(image, r + 18, std::string(8, 'x'));
    put(image, r + 26, std::string(1, static_cast<char>(hop_a)));
    const std::size_t p1 = r + static_cast<std::size_t>(hop_a);
    put(image, p1, std::string(1, static_cast<char>(hop_b)));
    // With the default hops 27, p1 = r+27 and p2 = r+28, so the name starts at r+29. With 40 and
    // 30, p1 = r+40 and p2 = r+44, and r+27..r+39 stay zero.
    const std::size_t p2 = p1 + static_cast<std::size_t>(hop_b) - 26;
    put(image, p2, std::string(1, static_cast<char>(name.size() + 27)));
    put(image, p2 + 1, name);
    return p2 + 1 + name.size();
}

void favourites_seeds() {
    std::string image = "header";
    // The first entry starts right after the six bytes of "header"; the later ones start 5, 3 and
    // 1 zero bytes after the previous name.
    std::size_t at = fav_entry(image, image.size(), 3, 12149000, 2503000, "Caf\xE9 Nord");
    at = fav_entry(image, at + 5, 3, -7400000, 4070000,
                   device::encode_device_text(u"\u53f0\u5317 101", true), 40, 30);
    // Kind 4 and kind 5 entries with the default hops follow the two kind 3 entries.
    at = fav_entry(image, at + 3, 4, 0, 0, "Home");
    at = fav_entry(image, at + 1, 5, 100, 200, "Recent");
    // Forty zero bytes after the last name.
    image += std::string(40, '\0');
    seed("favourites_fuzz", "entries.cfg", image);
    seed("favourites_fuzz", "entries_home.cfg", image + '\0');  // odd size: home and recent
}

// ---- text parsers ----

void text_seeds() {
    // Mixes a BOM, CRLF and LF endings, ';' and '#' comments, and a value holding '='. It also has
    // a key repeated in another letter case, a padded section name, padded and overflowing
    // numbers, and a line without '='.
    seed("ini_fuzz", "settings.ini",
         "\xEF\xBB\xBF; comment\r\n[Settings]\r\nLanguage = auto\r\nWidth=640\r\n"
         "Value = a = b\r\n# other\r\n[recent]\nFile1=/tmp/x.ov2\nfile1=dup\n[ settings ]\n"
         "Extra=  -12  \nBig=99999999999999999999\nno equals sign\n");
    // Each string is seeded after byte 0 as UTF-8 and after byte 3 as UTF-16LE. In
    // coord_text_fuzz, bit 0 of that byte picks the decoding and bits 1-2 the reformat notation,
    // so 3 also selects notations[1].
    int i = 0;
    for (const char* s :
         {"121.5", "-0.00001", "25.0336", "N 25 02 00.9", "121\xC2\xB0 30' 00.00\"",
          "E121\xC2\xB0"
          "33'52.2\"",
          "W 71 07 09", "S33.8", "121:30:00", "+180", "-90.000005", "1e5", "  12 . 5 ", "25,121",
          "25.03N 121.56E", "N25.1, E121.5", "\xEF\xBC\x91\xEF\xBC\x92"}) {
        seed("coord_text_fuzz", "utf8_" + std::to_string(i), std::string(1, '\0') + s);
        seed("coord_text_fuzz", "utf16_" + std::to_string(i),
             std::string(1, '\x03') + utf16le(base::utf8_to_utf16(s)));
        ++i;
    }
    // Each name is seeded after byte 1 as UTF-16LE and after byte 0 as UTF-8 of the same text.
    i = 0;
    for (const char16_t* s : {u"}0AB.ov2", u"/media/dev/}ZZZ}{-+", u"folder\\}1A0name",
                              u"\u53f0\u5317.ov2", u"plain.ov2", u"}12"}) {
        seed("device_name_fuzz", "name16_" + std::to_string(i),
             std::string(1, '\x01') + utf16le(s));
        seed("device_name_fuzz", "name8_" + std::to_string(i),
             std::string(1, '\x00') + base::utf16_to_utf8(s));
        ++i;
    }
    // A name in encode_device_text's wide form, behind the marker byte 0.
    seed("device_name_fuzz", "wide_field",
         std::string(1, '\x00') + device::encode_device_text(u"\u53f0\u5317 101", true));
}

// ---- device listing pages ----

void nav3_listing_seeds() {
    // Shadows the file-level row(). It builds one listing row whose link is folder/text and whose
    // cell shows text, with fixed date and size cells.
    auto row = [](const std::string& folder, const std::string& text) {
        return "<tr><td><a href=\"" + folder + "/" + text + "\">" + text +
               "</a></td><td>05/03/2010 14:22</td><td>1k</td></tr>\n";
    };
    // The names mix extensions in several letter cases, an entity inside a name, a parent-relative
    // path, markup inside a name and a '}' sequence.
    std::string pois = "<html><body><table><tr><th>Name</th><th>Date</th><th>Size</th></tr>\n";
    for (const char* n : {"Favorites.ov2", "Caf&amp;e.ov2", "Caf&amp;e.bmp", "}J+O}O9W.ov2", "x.ogg",
                          "x.rpf", "x.VIF", "notes.txt", "../up.ov2", "<b>m</b>.ov2"}) {
        pois += row("/personal/pois", n);
    }
    pois += "</table></body></html>";
    // Leading bytes 0, 1 and 2 go with the pois, dumps and screendump pages.
    seed("nav3_listing_fuzz", "pois", std::string(1, '\0') + pois);
    // The first half of the same page, cut mid-markup.
    seed("nav3_listing_fuzz", "pois_cut", std::string(1, '\0') + pois.substr(0, pois.size() / 2));
    std::string dumps = "<table>";
    // No closing tags. The names mix absolute paths and a bare name.
    for (const char* n : {"/dumps/a.bmp", "/dumps/latest.bmp", "b.bmp"}) dumps += row("/dumps", n);
    seed("nav3_listing_fuzz", "dumps", std::string(1, '\1') + dumps);
    std::string screens = "<table>";
    for (const char* n : {"s1.png", "s2.png", "x.bmp"}) screens += row("/personal/screendump", n);
    seed("nav3_listing_fuzz", "screendump", std::string(1, '\2') + screens);
}

// ---- transfer blocks ----

void transfer_block_seeds() {
    // Records with CJK text, empty coordinate and phone fields, and negative coordinates.
    const std::vector<device::TransferRecord> records = {
        {u"\u53f0\u5317 101", u"121.56450", u"25.03390", u"02 8101", u"\u89c0\u666f"},
        {u"No coordinates", u"", u"", u"", u"memo"},
        {u"West", u"-73.98570", u"-40.74840", u"+1 212", u""}};
    int k = 0;
    for (device::BlockKind kind :
         {device::BlockKind::Route, device::BlockKind::Drag, device::BlockKind::SiblingDrag}) {
        const std::string block = device::encode_block(kind, records);
        const std::string name = "kind" + std::to_string(k);
        // The whole block goes behind k | 0x14 and the cut one behind k | 0x0C, so k = 1 gives
        // 0x15 and 0x0D.
        seed("transfer_block_fuzz", name, std::string(1, static_cast<char>(k | 0x14)) + block);
        // Keeps half the block plus one byte, so at least one byte of block follows the leading
        // byte.
        seed("transfer_block_fuzz", name + "_cut",
             std::string(1, static_cast<char>(k | 0x0C)) + block.substr(0, block.size() / 2 + 1));
        ++k;
    }
}

// ---- clipboard ----

void clipboard_seeds() {
    // One record has an empty longitude, and the camera record's memo is camera_kind_text(1).
    const std::vector<table::ClipRecord> records = {
        {u"Taipei 101", u"121.56450", u"25.03360", u"02 8101 8800", u"Tower"},
        {u"\u53f0\u5317", u"", u"-33.86", u"", u""},
        {u"Camera", u"121.00000", u"25.00000", u"60", table::camera_kind_text(1)}};
    const std::string own = table::encode_records(records);
    // clipboard_fuzz takes the kind from first % 3, the format from (first / 3) % 3 and the check
    // from bit 7. So 0 gives Ordinary with kMimePoi, 4 gives SpeedCamera with kMimeSpeedCamera,
    // and 128 gives Phonebook with kMimePoi and the check.
    for (int first : {0, 4, 0x80}) {  // ordinary / own, camera / camera format, with the check
        seed("clipboard_fuzz", "own_" + std::to_string(first), std::string(1, char(first)) + own);
    }
    // Starts with 2, matching the two entries appended below.
    std::string sib = le32(2);
    for (const char16_t* name : {u"Start", u"End"}) {
        const std::u16string n(name);
        // The first three lengths count the UTF-16 units of the name, "121.5" and "25" with their
        // zero terminator: "Start" 6, "121.5" 6, "25" 3.
        for (std::uint32_t len : {static_cast<std::uint32_t>(n.size() + 1), 6u, 3u, 7u, 9u}) {
            sib += le32(len);
        }
        // Each entry holds the name, "121.5" and "25" as zero-terminated UTF-16LE, then one '?'
        // unit.
        sib += utf16le(n) + le16(0) + utf16le(u"121.5") + le16(0) + utf16le(u"25") + le16(0) +
               le16('?');
    }
    // First byte 6 gives kind 6 % 3 = 0 (Ordinary) and format (6 / 3) % 3 = 2 (kMimeSibling).
    seed("clipboard_fuzz", "sibling", std::string(1, char(6)) + sib);
    // First byte 0 selects an Ordinary list with kMimePoi, with bits 6 and 7 clear; the payload is
    // one tab-separated line behind a UTF-8 BOM.
    seed("clipboard_fuzz", "text",
         std::string(1, char(0)) + "\xEF\xBB\xBF" + "Name\t25.0\t121.5\t123\tmemo\r\n");
}

// ---- files: test data and interop folder ----

void copy_files(const fs::path& dir, bool recursive) {
    // Errors go to ec, so a missing folder yields no seeds rather than an exception.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    std::vector<fs::path> files;
    if (recursive) {
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
    } else {
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (e.is_regular_file()) files.push_back(e.path());
        }
    }
    for (const fs::path& p : files) {
        std::string ext = p.extension().string();
        // Lower-casing lets .OV2 and .ov2 take the same route.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string bytes = file_bytes(p);
        // The parent folder prefix keeps files of the same name in different folders apart.
        const std::string name = p.parent_path().filename().string() + "_" + p.filename().string();
        // These extensions are copied as they are, with no leading byte added.
        if (ext == ".ov2") seed("ov2_fuzz", name, bytes);
        if (ext == ".kml") seed("kml_fuzz", name, bytes);
        if (ext == ".gpx") seed("gpx_fuzz", name, bytes);
        if (ext == ".gpi") seed("gpi_fuzz", name, bytes);
        if (ext == ".cfg") seed("favourites_fuzz", name, bytes);
        if (ext == ".ini") seed("ini_fuzz", name, bytes);
        // Raw inputs of the other targets (first byte included), as the
        // fuzzer saved them: regression inputs under tests/data/regressions.
        if (ext == ".clip") seed("clipboard_fuzz", name, bytes);
        if (ext == ".coord") seed("coord_text_fuzz", name, bytes);
        if (ext == ".devname") seed("device_name_fuzz", name, bytes);
        if (ext == ".comma") seed("comma_fuzz", name, bytes);
        // .csv, .asc and .poi get leading bytes 3, 4 and 5. All are below 12, so comma_fuzz uses
        // kFormats[3..5] with code page 1252.
        if (ext == ".csv") seed("comma_fuzz", name, std::string(1, char(3)) + bytes);
        if (ext == ".asc") seed("comma_fuzz", name, std::string(1, char(4)) + bytes);
        if (ext == ".poi") seed("comma_fuzz", name, std::string(1, char(5)) + bytes);
        // .txt goes to tab_fuzz, and also to phonebook_fuzz when its file name contains
        // "phonebook".
        if (ext == ".txt") {
            seed("tab_fuzz", name, bytes);
            if (p.filename().string().find("phonebook") != std::string::npos) {
                seed("phonebook_fuzz", name, bytes);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 unless both OUT_DIR and SOURCE_ROOT are given.
    if (argc < 3) {
        std::fprintf(stderr, "usage: seed_gen OUT_DIR SOURCE_ROOT [INTEROP_DIR]\n");
        return 2;
    }
    // Must be set before the first seed call.
    g_out = argv[1];
    ov2_seeds();
    delimited_seeds();
    xml_seeds();
    favourites_seeds();
    text_seeds();
    clipboard_seeds();
    nav3_listing_seeds();
    transfer_block_seeds();
    // Test data is walked recursively; INTEROP_DIR only at its top level.
    copy_files(fs::path(argv[2]) / "tests" / "data", true);
    if (argc > 3) copy_files(argv[3], false);
    std::printf("seed_gen: %d seeds in %s\n", g_count, g_out.c_str());
    return 0;
}
