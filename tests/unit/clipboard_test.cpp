// Clipboard payloads: the private record format byte by byte, the sibling
// program's format, and the plain text.
#include "table/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace orv::table;

namespace {

// Writes v as four bytes, least significant first; the unsigned cast gives negatives their
// two's-complement bytes, so -1 becomes four 0xFF bytes.
void i32(std::string& out, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}
// Writes each UTF-16 unit low byte first, and a character outside the BMP goes out as its two
// surrogate units; nul adds one zero unit, which the record lengths below count.
void u16(std::string& out, std::u16string_view s, bool nul = true) {
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    if (nul) out.append(2, '\0');
}

// Phone and memo default to empty; coordinates are integers that the expectations below read as
// 1e-5 degrees (12150000 is 121.50000).
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// The kind is set after the rows are in, so each row is appended the same way whatever the table's
// kind.
PoiTable table_of(std::vector<PoiFields> rows, TableKind kind = TableKind::Ordinary) {
    PoiTable t;
    for (auto& r : rows) t.append_bulk(std::move(r));
    t.set_kind(kind);
    return t;
}

}  // namespace

// The payload is a record count, then per record five 32-bit lengths, then the five texts as
// UTF-16LE, each length counting the text plus its NUL unit ("A" is 2, "121.50000" is 10, an empty
// text is 1).
TEST(ClipboardRecords, ByteLayout) {
    const std::vector<ClipRecord> records = {{u"A", u"121.50000", u"", u"", u"m"}};
    std::string expected;
    i32(expected, 1);
    // Lengths 2+10+1+1+2 make 16 units, so the whole payload is 4 + 20 + 32 = 56 bytes.
    for (int len : {2, 10, 1, 1, 2}) i32(expected, len);
    u16(expected, u"A");
    u16(expected, u"121.50000");
    u16(expected, u"");
    u16(expected, u"");
    u16(expected, u"m");
    const std::string bytes = encode_records(records);
    EXPECT_EQ(bytes, expected);
    // Record size: 20 + 2 x (sum of lengths).
    EXPECT_EQ(bytes.size(), 4u + 20u + 2u * (2 + 10 + 1 + 1 + 2));
}

// The records cover CJK text, all-empty fields, a surrogate pair, negative zero-ish and extreme
// coordinates and a 255-unit memo; re-encoding the decoded list must give the same bytes.
TEST(ClipboardRecords, RoundTripIsByteExact) {
    const std::vector<ClipRecord> records = {
        {u"台北 101", u"121.56450", u"25.03380", u"+886 2 8101-8800", u"觀景台"},
        {u"", u"", u"", u"", u""},
        {u"\U0001F600 emoji", u"-0.00001", u"-90.00000", u"#*", std::u16string(255, u'z')},
    };
    const std::string bytes = encode_records(records);
    const auto back = decode_records(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, records);
    EXPECT_EQ(encode_records(*back), bytes);
    // An empty list encodes to a zero count alone and must decode to zero records, not fail.
    EXPECT_EQ(decode_records(encode_records({}))->size(), 0u);
}

TEST(ClipboardRecords, DamagedPayloadsAreRefused) {
    const std::string good = encode_records({{u"A", u"1", u"2", u"3", u"4"}});
    std::string negative_count;
    i32(negative_count, -1);
    std::string negative_length;
    i32(negative_length, 1);
    for (int len : {-2, 1, 1, 1, 1}) i32(negative_length, len);
    std::string too_many = good;
    // Byte 0 is the low byte of the record count.
    too_many[0] = 2;  // claims a second record that is not there
    std::string too_long = good;
    // Byte 4 is the low byte of the first record's name length.
    too_long[4] = 100;  // the name's length runs past the end
    for (const std::string& bad :
         {std::string(), std::string("\x01\x00", 2), negative_count, negative_length, too_many,
          too_long, good.substr(0, good.size() - 1)}) {
        // The size in the failure message tells which payload was wrongly accepted.
        EXPECT_FALSE(decode_records(bad).has_value()) << bad.size();
    }
}

TEST(ClipboardRecords, TextEndsAtItsNul) {
    // A length that counts more units than the text: the text ends at the NUL.
    std::string bytes;
    i32(bytes, 1);
    // The name length 4 covers "ab" plus two zero units, so the decoded name must stop at the
    // first zero unit and be "ab", not four units.
    for (int len : {4, 1, 1, 1, 1}) i32(bytes, len);
    u16(bytes, u"ab", false);
    u16(bytes, std::u16string(2, u'\0'), false);
    // The other four fields are one NUL unit each, matching their length 1.
    for (int i = 0; i < 4; ++i) u16(bytes, u"");
    const auto r = decode_records(bytes);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->at(0).name, u"ab");
}

