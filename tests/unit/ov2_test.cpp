// OV2 reader and writer: every record type, the name and memo fields, the
// stamp, skipper trees, errors, and files made by other programs.
#include "formats/ov2.h"
#include "formats/ov2_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"
#include "device/device_text.h"
#include "formats/convert.h"
#include "formats/format_registry.h"
#include "table/field_setters.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;
using table::kNoCoord;
using table::PoiFields;
using table::RowText;
using table::TableKind;

namespace {

// ---- building records ----

std::string le32(std::uint32_t v) {
    // Writes the least significant byte first, as every multi-byte field of the format is laid
    // out: le32(0x01020304) gives the bytes 04 03 02 01.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}
// Keeps the low three bytes of the 32-bit form, so a value of 2^24 or more loses its top byte
// without notice; used for the 24-bit compact coordinates and coded numbers.
std::string le24(std::uint32_t v) {
    return le32(v).substr(0, 3);
}
// Keeps the low two bytes, so only the low 16 bits of the value reach the output.
std::string le16(std::uint32_t v) {
    return le32(v).substr(0, 2);
}

// Each UTF-16 unit becomes two bytes, low byte first, with no terminator; a character outside the
// BMP goes out as its two surrogate units.
std::string utf16le(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += le16(c);
    return out;
}
// Only the low byte of each unit is kept, so this fits characters below 0x100 only; U+20AC would
// become the single byte 0xAC.
std::string latin1(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += static_cast<char>(c);
    return out;
}
// A 16-bit name field body: ">>" and device codes (no terminator).
std::string wide(std::u16string_view s) {
    // Unlike utf16le, each unit is first mapped through encode_device_char, so the bytes are
    // device codes and not raw UTF-16.
    std::string out = ">>";
    for (char16_t c : s) out += le16(device::encode_device_char(c));
    return out;
}
std::string codes(std::u16string_view s) {
    // The same device codes as wide() but without the ">>" prefix, as coded payloads carry them.
    std::string out;
    for (char16_t c : s) out += le16(device::encode_device_char(c));
    return out;
}

// A record with a 32-bit length: type, length, then the body.
std::string rec(int type, const std::string& body) {
    // The length counts the 5-byte header too, so rec(0, "") has length 5 and a 3-byte body gives
    // 8.
    return std::string(1, static_cast<char>(type)) +
           le32(static_cast<std::uint32_t>(5 + body.size())) + body;
}
// Simple-record layout (types 2, 3, 15): coordinates, the name field and
// whatever follows its terminator.
std::string poi(int type, std::int32_t lon, std::int32_t lat, const std::string& name_field,
                const std::string& after = "") {
    // Type, length, longitude and latitude take 13 bytes, so the name field starts at offset 13
    // and ends at the single zero byte added here.
    return rec(type, le32(lon) + le32(lat) + name_field + std::string(1, '\0') + after);
}
std::string masked(std::int32_t lon, std::int32_t lat, const std::string& name_field,
                   const std::string& after = "") {
    // Built as a type 15 simple record, then every byte from the name field (offset 13) up to, but
    // not including, the last byte is XORed with a fixed mask.
    std::string r = poi(15, lon, lat, name_field, after);
    for (std::size_t i = 13; i + 1 < r.size(); ++i) r[i] ^= 0x6B;
    return r;
}
std::string skipper(std::uint32_t length, std::int32_t east, std::int32_t north, std::int32_t west,
                    std::int32_t south) {
    // A skipper is always 21 bytes: type 1, the length, then east, north, west and south edges;
    // the length covers these 21 bytes plus every record inside, so 21 covers nothing.
    return std::string(1, '\x01') + le32(length) + le32(east) + le32(north) + le32(west) +
           le32(south);
}
std::string compact(std::uint32_t lon24, std::uint32_t lat24, const std::string& name) {
    // An 8-byte header (type, one-byte name length, 24-bit longitude and latitude) followed by the
    // name with no terminator; the length byte takes only the low 8 bits of name.size().
    return std::string(1, '\x17') + std::string(1, static_cast<char>(name.size())) + le24(lon24) +
           le24(lat24) + name;
}
// Coded record: the payload starts at offset 11, so byte 1 is its size.
std::string coded(int coding, std::int32_t lon, std::int32_t lat, const std::string& payload) {
    // Type 0x1D, the payload size byte, longitude, latitude, then the coding byte at offset 10.
    return std::string(1, '\x1D') + std::string(1, static_cast<char>(payload.size())) + le32(lon) +
           le32(lat) + std::string(1, static_cast<char>(coding)) + payload;
}
std::string camera(int kind, std::int32_t lon, std::int32_t lat, int speed) {
    // A fixed 11-byte record with no length field: type, camera kind, longitude, latitude and one
    // speed byte.
    return std::string(1, '\x1E') + std::string(1, static_cast<char>(kind)) + le32(lon) +
           le32(lat) + std::string(1, static_cast<char>(speed));
}

// ---- reading ----

class CollectSink : public RowSink {
  public:
    // Logs every name the reader asks about, in order, and answers true for names listed in drop
    // so the reader leaves that row out.
    bool drop_duplicate(std::u16string_view name) override {
        asked.emplace_back(name);
        return std::find(drop.begin(), drop.end(), name) != drop.end();
    }
    void add(PoiFields f) override { rows.push_back(std::move(f)); }
    // Kept so tests can check the last (done, total) pair the reader reports.
    void progress(std::uint64_t done, std::uint64_t total) override {
        progress_calls.emplace_back(done, total);
    }
    std::vector<PoiFields> rows;
    std::vector<std::u16string> drop;
    std::vector<std::u16string> asked;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress_calls;
};

struct ReadResult {
    int rc = -1;
    std::vector<PoiFields> rows;
};

// Runs read_ov2 against the caller's state so a test can see what the reader records there (kind,
// stamp, coded flag); rc is the message id, 0 on success.
ReadResult read(const std::string& image, DocumentFormatState& state, Mode mode = Mode::Open) {
    CollectSink sink;
    ReadContext ctx;
    ctx.mode = mode;
    ctx.state = &state;
    ReadResult r;
    r.rc = read_ov2(image, ctx, sink).message_id();
    r.rows = std::move(sink.rows);
    return r;
}
ReadResult read(const std::string& image, Mode mode = Mode::Open) {
    // A throwaway state for tests that only look at the rows.
    DocumentFormatState state;
    return read(image, state, mode);
}

PoiFields row(std::u16string_view name, std::int32_t lon, std::int32_t lat,
              std::u16string_view phone = u"", std::u16string_view memo = u"") {
    // Builds an expected row from its name, phone, memo and coordinates.
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

std::string show(const PoiFields& f) {
    std::ostringstream os;
    os << "{";
    for (std::u16string_view s : {f.text.name(), f.text.phone(), f.text.memo()}) {
        for (char16_t c : s) {
            if (c < 0x80) {
                os << static_cast<char>(c);
            } else {
                os << "\\u" << std::hex << static_cast<int>(c) << std::dec;
            }
        }
        os << "|";
    }
    os << f.lon << "|" << f.lat << "}";
    return os.str();
}

// The sizes are asserted first so the index loop never runs past the actual rows; each differing
// row is printed with show().
#define EXPECT_ROWS(actual, ...)                                                   \
    do {                                                                           \
        const auto& a_ = (actual);                                                 \
        const std::vector<PoiFields> e_ = __VA_ARGS__;                             \
        ASSERT_EQ(a_.size(), e_.size());                                           \
        for (std::size_t i_ = 0; i_ < e_.size(); ++i_) {                           \
            EXPECT_EQ(a_[i_], e_[i_])                                              \
                << "row " << i_ << ": " << show(a_[i_]) << " vs " << show(e_[i_]); \
        }                                                                          \
    } while (0)

// ---- writing ----

class FailingSink : public base::ByteSink {
  public:
    // Counts every write call, failed ones too; from call number fail_at onward it returns false
    // and appends nothing, so FailingSink(1) fails the very first write.
    explicit FailingSink(int fail_at) : fail_at_(fail_at) {}
    bool write(const char* data, std::size_t size) override {
        ++calls;
        if (calls >= fail_at_) return false;
        out.append(data, size);
        return true;
    }
    int calls = 0;
    std::string out;

  private:
    int fail_at_;
};

struct WriteResult {
    int rc = -1;
    std::string bytes;
    // Counted by the writer for rows whose characters the device code could not carry.
    std::uint64_t replaced = 0;  // rows written with characters replaced
};

WriteResult write(const std::vector<PoiFields>& rows, DocumentFormatState& state, bool optimise,
                  bool signal_mark = false, std::function<std::uint8_t()> random = {}) {
    // The list holds pointers into rows, which therefore must stay alive until write_ov2 returns.
    RowList list;
    for (const PoiFields& r : rows) list.push_back(&r);
    WriteContext ctx;
    ctx.state = &state;
    ctx.options.optimise = optimise;
    ctx.options.signal_mark = signal_mark;
    // Left unset, the context keeps its own random source; tests pass one only to make stamp bytes
    // predictable.
    if (random) ctx.random_byte = std::move(random);
    base::StringSink sink;
    WriteResult w;
    w.rc = write_ov2(list, ctx, sink).message_id();
    w.bytes = std::move(sink.out);
    w.replaced = ctx.replaced;
    return w;
}
WriteResult write(const std::vector<PoiFields>& rows, bool optimise) {
    DocumentFormatState state;
    return write(rows, state, optimise);
}

std::uint32_t u32at(const std::string& s, std::size_t pos) {
    std::uint32_t v = 0;
    // Reads four bytes little-endian starting at pos: the bytes 05 00 00 00 give 5.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
    return v;
}
std::int32_t i32at(const std::string& s, std::size_t pos) {
    // The same bits read as signed, so FF FF FF FF gives -1.
    return static_cast<std::int32_t>(u32at(s, pos));
}

// The skipper tree of a written file: checks that every block's length
// tiles its records exactly and that every record lies inside the box of
// every skipper above it. Returns the number of skippers.
int check_tree(
    const std::string& s, std::size_t pos, std::size_t end,
    std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>>& boxes) {
    // Counts skippers at this level and, through recursion, every level below.
    int skippers = 0;
    while (pos < end) {
        const int type = static_cast<unsigned char>(s[pos]);
        if (type == 1) {
            const std::uint32_t len = u32at(s, pos + 1);
            // Reports lengths below the 21-byte header or blocks running past the parent, then
            // returns at once so a bad length can neither recurse over a wrong range nor loop on
            // length 0.
            EXPECT_GE(len, 21u);
            EXPECT_LE(pos + len, end) << "skipper at " << pos << " runs past its parent";
            if (len < 21 || pos + len > end) return skippers;
            // Edges pushed in the record's order, east, north, west, south, and taken off again
            // once the block is checked, so boxes holds exactly the enclosing skippers.
            boxes.emplace_back(i32at(s, pos + 5), i32at(s, pos + 9), i32at(s, pos + 13),
                               i32at(s, pos + 17));
            // The block's own records start after its 21-byte header and must end at pos + len.
            skippers += 1 + check_tree(s, pos + 21, pos + len, boxes);
            boxes.pop_back();
            pos += len;
            continue;
        }
        std::size_t len = 0;
        std::int32_t lon = 0, lat = 0;
        if (type == 2) {
            len = u32at(s, pos + 1);
            lon = i32at(s, pos + 5);
            lat = i32at(s, pos + 9);
        } else if (type == 100) {
            // Stamps are fixed at 21 bytes; a type 100 record of any other length is read as
            // corrupt, as the Errors test shows.
            len = 21;
        } else {
            // Only skippers, simple records and the stamp are expected in files the optimising
            // writer makes.
            ADD_FAILURE() << "unexpected record type " << type << " at " << pos;
            return skippers;
        }
        if (type == 2) {
            // Every enclosing box, not just the nearest, must hold the record, edges included.
            for (const auto& [east, north, west, south] : boxes) {
                EXPECT_TRUE(lon >= west && lon <= east && lat >= south && lat <= north)
                    << "record at " << pos << " (" << lon << "," << lat << ") outside its skipper";
            }
        }
        pos += len;
    }
    // Records must tile the block exactly, ending neither short of nor past its end.
    EXPECT_EQ(pos, end);
    return skippers;
}
int check_tree(const std::string& s) {
    std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> boxes;
    return check_tree(s, 0, s.size(), boxes);
}

std::multiset<std::string> as_set(const std::vector<PoiFields>& rows) {
    // A multiset of rendered rows compares files whose order differs while still counting
    // duplicates.
    std::multiset<std::string> out;
    for (const PoiFields& r : rows) out.insert(show(r));
    return out;
}

std::u16string camera_text(int kind_value) {
    // Kind byte 129 maps to the table's camera kind 0, so camera_text(134) is kind 5.
    return table::camera_kind_text(kind_value - 129);
}

}  // namespace

// ---------------------------------------------------------------------------
// Record types

TEST(Ov2Read, EveryRecordType) {
    // Characters beyond Latin-1 force the 16-bit name form.
    const std::u16string cjk = u"台北車站";
    // Dereferenced at once: the test relies on every character of this name having a packed code.
    const std::string packed_zurich = *encode_packed_text(u"Zürich HB");
    // Coding 3 reads a 24-bit number from offsets 12..14: 99 from the le16 at 12..13 plus 65536
    // times offset 14, which is also the first packed byte; offset 11 holds a zero byte.
    const std::string n3 =
        std::to_string(99 + 65536 * static_cast<unsigned char>(packed_zurich[0]));
    const std::u16string zurich_number(n3.begin(), n3.end());
    struct Case {
        const char* label;
        std::string image;
        std::vector<PoiFields> rows;
    } cases[] = {
        {"simple 8-bit with phone and memo",
         poi(2, 512345, -2512345, latin1(u"Café Olé>+49 30 1234"), utf16le(u"Open daily")),
         {row(u"Café Olé", 512345, -2512345, u"+49 30 1234", u"Open daily")}},
        {"simple 16-bit",
         poi(2, -100, 200, wide(cjk + u">02 1234"), utf16le(u"二樓")),
         {row(cjk, -100, 200, u"02 1234", u"二樓")}},
        {"extended: strings after the name, no memo",
         poi(3, 1, 2, latin1(u"Ext>123"), std::string("more\0strings\0", 13)),
         {row(u"Ext", 1, 2, u"123")}},
        {"extended 16-bit",
         poi(3, 1, 2, wide(u"中>9"), std::string("x\0", 2)),
         {row(u"中", 1, 2, u"9")}},
        {"masked",
         masked(700000, 4500000, latin1(u"Hidden>5"), utf16le(u"memo")),
         {row(u"Hidden", 700000, 4500000, u"5", u"memo")}},
        {"compact without skipper uses the candidate",
         compact(1234567, 8000000 + 4512345, "Tiny"),
         {row(u"Tiny", 1234567, 4512345)}},
        {"coded 5",
         coded(5, 300, 400, "\x01" + codes(u"Name>12")),
         {row(u"Name", 300, 400, u"12")}},
        {"coded 6",
         coded(6, 300, 400, le24(123456) + codes(u"六號")),
         {row(u"六號", 300, 400, u"", u"123456")}},
        {"coded 7",
         coded(7, 300, 400, "\x09" + le24(77) + codes(u"Seven")),
         {row(u"Seven", 300, 400, u"", u"77")}},
        {"coded 7 with its last unit cut short",
         coded(7, 300, 400, "\x09" + le24(77) + codes(u"Seven").substr(0, 9)),
         {row(u"Seve", 300, 400, u"", u"77")}},
        {"coded 2",
         coded(2, 5, 6, le24(42) + *encode_packed_text(u"Gare du Nord>01 42")),
         {row(u"Gare du Nord", 5, 6, u"01 42", u"42")}},
        // Coding 3: the number's high byte (offset 14) is also the first
        // byte of the packed text.
        {"coded 3",
         coded(3, 5, 6, std::string(1, '\0') + le16(99) + packed_zurich),
         {row(u"Zürich HB", 5, 6, u"", zurich_number)}},
        {"coded 10",
         coded(10, 7, 8,
               le24(5) + le16(0x4E00) + std::string("\x5B\x5C") + "\xFF" + le16(0x9AD8) + "(" +
                   "\xFF" + "A"),
         {row(u"一丁高H", 7, 8, u"", u"5")}},
        {"deleted record", rec(0, "whatever") + poi(2, 1, 1, "After"), {row(u"After", 1, 1)}},
        {"stamp record",
         std::string(kDefaultCameraStamp.begin(), kDefaultCameraStamp.end()) + poi(2, 1, 1, "X"),
         {row(u"X", 1, 1)}},
        {"unknown coding skips",
         coded(4, 1, 1, "abcdef") + poi(2, 1, 1, "Next"),
         {row(u"Next", 1, 1)}},
    };
    // Every image is read into a fresh state in Open mode and must succeed with exactly the listed
    // rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r = read(c.image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_ROWS(r.rows, c.rows);
    }
}

TEST(Ov2Read, NameAndMemoFields) {
    // Cases for splitting the name field at '>', cleaning phone and memo, length caps and
    // coordinate range checks.
    struct Case {
        const char* label;
        std::string image;
        std::vector<PoiFields> rows;
    } cases[] = {
        {"name>phone split and '|' becomes a blank",
         poi(2, 1, 2, "Shop>02 1234") + poi(2, 1, 2, "A|B"),
         {row(u"Shop", 1, 2, u"02 1234"), row(u"A B", 1, 2)}},
        {"phone cleaned by the phone rules",
         poi(2, 1, 2, "P>  (02) 12/34 ext.5"),
         {row(u"P", 1, 2, u"02 12 34 5")}},
        {"phone blanks collapse",
         poi(2, 1, 2, "P>1  2") + poi(2, 1, 2, "Q>+49 30 1234"),
         {row(u"P", 1, 2, u"1 2"), row(u"Q", 1, 2, u"+49 30 1234")}},
        {"blank name is skipped", poi(2, 1, 2, "   >123") + poi(2, 1, 2, "ok"), {row(u"ok", 1, 2)}},
        {"odd byte after the memo is ignored",
         poi(2, 1, 2, "M", utf16le(u"ab") + "c"),
         {row(u"M", 1, 2, u"", u"ab")}},
        {"memo ends at a zero unit",
         poi(2, 1, 2, "M", utf16le(u"ab") + le16(0) + utf16le(u"cd")),
         {row(u"M", 1, 2, u"", u"ab")}},
        {"memo with tab and padding cleaned",
         poi(2, 1, 2, "M", utf16le(u"  a\tb  ")),
         {row(u"M", 1, 2, u"", u"a b")}},
        {"memo cut to 255 units",
         poi(2, 1, 2, "M", utf16le(std::u16string(300, u'x'))),
         {row(u"M", 1, 2, u"", std::u16string(255, u'x'))}},
        {"name cut to 255 characters",
         poi(2, 1, 2, std::string(270, 'n')),
         {row(std::u16string(255, u'n'), 1, 2)}},
        {"16-bit name with odd trailing byte and no terminator",
         rec(2, le32(1) + le32(2) + wide(u"中文") + "\x41"),
         {row(u"中文", 1, 2)}},
        {"8-bit name running to the record end",
         rec(2, le32(1) + le32(2) + "NoEnd"),
         {row(u"NoEnd", 1, 2)}},
        {"coordinates out of range leave the cells empty",
         poi(2, 18000001, -9000001, "Far") + poi(2, -18000000, 9000000, "Edge") +
             poi(2, INT32_MIN, INT32_MIN, "None"),
         {row(u"Far", kNoCoord, kNoCoord), row(u"Edge", -18000000, 9000000),
          row(u"None", kNoCoord, kNoCoord)}},
        {"type 3 never takes a memo", poi(3, 1, 2, "E", utf16le(u"memo")), {row(u"E", 1, 2)}},
    };
    // Read in Open mode with a fresh state; each case must succeed and give exactly its rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r = read(c.image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_ROWS(r.rows, c.rows);
    }
}

