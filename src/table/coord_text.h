// Coordinate and distance text: how a coordinate is written in the current
// notation, how cell and user text is read back, range checks, and the
// distance text. Every conversion between coordinate text and numbers in the
// program goes through here.
//
// The table stores coordinates as integers in 1/100000 degree ("units"); a
// cell's display text is produced from that value on demand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::table {

// Axis numbers match the POI table's columns.
constexpr int kAxisLongitude = 1;
constexpr int kAxisLatitude = 2;
constexpr int kAxisNumber = 3;  // a bare number, no range check

constexpr std::int32_t kNoCoord = INT32_MIN;  // an empty coordinate cell
constexpr std::int32_t kMaxLongitudeUnits = 18000000;
constexpr std::int32_t kMaxLatitudeUnits = 9000000;
constexpr double kUnitsPerDegree = 100000.0;

// The notation options ("DMS Format", "Compass Direction").
struct Notation {
    bool dms = false;
    bool compass = false;
};

// Rounds half away from zero (the rounding used for the integer unit).
std::int64_t round_half_away(double v);

// "format degrees": x in degrees, written in the notation n for the axis.
std::u16string format_degrees(double degrees, int axis, Notation n);
// A grid value in units written in the notation n (same text as format_degrees
// of units / 100000).
std::u16string format_units(std::int32_t units, int axis, Notation n);
// The same text written into a caller's buffer, for scans over many cells
// that must not allocate per cell. Returns the length (0 for kNoCoord).
constexpr std::size_t kMaxCoordTextUnits = 48;
std::size_t format_units_to(char16_t (&out)[kMaxCoordTextUnits], std::int32_t units, int axis,
                            Notation n);

// Range check for a value in degrees (or already in units when in_units):
// rounds half away from zero to units; nullopt when outside the axis range.
std::optional<std::int32_t> validate(double value, int axis, bool in_units = false);
// "format validated": validate, then format; nullopt on failure.
std::optional<std::u16string> format_validated(double value, int axis, Notation n,
                                               bool in_units = false);

// "read cell": display text (either notation when n.dms, compass letters
// allowed) to degrees. Never fails.
double read_cell(std::u16string_view text, Notation n);
// "read cell as integer": units, rounded half away from zero.
std::int32_t read_cell_units(std::u16string_view text, Notation n);
// "re-format cell": the text read with `from` and written with `to`.
std::u16string reformat_cell(std::u16string_view text, int axis, Notation from, Notation to);
// "to plain decimal": "%.5f" text without letters.
std::u16string to_plain_decimal(std::u16string_view text, Notation n);
// "%.5f" of a grid value.
std::u16string plain_decimal(std::int32_t units);
std::string plain_decimal8(std::int32_t units);

// The decimal reader: reads the longest valid prefix of an optionally signed
// decimal number (leading blanks skipped); an empty prefix gives 0.
double read_decimal(std::u16string_view text, std::size_t* consumed = nullptr);

// "parse user text" for axis 1 or 2: the value in units (range checked), or
// nullopt when the text is refused.
std::optional<std::int32_t> parse_user_units(std::u16string_view text, int axis);
// "parse user text" for any axis: the display text in notation n (axis 1/2) or
// the "%.5f" text (axis 3); nullopt when refused.
std::optional<std::u16string> parse_user_text(std::u16string_view text, int axis, Notation n);
// The value in degrees of user text, before any range check (axis 3 uses it).
std::optional<double> parse_user_degrees(std::u16string_view text, int axis);

// "is number": after normalisation, an optional sign at the first position,
// digits, at most one '.'.
struct NumberCheck {
    bool is_number = false;
    bool has_digit = false;
};
NumberCheck is_number(std::u16string_view text);

// Distance text for d metres in the metric or imperial unit.
std::u16string distance_text(std::int32_t metres, bool metric);

}  // namespace orv::table
