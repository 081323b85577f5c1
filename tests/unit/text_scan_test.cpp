// Every text-scanning kernel against its scalar reference, on random input:
// texts of every length around the block sizes, mostly plain, with the units
// each kernel stops at or treats apart dropped in at random places.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/text_scan.h"

namespace scan = orv::base::scan;

namespace {

// Units that some kernel treats apart: controls, the markup characters,
// Latin-1 and wider letters, the range of invisible marks and its edges,
// the edges of the device code's gap, zero.
const char16_t kSpecialUnits[] = {0x00,   0x01,   0x09,   0x0A,   0x1F,   0x20,   u'&',   u'<',
                                  u'>',   u'"',   u'|',   0x7F,   0x80,   0xE9,   0xFF,   0x100,
                                  0x200B, 0x200C, 0x200E, 0x2013, 0x206F, 0x2070, 0x3000, 0x53F0,
                                  0xA000, 0xA001, 0xD83D, 0xF000, 0xF001, 0xFEFF, 0xFFFF};

class RandomTexts {
  public:
    explicit RandomTexts(unsigned seed) : rng_(seed) {}
    // A text of n units: letters, with each unit special at the given rate.
    std::u16string units(std::size_t n, int special_percent) {
        std::u16string t(n, u'a');
        for (char16_t& c : t) {
            if (pick(100) < special_percent) {
                c = kSpecialUnits[pick(std::size(kSpecialUnits))];
            } else {
                c = static_cast<char16_t>(u'a' + pick(26));
            }
        }
        return t;
    }
    // The same as bytes: each unit's low byte (a byte-sized alphabet).
    std::string bytes(std::size_t n, int special_percent) {
        const std::u16string t = units(n, special_percent);
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(t[i] & 0xFF);
        return s;
    }
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  private:
    std::mt19937 rng_;
};

std::string le_bytes(std::u16string_view t) {
    std::string s;
    for (char16_t c : t) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

const unsigned char* uchars(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

constexpr int kRounds = 4000;

}  // namespace

TEST(TextScan, Utf16KernelsMatchTheirReferences) {
    RandomTexts rnd(7);
    for (int round = 0; round < kRounds; ++round) {
        const std::size_t n = rnd.pick(70);
        const int rate = static_cast<int>(rnd.pick(3)) * 4;  // none, a few, many
        const std::u16string t = rnd.units(n, rate);
        SCOPED_TRACE("round " + std::to_string(round) + " n=" + std::to_string(n));

        ASSERT_EQ(scan::any_above_latin1(t), scan::any_above_latin1_scalar(t));
        // Ranges around the special units, the gap of the device code among them.
        for (const auto& [lo, count] : {std::pair<char16_t, char16_t>{0xA001, 0x5000},
                                        {0x2000, 0x100},
                                        {0x00, 0x20},
                                        {0xD800, 0x800},
                                        {0xFFFF, 1}}) {
            ASSERT_EQ(scan::any_in_range(t, lo, count), scan::any_in_range_scalar(t, lo, count));
        }

        // Narrowing is asked only of texts without wider units.
        std::u16string latin1 = t;
        for (char16_t& c : latin1) c &= 0xFF;
        std::string narrow(n + 8, '#'), narrow_ref(n + 8, '#');
        ASSERT_EQ(scan::narrow_latin1(latin1, narrow.data()) - narrow.data(),
                  scan::narrow_latin1_scalar(latin1, narrow_ref.data()) - narrow_ref.data());
        ASSERT_EQ(narrow.substr(0, n), narrow_ref.substr(0, n));

        const std::string le = le_bytes(t);
        ASSERT_EQ(scan::units_before_zero(uchars(le), n), scan::units_before_zero_scalar(uchars(le), n));

        std::u16string in(n, u'#'), in_ref(n, u'#');
        scan::load_utf16le(uchars(le), n, in.data());
        scan::load_utf16le_scalar(uchars(le), n, in_ref.data());
        ASSERT_EQ(in, in_ref);
        ASSERT_EQ(in, t);

        std::string out(2 * n, '#'), out_ref(2 * n, '#');
        scan::store_utf16le(t, out.data());
        scan::store_utf16le_scalar(t, out_ref.data());
        ASSERT_EQ(out, out_ref);
        ASSERT_EQ(out, le);

        const std::string b = rnd.bytes(n, rate);
        std::u16string wide(n, u'#'), wide_ref(n, u'#');
        scan::widen_latin1(uchars(b), n, wide.data());
        scan::widen_latin1_scalar(uchars(b), n, wide_ref.data());
        ASSERT_EQ(wide, wide_ref);
    }
}

TEST(TextScan, AsciiAndFieldKernelsMatchTheirReferences) {
    RandomTexts rnd(11);
    for (int round = 0; round < kRounds; ++round) {
        const std::size_t n = rnd.pick(70);
        const int rate = static_cast<int>(rnd.pick(3)) * 4;
        const std::u16string t = rnd.units(n, rate);
        SCOPED_TRACE("round " + std::to_string(round) + " n=" + std::to_string(n));

        for (bool name : {false, true}) {
            ASSERT_EQ(scan::first_to_look_at(t, name), scan::first_to_look_at_scalar(t, name));
        }
        for (bool markup : {false, true}) {
            std::string out(n + 8, '#'), out_ref(n + 8, '#');
            const std::size_t run = scan::copy_ascii_run(t.data(), n, out.data(), markup);
            ASSERT_EQ(run, scan::copy_ascii_run_scalar(t.data(), n, out_ref.data(), markup));
            ASSERT_EQ(out.substr(0, run), out_ref.substr(0, run));
        }

        // Blocks of 16 and 8 bytes, the whole block stored.
        const std::string b = rnd.bytes(16, rate);
        for (std::size_t block : {std::size_t{8}, std::size_t{16}}) {
            std::u16string o(16, u'#'), o_ref(16, u'#');
            ASSERT_EQ(scan::widen_ascii_block(b.data(), block, o.data()),
                      scan::widen_ascii_block_scalar(b.data(), block, o_ref.data()));
            ASSERT_EQ(o.substr(0, block), o_ref.substr(0, block));
        }
    }
}

TEST(TextScan, PlainRunKernelMatchesItsReference) {
    RandomTexts rnd(13);
    for (int round = 0; round < kRounds; ++round) {
        const std::size_t n = rnd.pick(70);
        const std::string s = rnd.bytes(n, static_cast<int>(rnd.pick(3)) * 3);
        const std::size_t from = n == 0 ? 0 : rnd.pick(n);
        SCOPED_TRACE("round " + std::to_string(round) + " n=" + std::to_string(n));
        for (char end : {'<', '"', '\''}) {
            // The run's end somewhere after the start, so that a byte the
            // fast version misses before it shows.
            std::string with_end = s;
            if (from < n) with_end[from + rnd.pick(n - from)] = end;
            for (bool spacing : {false, true}) {
                ASSERT_EQ(scan::plain_run_end(with_end, from, end, spacing),
                          scan::plain_run_end_scalar(with_end, from, end, spacing))
                    << "end=" << end << " spacing=" << spacing;
            }
        }
    }
}

// The references themselves, on the cases that decide each kernel's answer.
TEST(TextScan, ReferencesStopWhereTheyShould) {
    EXPECT_FALSE(scan::any_above_latin1_scalar(u"caf\u00e9\u00ff"));
    EXPECT_TRUE(scan::any_above_latin1_scalar(u"ab\u0100"));
    EXPECT_FALSE(scan::any_in_range_scalar(u"ab\uA000\uF001", 0xA001, 0x5000));
    EXPECT_TRUE(scan::any_in_range_scalar(u"ab\uF000", 0xA001, 0x5000));
    EXPECT_TRUE(scan::any_in_range_scalar(u"\uA001", 0xA001, 0x5000));
    EXPECT_EQ(scan::first_to_look_at_scalar(u"a>b", false), 3u);
    EXPECT_EQ(scan::first_to_look_at_scalar(u"a>b", true), 1u);
    EXPECT_EQ(scan::first_to_look_at_scalar(u"ab\u2013", false), 2u);  // a mark-range unit
    EXPECT_EQ(scan::first_to_look_at_scalar(u"ab\u2070\t", false), 3u);
    EXPECT_EQ(scan::plain_run_end_scalar("ab\tc<", 0, '<', true), 4u);
    EXPECT_EQ(scan::plain_run_end_scalar("ab\tc<", 0, '<', false), std::string_view::npos);
    EXPECT_EQ(scan::plain_run_end_scalar("a&b<", 0, '<', true), std::string_view::npos);
    EXPECT_EQ(scan::plain_run_end_scalar("abc", 0, '<', true), std::string_view::npos);
    const std::string le = le_bytes(std::u16string(u"ab\0c", 4));
    EXPECT_EQ(scan::units_before_zero_scalar(uchars(le), 4), 2u);
}