TEST(Ov2Read, FieldsGoThroughTheSetters) {
    // Random names, phones and memos full of characters the setters change
    // (blanks, controls, '>', '|', invisible marks): what the reader keeps
    // is what the field setters make of the raw text.
    const char16_t alphabet[] = {u'a',      u'Z',      u'1', u'9',      u'+',      u'-',
                                 u'*',      u'#',      u' ', u'\u3000', u'\t',     u'\r',
                                 u'\n',     u'|',      u'>', u'\u200D', u'\u202A', u'\u0001',
                                 u'\u00E9', u'\u4E2D', u'(', u'.'};
    // A fixed seed keeps the random texts, and thus any failing case, the same from run to run.
    std::mt19937 rng(42);
    auto text = [&] {
        std::u16string t;
        // About one text in ten is 250..289 units long to reach the 255-character caps; the rest
        // are 0..21 units.
        const std::size_t n = rng() % 10 == 0 ? 250 + rng() % 40 : rng() % 22;
        for (std::size_t i = 0; i < n; ++i) t += alphabet[rng() % std::size(alphabet)];
        return t;
    };
    // Both kinds are run because the phone and memo setters take the table kind.
    for (TableKind kind : {TableKind::Ordinary, TableKind::Phonebook}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::string image;
        std::vector<PoiFields> expected;
        for (int i = 0; i < 3000; ++i) {
            const std::u16string combined = text(), memo = text();
            // Names go through the 16-bit form so every alphabet character, '>' and '|' included,
            // reaches the reader unchanged.
            image += poi(2, i, -i, wide(combined), utf16le(memo));
            // The first '>' splits name from phone; without one the whole text is the name and the
            // phone stays empty.
            const std::size_t gt = combined.find(u'>');
            const std::u16string name = table::check_name(combined.substr(0, gt));
            // Names the setter turns empty are rows the reader drops, so no row is expected for
            // them.
            if (name.empty()) continue;
            const std::u16string phone = gt == std::u16string::npos
                                             ? u""
                                             : table::phone_value(combined.substr(gt + 1), kind);
            expected.push_back(row(name, i, -i, phone, table::memo_value(memo, kind)));
        }
        DocumentFormatState state;
        state.kind = kind;
        // Import keeps the kind set on the state, so the phone and memo rules of that kind apply.
        const ReadResult r = read(image, state, Mode::Import);
        EXPECT_EQ(r.rc, 0);
        EXPECT_ROWS(r.rows, expected);
    }
}