// Each sibling record has five lengths but only three texts, each length counting its NUL; the
// phone and memo lengths (7, 9) are arbitrary because the decoder reads no text for them, and one
// further unit follows the three texts.
TEST(ClipboardRecords, SiblingFormatHasThreeFieldsAndOneMoreUnit) {
    std::string bytes;
    i32(bytes, 2);
    for (auto [name, lon, lat] :
         {std::tuple{u"Start", u"121.5", u"25"}, std::tuple{u"End", u"", u"-33.86"}}) {
        const std::u16string n(name), x(lon), y(lat);
        i32(bytes, static_cast<std::int32_t>(n.size() + 1));
        i32(bytes, static_cast<std::int32_t>(x.size() + 1));
        i32(bytes, static_cast<std::int32_t>(y.size() + 1));
        i32(bytes, 7);  // phone and memo lengths are not used
        i32(bytes, 9);
        u16(bytes, n);
        u16(bytes, x);
        u16(bytes, y);
        u16(bytes, u"?", false);  // the one extra unit
    }
    // Decoded sibling records carry empty phone and memo.
    const auto r = decode_sibling_records(bytes);
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ(r->at(0), (ClipRecord{u"Start", u"121.5", u"25", u"", u""}));
    EXPECT_EQ(r->at(1), (ClipRecord{u"End", u"", u"-33.86", u"", u""}));
    // Without the extra unit the last record is short.
    EXPECT_FALSE(decode_sibling_records(bytes.substr(0, bytes.size() - 2)).has_value());
}

// Each line is name, latitude, longitude, phone, memo joined by tabs and ended by CRLF; a missing
// coordinate gives an empty field, empty fields in the middle keep their tabs (C) and trailing
// empty fields are dropped (B); the text starts with a BOM and ends with one NUL unit.
TEST(ClipboardText, LinesInDisplayOrder) {
    PoiTable t =
        table_of({poi(u"A", 12150000, 2503000, u"02", u"memo"), poi(u"B", 12150000, kNoCoord),
                  poi(u"C", kNoCoord, kNoCoord, u"", u"m"), poi(u"D", -7300000, 4000000, u"1")});
    const std::vector<int> rows = {0, 1, 2, 3};
    EXPECT_EQ(plain_text(t, rows, false), std::u16string(u"\uFEFF"
                                                         u"A\t25.03000\t121.50000\t02\tmemo\r\n"
                                                         u"B\t\t121.50000\r\n"
                                                         u"C\t\t\t\tm\r\n"
                                                         u"D\t40.00000\t-73.00000\t1\r\n") +
                                              u'\0');
    // With true the longitude comes first, so B's missing latitude becomes a trailing empty field
    // and is dropped.
    EXPECT_EQ(plain_text(t, {1}, true), std::u16string(u"\uFEFFB\t121.50000\r\n") + u'\0');
    // No rows still gives the BOM and the NUL.
    EXPECT_EQ(plain_text(t, {}, false), std::u16string(u"\uFEFF") + u'\0');
}

// Phonebook lines are name, phone, memo only, with Office's empty memo dropped as a trailing
// field.
TEST(ClipboardText, PhonebookLinesHaveNoCoordinates) {
    PoiTable t = table_of({poi(u"Mum", kNoCoord, kNoCoord, u"0912 345 678", u"手機"),
                           poi(u"Office", kNoCoord, kNoCoord, u"02 1234")},
                          TableKind::Phonebook);
    EXPECT_EQ(plain_text(t, {0, 1}, false),
              std::u16string(u"\uFEFFMum\t0912 345 678\t手機\r\nOffice\t02 1234\r\n") + u'\0');
}

// The BOM becomes the three UTF-8 bytes EF BB BF and the final NUL unit is not written; reading
// back drops the BOM and stops at the first zero byte, so "junk" after it is ignored.
TEST(ClipboardText, Utf8BytesBothWays) {
    const std::u16string text = std::u16string(u"\uFEFF台北\t1\r\n") + u'\0';
    const std::string bytes = text_to_clipboard(text);
    EXPECT_EQ(bytes, "\xEF\xBB\xBF台北\t1\r\n");
    EXPECT_EQ(text_from_clipboard(bytes), u"台北\t1\r\n");
    EXPECT_EQ(text_from_clipboard(std::string("25, 121\0junk", 12)), u"25, 121");
}

// Record coordinates are plain signed decimals with five places: -12150000 gives "-121.50000", 1
// gives "0.00001"; zero is a real coordinate and prints "0.00000", while kNoCoord prints empty.
TEST(ClipboardRecords, RowRecordsUsePlainDecimal) {
    PoiTable t = table_of({poi(u"P", -12150000, 1, u"02", u"m"), poi(u"Q", kNoCoord, 0)});
    EXPECT_EQ(clip_record(t, 0), (ClipRecord{u"P", u"-121.50000", u"0.00001", u"02", u"m"}));
    EXPECT_EQ(clip_record(t, 1), (ClipRecord{u"Q", u"", u"0.00000", u"", u""}));
    // Speed-camera tables get a format of their own; a phonebook uses the ordinary POI format.
    EXPECT_EQ(own_mime(TableKind::SpeedCamera), kMimeSpeedCamera);
    EXPECT_EQ(own_mime(TableKind::Phonebook), kMimePoi);
}
