// Device character code, device text fields and device file names.
#include <gtest/gtest.h>

#include "device/device_text.h"

#include <string>
#include <vector>

#include "formats/delimited.h"
#include "formats/format_registry.h"

using namespace orv::device;

// Each case must hold in both directions, so encoding and decoding are exact inverses for these
// characters, including U+FFFF and the ASCII letter A.
TEST(DeviceChar, KnownCodesAndRoundTrip) {
    struct C {
        char16_t ch;
        std::uint16_t code;
    } cases[] = {{u'\u00E9', 0x21E9}, {u'\u4E2D', 0x82F1}, {u'\u3002', 0x5EBA},
                 {u'\uFFFF', 0xF895}, {u'\uF001', 0xE566}, {u'A', 0x2141}};
    for (const C& c : cases) {
        EXPECT_EQ(encode_device_char(c.ch), c.code) << std::hex << int(c.ch);
        EXPECT_EQ(decode_device_char(c.code), c.ch);
    }
    // Outside the code: U+A001 shares its code with U+F001.
    EXPECT_EQ(encode_device_char(u'\uA001'), 0xE566);
    // Decoding can return only one character per code, so the shared code 0xE566 comes back as
    // U+F001, not U+A001.
    EXPECT_EQ(decode_device_char(0xE566), u'\uF001');
}

// Walks every 16-bit value except the uncoded block, checking that decoding undoes encoding and,
// for characters from U+0100 up, that both code bytes stay within the ranges below.
TEST(DeviceChar, InverseOverTheWholeCodedRangeAndCodeBytesAvoidSpecialValues) {
    for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
        // U+A001..U+F000 is skipped because those characters share codes with others, as the case
        // above shows, so no round trip is possible.
        if (u > 0xA000 && u <= 0xF000) continue;
        const std::uint16_t code = encode_device_char(static_cast<char16_t>(u));
        ASSERT_EQ(decode_device_char(code), static_cast<char16_t>(u)) << std::hex << u;
        // Characters below U+0100 are not checked for byte ranges; the byte rules below hold only
        // from U+0100 up.
        if (u >= 0x100) {
            const int hi = code >> 8, lo = code & 0xFF;
            ASSERT_TRUE(hi >= 0x24 && hi <= 0xF8 && hi != 0x26 && hi != 0x5D) << std::hex << u;
            ASSERT_TRUE(lo >= 0x23 && lo <= 0xF9 && lo != 0x26 && lo != 0x5D) << std::hex << u;
        }
    }
}

TEST(DeviceText, FieldsBothForms) {
    // A field without the ">>" prefix is read one byte per character, so 0xE9 becomes é.
    EXPECT_EQ(decode_device_text("Caf\xE9"), u"Café");
    const std::string wide = encode_device_text(u"中文>1", true);
    EXPECT_EQ(wide.substr(0, 2), ">>");
    // Two prefix bytes, then two bytes for each of the four UTF-16 units in the text.
    EXPECT_EQ(wide.size(), 2u + 2 * 4);
    EXPECT_EQ(static_cast<unsigned char>(wide[6]), 0x3E);  // '>' as 0x213E, low byte first
    EXPECT_EQ(static_cast<unsigned char>(wide[7]), 0x21);
    EXPECT_EQ(decode_device_text(wide), u"中文>1");
    EXPECT_EQ(decode_device_text(wide + "X"), u"中文>1");  // odd trailing byte ignored
    // Characters up to U+00FF (ÿ) fit the one-byte form; U+0100 is the first that needs the wide
    // form.
    EXPECT_FALSE(needs_wide_form(u"Café ÿ"));
    EXPECT_TRUE(needs_wide_form(u"Ā"));
}