TEST(Ov2Read, DuplicateCheckAndProgress) {
    // Two POIs and one camera; the empty string added changes nothing.
    const std::string image =
        poi(2, 1, 1, "Keep") + poi(2, 2, 2, "Drop") + camera(129, 3, 3, 10) + std::string();
    CollectSink sink;
    sink.drop = {u"Drop"};
    DocumentFormatState state;
    ReadContext ctx;
    ctx.state = &state;
    // Only the default Open context is used here, so the drop list alone decides which rows are
    // left out.
    EXPECT_EQ(read_ov2(image, ctx, sink), Status());
    // Camera rows all share one name: they never go to the duplicate check.
    EXPECT_EQ(sink.asked, (std::vector<std::u16string>{u"Keep", u"Drop"}));
    ASSERT_EQ(sink.rows.size(), 2u);
    EXPECT_EQ(sink.rows[0].text.name(), u"Keep");
    // The final progress call must report the whole image as done: (size, size).
    ASSERT_FALSE(sink.progress_calls.empty());
    EXPECT_EQ(sink.progress_calls.back(),
              (std::pair<std::uint64_t, std::uint64_t>(image.size(), image.size())));
}

TEST(Ov2Read, CompactLongitudeFromSkipperRange) {
    // The stored 24-bit latitude is the coordinate plus 8000000, so this value reads as 4000000.
    const std::uint32_t lat24 = 8000000 + 4000000;
    // Worked examples: "one step down" gives 1234567 - 8000000 = -6765433, inside
    // -6800000..-6700000; 7500000 - 2 × 8000000 = -8500000 lies within -8600000..-8400000; 2500000
    // - 24000000 = -21500000 passes -18000000, and adding 36000000 gives 14500000, inside
    // 14000000..15000000; nothing reachable from 1234567 falls in 50..100, so the longitude stays
    // empty.
    struct Case {
        const char* label;
        std::int32_t east, west;
        std::uint32_t candidate;
        std::int32_t lon;
    } cases[] = {
        {"candidate itself inside", 1300000, 1200000, 1234567, 1234567},
        {"one step down", -6700000, -6800000, 1234567, 1234567 - 8000000},
        {"negative after three steps", -8400000, -8600000, 7500000, -8500000},
        {"wraps past -180", 15000000, 14000000, 2500000, 2500000 - 24000000 + 36000000},
        {"nothing fits", 100, 50, 1234567, kNoCoord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each skipper has length 21, covering nothing, so only its edges tell the compact record
        // which longitude range it lies in.
        const std::string image =
            skipper(21, c.east, 4100000, c.west, 3900000) + compact(c.candidate, lat24, "C");
        const ReadResult r = read(image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_ROWS(r.rows, {row(u"C", c.lon, 4000000)});
    }
    // The edges run over all skippers met so far.
    const std::string image = skipper(21, 1300000, 10, 1200000, 0) +
                              skipper(21, -6700000, 10, -6800000, 0) + compact(1234567, lat24, "C");
    // Two empty skippers give a combined range from -6800000 to 1300000, and the candidate 1234567
    // already lies inside it.
    EXPECT_ROWS(read(image).rows, {row(u"C", 1234567, 4000000)});
}

TEST(Ov2Read, SkipperNesting) {
    // Two records whose coordinates fit the boxes below.
    const std::string inner = poi(2, 10, 20, "In1") + poi(2, 11, 21, "In2");
    const std::string nested =
        skipper(static_cast<std::uint32_t>(21 + 21 + inner.size()), 11, 21, 10, 20) +
        skipper(static_cast<std::uint32_t>(21 + inner.size()), 11, 21, 10, 20) + inner +
        poi(2, 50, 60, "Out");
    // The outer skipper covers the inner skipper and its records; "Out" follows both blocks and
    // must still be read.
    EXPECT_ROWS(read(nested).rows, {row(u"In1", 10, 20), row(u"In2", 11, 21), row(u"Out", 50, 60)});
    // A skipper that covers nothing but itself.
    const ReadResult only = read(skipper(21, 0, 0, 0, 0));
    EXPECT_EQ(only.rc, 0);
    EXPECT_TRUE(only.rows.empty());
    // An empty image is a valid file with no rows.
    EXPECT_EQ(read("").rc, 0);
}

TEST(Ov2Read, CodedRecordFlag) {
    // Open: a coded record sets the flag, and from then on simple records
    // lose their memos.
    const std::string image = poi(2, 1, 1, "Before", utf16le(u"m1")) +
                              coded(6, 2, 2, le24(7) + codes(u"Coded")) +
                              poi(2, 3, 3, "After", utf16le(u"m2"));
    // The same state is passed in so the test can see the flag the coded record sets.
    DocumentFormatState open;
    EXPECT_ROWS(read(image, open).rows, {row(u"Before", 1, 1, u"", u"m1"),
                                         row(u"Coded", 2, 2, u"", u"7"), row(u"After", 3, 3)});
    // Set by reading, so a later write of this document uses coded records.
    EXPECT_TRUE(open.coded_records);
    // Import: the flag is left alone and the number field gives no memo.
    DocumentFormatState import;
    EXPECT_ROWS(
        read(image, import, Mode::Import).rows,
        {row(u"Before", 1, 1, u"", u"m1"), row(u"Coded", 2, 2), row(u"After", 3, 3, u"", u"m2")});
    EXPECT_FALSE(import.coded_records);
    // Import into a document opened from a coded file takes no memos.
    DocumentFormatState coded_doc;
    // Set by hand as if the document had been opened from a coded file.
    coded_doc.coded_records = true;
    EXPECT_ROWS(read(poi(2, 1, 1, "P", utf16le(u"m")), coded_doc, Mode::Import).rows,
                {row(u"P", 1, 1)});
}

TEST(Ov2Read, SpeedCameras) {
    // Every camera row takes this one fixed name.
    const std::u16string name = strings::text16(str::kSpeedCameraName);
    struct Case {
        int kind, speed;
        std::u16string memo, phone;
    } cases[] = {
        {129, 3, camera_text(129), u"20"},  {130, 30, camera_text(130), u"140"},
        {140, 0, camera_text(140), u"0"},   {131, 12, camera_text(131), u"60"},
        {200, 11, camera_text(134), u"50"}, {128, 255, camera_text(134), u"140"},
    };
    // Each camera kind and speed byte gives the listed phone and memo; kinds outside the known
    // range (200, 128) read as kind 134's text, and speed byte 255 reads the same as 30.
    std::string image;
    std::vector<PoiFields> expected;
    for (const Case& c : cases) {
        image += camera(c.kind, -7400000, 4070000, c.speed);
        expected.push_back(row(name, -7400000, 4070000, c.phone, c.memo));
    }
    // Longitude 20000000 is out of range and INT32_MIN marks a missing latitude, so both cells
    // come back empty.
    image += camera(129, 20000000, INT32_MIN, 0);
    expected.push_back(row(name, kNoCoord, kNoCoord, u"0", camera_text(129)));
    DocumentFormatState state;
    const ReadResult r = read(image, state);
    EXPECT_EQ(r.rc, 0);
    // Reading camera records in Open mode turns the document into a camera table.
    EXPECT_EQ(state.kind, TableKind::SpeedCamera);
    EXPECT_ROWS(r.rows, expected);

    // Ordinary POIs, then a camera: the camera record makes it a camera table.
    DocumentFormatState mixed;
    // In Open mode a POI before the first camera is accepted; the reverse order fails, as the
    // Errors test shows.
    const ReadResult m = read(poi(2, 1, 1, "Plain") + camera(129, 1, 1, 10), mixed);
    EXPECT_EQ(m.rc, 0);
    EXPECT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(mixed.kind, TableKind::SpeedCamera);
    // Importing cameras into a camera table works.
    DocumentFormatState cams;
    cams.kind = TableKind::SpeedCamera;
    // Import succeeds only because the target table is already a camera table.
    EXPECT_EQ(read(camera(129, 1, 1, 10), cams, Mode::Import).rc, 0);
}

// ---------------------------------------------------------------------------
TEST(Ov2Read, SkipperRunningPastTheEndBoundsTheRestOfTheFile) {
    // Older converters write a top skipper whose length runs past the end of
    // the file by a few bytes or kilobytes; the records inside are intact.
    const std::string inner = poi(2, 10, 20, "In1") + poi(2, 11, 21, wide(u"中文>12"));
    // extra is the number of bytes by which the skipper's length runs past the end of the data.
    const auto block = [&](std::uint32_t extra) {
        return skipper(static_cast<std::uint32_t>(21 + inner.size()) + extra, 11, 21, 10, 20) +
               inner;
    };
    // The rows every case must yield first, whatever follows them.
    const std::vector<PoiFields> all = {row(u"In1", 10, 20), row(u"中文", 11, 21, u"12")};
    struct Case {
        const char* label;
        std::string image;
        Mode mode;
        int rc;
        std::size_t rows;
    } cases[] = {
        {"a few bytes past", block(3), Mode::Open, 0, 2},
        {"kilobytes past", block(4000), Mode::Open, 0, 2},
        {"far past, imported", block(0x7FFFFFF0u), Mode::Import, 0, 2},
        {"nested skippers both past",
         skipper(5000, 11, 21, 10, 20) + block(70) + poi(2, 50, 60, "Out"), Mode::Open, 0, 3},
        {"after a stamp", std::string(kDefaultCameraStamp.begin(), kDefaultCameraStamp.end()) +
                              block(9), Mode::Open, 0, 2},
        // A record cut off by the end stays damage, inside a skipper too.
        {"POI cut off inside",
         block(100) + poi(2, 1, 2, "Cut").substr(0, 16), Mode::Import, str::kMsgFileCorrupt, 2},
        {"skipper itself cut off", inner + skipper(400, 1, 1, 0, 0).substr(0, 15), Mode::Open,
         str::kMsgFileCorrupt, 2},
    };
    // Each case checks its rc, its row count, and that the first two rows match all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r = read(c.image, c.mode);
        EXPECT_EQ(r.rc, c.rc);
        ASSERT_EQ(r.rows.size(), c.rows);
        // At most the two rows of the block are compared; the third row of the nested case is only
        // counted.
        for (std::size_t i = 0; i < std::min<std::size_t>(c.rows, 2); ++i)
            EXPECT_EQ(r.rows[i], all[i]) << show(r.rows[i]);
    }
}

TEST(Ov2Read, EightBitNamesAreWindows1252) {
    // Bytes 0x80..0x9F of 8-bit names (euro sign, curly quotes, dashes,
    // written by Windows tools) read as their Windows-1252 characters and
    // are written back as the same bytes.
    struct Case {
        const char* label;
        std::string image;
        PoiFields row;
    } cases[] = {
        {"euro, quotes and dashes",
         poi(2, 1, 2, "\x80 5 \x93" "Caf\xE9\x94 \x96 \x97 \x85>12", utf16le(u"m")),
         row(u"\u20AC 5 \u201CCaf\u00E9\u201D \u2013 \u2014 \u2026", 1, 2, u"12", u"m")},
        {"every defined byte",
         poi(2, 1, 2,
             "\x80\x82\x83\x84\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x95\x98\x99\x9A"
             "\x9B\x9C\x9E\x9F"),
         row(u"\u20AC\u201A\u0192\u201E\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
             u"\u2018\u2019\u2022\u02DC\u2122\u0161\u203A\u0153\u017E\u0178",
             1, 2)},
    };
    // Every case must read back as its row and write back to the same bytes, showing the mapping
    // works both ways.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ReadResult r = read(c.image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_ROWS(r.rows, {c.row});
        // No stamp and no skippers are written (signal mark and optimise both off), so the output
        // is the record alone.
        EXPECT_EQ(write(r.rows, false).bytes, c.image);
    }
    // A compact record's name is an 8-bit name too.
    EXPECT_ROWS(read(compact(5, 8000005, "\x80 1")).rows, {row(u"\u20AC 1", 5, 5)});
    // A name with a character beyond Windows-1252 takes the 16-bit form,
    // the euro sign as its device code.
    EXPECT_EQ(write({row(u"\u20AC 台北", 1, 2)}, false).bytes, poi(2, 1, 2, wide(u"\u20AC 台北")));
}

