// Text encodings: UTF-8, UTF-16LE and legacy code pages.
#include <gtest/gtest.h>

#include "base/text_codec.h"
#include "base/text_scan.h"

using namespace orv::base;
namespace scan = orv::base::scan;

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

// Valid sequences and invalid bytes are counted at every position, also
// among long ASCII runs (which are skipped eight bytes at a time).
TEST(TextCodec, Utf8CensusAndDetection) {
    struct C {
        std::string bytes;
        std::size_t sequences, invalid;
        bool utf8;
    } cases[] = {
        {"plain ascii only, longer than eight", 0, 0, false},
        {"\xC3\xA9", 1, 0, true},
        {"abcdefgh\xC3\xA9ijklmnop\xE4\xB8\xAD\xF0\x9F\x98\x80", 3, 0, true},
        {"\xE9t\xE9", 0, 2, false},
        {"\xC3\xA9\xE9", 1, 1, false},
        {"\xC0\xAF", 0, 2, false},
        {"\xE4\xB8", 0, 2, false},
        {std::string(8, 'a') + "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8" +
             std::string(9, 'b') + "\xFF",
         8, 1, true},
        {"\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xFF", 7, 1, false},
    };
    for (const C& c : cases) {
        const Utf8Census got = utf8_census(c.bytes);
        EXPECT_EQ(got.sequences, c.sequences) << c.bytes;
        EXPECT_EQ(got.invalid, c.invalid) << c.bytes;
        EXPECT_EQ(reads_as_utf8(c.bytes), c.utf8) << c.bytes;
    }
    EXPECT_EQ(utf16be_to_utf16(std::string("\x4E\x2D\0a\x01", 5)), u"\u4E2Da");
}

// The table of characters a code page carries says of every character what
// the encoder does with it; characters beyond the plane go by the encoder.
TEST(TextCodec, CodePageCoverAgreesWithTheEncoder) {
    for (int cp : {1252, 1253, 950, 4242}) {
        if (cp != 4242 && !code_page_supported(cp)) continue;
        const CodePageCover cover(cp);
        std::size_t carried = 0;
        for (char32_t c = 0x20; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const std::u16string text(1, static_cast<char16_t>(c));
            std::size_t replaced = 0;
            (void)encode_code_page(text, cp, &replaced);
            ASSERT_EQ(cover.carries(text), replaced == 0) << "code page " << cp << " U+" << std::hex
                                                          << static_cast<unsigned>(c);
            if (replaced == 0) ++carried;
        }
        EXPECT_GT(carried, 0x60u) << cp;
        EXPECT_FALSE(cover.carries(u"a\U0001F600")) << cp;
        EXPECT_TRUE(cover.carries(u"plain ascii")) << cp;
    }
    EXPECT_TRUE(CodePageCover(1252).carries(u"Caf\u00E9 \u20AC"));
    EXPECT_FALSE(CodePageCover(1252).carries(u"Caf\u00E9 \u03B1"));
    std::size_t replaced = 0;
    EXPECT_EQ(encode_code_page(u"\u03B1b\u4E2D", 1252, &replaced), "?b?");
    EXPECT_EQ(replaced, 2u);
}

// UTF-8 is decoded in blocks of sixteen and eight ASCII bytes: every length
// up to 40 with one other sequence (two, three and four bytes, a stray
// byte) at every position must read as decoded one character at a time.
TEST(TextCodec, Utf8BlocksEndAtTheFirstOtherSequence) {
    const std::u16string others[] = {u"\u00e9", u"\u53f0", u"\U0001F600"};
    for (std::size_t n = 1; n <= 40; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            for (const std::u16string& other : others) {
                std::u16string text(n, u'a');
                text.replace(at, 1, other);
                EXPECT_EQ(utf8_to_utf16(utf16_to_utf8(text)), text) << n << " " << at;
            }
            std::string bytes(n, 'b');
            bytes[at] = '\xFF';
            std::u16string expected(n, u'b');
            expected[at] = u'\uFFFD';
            EXPECT_EQ(utf8_to_utf16(bytes), expected) << n << " " << at;
        }
    }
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

// The block copy of ASCII runs must end exactly where a unit that needs
// other handling stands, wherever that falls within or across blocks of
// eight: every length up to 40 with one such unit at every position.
TEST(TextCodec, AsciiRunsEndAtTheFirstOtherUnit) {
    const char16_t stops[] = {u'\u00e9', u'\u53f0', u'\xD83D', u'&', u'<', u'>', u'"', u'\t', u'\x01'};
    for (std::size_t n = 0; n <= 40; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            for (char16_t s : stops) {
                std::u16string t(n, u'x');
                for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<char16_t>(u'a' + i % 26);
                if (at < n) t[at] = s;
                for (bool markup : {false, true}) {
                    std::string out(n + 8, '#');
                    const std::size_t run = scan::copy_ascii_run(t.data(), n, out.data(), markup);
                    // Every ASCII unit of the list stops a markup run only.
                    const bool stops_here = at < n && (s >= 0x80 || markup);
                    const std::size_t expected = stops_here ? at : n;
                    ASSERT_EQ(run, expected) << "n=" << n << " at=" << at << " unit=" << int(s)
                                             << " markup=" << markup;
                    for (std::size_t i = 0; i < run; ++i) ASSERT_EQ(out[i], static_cast<char>(t[i]));
                }
                // The UTF-8 conversion around the runs matches a unit-by-unit one.
                std::string expected_utf8;
                for (std::size_t i = 0; i < n; ++i) {
                    if (t[i] == u'\xD83D') {
                        expected_utf8 += "\xEF\xBF\xBD";  // a lone surrogate
                    } else if (t[i] >= 0x800) {
                        expected_utf8 += "\xE5\x8F\xB0";
                    } else if (t[i] >= 0x80) {
                        expected_utf8 += "\xC3\xA9";
                    } else {
                        expected_utf8 += static_cast<char>(t[i]);
                    }
                }
                ASSERT_EQ(utf16_to_utf8(t), expected_utf8) << "n=" << n << " at=" << at;
            }
        }
    }
}