TEST(DeviceName, EncodeAndDecode) {
    // Only the file part changes: each character of 中文 becomes '}' and three characters, while the
    // folder and the ".ov2" extension stay as they are, with either kind of separator.
    EXPECT_EQ(encode_device_name(u"C:\\POI\\中文.ov2"), u"C:\\POI\\}J+O}O9W.ov2");
    EXPECT_EQ(encode_device_name(u"/home/u/中文.ov2"), u"/home/u/}J+O}O9W.ov2");
    // U+3002 and U+0100 are coded too, so anything from U+0100 up is written as '}' plus three
    // characters.
    EXPECT_EQ(encode_device_name(u"\u3002\u0100"), u"}EHJ}5LT");
    EXPECT_EQ(decode_device_name(u"/poi/}J+O}O9W.ov2"), u"/poi/中文.ov2");
    EXPECT_EQ(decode_device_name(u"}j+o"), u"中");                  // lower case accepted
    EXPECT_EQ(decode_device_name(u"a}J+"), u"a}J+");                // too short at the end
    EXPECT_EQ(decode_device_name(u"}J?Ox"), u"}J?Ox");              // not three digits
    // Four characters of "}ABC" decode to one, plus ".ov2", giving 5.
    EXPECT_EQ(decode_device_name(u"}ABC.ov2").size(), 5u);          // a literal }ABC decodes
    // Only the last path component is decoded, so a '}' group before a '/' stays as written.
    EXPECT_EQ(decode_device_name(u"}J+O/x"), u"}J+O/x");            // folder part untouched
    EXPECT_EQ(encode_device_name(u""), u"");
    // Encoding twice changes nothing the second time.
    const std::u16string once = encode_device_name(u"台北車站.ov2");
    // The encoded name holds no characters that need encoding again, so a second pass returns it
    // unchanged.
    EXPECT_EQ(encode_device_name(once), once);
    EXPECT_EQ(decode_device_name(once), u"台北車站.ov2");
}

TEST(DeviceText, CharactersOutsideTheCodeBecomeQuestionMarks) {
    // U+A001..U+F000 has no device code: Hangul syllables, and both halves
    // of a surrogate pair (one '?' for the pair).
    const std::u16string lone_high(1, char16_t{0xD83D}), lone_low(1, char16_t{0xDE00});
    struct Case {
        std::u16string text, carried;
    } cases[] = {
        {u"\uC11C\uC6B8 \U0001F600!", u"?? ?!"},
        {u"a" + lone_high, u"a?"},
        {lone_low + u"b" + lone_high + u"\U0001F600", u"?b??"},
        {u"\uA000\uA001\uF000\uF001", u"\uA000??\uF001"},
        {u"台北 Café", u"台北 Café"},
    };
    // For each case the replaced text, the any_uncarried flag, the return of append_device_text
    // and the field it writes must all agree with the expected carried text.
    for (const Case& c : cases) {
        EXPECT_EQ(carried_text(c.text), c.carried);
        EXPECT_EQ(any_uncarried(c.text), c.text != c.carried);
        std::string field;
        EXPECT_EQ(append_device_text(field, c.text, true), c.text != c.carried);
        // Appending with replacement must give the same bytes as encoding the already-replaced
        // text.
        EXPECT_EQ(field, encode_device_text(c.carried, true));
        EXPECT_EQ(decode_device_text(field), c.carried);
    }
}

TEST(DeviceText, PhonebookNamesCountRowsWithReplacedCharacters) {
    using namespace orv::formats;
    // Rows have no coordinates; only the name matters for this test.
    const std::vector<orv::table::PoiFields> rows = {
        {orv::table::RowText(u"\uC11C\uC6B8 \U0001F600", u"1", u""), orv::table::kNoCoord,
         orv::table::kNoCoord},
        {orv::table::RowText(u"台北", u"2", u""), orv::table::kNoCoord, orv::table::kNoCoord},
        {orv::table::RowText(u"\U0001F600\U0001F600", u"3", u""), orv::table::kNoCoord,
         orv::table::kNoCoord}};
    RowList list;
    for (const auto& r : rows) list.push_back(&r);
    WriteContext ctx;
    ctx.format = kPhonebook;
    orv::base::StringSink out;
    ASSERT_TRUE(write_phonebook(list, ctx, out).ok());
    // Rows are counted, not characters: the first and third names lose five characters between
    // them, but only two rows change.
    EXPECT_EQ(ctx.replaced, 2u);
    // Names without such characters keep their bytes.
    EXPECT_NE(out.out.find("\"" + encode_device_text(u"台北", true) + "\",\"2\""),
              std::string::npos);

    // Collects the names read back; returning false from drop_duplicate keeps every row.
    struct Sink : RowSink {
        bool drop_duplicate(std::u16string_view) override { return false; }
        void add(orv::table::PoiFields f) override { names.emplace_back(f.text.name()); }
        std::vector<std::u16string> names;
    } sink;
    ReadContext rctx;
    rctx.format = kPhonebook;
    ASSERT_TRUE(read_phonebook(out.out, rctx, sink).ok());
    // Read back, each dropped character shows as '?', and the emoji pair counts as one.
    EXPECT_EQ(sink.names, (std::vector<std::u16string>{u"?? ?", u"台北", u"??"}));
}