// Errors

TEST(Ov2Read, Errors) {
    // A valid record placed before the damage; the rows column counts how many rows reach the sink
    // before the error.
    const std::string good = poi(2, 1, 1, "Good");
    struct Case {
        const char* label;
        std::string image;
        Mode mode;
        TableKind kind;
        int rc;
        std::size_t rows;  // rows handed over before the error
    } cases[] = {
        {"fewer than 5 bytes left", good + std::string("\x02\x10\x00", 3), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 1},
        {"length past the end", good + rec(2, le32(1) + le32(1) + "Cut").substr(0, 14), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 1},
        {"huge length", good + "\x02\xFF\xFF\xFF\xFF" + std::string(20, 'x'), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 1},
        {"simple record shorter than 15", good + rec(2, le32(1) + le32(1)), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 1},
        {"extended record shorter than 15", rec(3, le32(1) + le32(1) + "\0"), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 0},
        {"masked record shorter than 15", rec(15, le32(1) + le32(1)), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 0},
        {"skipper shorter than 21",
         good + std::string("\x01\x14\x00\x00\x00", 5) + std::string(15, '\0'), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 1},
        {"coded record shorter than 16", coded(5, 1, 1, "\x01" + codes(u"A")), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 0},
        {"compact name past the end", compact(1, 8000000, "Name").substr(0, 10), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 0},
        {"camera record cut short", good + camera(129, 1, 1, 1).substr(0, 8), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 1},
        {"stamp of the wrong length", rec(100, std::string(17, '\0')), Mode::Open,
         TableKind::Ordinary, str::kMsgFileCorrupt, 0},
        {"deleted record of length 0 (would never advance)", good + std::string(5, '\0') + good,
         Mode::Open, TableKind::Ordinary, str::kMsgFileCorrupt, 1},
        {"unknown type", good + rec(5, "abcdefgh"), Mode::Open, TableKind::Ordinary,
         str::kMsgFileUnreadable, 1},
        {"type above 100", rec(101, "abcdefgh"), Mode::Open, TableKind::Ordinary,
         str::kMsgFileUnreadable, 0},
        {"camera imported into an ordinary table", good + camera(129, 1, 1, 10) + good,
         Mode::Import, TableKind::Ordinary, str::kMsgFileIncompatible, 1},
        {"POI record after a camera record", camera(129, 1, 1, 10) + good, Mode::Open,
         TableKind::Ordinary, str::kMsgFileIncompatible, 1},
        {"POI imported into a camera table", good, Mode::Import, TableKind::SpeedCamera,
         str::kMsgFileIncompatible, 0},
        {"compact record in a camera table", camera(129, 1, 1, 10) + compact(1, 1, "x"), Mode::Open,
         TableKind::Ordinary, str::kMsgFileIncompatible, 1},
    };
    // Each case runs with its own kind and mode; reading stops at the error but the rows handed
    // over before it remain.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DocumentFormatState state;
        state.kind = c.kind;
        const ReadResult r = read(c.image, state, c.mode);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.rows.size(), c.rows);
    }
    // A deleted record of exactly its header is fine.
    EXPECT_EQ(read(std::string("\x00\x05\x00\x00\x00", 5) + good).rows.size(), 1u);
}

TEST(Ov2Read, TruncationsNeverReadPastTheImage) {
    // Every prefix of a file with every record type ends cleanly: either
    // success or an error id. Each prefix sits in a buffer of exactly its
    // size, so the sanitizer builds catch any read past the image.
    const std::string full = skipper(21, 100, 100, 0, 0) +
                             poi(2, 1, 1, wide(u"中文>1"), utf16le(u"m")) + poi(3, 1, 1, "E") +
                             masked(1, 1, "M") + compact(5, 8000005, "C") +
                             coded(10, 1, 1, le24(1) + le16(0x4E00) + "\x30\xFF") +
                             coded(7, 1, 1, "\x01" + le24(1) + codes(u"AB")) +
                             coded(2, 1, 1, le24(1) + *encode_packed_text(u"Packed")) +
                             std::string(kDefaultCameraStamp.begin(), kDefaultCameraStamp.end());
    // The full image must read cleanly, so any error in a prefix comes from the cut alone.
    EXPECT_EQ(read(full).rc, 0);
    for (std::size_t n = 0; n < full.size(); ++n) {
        // A heap buffer of exactly n bytes, so a read even one byte past the prefix falls outside
        // the allocation.
        const auto exact = std::make_unique<char[]>(n);
        std::memcpy(exact.get(), full.data(), n);
        DocumentFormatState state;
        CollectSink sink;
        ReadContext ctx;
        ctx.state = &state;
        const int rc = read_ov2(std::string_view(exact.get(), n), ctx, sink).message_id();
        // A cut may only give success or the corrupt-file message, never the unreadable or
        // incompatible one.
        EXPECT_TRUE(rc == 0 || rc == str::kMsgFileCorrupt) << n;
    }
}

// ---------------------------------------------------------------------------
// Packed text code

TEST(Ov2PackedText, KnownBitsAndRoundTrip) {
    // 'e' is 111 and the end mark 1011, least significant bit first.
    EXPECT_EQ(encode_packed_text(u"e"), std::string("\x6F"));
    // The single byte 0x6F holds 'e' (111) followed by the end mark (1011), least significant bit
    // first.
    EXPECT_EQ(decode_packed_text("\x6F"), u"e");
    // ' ' is 0010, 'a' 0011: bits 0010 0011 -> 0x04 | 0xC0.
    EXPECT_EQ(decode_packed_text("\xC4"), u" a");
    // Every Latin-1 character the code knows survives a round trip.
    std::u16string all;
    // Collects every code point from 1 to 0xFF that has a packed code.
    for (char16_t c = 1; c < 0x100; ++c) {
        if (encode_packed_text(std::u16string(1, c))) all += c;
    }
    // The packed code has codes for 145 of these characters.
    EXPECT_EQ(all.size(), 145u);
    // The limit 1000 lies above the string's length, so the whole text must come back.
    EXPECT_EQ(decode_packed_text(*encode_packed_text(all), 1000), all);
    // No code: characters above Latin-1, '<', '~'.
    EXPECT_FALSE(encode_packed_text(u"中"));
    EXPECT_FALSE(encode_packed_text(u"<"));
    EXPECT_FALSE(encode_packed_text(u"~"));
    // Decoding stops in the middle of a code at the end of the bytes (111 is
    // 'e', 00000 only the start of 'k'), at bits that start no code, and at
    // the length limit.
    auto pack = [](const std::string& bits) {
        // Bit i of the string goes to bit i % 8 of byte i / 8, so "111" gives the single byte
        // 0x07.
        std::string out((bits.size() + 7) / 8, '\0');
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (bits[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | (1 << (i % 8)));
        }
        return out;
    };
    // After "111" for 'e', "00000" only starts 'k' and the bytes end, so decoding stops with "e".
    EXPECT_EQ(decode_packed_text(pack("11100000")), u"e");
    // After 'e', the next fifteen bits start no code, so nothing after them is read.
    EXPECT_EQ(decode_packed_text(pack("111"
                                      "010010100101001"
                                      "111111")),
              u"e");
    EXPECT_EQ(decode_packed_text(pack("111"
                                      "1011"
                                      "111")),
              u"e");  // end mark
    // The second argument caps the output: six 'e' encoded, three decoded.
    EXPECT_EQ(decode_packed_text(*encode_packed_text(u"eeeeee"), 3), u"eee");
    // Empty input decodes to empty text.
    EXPECT_EQ(decode_packed_text(""), u"");
}

// ---------------------------------------------------------------------------
// Stamps

TEST(Ov2Stamp, CheckValuesAndFreshStamp) {
    // The default camera stamp must give the camera check value and fail it once its type byte is
    // changed.
    EXPECT_EQ(stamp_check_value(kDefaultCameraStamp), kStampCheckCamera);
    EXPECT_TRUE(stamp_valid(kDefaultCameraStamp, kStampCheckCamera));
    FileStamp wrong_type = kDefaultCameraStamp;
    wrong_type[0] = 99;
    EXPECT_FALSE(stamp_valid(wrong_type, kStampCheckCamera));

    // 1,1,1,1 sums too low to be balanced by byte 16, so it is redrawn.
    std::vector<std::uint8_t> seq = {1, 1, 1, 1, 200, 100, 50, 10};
    std::size_t i = 0;
    const FileStamp s = make_fresh_stamp([&] { return seq[i++ % seq.size()]; });
    // Eight draws were taken: the rejected four and the four that became bytes 5..8.
    EXPECT_EQ(i, 8u);
    // Byte 0 is the record type 100 and byte 1 the low byte of its length 21.
    EXPECT_EQ(s[0], 100);
    EXPECT_EQ(s[1], 21);
    EXPECT_EQ((std::vector<int>{s[5], s[6], s[7], s[8]}), (std::vector<int>{200, 100, 50, 10}));
    EXPECT_EQ(s[14], 0x80);
    // Byte 16 is 255 - 158 = 97 for this draw.
    EXPECT_EQ(s[16], 255 - (518 - 360));
    EXPECT_EQ(stamp_check_value(s), kStampCheckOrdinary);
    // A source that can never balance still ends with a valid stamp.
    const FileStamp stuck = make_fresh_stamp([] { return std::uint8_t{1}; });
    EXPECT_TRUE(stamp_valid(stuck, kStampCheckOrdinary));
}

