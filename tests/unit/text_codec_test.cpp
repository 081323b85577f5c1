// Text encodings: UTF-8, UTF-16LE and legacy code pages.
#include <gtest/gtest.h>

#include "formats/text_codec.h"

using namespace orv::formats;

TEST(TextCodec, Utf8RoundTripAndValidity) {
    const std::u16string text = u"Café 台北 \U0001F600 end";
    const std::string utf8 = utf16_to_utf8(text);
    EXPECT_TRUE(is_valid_utf8(utf8));
    EXPECT_TRUE(has_non_ascii(utf8));
    EXPECT_EQ(utf8_to_utf16(utf8), text);
    struct C {
        std::string bytes;
        bool valid;
    } cases[] = {{"plain", true},          {"\xC3\xA9", true},         {"\xC3", false},
                 {"\xE9t\xE9", false},     {"\xC0\xAF", false},        {"\xED\xA0\x80", false},
                 {"\xF4\x90\x80\x80", false}, {"\xF0\x9F\x98\x80", true}};
    for (const C& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf16_to_utf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(TextCodec, CodePages) {
    ASSERT_TRUE(code_page_supported(1252));
    EXPECT_EQ(decode_code_page("Caf\xE9 \x80", 1252), u"Café €");
    EXPECT_EQ(encode_code_page(u"Café €", 1252), "Caf\xE9 \x80");
    EXPECT_EQ(encode_code_page(u"台北 x", 1252), "?? x");
    if (code_page_supported(950)) {
        const std::string big5 = encode_code_page(u"台北", 950);
        EXPECT_EQ(big5.size(), 4u);
        EXPECT_EQ(decode_code_page(big5, 950), u"台北");
    }
    // An unknown code page reads as Latin-1 and never fails.
    EXPECT_EQ(decode_code_page("\xE9", 99999), u"é");
    EXPECT_EQ(utf16le_to_utf16(std::string("a\0b\0c", 5)), u"ab");
}
