/*
 * Tests the coordinate text routines that turn fixed-point units into cell text and back. In those
 * units 1 unit is 0.00001 degree, so 12150000 is 121.5°. The groups cover the four notations on
 * writing, cell reading, reading of plain decimals, range checks with half-away rounding, free
 * user input, the number check and distance labels. Two sweeps push about thirty-four thousand
 * values per axis through format_units, format_degrees, read_cell_units, to_plain_decimal and
 * reformat_cell, so every writer must agree with every reader. Helpers encode results as UTF-8 so
 * that failure messages show readable text.
 */
#include "table/coord_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::table {
namespace {

// The first field is dms and the second compass, as describe reads them.
constexpr Notation kDec{false, false};
constexpr Notation kDecCompass{false, true};
constexpr Notation kDms{true, false};
constexpr Notation kDmsCompass{true, true};
constexpr Notation kAllNotations[] = {kDec, kDecCompass, kDms, kDmsCompass};

// Encodes each UTF-16 unit on its own as one to three bytes, which is enough for the BMP text used
// here. Each unit maps to a distinct byte sequence, so comparing the encoded strings decides the
// same as comparing the u16 strings.
std::string utf8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string describe(Notation n) {
    return std::string(n.dms ? "dms" : "dec") + (n.compass ? "+compass" : "");
}

// ---- writing ----

struct FormatCase {
    // Fixed-point coordinate, where 1 unit is 0.00001°. kNoCoord marks an empty cell.
    std::int32_t units;
    int axis;
    Notation n;
    std::u16string expected;
};

TEST(CoordTextFormat, UnitsInEachNotation) {
    // For -3386000 units: 33.86° splits into 33°, and 0.86 × 60 = 51.6' gives 51', then 0.6 × 60 =
    // 36". A single unit is 0.036", which rounds to 00.04.
    const std::vector<FormatCase> cases = {
        {12150000, kAxisLongitude, kDec, u"121.50000"},
        {12150000, kAxisLongitude, kDecCompass, u"E 121.50000"},
        {12150000, kAxisLongitude, kDms, u"121° 30' 00.00\""},
        {12150000, kAxisLongitude, kDmsCompass, u"E 121° 30' 00.00\""},
        {-3386000, kAxisLatitude, kDec, u"-33.86000"},
        {-3386000, kAxisLatitude, kDecCompass, u"S 33.86000"},
        {-3386000, kAxisLatitude, kDms, u"-33° 51' 36.00\""},
        {-3386000, kAxisLatitude, kDmsCompass, u"S 33° 51' 36.00\""},
        {-12150000, kAxisLongitude, kDecCompass, u"W 121.50000"},
        {2500000, kAxisLatitude, kDmsCompass, u"N 25° 00' 00.00\""},
        // zero takes the positive letter and no sign
        {0, kAxisLongitude, kDec, u"0.00000"},
        {0, kAxisLongitude, kDecCompass, u"E 0.00000"},
        {0, kAxisLatitude, kDmsCompass, u"N 0° 00' 00.00\""},
        // the smallest steps; hundredths of a second are rounded, not cut
        {-1, kAxisLongitude, kDec, u"-0.00001"},
        {-1, kAxisLongitude, kDecCompass, u"W 0.00001"},
        {-1, kAxisLongitude, kDms, u"-0° 00' 00.04\""},  // 0.036"
        {2, kAxisLongitude, kDms, u"0° 00' 00.07\""},    // 0.072"
        {3, kAxisLongitude, kDms, u"0° 00' 00.11\""},    // 0.108"
        {7, kAxisLatitude, kDec, u"0.00007"},
        // exact minute values must not come out as 59.99 seconds
        {1666, kAxisLongitude, kDms, u"0° 00' 59.98\""},  // 59.976"
        {1667, kAxisLongitude, kDms, u"0° 01' 00.01\""},  // 60.012"
        {5000, kAxisLongitude, kDms, u"0° 03' 00.00\""},
        {10000, kAxisLongitude, kDms, u"0° 06' 00.00\""},
        {12199999, kAxisLongitude, kDms, u"121° 59' 59.96\""},
        // range ends
        {18000000, kAxisLongitude, kDmsCompass, u"E 180° 00' 00.00\""},
        {-18000000, kAxisLongitude, kDecCompass, u"W 180.00000"},
        {-18000000, kAxisLongitude, kDec, u"-180.00000"},
        {-9000000, kAxisLatitude, kDms, u"-90° 00' 00.00\""},
        {9000000, kAxisLatitude, kDecCompass, u"N 90.00000"},
        // an empty cell stays empty
        {kNoCoord, kAxisLongitude, kDmsCompass, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(format_units(c.units, c.axis, c.n)), utf8(c.expected))
            << c.units << " axis " << c.axis << " " << describe(c.n);
    }
}

struct DegreesCase {
    double degrees;
    int axis;
    Notation n;
    std::u16string expected;
};

// The degree writer first rounds to the unit grid and only then to hundredths of a second. For
// example, 121.999999 becomes 12199999.9 units, which rounds to 12200000, so "122°" appears rather
// than 121° 59' 59.99". Likewise -0.0000049 is -0.49 units, which rounds to 0 and prints with no
// sign, while -0.000005 is -0.5 units, which rounds away from zero to -1.
TEST(CoordTextFormat, DegreesRoundFirstToTheGridThenToHundredths) {
    const std::vector<DegreesCase> cases = {
        {121.999999, kAxisLongitude, kDms, u"122° 00' 00.00\""},
        {10.99999994, kAxisLongitude, kDms, u"11° 00' 00.00\""},  // 10° 59' 59.9998"
        {10.4999997, kAxisLatitude, kDms, u"10° 30' 00.00\""},    // 10° 29' 59.999"
        {0.0166666, kAxisLongitude, kDms, u"0° 01' 00.01\""},
        {121.5, kAxisLongitude, kDec, u"121.50000"},
        {12.345674, kAxisLongitude, kDec, u"12.34567"},
        {12.345676, kAxisLongitude, kDec, u"12.34568"},
        // no negative zero in any notation
        {-0.000001, kAxisLongitude, kDec, u"0.00000"},
        {-0.000001, kAxisLongitude, kDecCompass, u"E 0.00000"},
        {-0.000001, kAxisLatitude, kDms, u"0° 00' 00.00\""},
        {-0.000001, kAxisLatitude, kDmsCompass, u"N 0° 00' 00.00\""},
        {-0.0, kAxisLongitude, kDec, u"0.00000"},
        {-0.0000049, kAxisLongitude, kDec, u"0.00000"},
        {-0.000005, kAxisLongitude, kDec, u"-0.00001"},
        {-0.000005, kAxisLongitude, kDmsCompass, u"W 0° 00' 00.04\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(format_degrees(c.degrees, c.axis, c.n)), utf8(c.expected))
            << c.degrees << " " << describe(c.n);
    }
}

// The values that the sweeps below run over: every 7th unit across the ends
// and the middle of the range, plus the extremes.
std::vector<std::int32_t> sweep(std::int32_t max) {
    std::vector<std::int32_t> v;
    // Four windows: both ends of the axis, the span around zero, and one more inside the range.
    // Taking 12100000 % max keeps the start of that window within the axis range.
    const std::pair<std::int32_t, std::int32_t> ranges[] = {
        {-max, -max + 40000},
        {-60000, 60000},
        {12100000 % max, 12100000 % max + 40000},
        {max - 40000, max}};
    for (auto [lo, hi] : ranges) {
        for (std::int32_t u = lo; u <= hi; u += 7) v.push_back(u);
        // Steps of 7 do not land on hi, since 40000 and 120000 are not multiples of 7, so the
        // window end is added separately. Each end window yields 5716 values and the middle one
        // 17144.
        v.push_back(hi);
    }
    return v;
}

// format_degrees(u / 100000.0) must round back to exactly u on the grid, so both writers give
// identical text for every swept value.
TEST(CoordTextFormat, UnitsAndDegreesWritersAgree) {
    for (int axis : {kAxisLongitude, kAxisLatitude}) {
        const std::int32_t max = axis == kAxisLongitude ? kMaxLongitudeUnits : kMaxLatitudeUnits;
        for (std::int32_t u : sweep(max)) {
            for (Notation n : kAllNotations) {
                // ASSERT stops at the first mismatch, so a systematic fault does not flood the
                // output with thousands of failures.
                ASSERT_EQ(format_units(u, axis, n), format_degrees(u / 100000.0, axis, n))
                    << u << " " << describe(n);
            }
        }
    }
}

// Switching the notation and back must never move a coordinate.
TEST(CoordTextRoundTrip, EveryNotationReadsBackToTheSameUnits) {
    for (int axis : {kAxisLongitude, kAxisLatitude}) {
        const std::int32_t max = axis == kAxisLongitude ? kMaxLongitudeUnits : kMaxLatitudeUnits;
        for (std::int32_t u : sweep(max)) {
            for (Notation n : kAllNotations) {
                // Every notation must read back to the same units, and to the same plain decimal,
                // for every swept value.
                const std::u16string text = format_units(u, axis, n);
                ASSERT_EQ(read_cell_units(text, n), u) << utf8(text);
                ASSERT_EQ(to_plain_decimal(text, n), plain_decimal(u)) << utf8(text);
            }
            // A DMS-with-letter cell reformatted to plain decimal and back must reproduce the
            // original text exactly.
            const std::u16string dms = format_units(u, axis, kDmsCompass);
            const std::u16string dec = reformat_cell(dms, axis, kDmsCompass, kDec);
            ASSERT_EQ(dec, plain_decimal(u));
            ASSERT_EQ(reformat_cell(dec, axis, kDec, kDmsCompass), dms);
        }
    }
}

// ---- reading cells ----

struct ReadCase {
    std::u16string text;
    Notation n;
    double expected;
};

// read_cell returns degrees as a double. Empty text, junk and a bare letter all read as 0.0.
TEST(CoordTextRead, CellTexts) {
    const std::vector<ReadCase> cases = {
        {u"121.50000", kDec, 121.5},
        {u"-33.86000", kDec, -33.86},
        {u"E 121.50000", kDecCompass, 121.5},
        {u"W 121.50000", kDecCompass, -121.5},
        {u"N 25.00000", kDecCompass, 25.0},
        {u"S 33° 51' 36.00\"", kDmsCompass, -33.86},
        {u"-121° 30' 00.00\"", kDms, -121.5},
        {u"121° 30' 15.50\"", kDms, 121.0 + 30 / 60.0 + 15.5 / 3600.0},
        {u"121.50000", kDms, 121.5},  // plain decimal also reads under DMS
        {u"-0.00001", kDms, -0.00001},
        {u"", kDec, 0.0},
        {u"", kDmsCompass, 0.0},
        {u"W", kDecCompass, 0.0},
        {u"junk", kDec, 0.0},
        // Text from files and other programs: hemisphere letters after the
        // number and marks without a blank after them.
        {u"5.678 W", kDms, -5.678},
        {u"1.234S", kDms, -1.234},
        {u"5.678 w", kDec, -5.678},
        {u"121°30′15.5″", kDms, 121.0 + 30 / 60.0 + 15.5 / 3600.0},
        {u"33°51'36\"S", kDms, -33.86},
        {u"33 51 36 S", kDms, -33.86},
        {u"N 33°51′36″", kDmsCompass, 33.86},
    };
    for (const auto& c : cases) {
        // The tolerance absorbs the inexact sums in expected values such as 121 + 30/60 +
        // 15.5/3600.
        EXPECT_NEAR(read_cell(c.text, c.n), c.expected, 1e-12) << utf8(c.text);
    }
}

// 0.000015° is 1.5 units, which rounds away from zero to 2, or to -2 when negative. Out-of-range
// text must still read with its sign and never as kNoCoord, so it cannot pass for an empty cell.
TEST(CoordTextRead, UnitsRoundHalfAwayAndNeverReadAsEmpty) {
    EXPECT_EQ(read_cell_units(u"0.000015", kDec), 2);
    EXPECT_EQ(read_cell_units(u"-0.000015", kDec), -2);
    EXPECT_EQ(read_cell_units(u"W 121.50000", kDecCompass), -12150000);
    EXPECT_NE(read_cell_units(u"-99999999999999999999", kDec), kNoCoord);
    EXPECT_LT(read_cell_units(u"-99999999999999999999", kDec), 0);
    EXPECT_GT(read_cell_units(u"99999999999999999999", kDec), 0);
}

TEST(CoordTextRead, PlainDecimalOfCells) {
    struct Case {
        std::u16string text;
        Notation n;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {u"E 121.50000", kDecCompass, u"121.50000"},
        {u"W 121.50000", kDecCompass, u"-121.50000"},
        {u"S 33° 51' 36.00\"", kDmsCompass, u"-33.86000"},
        {u"121° 30' 00.00\"", kDms, u"121.50000"},
        {u"-0° 00' 00.04\"", kDms, u"-0.00001"},
        {u"W 0° 00' 00.04\"", kDmsCompass, u"-0.00001"},
        {u"-33.86000", kDec, u"-33.86000"},
        {u"", kDmsCompass, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(to_plain_decimal(c.text, c.n)), utf8(c.expected)) << utf8(c.text);
    }
    EXPECT_EQ(plain_decimal(-5), u"-0.00005");
    EXPECT_EQ(plain_decimal8(-18000000), "-180.00000");
    // plain_decimal8 is the narrow-string form. An empty cell gives an empty string.
    EXPECT_EQ(plain_decimal8(kNoCoord), "");
}

TEST(CoordTextRead, ReformatKeepsEmptyCellsEmpty) {
    EXPECT_EQ(reformat_cell(u"", kAxisLongitude, kDec, kDmsCompass), u"");
    EXPECT_EQ(utf8(reformat_cell(u"E 121.50000", kAxisLongitude, kDecCompass, kDms)),
              utf8(u"121° 30' 00.00\""));
}

struct DecimalCase {
    std::u16string text;
    double value;
    std::size_t consumed;
};

// consumed counts leading blanks too, so "  12.5abc" consumes 6. Reading stops at a second dot, at
// an exponent letter and at a mark. A sign must be followed directly by a digit or a dot.
TEST(CoordTextRead, DecimalReaderTakesTheLongestValidPrefix) {
    const std::vector<DecimalCase> cases = {
        {u"121.5", 121.5, 5}, {u"  12.5abc", 12.5, 6}, {u"-.5", -0.5, 3},    {u"+7", 7.0, 2},
        {u"5.", 5.0, 2},      {u"1.2.3", 1.2, 3},      {u"30' 00", 30.0, 2}, {u"1e5", 1.0, 1},
        {u"", 0.0, 0},        {u"abc", 0.0, 0},        {u".", 0.0, 0},       {u"-", 0.0, 0},
        {u"- 5", 0.0, 0},     {u"-0", 0.0, 2},
    };
    for (const auto& c : cases) {
        // Preset to 99 so the test also sees consumed being written to 0 on inputs that yield no
        // number.
        std::size_t consumed = 99;
        const double v = read_decimal(c.text, &consumed);
        EXPECT_EQ(v, c.value) << utf8(c.text);
        // A zero result must be positive zero, even for the text "-0".
        if (v == 0.0) {
            EXPECT_FALSE(std::signbit(v)) << utf8(c.text) << " gave a negative zero";
        }
        EXPECT_EQ(consumed, c.consumed) << utf8(c.text);
    }
    // Correct rounding: the decimal text of a grid value reads as the nearest double.
    EXPECT_EQ(read_decimal(u"-33.86000"), -33.86);
    EXPECT_EQ(read_decimal(u"0.1"), 0.1);
}

// ---- range checks ----

TEST(CoordTextValidate, RangeAfterRoundingHalfAwayFromZero) {
    struct Case {
        double value;
        int axis;
        bool in_units;
        std::optional<std::int32_t> expected;
    };
    // 180.000004° is 18000000.4 units, which rounds to 18000000 and is in range. 180.000006° is
    // 18000000.6, which rounds to 18000001 and is out. kAxisNumber applies no range, so 1000 gives
    // 100000000. When in_units is true the value is already in units, so -0.5 rounds away to -1.
    const std::vector<Case> cases = {
        {180.000004, kAxisLongitude, false, 18000000},
        {-180.000004, kAxisLongitude, false, -18000000},
        {180.000006, kAxisLongitude, false, std::nullopt},
        {-180.000006, kAxisLongitude, false, std::nullopt},
        {90.000004, kAxisLatitude, false, 9000000},
        {90.000006, kAxisLatitude, false, std::nullopt},
        {121.5, kAxisLatitude, false, std::nullopt},
        {18000000.4, kAxisLongitude, true, 18000000},
        {18000000.5, kAxisLongitude, true, std::nullopt},
        {-0.5, kAxisLongitude, true, -1},
        {0.49, kAxisLatitude, true, 0},
        {1000.0, kAxisNumber, false, 100000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validate(c.value, c.axis, c.in_units), c.expected)
            << c.value << " axis " << c.axis;
    }
    // format_validated both checks the range and formats. A fourth argument of true marks the
    // value as units.
    EXPECT_EQ(format_validated(180.000004, kAxisLongitude, kDmsCompass),
              std::optional<std::u16string>(u"E 180° 00' 00.00\""));
    EXPECT_EQ(format_validated(-9000000.0, kAxisLatitude, kDecCompass, true),
              std::optional<std::u16string>(u"S 90.00000"));
    EXPECT_EQ(format_validated(90.00001, kAxisLatitude, kDec), std::nullopt);
}

TEST(CoordTextValidate, RoundHalfAway) {
    EXPECT_EQ(round_half_away(2.5), 3);
    EXPECT_EQ(round_half_away(-2.5), -3);
    EXPECT_EQ(round_half_away(2.4999), 2);
    // This is the largest double below 0.5. Computing floor(x + 0.5) would give 1, because the sum
    // rounds to 1.0 in double arithmetic.
    EXPECT_EQ(round_half_away(0.49999999999999994), 0);
    EXPECT_EQ(round_half_away(-0.4), 0);
}

// ---- user text ----

struct UserCase {
    std::u16string text;
    int axis;
    std::optional<std::int32_t> expected;
};

TEST(CoordTextUser, AcceptedAndRefusedInputs) {
    const std::optional<std::int32_t> refused;
    // For 121°30'15.5": 121 + 0.5 + 15.5/3600 = 121.504305…°, which is 12150430.55 units and
    // rounds to 12150431. A letter that does not fit the axis, such as N on a longitude, is
    // refused. Fullwidth digits, a decimal comma and out-of-range values are refused as well.
    const std::vector<UserCase> cases = {
        // accepted
        {u"121.5", kAxisLongitude, 12150000},
        {u"+121.5", kAxisLongitude, 12150000},
        {u"- 121.5", kAxisLongitude, -12150000},
        {u"E121.5", kAxisLongitude, 12150000},
        {u"E 121.5", kAxisLongitude, 12150000},
        {u"w121.5", kAxisLongitude, -12150000},
        {u"121.5E", kAxisLongitude, 12150000},
        {u"121.5 W", kAxisLongitude, -12150000},
        {u"121 30", kAxisLongitude, 12150000},
        {u"121  30", kAxisLongitude, 12150000},
        {u"121°30'15.5\"", kAxisLongitude, 12150431},
        {u"121° 30′ 15.5″", kAxisLongitude, 12150431},
        {u"121 30 15.5 W", kAxisLongitude, -12150431},
        {u"121°30′15.5″W", kAxisLongitude, -12150431},  // marks without blanks, letter after
        {u"5.678 W", kAxisLongitude, -567800},
        {u"1°30′S", kAxisLatitude, -150000},
        {u"30′ 121°", kAxisLongitude, 12150000},  // marks place numbers in any order
        {u"30′ 121", kAxisLongitude, 12150000},   // the unmarked number takes degrees
        {u"121°30°", kAxisLongitude, 12150000},   // a repeated mark acts as a blank
        {u"-0 30", kAxisLatitude, -50000},        // the sign applies to a zero degree part
        {u".5", kAxisLatitude, 50000},
        {u"N25", kAxisLatitude, 2500000},
        {u"s 33 51 36", kAxisLatitude, -3386000},
        {u" \u3000121.5\u200E ", kAxisLongitude, 12150000},
        {u"W 121.5 E", kAxisLongitude, -12150000},  // a leading letter decides
        {u"-121.5 E", kAxisLongitude, 12150000},    // a letter beats the written sign
        {u"-0.000001", kAxisLongitude, 0},
        {u"180.000004", kAxisLongitude, 18000000},
        {u"-180.000004", kAxisLongitude, -18000000},
        {u"90.000004", kAxisLatitude, 9000000},
        // refused
        {u"", kAxisLongitude, refused},
        {u" \u3000 ", kAxisLongitude, refused},
        {u"N121.5", kAxisLongitude, refused},
        {u"121.5 S", kAxisLongitude, refused},
        {u"E25", kAxisLatitude, refused},
        {u"１２１.５", kAxisLongitude, refused},
        {u"121,5", kAxisLongitude, refused},
        {u"X121.5", kAxisLongitude, refused},
        {u"121.5km", kAxisLongitude, refused},
        {u"-", kAxisLongitude, refused},
        {u"+ ", kAxisLongitude, refused},
        {u"E", kAxisLongitude, refused},
        {u"E -", kAxisLongitude, refused},
        {u"°121", kAxisLongitude, refused},
        {u".", kAxisLongitude, refused},
        {u"1.2.3", kAxisLongitude, refused},
        {u"121-30", kAxisLongitude, refused},
        {u"1 2 3 4", kAxisLongitude, refused},
        {u"121E30", kAxisLongitude, refused},  // digits after a trailing letter
        {u"180.000006", kAxisLongitude, refused},
        {u"-180.000006", kAxisLongitude, refused},
        {u"90.000006", kAxisLatitude, refused},
        {u"400", kAxisLongitude, refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_user_units(c.text, c.axis), c.expected)
            << "\"" << utf8(c.text) << "\" axis " << c.axis;
    }
}

TEST(CoordTextUser, EveryListedMarkIsAccepted) {
    // Every degree mark is tried with every minute mark, giving 5 × 7 = 35 texts, and each second
    // mark is tried both after a full value and alone.
    const char16_t degree[] = {u'\u00B0', u'\u02DA', u'\u2218', u'\u309C', u'\uFF9F'};
    const char16_t minute[] = {u'\'',     u'\u0092', u'\u00B4', u'\u2019',
                               u'\u2032', u'\uFF07', u'\u3001'};
    const char16_t second[] = {u'"', u'\u0094', u'\u201D', u'\u301E', u'\uFF02', u'\u2033'};
    for (char16_t d : degree) {
        for (char16_t m : minute) {
            const std::u16string text = std::u16string(u"121") + d + u"30" + m;
            EXPECT_EQ(parse_user_units(text, kAxisLongitude), 12150000) << utf8(text);
        }
    }
    for (char16_t s : second) {
        const std::u16string text = std::u16string(u"121°30'15.5") + s;
        EXPECT_EQ(parse_user_units(text, kAxisLongitude), 12150431) << utf8(text);
        // a second mark alone puts the number into the seconds
        const std::u16string only = std::u16string(u"36") + s;
        // 36" is 0.01°, which is 1000 units.
        EXPECT_EQ(parse_user_units(only, kAxisLatitude), 1000) << utf8(only);
    }
}

TEST(CoordTextUser, TextInTheCurrentNotation) {
    struct Case {
        std::u16string text;
        int axis;
        Notation n;
        std::optional<std::u16string> expected;
    };
    // The parsed value is rounded to units before formatting, so 0.000015 becomes 2 units and
    // prints as "0.00002". For kAxisNumber, "0 30" still reads its second number as minutes and
    // gives 0.5.
    const std::vector<Case> cases = {
        {u"121 30", kAxisLongitude, kDmsCompass, u"E 121° 30' 00.00\""},
        {u"121.5W", kAxisLongitude, kDms, u"-121° 30' 00.00\""},
        {u"S 33 51 36", kAxisLatitude, kDec, u"-33.86000"},
        {u"-0.000001", kAxisLongitude, kDec, u"0.00000"},
        {u"-0.000001", kAxisLongitude, kDecCompass, u"E 0.00000"},
        {u"0.000015", kAxisLatitude, kDec, u"0.00002"},
        {u"121.999999", kAxisLongitude, kDms, u"122° 00' 00.00\""},
        {u"180.000006", kAxisLongitude, kDec, std::nullopt},
        // a bare number: "%.5f", no letters, no range
        {u"12.345678", kAxisNumber, kDmsCompass, u"12.34568"},
        {u"-0.000001", kAxisNumber, kDec, u"0.00000"},
        {u"500", kAxisNumber, kDmsCompass, u"500.00000"},
        {u"0 30", kAxisNumber, kDec, u"0.50000"},
        {u"abc", kAxisNumber, kDec, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = parse_user_text(c.text, c.axis, c.n);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << utf8(c.text);
        if (got) {
            EXPECT_EQ(utf8(*got), utf8(*c.expected)) << utf8(c.text);
        }
    }
    // parse_user_degrees returns degrees as a double and applies no range for kAxisNumber.
    EXPECT_EQ(parse_user_degrees(u"500", kAxisNumber), 500.0);
}

// ---- is number ----

TEST(CoordTextNumber, SignDigitsAndOneDot) {
    struct Case {
        std::u16string text;
        bool is_number;
        bool has_digit;
    };
    // Empty text, a lone sign and a lone dot count as numbers but without a digit. A caller
    // therefore needs has_digit to tell partial input from a value.
    const std::vector<Case> cases = {
        {u"121.5", true, true},   {u"-121.5", true, true},    {u"+5", true, true},
        {u" 5 ", true, true},     {u"\u200E12", true, true},  {u".5", true, true},
        {u"", true, false},       {u"-", true, false},        {u".", true, false},
        {u"1.2.3", false, false}, {u"5-", false, false},      {u"--5", false, false},
        {u"- 5", false, false},   {u"1e5", false, false},     {u"1,5", false, false},
        {u"１２", false, false},  {u"E 121.5", false, false},
    };
    for (const auto& c : cases) {
        const NumberCheck r = is_number(c.text);
        EXPECT_EQ(r.is_number, c.is_number) << utf8(c.text);
        // has_digit is checked only for number text, since the expectations give false for every
        // non-number.
        if (c.is_number) {
            EXPECT_EQ(r.has_digit, c.has_digit) << utf8(c.text);
        }
    }
}

// ---- distance ----

TEST(CoordTextDistance, FourForms) {
    struct Case {
        std::int32_t metres;
        bool metric;
        std::u16string expected;
    };
    // Below 1000 m the label shows whole metres. From 1000 m it shows kilometres to one decimal,
    // so 1049 gives 1.0 and 1051 gives 1.1. In feet, 160 m × 3.28084 = 524.93 is shown as 524, so
    // the value is cut, not rounded. At 161 m the label switches to miles, since 161 m is 0.1000
    // mi. The unit is padded with four blanks after whole numbers and two after decimals.
    const std::vector<Case> cases = {
        {0, true, u"0    m"},
        {999, true, u"999    m"},
        {1000, true, u"1.0  km"},
        {1049, true, u"1.0  km"},
        {1051, true, u"1.1  km"},
        {2147483646, true, u"2147483.6  km"},
        {0, false, u"0    ft"},
        {100, false, u"328    ft"},
        {160, false, u"524    ft"},
        {161, false, u"0.1  mi"},
        {1609344, false, u"1000.0  mi"},
        {2147483646, false, u"1334384.5  mi"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(distance_text(c.metres, c.metric)), utf8(c.expected))
            << c.metres << (c.metric ? " metric" : " imperial");
    }
}

}  // namespace
}  // namespace orv::table