TEST(Ov2Stamp, ReadAndWriteRules) {
    // The stamp that the random source below gives for a fresh stamp, computed once for
    // comparison.
    const std::string fresh_bytes = [] {
        std::vector<std::uint8_t> seq = {130, 130, 130, 120};
        std::size_t i = 0;
        const FileStamp s = make_fresh_stamp([&] { return seq[i++ % 4]; });
        return std::string(s.begin(), s.end());
    }();
    // Each call returns a new source starting at the same point; the counter is shared through
    // shared_ptr, so copies the std::function makes keep advancing the same position.
    auto random = [] {
        std::vector<std::uint8_t> seq = {130, 130, 130, 120};
        auto i = std::make_shared<std::size_t>(0);
        return std::function<std::uint8_t()>([seq, i] { return seq[(*i)++ % 4]; });
    };
    const std::vector<PoiFields> rows = {row(u"A", 1, 2)};

    // Signal mark on: a fresh stamp first, remembered, and written again.
    DocumentFormatState doc;
    // Signal mark on with no remembered stamp: a fresh stamp is drawn, written first and kept in
    // doc.stamp.
    const WriteResult w1 = write(rows, doc, false, true, random());
    ASSERT_EQ(w1.rc, 0);
    EXPECT_EQ(w1.bytes.substr(0, 21), fresh_bytes);
    ASSERT_TRUE(doc.stamp);
    EXPECT_EQ(std::string(doc.stamp->begin(), doc.stamp->end()), fresh_bytes);
    // A source giving only sevens would make another stamp, so equal bytes show the remembered one
    // was reused.
    const WriteResult w2 = write(rows, doc, true, true, [] { return std::uint8_t{7}; });
    EXPECT_EQ(w2.bytes.substr(0, 21), fresh_bytes);
    // Optimised output here is the stamp, then one root skipper around the single record.
    EXPECT_EQ(check_tree(w2.bytes), 1);
    // Signal mark off: no stamp for ordinary files.
    EXPECT_EQ(write(rows, doc, false).bytes, poi(2, 1, 2, "A"));

    // Open remembers the stamp; Import ignores it.
    DocumentFormatState opened;
    // Open copies the file's stamp into the state.
    EXPECT_EQ(read(w1.bytes, opened).rc, 0);
    ASSERT_TRUE(opened.stamp);
    EXPECT_EQ(std::string(opened.stamp->begin(), opened.stamp->end()), fresh_bytes);
    DocumentFormatState imported;
    // Import reads the same bytes but leaves the state's stamp empty.
    EXPECT_EQ(read(w1.bytes, imported, Mode::Import).rc, 0);
    EXPECT_FALSE(imported.stamp);

    // A remembered stamp with the camera check value is not valid for an
    // ordinary file: a fresh one replaces it.
    DocumentFormatState wrong;
    // A camera stamp fails the ordinary check, so the write draws a fresh one in its place.
    wrong.stamp = kDefaultCameraStamp;
    EXPECT_EQ(write(rows, wrong, false, true, random()).bytes.substr(0, 21), fresh_bytes);

    // Camera tables: always a stamp, the remembered one when valid for cameras.
    const std::string default_cam(kDefaultCameraStamp.begin(), kDefaultCameraStamp.end());
    // Camera files carry a stamp even with signal mark off.
    DocumentFormatState cams;
    cams.kind = TableKind::SpeedCamera;
    const std::vector<PoiFields> cam_rows = {row(u"x", 1, 2, u"50", camera_text(129))};
    // With no stamp remembered, the default camera stamp is written first.
    EXPECT_EQ(write(cam_rows, cams, false).bytes, default_cam + camera(129, 1, 2, 10));
    FileStamp own = kDefaultCameraStamp;
    own[5] += 1;
    // Both bytes are raised by one, which keeps the check value while changing the bytes.
    own[16] += 1;  // same check value, different bytes
    cams.stamp = own;
    EXPECT_EQ(write(cam_rows, cams, false).bytes.substr(0, 21),
              std::string(own.begin(), own.end()));
    cams.stamp = FileStamp{};
    EXPECT_EQ(write(cam_rows, cams, false).bytes.substr(0, 21), default_cam);
}

// ---------------------------------------------------------------------------
// Writing

TEST(Ov2Write, RecordBytes) {
    // Each case writes one row, without skippers, into a state of the given kind and coding.
    struct Case {
        const char* label;
        TableKind kind;
        bool coded;
        PoiFields row;
        std::string bytes;
    } cases[] = {
        {"simple 8-bit", TableKind::Ordinary, false, row(u"Café", 1, -2, u"+1 2", u"m"),
         poi(2, 1, -2, latin1(u"Café>+1 2"), utf16le(u"m"))},
        {"simple 16-bit: every character as a device code", TableKind::Ordinary, false,
         row(u"台北", 1, 2, u"12", u"備註"), poi(2, 1, 2, wide(u"台北>12"), utf16le(u"備註"))},
        {"no coordinates", TableKind::Ordinary, false, row(u"N", kNoCoord, kNoCoord),
         poi(2, INT32_MIN, INT32_MIN, "N")},
        {"coded 5", TableKind::Ordinary, true, row(u"AB", 1, 2, u"3"),
         coded(5, 1, 2, "\x01" + codes(u"AB>3"))},
        {"coded 6 with numeric memo", TableKind::Ordinary, true, row(u"AB", 1, 2, u"", u"70000"),
         coded(6, 1, 2, le24(70000) + codes(u"AB"))},
        {"coded 6 with text memo", TableKind::Ordinary, true, row(u"AB", 1, 2, u"", u"text"),
         coded(6, 1, 2, le24(0) + codes(u"AB"))},
        {"coded 5 one character padded to the minimum", TableKind::Ordinary, true, row(u"A", 1, 2),
         coded(5, 1, 2, "\x01" + codes(std::u16string(u"A\0", 2)))},
        {"coded: 126 characters at most", TableKind::Ordinary, true,
         row(std::u16string(200, u'z'), 1, 2),
         coded(5, 1, 2, "\x01" + codes(std::u16string(126, u'z')))},
        {"camera", TableKind::SpeedCamera, false, row(u"cam", 1, 2, u"90", camera_text(137)),
         camera(137, 1, 2, 18)},
        {"camera without speed or kind", TableKind::SpeedCamera, false, row(u"cam", 1, 2),
         camera(134, 1, 2, 12)},
        {"camera speed 0 and clamped", TableKind::SpeedCamera, false,
         row(u"cam", 1, 2, u"0", u"unknown"), camera(134, 1, 2, 0)},
        {"camera speed clamped up", TableKind::SpeedCamera, false, row(u"cam", 1, 2, u"5"),
         camera(134, 1, 2, 4)},
    };
    // Camera cases expect the default camera stamp before the record, since camera files always
    // start with one and none is remembered here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DocumentFormatState state;
        state.kind = c.kind;
        state.coded_records = c.coded;
        const WriteResult w = write({c.row}, state, false);
        EXPECT_EQ(w.rc, 0);
        std::string expected = c.bytes;
        if (c.kind == TableKind::SpeedCamera) {
            expected =
                std::string(kDefaultCameraStamp.begin(), kDefaultCameraStamp.end()) + expected;
        }
        EXPECT_EQ(w.bytes, expected);
    }
}

namespace {

std::vector<PoiFields> varied_rows(std::size_t n, std::uint32_t seed, bool clustered) {
    // A fixed seed gives the same rows each run for a given seed.
    std::mt19937 rng(seed);
    const std::u16string words[] = {u"Café", u"Ölmühle", u"台北",  u"Straße", u"Señor",
                                    u"車站", u"Plaza",   u"Hôtel", u"公園",   u"x|y"};
    std::vector<PoiFields> rows;
    for (std::size_t i = 0; i < n; ++i) {
        // The index appended makes every name different; check_name then gives the same name the
        // reader will return, including its handling of '|'.
        std::u16string name = words[rng() % 10] + u" " + words[rng() % 10];
        const std::string num = std::to_string(i);
        name.append(num.begin(), num.end());
        name = table::check_name(name);
        // Every third row has a phone and every second a memo, so all four combinations occur.
        std::u16string phone = i % 3 == 0 ? u"+49 30 " + std::u16string(1, u'0' + i % 10) : u"";
        std::u16string memo = i % 2 == 0 ? u"Memo " + words[rng() % 10] : u"";
        std::int32_t lon, lat;
        if (clustered) {
            // A few towns with POIs close together, and some loners.
            const std::int32_t towns[][2] = {
                {1340000, 5250000}, {-7400000, 4070000}, {12150000, 2500000}, {-4500, -3000}};
            const auto& t = towns[rng() % 4];
            // Every seventh row spreads ±3000000 units (±30 degrees) instead of ±20000, making
            // loners.
            const std::int32_t spread = i % 7 == 0 ? 3000000 : 20000;
            lon = t[0] + static_cast<std::int32_t>(rng() % (2 * spread)) - spread;
            lat = t[1] + static_cast<std::int32_t>(rng() % (2 * spread)) - spread;
        } else {
            // Spread over the whole valid range, edges included.
            lon = static_cast<std::int32_t>(rng() % 36000001) - 18000000;
            lat = static_cast<std::int32_t>(rng() % 18000001) - 9000000;
        }
        rows.push_back(PoiFields{RowText(name, phone, memo), lon, lat});
    }
    return rows;
}

}  // namespace

TEST(Ov2Write, RoundTripAllBuilders) {
    // 300 clustered rows, enough for several cells and clusters.
    const std::vector<PoiFields> rows = varied_rows(300, 7, true);
    for (bool optimise : {false, true}) {
        SCOPED_TRACE(optimise ? "optimise" : "plain");
        // Simple records carry everything.
        const WriteResult w = write(rows, optimise);
        ASSERT_EQ(w.rc, 0);
        const ReadResult r = read(w.bytes);
        ASSERT_EQ(r.rc, 0);
        // Optimised files list records in layout order, so only the multiset can match; plain
        // files keep row order.
        if (optimise) {
            EXPECT_EQ(as_set(r.rows), as_set(rows));
        } else {
            EXPECT_ROWS(r.rows, rows);
        }
        // Writing what was read gives the same bytes.
        EXPECT_EQ(write(r.rows, optimise).bytes, w.bytes);

        // Coded records: memos become numbers.
        DocumentFormatState coded_state;
        // Coded records carry no text memo: a memo that is not a number is written as 0.
        coded_state.coded_records = true;
        const WriteResult wc = write(rows, coded_state, optimise);
        DocumentFormatState reopened;
        const ReadResult rc = read(wc.bytes, reopened);
        ASSERT_EQ(rc.rc, 0);
        EXPECT_TRUE(reopened.coded_records);
        std::vector<PoiFields> numbered;
        for (const PoiFields& f : rows) {
            numbered.push_back(row(f.text.name(), f.lon, f.lat, f.text.phone(),
                                   f.text.memo().empty() ? u"" : u"0"));
        }
        EXPECT_EQ(as_set(rc.rows), as_set(numbered));
        // The reopened state has the coded flag set by reading, so the rewrite is coded too.
        EXPECT_EQ(write(rc.rows, reopened, optimise).bytes, wc.bytes);
    }
    // Camera tables.
    std::vector<PoiFields> cams;
    for (int i = 0; i < 12; ++i) {
        // i == 3 has speed "0"; the others take "20" to "90" as u'2' + i % 8 cycles, with camera
        // kinds 0..11.
        cams.push_back(row(strings::text16(str::kSpeedCameraName), 100000 * i, -50000 * i,
                           i == 3 ? u"0" : u"" + std::u16string(1, u'2' + i % 8) + u"0",
                           table::camera_kind_text(i)));
    }
    DocumentFormatState cam_state;
    cam_state.kind = TableKind::SpeedCamera;
    const WriteResult wcam = write(cams, cam_state, false);
    DocumentFormatState cam_read;
    const ReadResult rcam = read(wcam.bytes, cam_read);
    EXPECT_EQ(cam_read.kind, TableKind::SpeedCamera);
    // Written without optimise, so row order is kept.
    EXPECT_ROWS(rcam.rows, cams);
}

TEST(Ov2Write, SkipperLayouts) {
    // One row: a root skipper around the single record.
    {
        // A single row still gets a root skipper; its box grows by one unit each way: 1000,2000
        // gives east 1001, north 2001, west 999, south 1999.
        const WriteResult w = write({row(u"One", 1000, 2000)}, true);
        const std::string record = poi(2, 1000, 2000, "One");
        EXPECT_EQ(w.bytes,
                  skipper(static_cast<std::uint32_t>(21 + record.size()), 1001, 2001, 999, 1999) +
                      record);
    }
    // Three rows in one cell: the cell skipper stands alone, no root.
    {
        const std::vector<PoiFields> rows = {row(u"a", 100, 100), row(u"b", 4999, 200),
                                             row(u"c", 300, 4999)};
        // All three rows lie in the cell from 0 to 5000, so their box runs from 99 (smallest minus
        // one) to 5000 (4999 plus one) both ways.
        const WriteResult w = write(rows, true);
        std::string records;
        for (const PoiFields& r : rows) records += poi(2, r.lon, r.lat, latin1(r.text.name()));
        EXPECT_EQ(
            w.bytes,
            skipper(static_cast<std::uint32_t>(21 + records.size()), 5000, 5000, 99, 99) + records);
    }
    // Negative coordinates: -1 and -4999 share the cell [-5000, 0); 0 does not.
    {
        const std::vector<PoiFields> rows = {row(u"a", -1, -1), row(u"b", -4999, -4999),
                                             row(u"c", -2500, -10), row(u"far", 0, 50000000 / 10)};
        // Rows a, b and c share one cell and "far" lies elsewhere, so a root skipper at offset 0
        // holds a cell skipper at offset 21.
        const WriteResult w = write(rows, true);
        ASSERT_EQ(w.bytes[0], '\x01');              // root
        EXPECT_EQ(w.bytes[21], '\x01');             // the cell of the three negative rows
        EXPECT_EQ(i32at(w.bytes, 21 + 5), 0);       // east: -1 + 1
        EXPECT_EQ(i32at(w.bytes, 21 + 13), -5000);  // west: -4999 - 1
        EXPECT_EQ(check_tree(w.bytes), 2);
    }
    // Three neighbouring cells with one row each form a cluster of their own.
    {
        const std::vector<PoiFields> rows = {row(u"a", 100, 100), row(u"b", 5100, 100),
                                             row(u"c", 10100, 100)};
        // One cluster skipper holds all three: east 10100 + 1, west 100 - 1.
        const WriteResult w = write(rows, true);
        std::string records;
        for (const PoiFields& r : rows) records += poi(2, r.lon, r.lat, latin1(r.text.name()));
        EXPECT_EQ(
            w.bytes,
            skipper(static_cast<std::uint32_t>(21 + records.size()), 10101, 101, 99, 99) + records);
    }
    // Two neighbouring cells with one row each are too small for a cluster:
    // both records stand directly under the root.
    {
        const std::vector<PoiFields> rows = {row(u"a", 100, 100), row(u"b", 5100, 100)};
        // No cluster skipper: the root's box spans both rows, 99 to 5101 east-west.
        const WriteResult w = write(rows, true);
        const std::string records = poi(2, 100, 100, "a") + poi(2, 5100, 100, "b");
        EXPECT_EQ(
            w.bytes,
            skipper(static_cast<std::uint32_t>(21 + records.size()), 5101, 101, 99, 99) + records);
    }
    // Cluster members keep creation order even when a later cell lies in
    // a neighbouring block of the lookup grid (x < 0 here).
    {
        const std::vector<PoiFields> rows = {row(u"a", 100, 100), row(u"b", 5100, 100),
                                             row(u"c", -4900, 100)};
        // Row c lies in the cell west of zero, which stretches the west edge to -4901 while a, b,
        // c stay in creation order.
        const WriteResult w = write(rows, true);
        std::string records;
        for (const PoiFields& r : rows) records += poi(2, r.lon, r.lat, latin1(r.text.name()));
        EXPECT_EQ(w.bytes,
                  skipper(static_cast<std::uint32_t>(21 + records.size()), 5101, 101, -4901, 99) +
                      records);
    }
    // Two cells with three rows between them make a cluster when their
    // boxes, grown by 0.1 degree each, share an area; touching is not enough.
    for (const auto& [bx, clustered] : {std::pair{20101, true}, std::pair{20102, false}}) {
        SCOPED_TRACE(bx);
        const std::vector<PoiFields> rows = {row(u"a", 100, 100), row(u"b", bx, 100),
                                             row(u"c", bx + 10, 100), row(u"far", 9000000, 100)};
        // "far" lies outside any cluster, so the root is always present and holds it after the
        // rest.
        const WriteResult w = write(rows, true);
        std::string abc;
        for (int i = 0; i < 3; ++i)
            abc += poi(2, rows[i].lon, rows[i].lat, latin1(rows[i].text.name()));
        const std::string far = poi(2, 9000000, 100, "far");
        const std::string body =
            clustered ? skipper(static_cast<std::uint32_t>(21 + abc.size()), bx + 11, 101, 99, 99) +
                            abc + far
                      : abc + far;
        EXPECT_EQ(
            w.bytes,
            skipper(static_cast<std::uint32_t>(21 + body.size()), 9000001, 101, 99, 99) + body);
    }
    // Cells 0.1 degree apart still touch when grown; far cells do not. A
    // cluster that met later cells keeps them in creation order.
    {
        // d's cell lies between a's and b/c's cells, linking them into one cluster; "far" stays
        // alone.
        const std::vector<PoiFields> rows = {row(u"a", 100, 100), row(u"far", 9000000, 100),
                                             row(u"b", 20100, 100), row(u"c", 20200, 200),
                                             row(u"d", 15100, 100)};
        const WriteResult w = write(rows, true);
        EXPECT_EQ(check_tree(w.bytes), 2);  // root + the cluster of a, b/c, d
        const ReadResult r = read(w.bytes);
        ASSERT_EQ(r.rows.size(), 5u);
        std::vector<std::u16string> order;
        for (const PoiFields& f : r.rows) order.emplace_back(f.text.name());
        // The cluster comes first with its rows in creation order, then "far".
        EXPECT_EQ(order, (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"far"}));
    }
}

namespace {

// The rows laid out with skippers by the fast plan and by the reference
// layout (src/formats/ov2_plan_reference.cpp), each row's record taken from
// a plain file of all rows: the two plans must be the same tree, and the
// file written must be the reference tree's blocks with those records.
struct LayoutCheck {
    explicit LayoutCheck(const std::vector<PoiFields>& rows) {
        // A plain file of simple records, one per row in row order, with no stamp; each record
        // starts with its type byte and 32-bit length.
        const std::string plain = write(rows, false).bytes;
        // Each step moves past the record just taken, whose size is its own length field at offset
        // 1.
        for (std::size_t at = 0; at < plain.size(); at += records.back().size()) {
            records.push_back(plain.substr(at, u32at(plain, at + 1)));
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            points.push_back(ov2::Point{rows[i].lon, rows[i].lat});
            // Each row's position and record size as the plan functions take them, in row order.
            sizes.push_back(static_cast<std::uint16_t>(records[i].size()));
        }
    }
    // The bytes of the blocks, checking each skipper's length on the way.
    std::string file_of(const std::vector<ov2::PlanBlock>& blocks) const {
        std::string out;
        for (const ov2::PlanBlock& b : blocks) {
            // A block with a row index is one record; its size must match that record.
            if (b.row >= 0) {
                EXPECT_EQ(b.bytes, records[static_cast<std::size_t>(b.row)].size());
                out += records[static_cast<std::size_t>(b.row)];
                continue;
            }
            // A skipper block: its inner blocks are built first so the length can be checked
            // against 21 plus their bytes.
            const std::string inner = file_of(b.inner);
            EXPECT_EQ(b.bytes, 21 + inner.size()) << "a skipper's length";
            // The plan's box edges are wider integers; the cast keeps their low 32 bits for the
            // record.
            auto edge = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
            out += skipper(static_cast<std::uint32_t>(b.bytes), edge(b.box.east), edge(b.box.north),
                           edge(b.box.west), edge(b.box.south)) +
                   inner;
        }
        return out;
    }
    std::vector<std::string> records;
    std::vector<ov2::Point> points;
    std::vector<std::uint16_t> sizes;
};

void check_layout(const std::vector<PoiFields>& rows) {
    const LayoutCheck c(rows);
    // The reference layout and the fast plan start from the same points and sizes.
    const std::vector<ov2::PlanBlock> reference = ov2::reference_plan_tree(c.points, c.sizes);
    const ov2::SkipperPlan plan = ov2::plan_skippers(c.points, c.sizes.data());
    // plan_tree turns the fast plan into blocks so the two trees can be compared whole.
    EXPECT_TRUE(ov2::plan_tree(plan, c.sizes) == reference) << "the plans differ";
    const WriteResult w = write(rows, true);
    ASSERT_EQ(w.rc, 0);
    // The optimised writer's bytes must equal the reference tree built from the plain records.
    EXPECT_TRUE(w.bytes == c.file_of(reference)) << "the file differs from the reference layout";
}

}  // namespace

TEST(Ov2Write, SkipperLayoutMatchesTheRules) {
    // Scattered over the globe (few clusters), packed into a small area
    // (large clusters, cells with many rows), and a mix along the
    // antimeridian and the equator with negative coordinates.
    struct Case {
        const char* label;
        std::int32_t lon0, lat0, lon_span, lat_span;
        std::size_t rows;
    } cases[] = {
        {"scattered", -18000000, -9000000, 36000001, 18000001, 3000},
        {"packed", 1300000, 5200000, 150000, 100000, 3000},
        // Nearly every square of a 60 x 60 grid taken: more overlapping cell pairs
        // than are listed at once.
        {"dense", 1000000, 4000000, 300000, 300000, 7000},
        {"sparse town", -7450000, 4050000, 400000, 300000, 1500},
        {"around zero", -60000, -60000, 120000, 120000, 800},
        {"edges", 17950000, 8950000, 50001, 50001, 300},
        // Enough rows and cells for the layout's work to be shared by two
        // threads.
        {"large", -4000000, -4000000, 10000000, 8000000, 80000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Seeded with the row count, so each case draws its own fixed coordinates.
        std::mt19937 rng(static_cast<std::uint32_t>(c.rows));
        std::vector<PoiFields> rows;
        for (std::size_t i = 0; i < c.rows; ++i) {
            const std::string name = "P" + std::to_string(i);
            rows.push_back(row(
                std::u16string(name.begin(), name.end()),
                c.lon0 + static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(c.lon_span)),
                c.lat0 +
                    static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(c.lat_span))));
        }
        // Compares the fast plan, the reference plan and the written file for these rows.
        check_layout(rows);
    }
}

TEST(Ov2Write, SkipperTreesHoldTheirRecords) {
    // Clustered rows must give more than ten skippers; spread rows more than none.
    for (bool clustered : {true, false}) {
        SCOPED_TRACE(clustered ? "clustered" : "spread");
        const std::vector<PoiFields> rows = varied_rows(2000, clustered ? 11 : 12, clustered);
        const WriteResult w = write(rows, true);
        ASSERT_EQ(w.rc, 0);
        // Checks that every length tiles its records and every record lies inside every box above
        // it.
        const int skippers = check_tree(w.bytes);
        EXPECT_GT(skippers, clustered ? 10 : 0);
        const ReadResult r = read(w.bytes);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(as_set(r.rows), as_set(rows));
        // A second optimised write of the read rows must give the same bytes, so layout depends
        // only on the rows and not on their order.
        EXPECT_EQ(write(r.rows, true).bytes, w.bytes);
    }
}

TEST(Ov2Write, SkipperTreeForCoordinatesBeyondTheRange) {
    // The table never holds such values, but the writer must not trip over
    // them: whole int32 range, far apart and bunched at the extremes.
    std::mt19937 rng(5);
    std::vector<PoiFields> rows;
    for (int i = 0; i < 600; ++i) {
        auto pick = [&] {
            // One third anywhere in the int32 range, one third near INT32_MAX, one third near
            // INT32_MIN but above it, clear of the value written for a missing coordinate.
            switch (rng() % 3) {
                case 0:
                    return static_cast<std::int32_t>(rng());  // anywhere
                case 1:
                    return INT32_MAX - static_cast<std::int32_t>(rng() % 30000);
                default:
                    return INT32_MIN + 1 + static_cast<std::int32_t>(rng() % 30000);
            }
        };
        const std::string name = "F" + std::to_string(i);
        rows.push_back(row(std::u16string(name.begin(), name.end()), pick(), pick()));
    }
    const WriteResult w = write(rows, true);
    ASSERT_EQ(w.rc, 0);
    // Coordinates are all present, so the optimised layout runs and at least a root skipper is
    // written.
    EXPECT_GE(check_tree(w.bytes), 1);
    const ReadResult r = read(w.bytes);
    ASSERT_EQ(r.rc, 0);
    std::multiset<std::u16string> wrote, got;
    // Out-of-range coordinates read back empty, so only names are compared.
    for (const PoiFields& f : rows) wrote.emplace(f.text.name());
    for (const PoiFields& f : r.rows) got.emplace(f.text.name());
    EXPECT_EQ(got, wrote);
    // The layout is still the one the rules give.
    check_layout(rows);
}

// Records made as rows arrive (orvane-cli's way) must be the file write_ov2
// makes from the same rows, for every record type and layout, also when a
// reader's helper made part of them.
TEST(Ov2Write, RecordsMadeWhileReadingWriteTheSameFile) {
    struct Case {
        const char* label;
        std::vector<PoiFields> rows;
    };
    // Row sets tried with every table state, both layouts, and with and without a helper.
    std::vector<Case> cases = {
        {"clustered", varied_rows(3000, 21, true)},
        {"spread", varied_rows(2000, 22, false)},
        {"a missing coordinate", {row(u"a", 100, 100, u"+1 2"), row(u"b", kNoCoord, 100, u"", u"m"),
                                  row(u"台北", 300, 300, u"", u"memo")}},
        {"one row", {row(u"only", -5, 7)}},
        {"none", {}},
        // Enough rows for the layout's two-thread paths.
        {"large", varied_rows(70000, 23, true)},
        // The second half far from the first (west and south of it): the
        // area a helper's rows cover counts too.
        {"halves apart", {}},
    };
    for (Case& c : cases) {
        // Only "halves apart" is filled here: 2000 rows near one base and 2000 west and south of
        // it with a wider spread.
        if (std::string_view(c.label) != "halves apart") continue;
        std::mt19937 rng(24);
        for (int i = 0; i < 4000; ++i) {
            const std::int32_t base_lon = i < 2000 ? 1300000 : -7400000;
            const std::int32_t base_lat = i < 2000 ? 5200000 : -3300000;
            const std::string name = "H" + std::to_string(i);
            const std::uint32_t spread = i < 2000 ? 200000 : 2000000;
            c.rows.push_back(row(std::u16string(name.begin(), name.end()),
                                 base_lon + static_cast<std::int32_t>(rng() % spread),
                                 base_lat + static_cast<std::int32_t>(rng() % spread)));
        }
    }
    struct State {
        const char* label;
        TableKind kind;
        bool coded;
    } states[] = {{"ordinary", TableKind::Ordinary, false},
                  {"speed cameras", TableKind::SpeedCamera, false},
                  {"coded", TableKind::Ordinary, true}};
    for (const Case& c : cases) {
        for (const State& st : states) {
            // The 70000-row case runs only for ordinary tables, keeping the run time down.
            if (std::string_view(c.label) == "large" && st.kind != TableKind::Ordinary) continue;
            for (bool optimise : {true, false}) {
                for (bool helper : {false, true}) {
                    SCOPED_TRACE(std::string(c.label) + ", " + st.label +
                                 (optimise ? ", optimise" : ", plain") + (helper ? ", helper" : ""));
                    DocumentFormatState state;
                    state.kind = st.kind;
                    state.coded_records = st.coded;
                    // The file write_ov2 makes from the rows is the target the record sink must
                    // match.
                    const WriteResult expected = write(c.rows, state, optimise);
                    ASSERT_EQ(expected.rc, 0);

                    DocumentFormatState record_state;
                    record_state.kind = st.kind;
                    record_state.coded_records = st.coded;
                    // Built from a state of the same kind and coding as the one used for the
                    // target file.
                    Ov2RecordSink records(record_state);
                    // With a helper, the second half goes through it, as a
                    // reader on two threads hands it over: passed on once
                    // halfway and again at the end.
                    const std::size_t own = helper ? c.rows.size() / 2 : c.rows.size();
                    // Without a helper, own is the row count and no row goes to the helper; with
                    // 3000 rows and a helper, own is 1500 and the first pass_on comes at row 2250.
                    const std::size_t halfway = own + (c.rows.size() - own) / 2;
                    std::unique_ptr<HelperSink> second = records.helper_sink();
                    for (std::size_t i = 0; i < c.rows.size(); ++i) {
                        // With a single row, own and halfway are both 0, so pass_on comes before
                        // the helper has any row.
                        if (helper && i == halfway) second->pass_on();
                        const PoiFields& f = c.rows[i];
                        RowSink& to = i < own ? static_cast<RowSink&>(records) : *second;
                        // Even rows use the field-by-field add and odd rows the PoiFields add, so
                        // both paths must produce the same records.
                        if (i % 2 == 0) {
                            to.add(f.text.name(), f.text.phone(), f.text.memo(), f.lon, f.lat);
                        } else {
                            to.add(f);
                        }
                    }
                    // The helper's remaining rows are handed over before the count and the write
                    // are checked.
                    second->pass_on();
                    EXPECT_EQ(records.size(), c.rows.size());
                    WriteContext ctx;
                    ctx.state = &record_state;
                    ctx.options.optimise = optimise;
                    base::StringSink out;
                    // write_ov2_records takes the same context settings as write_ov2 did for the
                    // target.
                    EXPECT_EQ(write_ov2_records(records, ctx, out), Status());
                    EXPECT_TRUE(out.out == expected.bytes) << "the files differ";
                }
            }
        }
    }
}

TEST(Ov2Write, CharactersTheDeviceCodeCannotCarryBecomeQuestionMarks) {
    // Hangul syllables lie in the gap of the device code, and so do both
    // halves of the surrogate pair of an emoji (U+1F600): each character
    // comes back as one '?'. Names without them are written as before.
    const std::u16string hangul_emoji = u"Caf\u00E9 \uC11C\uC6B8 \U0001F600!";
    // Each character becomes one '?', the emoji's surrogate pair included.
    const std::u16string carried = u"Caf\u00E9 ?? ?!";
    const std::vector<PoiFields> rows = {
        row(hangul_emoji, 100, 200, u"12"), row(u"台北", 110, 210),
        row(u"Plain", 120, 220, u"", u"memo \uC11C\U0001F600"),  // memos carry everything
        row(u"\U0001F600" + std::u16string(1, char16_t{0xD800}), 130, 230),  // a lone surrogate
        row(std::u16string(300, u'\uAC00'), 140, 240)};
    const std::vector<PoiFields> back = {
        row(carried, 100, 200, u"12"), row(u"台北", 110, 210),
        row(u"Plain", 120, 220, u"", u"memo \uC11C\U0001F600"), row(u"??", 130, 230),
        row(std::u16string(table::kMaxNameChars, u'?'), 140, 240)};
    // The records of the untouched rows keep their bytes.
    const std::string untouched[] = {poi(2, 110, 210, wide(u"台北")),
                                     poi(2, 120, 220, "Plain", utf16le(u"memo \uC11C\U0001F600"))};
    for (bool coded_records : {false, true}) {
        for (bool optimise : {false, true}) {
            SCOPED_TRACE(std::string(coded_records ? "coded" : "simple") +
                         (optimise ? ", optimise" : ", plain"));
            DocumentFormatState state;
            state.coded_records = coded_records;
            const WriteResult w = write(rows, state, optimise);
            ASSERT_EQ(w.rc, 0);
            // Three rows lose characters: the first, the surrogate row and the long row; memos
            // keep every character and are not counted.
            EXPECT_EQ(w.replaced, 3u);
            const ReadResult r = read(w.bytes);
            ASSERT_EQ(r.rc, 0);
            // Simple records can be compared whole, and the records of untouched rows must appear
            // byte for byte.
            if (!coded_records) {
                EXPECT_EQ(as_set(r.rows), as_set(back));
                for (const std::string& rec : untouched)
                    EXPECT_NE(w.bytes.find(rec), std::string::npos);
            } else {
                // Coded files turn memos into numbers, so only the replaced names are checked.
                std::vector<std::u16string> names;
                for (const PoiFields& f : r.rows) names.emplace_back(f.text.name());
                EXPECT_NE(std::find(names.begin(), names.end(), carried), names.end());
                EXPECT_NE(std::find(names.begin(), names.end(), u"??"), names.end());
            }

            // Records made while reading count the same, also those a
            // helper made on a second thread.
            Ov2RecordSink records(state);
            std::unique_ptr<HelperSink> second = records.helper_sink();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The first two rows go straight to the record sink, the rest through the helper.
                RowSink& to = i < 2 ? static_cast<RowSink&>(records) : *second;
                to.add(rows[i].text.name(), rows[i].text.phone(), rows[i].text.memo(),
                       rows[i].lon, rows[i].lat);
            }
            second->pass_on();
            WriteContext ctx;
            ctx.state = &state;
            ctx.options.optimise = optimise;
            base::StringSink out;
            EXPECT_EQ(write_ov2_records(records, ctx, out), Status());
            // The count from records made while reading must equal the count write_ov2 gave.
            EXPECT_EQ(ctx.replaced, 3u);
            EXPECT_TRUE(out.out == w.bytes) << "the files differ";
        }
    }
}

TEST(Ov2Write, ConversionCountsReplacedCharacters) {
    // Records made while a GPX file is read: the count reaches the result
    // that the command line warns from.
    test::TempDir dir;
    // The first waypoint's name is two characters the device code cannot carry; the second is
    // plain.
    test::write_file(dir / "in.gpx",
                     "<gpx><wpt lat=\"1\" lon=\"2\"><name>\xEC\x84\x9C\xEC\x9A\xB8</name></wpt>"
                     "<wpt lat=\"3\" lon=\"4\"><name>Plain</name></wpt></gpx>");
    base::FileUi ui;
    const ConvertResult r =
        convert_file(dir / "in.gpx", kGpx, dir / "out.ov2", kOv2, ConvertOptions{}, ui);
    EXPECT_TRUE(r.message.ok());
    // Converting to OV2 takes the path that makes records as rows arrive.
    EXPECT_EQ(r.strategy, Strategy::Ov2Records);
    EXPECT_EQ(r.rows_written, 2u);
    // One row had characters replaced; the plain row adds nothing.
    EXPECT_EQ(r.replaced, 1u);
    std::set<std::u16string> names;
    for (const PoiFields& f : read(test::read_file(dir / "out.ov2")).rows)
        names.emplace(f.text.name());
    EXPECT_EQ(names, (std::set<std::u16string>{u"??", u"Plain"}));
}

TEST(Ov2Write, PlainWhenACoordinateIsMissing) {
    const std::vector<PoiFields> rows = {row(u"a", 100, 100), row(u"b", kNoCoord, 100)};
    const WriteResult w = write(rows, true);
    // One row without coordinates makes the optimised writer fall back to plain records, the
    // missing longitude written as INT32_MIN.
    EXPECT_EQ(w.bytes, poi(2, 100, 100, "a") + poi(2, INT32_MIN, 100, "b"));
    // No rows make an empty file, with no skipper.
    EXPECT_EQ(write({}, true).bytes, "");
}

TEST(Ov2Write, FailedWriteAndProgress) {
    // 50000 rows spread over the globe give many progress calls and more than one write chunk.
    const std::vector<PoiFields> rows = varied_rows(50000, 3, false);
    RowList list;
    for (const PoiFields& r : rows) list.push_back(&r);
    for (bool optimise : {false, true}) {
        SCOPED_TRACE(optimise ? "optimise" : "plain");
        DocumentFormatState state;
        WriteContext ctx;
        ctx.state = &state;
        ctx.options.optimise = optimise;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
        ctx.progress = [&](std::uint64_t d, std::uint64_t t) { calls.emplace_back(d, t); };
        base::StringSink sink;
        EXPECT_EQ(write_ov2(list, ctx, sink), Status());
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), (std::pair<std::uint64_t, std::uint64_t>(50000, 50000)));
        // Pairs must not go backwards: done never falls between calls.
        EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
        // The first write failing ends the save with the disk error.
        FailingSink first(1);
        EXPECT_EQ(write_ov2(list, ctx, first), Status::message(str::kMsgDiskError));
        // One call only: the writer stops at the first failure.
        EXPECT_EQ(first.calls, 1);
    }
    // The plain writer writes in chunks and stops at the first failure.
    DocumentFormatState state;
    WriteContext ctx;
    ctx.state = &state;
    ctx.options.optimise = false;
    // The second write fails, so the first chunk goes through and the writer stops right after.
    FailingSink second(2);
    EXPECT_EQ(write_ov2(list, ctx, second), Status::message(str::kMsgDiskError));
    EXPECT_EQ(second.calls, 2);
    EXPECT_FALSE(second.out.empty());
}

// ---------------------------------------------------------------------------
// Files made by other programs

namespace {

// The interop folder sits next to the source tree, built from the source directory macro.
const std::string kInterop = ORVANE_SOURCE_DIR "/../shared/interop/";

struct Wpt {
    std::u16string name;
    std::int32_t lon, lat;
};

std::int32_t to_units(const std::string& degrees) {
    // Degrees to units of 1e-5 degree, rounded to nearest with halves away from zero: "-7.5" gives
    // -750000.
    return static_cast<std::int32_t>(
        std::llround(std::strtod(degrees.c_str(), nullptr) * 100000.0));
}

std::string xml_unescape(std::string s) {
    // "&amp;" comes last so "&amp;lt;" ends as "&lt;" rather than being unescaped twice.
    const std::pair<const char*, const char*> ents[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : ents) {
        // The position moves past the text just put in, so a replacement is never scanned again.
        for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += std::strlen(to)) {
            s.replace(p, std::strlen(from), to);
        }
    }
    return s;
}

std::vector<Wpt> read_gpx_waypoints(const std::string& text) {
    std::vector<Wpt> out;
    // Assumes each waypoint has a closing tag, a name element and lat and lon attributes in double
    // quotes.
    for (std::size_t p = 0; (p = text.find("<wpt ", p)) != std::string::npos;) {
        const std::size_t end = text.find("</wpt>", p);
        const std::string w = text.substr(p, end - p);
        auto attr = [&](const char* name) {
            // The attribute value starts after name=" and runs to the next double quote.
            const std::size_t a = w.find(std::string(name) + "=\"") + std::strlen(name) + 2;
            return w.substr(a, w.find('"', a) - a);
        };
        const std::size_t n = w.find("<name>") + 6;
        const std::string name = xml_unescape(w.substr(n, w.find("</name>") - n));
        out.push_back({strings::to_utf16(name), to_units(attr("lon")), to_units(attr("lat"))});
        p = end;
    }
    return out;
}

// Fields of one CSV line (quotes and doubled quotes).
std::vector<std::string> csv_fields(const std::string& line) {
    // Starts with one empty field, so an empty line gives one empty field and each comma adds
    // another.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote adds one quote; a single quote ends the quoted part.
            // For example, a,"b,""c""" gives a and b,"c.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                out.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else if (c != '\r') {
            out.back() += c;
        }
    }
    return out;
}

// gpsbabel's reading of an OV2 file as (name, lon, lat), or nullopt when
// gpsbabel is not there.
std::optional<std::vector<Wpt>> gpsbabel_read(const std::filesystem::path& ov2,
                                              const std::filesystem::path& csv) {
    // The shell's command -v answers whether the program is on the path; a nonzero status means
    // not installed.
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) return std::nullopt;
    const std::string cmd = "gpsbabel -i tomtom -f '" + ov2.string() + "' -o unicsv -F '" +
                            csv.string() + "' >/dev/null 2>&1";
    // A failed conversion gives an empty list rather than nullopt, so callers can tell a failed
    // read from an absent program.
    if (std::system(cmd.c_str()) != 0) return std::vector<Wpt>{};
    std::istringstream in(test::read_file(csv));
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = csv_fields(line);
    auto col = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) -
                                        header.begin());
    };
    const std::size_t lat = col("Latitude"), lon = col("Longitude"), name = col("Name");
    std::vector<Wpt> out;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = csv_fields(line);
        // Lines with too few fields for the needed columns are skipped.
        if (f.size() <= std::max({lat, lon, name})) continue;
        out.push_back({strings::to_utf16(f[name]), to_units(f[lon]), to_units(f[lat])});
    }
    return out;
}

bool close_enough(std::int32_t ours, std::int32_t theirs) {
    // Allow one unit on negative values (the peer rounds them toward zero).
    return ours == theirs || (ours < 0 && std::abs(ours - theirs) <= 1);
}

}  // namespace

TEST(Ov2Interop, FilesFromOtherPrograms) {
    // Skips when the interop folder is not there.
    if (!std::filesystem::exists(kInterop + "tomtom.ov2")) GTEST_SKIP() << "no interop folder";
    // tomtom.ov2 against the GPX that was made from it.
    const ReadResult r = read(test::read_file(kInterop + "tomtom.ov2"));
    ASSERT_EQ(r.rc, 0);
    const std::vector<Wpt> gpx = read_gpx_waypoints(test::read_file(kInterop + "tomtom.gpx"));
    ASSERT_EQ(gpx.size(), 54u);
    ASSERT_EQ(r.rows.size(), gpx.size());
    // The GPX made from the same file gives names and coordinates in the same order as the rows
    // read.
    for (std::size_t i = 0; i < gpx.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.rows[i].text.name(), gpx[i].name);
        EXPECT_EQ(r.rows[i].lon, gpx[i].lon);
        EXPECT_EQ(r.rows[i].lat, gpx[i].lat);
    }
    EXPECT_EQ(r.rows[0].text.name(), u"Aebi Frères, Bogis-Bossey");

    struct Case {
        const char* file;
        std::size_t rows;
    } cases[] = {{"tomtom.ov2", 54}, {"arc-out.ov2", 111}, {"geo-out.ov2", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = test::read_file(kInterop + c.file);
        const ReadResult rr = read(bytes);
        ASSERT_EQ(rr.rc, 0);
        EXPECT_EQ(rr.rows.size(), c.rows);
        for (const PoiFields& f : rr.rows) {
            // Every POI in these files must have both coordinates in range.
            EXPECT_NE(f.lon, kNoCoord);
            EXPECT_NE(f.lat, kNoCoord);
        }
        // The same POIs as an independent reader sees them.
        test::TempDir dir("orv_ov2");
        const auto theirs = gpsbabel_read(kInterop + c.file, dir / "out.csv");
        // Without the peer program this file's comparison with it is left out.
        if (!theirs) continue;
        ASSERT_EQ(theirs->size(), rr.rows.size());
        for (std::size_t i = 0; i < rr.rows.size(); ++i) {
            EXPECT_EQ(rr.rows[i].text.name(), (*theirs)[i].name) << i;
            EXPECT_TRUE(close_enough(rr.rows[i].lon, (*theirs)[i].lon)) << i;
            EXPECT_TRUE(close_enough(rr.rows[i].lat, (*theirs)[i].lat)) << i;
        }
        // Written again by us, the other reader still sees the same POIs.
        const WriteResult w = write(rr.rows, true);
        test::write_file(dir / "again.ov2", w.bytes);
        const auto again = gpsbabel_read(dir / "again.ov2", dir / "again.csv");
        ASSERT_TRUE(again);
        ASSERT_EQ(again->size(), rr.rows.size());
    }
}

TEST(Ov2Interop, GpsbabelReadsWhatWeWrite) {
    test::TempDir dir("orv_ov2");
    // The file does not exist, so the probe gives nullopt only when the program itself is absent.
    if (!gpsbabel_read(dir / "none.ov2", dir / "none.csv"))
        GTEST_SKIP() << "gpsbabel not installed";
    const std::vector<PoiFields> rows = varied_rows(400, 99, true);
    for (bool optimise : {false, true}) {
        SCOPED_TRACE(optimise ? "optimise" : "plain");
        const WriteResult w = write(rows, optimise);
        ASSERT_EQ(w.rc, 0);
        test::write_file(dir / "ours.ov2", w.bytes);
        const auto theirs = gpsbabel_read(dir / "ours.ov2", dir / "ours.csv");
        ASSERT_TRUE(theirs);
        ASSERT_EQ(theirs->size(), rows.size());
        // Coordinates as a set; names too, for the 8-bit form (the peer
        // does not decode 16-bit names and keeps "name>phone" together).
        std::multiset<std::tuple<std::int32_t, std::int32_t>> ours_pos;
        std::multiset<std::u16string> ours_names, their_names;
        for (const PoiFields& f : rows) {
            ours_pos.emplace(f.lon, f.lat);
            // Only names in the 8-bit form are compared, joined with the phone after '>' as the
            // peer shows them.
            if (!device::needs_wide_form(f.text.name())) {
                std::u16string combined(f.text.name());
                if (!f.text.phone().empty()) combined += u">" + std::u16string(f.text.phone());
                ours_names.insert(combined);
            }
        }
        std::size_t matched = 0;
        for (const Wpt& t : *theirs) {
            // Find the POI within one unit on negative values.
            auto it = ours_pos.end();
            // Tries the position and its eight neighbours one unit apart; a found position must
            // still pass close_enough, so positive values need an exact match.
            for (std::int32_t dx : {0, -1, 1}) {
                for (std::int32_t dy : {0, -1, 1}) {
                    if (it != ours_pos.end()) break;
                    auto f = ours_pos.find({t.lon + dx, t.lat + dy});
                    if (f != ours_pos.end() && close_enough(std::get<0>(*f), t.lon) &&
                        close_enough(std::get<1>(*f), t.lat)) {
                        it = f;
                    }
                }
            }
            if (it != ours_pos.end()) {
                // Erases one instance only, so each duplicate position matches a single peer
                // waypoint.
                ours_pos.erase(it);
                ++matched;
            }
            // Names starting with ">>" are 16-bit fields the peer shows raw; they are left out of
            // the comparison.
            if (t.name.size() < 2 || t.name.substr(0, 2) != u">>") their_names.insert(t.name);
        }
        // Every written POI must be matched by one the peer read.
        EXPECT_EQ(matched, rows.size());
        EXPECT_EQ(their_names, ours_names);
    }
}
